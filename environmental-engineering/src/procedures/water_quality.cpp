// The seventeen capabilities of the Water quality topic: BOD measurement and the BOD rate fit, the
// Streeter-Phelps oxygen sag, reaeration, oxygen saturation and temperature correction, theoretical
// oxygen demand, mixing and loads, lakes and rivers.
//
// Each body checks its inputs first, in a fixed order, because the first failing check is the
// message the user reads; then it computes in SI units, one runtime operation per written
// operation and in the grouping written, because a regrouped formula changes the last bits of a
// result and with them its 12-digit outputs. Where a step's two operands could both do work, each
// is its own statement, so that the order of operations (and of a work-limit failure) is fixed.
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/list_sums.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {
namespace {

// The two Streeter-Phelps rates count as equal within 1e-9 of ka: there the general solution
// divides by ka - kd and loses every digit, and the equal-rate solution takes over.
bool rates_equal(const Val& kd, const Val& ka) {
  Val gap = abs(ka - kd);
  Val band = 1e-9 * ka;
  return gap <= band;
}

// ---------------------------------------------------------------------------------------------
// BOD measurement

// Ultimate BOD from the BOD exerted after an incubation time, under first-order kinetics.
Result ultimate_bod(Val BOD_t, Val k, Val t) {
  check_positive("BOD_t, k and t", {BOD_t, k, t});
  // 1 - e^(-k t) by expm1: 1.0 - exp(-k t) keeps only the digits of k t that show beside 1, and
  // none below 1.1e-16 (a division by zero).
  Val exerted_share = -expm1(-k * t);
  Val L0 = BOD_t / exerted_share;
  return finish({{"L0", L0}, {"L0_mgL", L0 * 1000.0}});
}

// BOD exerted and BOD remaining after a time.
Result bod_exerted(Val L0, Val k, Val t) {
  check_positive("L0 and k", {L0, k});
  check_nonnegative("the time t", {t});
  Val L_t = L0 * exp(-k * t);
  // The exerted BOD is L0 (1 - e^(-k t)) with expm1, not L0 - L_t: early in the test the
  // difference keeps only the digits of k t that show beside 1.
  Val BOD_t = L0 * (-expm1(-k * t));
  return finish({{"BOD_t", BOD_t}, {"L_t", L_t}, {"BOD_t_mgL", BOD_t * 1000.0}});
}

// BOD of a sample from a dilution test, with the seed correction when B1, B2 and f are given.
Result bod_dilution_test(Val D1, Val D2, Val P, Val B1, Val B2, Val f) {
  check_nonnegative("D1 and D2", {D1, D2});
  check_fraction("the sample fraction P", P, true, false);
  require(D2 < D1, "the oxygen must fall during incubation (D1 > D2)");
  // Presence is all that counts here: a seed value of 0 is given.
  bool given_B1 = !B1.is_none();
  bool given_B2 = !B2.is_none();
  bool given_f = !f.is_none();
  require((given_B1 && given_B2 && given_f) || !(given_B1 || given_B2 || given_f),
          "a seeded test needs B1, B2 and the seed fraction f together");
  Val seed_correction = 0.0;
  if (given_B1 && given_B2 && given_f) {
    check_nonnegative("B1 and B2", {B1, B2});
    check_fraction("the seed fraction f", f, false, false);
    // No order between B1 and B2 is required: a seed control whose oxygen rose raises the BOD.
    seed_correction = (B1 - B2) * f;
  }
  Val BOD = ((D1 - D2) - seed_correction) / P;
  require(0 < BOD, "the seed correction exceeds the oxygen used: no BOD can be stated");
  return finish({{"BOD", BOD}, {"BOD_mgL", BOD * 1000.0}});
}

// ---------------------------------------------------------------------------------------------
// BOD rate fit

// The rate constant k and ultimate BOD L0 of the curve y = L0 (1 - e^(-k t)) fitted to BOD data
// by least squares. The data stay in days and mg/L throughout; only k and L0 leave in SI.
Result bod_rate_fit(Val t, Val y) {
  Val n_t = len(t);
  Val n_y = len(y);
  require(n_t == n_y && 3 <= n_t, "give at least three times and as many BOD values");
  for (Val t_i : iterate(t)) require(isfinite(t_i) && 0 < t_i, "every time must be positive (days)");
  for (Val y_i : iterate(y)) {
    require(isfinite(y_i) && 0 < y_i, "every BOD value must be positive (mg/L)");
  }
  require(distinct_count(t) == len(t), "the times must be distinct");

  // A fixed logarithmic grid of 401 rates from 0.001 to 20 per day, rebuilt on every call, so
  // that both runs of the verify wrapper scan the same points.
  Val N = 400;
  std::vector<Val> rates;
  rates.reserve(401);
  for (int i = 0; i <= 400; ++i) {
    Val exponent = Val(i) / N;
    rates.push_back(0.001 * pow(20000.0, exponent));
  }
  std::vector<Val> g = bod_stationarity_each(rates, t, y);

  // Sign changes of the stationarity function; zero and NaN count as not positive.
  std::vector<std::size_t> brackets;
  for (std::size_t i = 0; i + 1 < g.size(); ++i) {
    bool here = 0 < g[i];
    bool next = 0 < g[i + 1];
    if (here != next) brackets.push_back(i);
  }
  require(brackets.size() == 1,
          "the data do not determine one first-order rate constant between 0.001 and 20 per day");

  Val closure = bod_stationarity_closure(t, y);
  std::size_t i = brackets[0];
  Val k = bisect(closure, rates[i], rates[i + 1], 500);
  Val L0 = bod_best_l0(k, t, y);
  Val rss = 0.0;
  for (auto [t_j, y_j] : pairs(t, y)) {
    Val f_j = 1.0 - exp(-k * t_j);
    Val residual = y_j - L0 * f_j;
    rss = rss + pow(residual, 2);
  }
  return finish(
      {{"k", k / SECONDS_PER_DAY}, {"k_per_day", k}, {"L0", L0 * MILLI}, {"L0_mgL", L0}, {"rss", rss}});
}

// ---------------------------------------------------------------------------------------------
// Streeter-Phelps oxygen sag

// Oxygen deficit and dissolved oxygen a travel time t below the outfall.
Result streeter_phelps_deficit(Val kd, Val ka, Val L0, Val D0, Val t, Val DOsat) {
  check_streeter_phelps(kd, ka, L0, D0, DOsat);
  check_nonnegative("the travel time t", {t});
  Val D;
  if (rates_equal(kd, ka)) {
    Val growth = (kd * L0) * t + D0;
    D = growth * exp(-kd * t);
  } else {
    // (e^(-kd t) - e^(-ka t))/(ka - kd) as e^(-k t) (1 - e^(-|ka - kd| t))/|ka - kd| with k the
    // smaller rate, the second factor by expm1: near the outfall, and for rates just outside the
    // equal-rate band, the two exponentials agree in most digits. Every exponent stays <= 0.
    Val gap = abs(ka - kd);
    Val scale = (kd * L0) / gap;
    Val decay = exp(-min_({kd, ka}) * t);
    Val spread = -expm1(-gap * t);
    Val sag = scale * (decay * spread);
    D = sag + D0 * exp(-ka * t);
  }
  require(D <= DOsat,
          "the computed deficit exceeds saturation: the river turns anaerobic and the model no "
          "longer holds");
  // clang-format off
  return finish({{"D", D},
                 {"DO", DOsat - D},
                 {"D_mgL", D * 1000.0},
                 {"DO_mgL", (DOsat - D) * 1000.0}});
  // clang-format on
}

// The critical point of the sag: the travel time and size of the largest deficit.
Result streeter_phelps_critical_point(Val kd, Val ka, Val L0, Val D0, Val DOsat) {
  check_streeter_phelps(kd, ka, L0, D0, DOsat);
  Val t_c;
  Val initial_slope = (kd * L0) - (ka * D0);
  if (initial_slope <= 0) {
    // The deficit falls from the outfall on: the outfall itself is the critical point.
    t_c = 0.0;
  } else if (rates_equal(kd, ka)) {
    t_c = (1.0 - D0 / L0) / kd;
  } else {
    // For ka > kd the argument of log exceeds 1, for ka < kd it lies between 0 and 1.
    Val ratio = ka / kd;
    Val excess = (D0 * (ka - kd)) / (kd * L0);
    Val argument = ratio * (1.0 - excess);
    // Near 1 (rates just outside the equal-rate band, or a deficit that barely rises) the argument
    // keeps few digits of its distance from 1. That distance is
    // ((ka - kd)/kd)((kd L0 - ka D0)/(kd L0)), a product without cancellation, and goes to log1p;
    // it is formed as two ratios, not over kd^2, which would overflow or underflow for rates
    // beyond 1e154 or below 1e-154. Far below 1 (ka a small part of kd) the product's 1 + x would
    // lose the digits the argument keeps, so log takes the argument there.
    Val log_argument;
    if (argument < 0.5) {
      log_argument = log(argument);
    } else {
      Val shift = ((ka - kd) / kd) * (initial_slope / (kd * L0));
      log_argument = log1p(shift);
    }
    t_c = log_argument / (ka - kd);
  }
  Val D_c;
  if (t_c == 0.0) {
    D_c = D0;
  } else {
    Val peak = (kd / ka) * L0;
    D_c = peak * exp(-kd * t_c);
  }
  require(D_c <= DOsat,
          "the critical deficit exceeds saturation: the river turns anaerobic and the model no "
          "longer holds");
  return finish({{"t_c", t_c},
                 {"t_c_days", t_c / SECONDS_PER_DAY},
                 {"D_c", D_c},
                 {"DO_min", DOsat - D_c},
                 {"DO_min_mgL", (DOsat - D_c) * 1000.0}});
}

// Oxygen deficit and dissolved oxygen a distance x downstream, at the river's mean velocity.
Result oxygen_sag_distance(Val kd, Val ka, Val L0, Val D0, Val x, Val v, Val DOsat) {
  check_positive("the river velocity v", {v});
  check_nonnegative("the distance x", {x});
  Val t = x / v;
  Val outputs = streeter_phelps_deficit(kd, ka, L0, D0, t, DOsat);
  // The deficit's outputs are finished already; the travel time is finished on its own and goes
  // last, after DO_mgL.
  set_item(outputs, "t", clean_value(x / v));
  return outputs;
}

// ---------------------------------------------------------------------------------------------
// Reaeration, oxygen saturation and temperature correction

// Stream reaeration rate constant at 20 degC by one of three empirical formulas.
Result reaeration_coefficient(Val method, Val u, Val H) {
  // The engine admits only the three choices; this guards calls with any other text.
  require(in(method, REAERATION_FORMULAS()), "method: o_connor_dobbins, churchill or owens_gibbs");
  check_positive("u and H", {u, H});
  auto [a, b, c] = unpack3(REAERATION_FORMULAS()[method]);
  // ka = a u^b / H^c in 1/d, with u in m/s and H in m inside the coefficients.
  Val u_b = pow(u, b);
  Val numerator = a * u_b;
  Val H_c = pow(H, c);
  Val ka_per_day = numerator / H_c;
  Val ka = ka_per_day / SECONDS_PER_DAY;
  return finish({{"ka", ka}, {"ka_per_day", ka_per_day}});
}

// Saturation concentration of dissolved oxygen in water under 1 atm of moist air
// (Benson-Krause), in fresh or saline water.
Result do_saturation(Val T, Val S) {
  Val K0 = KELVIN_AT_ZERO_C;
  require(K0 <= T && T <= K0 + 40.0, "the formula holds between 0 and 40 degC");
  require(0.0 <= S && S <= 40.0, "the salinity must lie between 0 and 40 g/kg");
  Val ln_C = -Val(139.34411);
  ln_C = ln_C + 1.575701e5 / T;
  ln_C = ln_C - 6.642308e7 / pow(T, 2);
  ln_C = ln_C + 1.2438e10 / pow(T, 3);
  ln_C = ln_C - 8.621949e11 / pow(T, 4);
  Val salt_a = 1.7674e-2 - 10.754 / T;
  Val salt_b = 2140.7 / pow(T, 2);
  ln_C = ln_C - S * (salt_a + salt_b);
  Val C_mgL = exp(ln_C);
  return finish({{"DOsat", C_mgL * MILLI}, {"DOsat_mgL", C_mgL}});
}

// A first-order rate constant at 20 degC carried to another temperature by the theta model.
Result rate_constant_temperature(Val k20, Val theta, Val T) {
  check_positive("k20 and theta", {k20, theta});
  require(0.9 < theta && theta < 1.2, "theta must lie between 0.9 and 1.2 (typical 1.024 to 1.135)");
  check_theta_temperature(T);
  Val K0 = KELVIN_AT_ZERO_C;
  // The exponent is the temperature difference to 20 degC, in kelvin.
  Val kT = k20 * pow(theta, T - (K0 + 20.0));
  return finish({{"kT", kT}, {"kT_per_day", kT * SECONDS_PER_DAY}});
}

// ---------------------------------------------------------------------------------------------
// Theoretical oxygen demand

// Oxygen to oxidise a compound CaHbOcNd to CO2 and water, its nitrogen released as ammonia or,
// with nitrification, oxidised on to nitrate.
Result theoretical_oxygen_demand(Val formula, Val nitrification) {
  // The formula's own messages come before any check of this body.
  Val counts = parse_formula(formula);
  Val a = counts[0];
  Val b = counts[1];
  Val c = counts[2];
  Val d = counts[3];
  require(in(nitrification, tuple({"yes", "no"})), "nitrification: yes or no");
  require(3 * d <= b, "too little hydrogen to form ammonia from the nitrogen");
  Val n = a + b / 4.0 - c / 2.0 - 0.75 * d;
  if (nitrification == "yes") {
    n = n + 2.0 * d;
  } else {
    n = n + 0.0;
  }
  require(0 < n, "the compound needs no oxygen to be oxidised");
  Val masses = ATOMIC_MASSES();
  Val M = a * masses["C"] + b * masses["H"] + c * masses["O"] + d * masses["N"];
  Val thod = (n * O2_MOLAR_MASS) / M;
  return finish({{"thod", thod}, {"o2_per_mol", n}, {"molar_mass", M}});
}

// ---------------------------------------------------------------------------------------------
// Mixing and loads

// Fully mixed concentration below a discharge into a river.
Result mixing_two_streams(Val Qw, Val Cw, Val Qr, Val Cr) {
  check_positive("the flows Qw and Qr", {Qw, Qr});
  check_nonnegative("the concentrations Cw and Cr", {Cw, Cr});
  Val load = Qw * Cw + Qr * Cr;
  Val C = load / (Qw + Qr);
  return finish({{"C", C}, {"C_mgL", C * 1000.0}, {"Q", Qw + Qr}});
}

// Flow-weighted concentration of several streams, in whatever units the lists are written in.
Result mixing_several_streams(Val Q, Val C) {
  auto [Q_total, load] = flow_weighted_sums(Q, C);
  return finish({{"C_mix", load / Q_total}, {"Q_total", Q_total}});
}

// Mass load carried by a flow, per second, per day and per 365.25-day year.
Result pollutant_load(Val Q, Val C) {
  check_positive("the flow Q", {Q});
  check_nonnegative("the concentration C", {C});
  Val W = Q * C;
  // clang-format off
  return finish({{"W", W},
                 {"W_kg_per_day", W * SECONDS_PER_DAY},
                 {"W_t_per_year", (W * SECONDS_PER_YEAR) / 1000.0}});
  // clang-format on
}

// ---------------------------------------------------------------------------------------------
// Lakes and rivers

// Steady-state concentration in a completely mixed lake with first-order decay.
Result lake_steady_state(Val W, Val Q, Val k, Val V) {
  check_positive("W, Q and V", {W, Q, V});
  check_nonnegative("the decay constant k", {k});
  Val C = W / (Q + k * V);
  return finish({{"C", C}, {"C_mgL", C * 1000.0}, {"tau", V / Q}});
}

// Concentration in a completely mixed lake a time t after its load changed.
Result lake_transient(Val W, Val Q, Val k, Val V, Val C0, Val t) {
  check_positive("W, Q and V", {W, Q, V});
  check_nonnegative("k, C0 and t", {k, C0, t});
  Val C_ss = W / (Q + k * V);
  Val rate = Q / V + k;
  Val e = exp(-rate * t);
  Val C = C_ss + (C0 - C_ss) * e;
  return finish({{"C", C}, {"C_mgL", C * 1000.0}, {"C_ss", C_ss}});
}

// Plug-flow decay of a pollutant a distance downstream.
Result river_first_order_decay(Val C0, Val k, Val x, Val u) {
  check_positive("C0, k and u", {C0, k, u});
  check_nonnegative("the distance x", {x});
  Val C = C0 * exp((-k * x) / u);
  return finish({{"C", C}, {"C_mgL", C * 1000.0}, {"t", x / u}, {"fraction_remaining", C / C0}});
}

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(bod_dilution_test),
    ENVENG_BODY(bod_exerted),
    ENVENG_BODY(bod_rate_fit),
    ENVENG_BODY(do_saturation),
    ENVENG_BODY(lake_steady_state),
    ENVENG_BODY(lake_transient),
    ENVENG_BODY(mixing_several_streams),
    ENVENG_BODY(mixing_two_streams),
    ENVENG_BODY(oxygen_sag_distance),
    ENVENG_BODY(pollutant_load),
    ENVENG_BODY(rate_constant_temperature),
    ENVENG_BODY(reaeration_coefficient),
    ENVENG_BODY(river_first_order_decay),
    ENVENG_BODY(streeter_phelps_critical_point),
    ENVENG_BODY(streeter_phelps_deficit),
    ENVENG_BODY(theoretical_oxygen_demand),
    ENVENG_BODY(ultimate_bod),
};

}  // namespace

const BodyTable kWaterQualityBodies = kEntries;

}  // namespace orvane::model
