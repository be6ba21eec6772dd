// The twenty-six capabilities of the Water treatment topic: adsorption isotherms and carbon doses,
// particle settling, sedimentation basins and clarifiers, mixing and flocculation, membranes,
// water chemistry, disinfection kinetics, contact time and chlorine dosing, granular filtration.
//
// Each body checks its inputs first, in a fixed order, because the first failing check is the
// message the user reads; then it computes in SI units, one runtime operation per written
// operation and in the grouping written, because a regrouped formula changes the last bits of a
// result and with them its 12-digit outputs. Where a step's two operands could both fail or do
// work, each is its own statement, so that the order of operations is the formula's.
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {
namespace {

// ---------------------------------------------------------------------------------------------
// Adsorption isotherms

// Freundlich K and 1/n by least squares of log10 q against log10 Ce. The data stay in the units
// they were typed in (mg/L and mg/g), so K carries (mg/g)(L/mg)^(1/n).
Result freundlich_fit(Val Ce, Val qe) {
  check_isotherm_data(Ce, qe);
  std::vector<Val> log_c;
  for (Val c : iterate(Ce)) log_c.push_back(log10(c));
  std::vector<Val> log_q;
  for (Val q : iterate(qe)) log_q.push_back(log10(q));
  auto [slope, intercept, r2] = unpack3(linear_fit(list(std::move(log_c)), list(std::move(log_q))));
  require(0 < slope, "the loading must rise with concentration");
  return finish({{"K", pow(10.0, intercept)}, {"inv_n", slope}, {"n", 1.0 / slope}, {"r2", r2}});
}

// Batch adsorbent dose that lowers C0 to Ce on a Freundlich isotherm (q in mg/g, Ce in mg/L).
Result freundlich_carbon_dose(Val C0, Val Ce, Val K, Val n) {
  check_positive("C0, Ce, K and n", {C0, Ce, K, n});
  require(Ce < C0, "the target concentration must be below the initial concentration");
  Val ce_mgL = Ce * 1000.0;
  Val exponent = 1.0 / n;
  Val loading = pow(ce_mgL, exponent);
  Val q = K * loading;
  // mg/L over mg/g is g/L, numerically kg/m^3.
  Val dose = ((C0 - Ce) * 1000.0) / q;
  return finish({{"qe", q}, {"dose", dose}, {"dose_mgL", dose * 1000.0}});
}

// Langmuir qmax and b by least squares of Ce/q against Ce (the linearised form).
Result langmuir_fit(Val Ce, Val qe) {
  check_isotherm_data(Ce, qe);
  std::vector<Val> x;
  for (Val c : iterate(Ce)) x.push_back(c);
  std::vector<Val> y;
  for (auto [c, q] : pairs(Ce, qe)) {
    y.push_back(c / q);
  }
  auto [slope, intercept, r2] = unpack3(linear_fit(list(std::move(x)), list(std::move(y))));
  require(0 < slope && 0 < intercept,
          "the data do not follow a Langmuir isotherm (the linearised slope and intercept must be "
          "positive)");
  return finish({{"qmax", 1.0 / slope}, {"b", slope / intercept}, {"r2", r2}});
}

// Batch adsorbent dose that lowers C0 to Ce on a Langmuir isotherm.
Result langmuir_carbon_dose(Val C0, Val Ce, Val qmax, Val b) {
  check_positive("C0, Ce, qmax and b", {C0, Ce, qmax, b});
  require(Ce < C0, "the target concentration must be below the initial concentration");
  Val c = Ce * 1000.0;
  Val capacity = (qmax * b) * c;
  Val q = capacity / (1.0 + (b * c));
  Val dose = ((C0 - Ce) * 1000.0) / q;
  return finish({{"qe", q}, {"dose", dose}, {"dose_mgL", dose * 1000.0}});
}

// ---------------------------------------------------------------------------------------------
// Particle settling velocities

// Terminal velocity of a sphere in any regime up to Re 2e5: the force balance with the drag law
// Cd = 24/Re + 3/sqrt(Re) + 0.34, bisected below the Stokes velocity (the extra drag terms always
// make the balance negative there).
Result terminal_settling_velocity(Val d, Val rho_p, Val rho_f, Val mu) {
  check_positive("d, rho_p, rho_f and mu", {d, rho_p, rho_f, mu});
  require(rho_f < rho_p, "the particle must be denser than the fluid");
  Val weight = Val(4.0) / 3.0 * STANDARD_GRAVITY * d * (rho_p - rho_f) / rho_f;
  Val vs = settling_velocity_stokes(d, rho_p, rho_f, mu);
  Val balance = settling_balance_closure(weight, rho_f, d, mu);
  Val vt = bisect(balance, vs * 1e-12, vs, 500);
  Val Re = rho_f * vt * d / mu;
  // The bound applies to the result only, so the bisection has run when it refuses.
  require(Re <= 200000.0, "the drag law holds up to a Reynolds number of 2e5");
  return finish({{"vt", vt}, {"Re", Re}, {"Cd", drag_coefficient(Re)}});
}

// Stokes' law, accepted only for laminar settling (Re at most 1).
Result stokes_settling_velocity(Val d, Val rho_p, Val rho_w, Val mu) {
  check_positive("d, rho_p, rho_w and mu", {d, rho_p, rho_w, mu});
  require(rho_w < rho_p, "the particle must be denser than the water");
  Val vs = settling_velocity_stokes(d, rho_p, rho_w, mu);
  Val Re = rho_w * vs * d / mu;
  require(Re <= 1.0,
          "Stokes' law needs a particle Reynolds number of at most 1 (use the general terminal "
          "velocity)");
  return finish({{"vs", vs}, {"Re", Re}, {"vs_m_per_h", vs * SECONDS_PER_HOUR}});
}

// ---------------------------------------------------------------------------------------------
// Sedimentation basins and clarifiers

// Overflow rate of an ideal basin and the fraction of particles of one settling velocity removed.
Result ideal_basin_removal(Val vs, Val Q, Val A) {
  check_positive("vs, Q and A", {vs, Q, A});
  Val v0 = Q / A;
  // vs over the computed v0, not vs A / Q: the two differ in the last bits.
  Val R = min_({1.0, vs / v0});
  return finish({{"v0", v0}, {"R", R}});
}

// Area, volume, depth and circular diameter of one basin.
Result sedimentation_basin_sizing(Val Q, Val v0, Val theta) {
  check_positive("Q, v0 and theta", {Q, v0, theta});
  Val A = Q / v0;
  Val V = Q * theta;
  // V / A rather than v0 theta: the two may differ in the last bits.
  Val depth = V / A;
  Val D = sqrt((4.0 * A) / kPi);
  return finish({{"A", A}, {"V", V}, {"depth", depth}, {"D", D}});
}

// Surface area and overflow rate of a circular clarifier.
Result overflow_rate_circular(Val Q, Val D) {
  check_positive("Q and D", {Q, D});
  Val A = kPi * D * D / 4.0;
  return finish({{"A", A}, {"v0", Q / A}, {"v0_m_per_day", (Q / A) * SECONDS_PER_DAY}});
}

// Weir length and loading of a circular clarifier with a weir round its whole circumference.
Result weir_loading_rate(Val Q, Val D) {
  check_positive("Q and D", {Q, D});
  Val WL = Q / (kPi * D);
  return finish({{"weir_length", kPi * D}, {"WL", WL}, {"WL_m3_per_m_day", WL * SECONDS_PER_DAY}});
}

// ---------------------------------------------------------------------------------------------
// Mixing and flocculation

// Mean velocity gradient, and the Camp number when the detention time is given (absent otherwise:
// no key, not a zero).
Result velocity_gradient(Val P, Val mu, Val V, Val t) {
  check_positive("P, mu and V", {P, mu, V});
  Val G = sqrt(P / (mu * V));
  if (t.is_none()) return finish({{"G", G}});
  check_positive("the time t", {t});
  return finish({{"G", G}, {"Gt", G * t}});
}

// Power to dissipate for a target velocity gradient.
Result mixing_power(Val G, Val mu, Val V) {
  check_positive("G, mu and V", {G, mu, V});
  Val P = G * G * mu * V;
  return finish({{"P", P}});
}

// ---------------------------------------------------------------------------------------------
// Membrane processes

// Water and solute balances of a membrane unit.
Result membrane_mass_balance(Val Qf, Val Qp, Val Cf, Val Cp, Val A) {
  check_positive("Qf, Qp, Cf and A", {Qf, Qp, Cf, A});
  // A permeate free of solute is allowed.
  check_nonnegative("the permeate concentration Cp", {Cp});
  require(Qp < Qf, "the permeate flow must be below the feed flow");
  require(Cp < Cf, "the permeate must be cleaner than the feed");
  Val Qc = Qf - Qp;
  Val Cc = ((Qf * Cf) - (Qp * Cp)) / Qc;
  Val J = Qp / A;
  // 3.6e6: 1000 litres per cubic metre times 3600 seconds per hour, as one factor.
  return finish({{"recovery", Qp / Qf},
                 {"rejection", 1.0 - (Cp / Cf)},
                 {"J", J},
                 {"J_LMH", J * 3.6e6},
                 {"Qc", Qc},
                 {"Cc", Cc},
                 {"Cc_mgL", Cc * 1000.0}});
}

// Van 't Hoff osmotic pressure of a dilute solution. The factor i need not be whole.
Result osmotic_pressure(Val C, Val M, Val i, Val T) {
  check_positive("C, M, i and T", {C, M, i, T});
  Val pi = i * C / M * GAS_CONSTANT * T;
  return finish({{"pi", pi}, {"pi_bar", pi / 100000.0}});
}

// ---------------------------------------------------------------------------------------------
// Water chemistry and disinfection

// Calcium, magnesium and total hardness as mg/L of CaCO3, with its class. The equivalent weights
// come from the atomic masses, not from the rounded figures the method text shows.
Result water_hardness(Val Ca, Val Mg) {
  check_nonnegative("Ca and Mg", {Ca, Mg});
  Val masses = ATOMIC_MASSES();
  Val m_Ca = masses["Ca"];
  Val m_C = masses["C"];
  Val m_O = masses["O"];
  Val M = (m_Ca + m_C) + 3 * m_O;
  Val ew_caco3 = M / 2.0;
  Val calcium = ((Ca * 1000.0) * ew_caco3) / (m_Ca / 2.0);
  Val m_Mg = masses["Mg"];
  Val magnesium = ((Mg * 1000.0) * ew_caco3) / (m_Mg / 2.0);
  Val total = calcium + magnesium;
  // The class follows the unrounded total: one just below 60 that rounds to 60 is still soft.
  Val classification = total < 60    ? "soft"
                       : total < 120 ? "moderately hard"
                       : total < 180 ? "hard"
                                     : "very hard";
  return finish({{"total_hardness", total},
                 {"calcium_hardness", calcium},
                 {"magnesium_hardness", magnesium},
                 {"classification", classification}});
}

// Fractions of free chlorine as HOCl and OCl- at a pH, from a given pKa or from the temperature by
// Morris' correlation. Exactly one of the two must be given; there is no default pKa.
Result hypochlorous_acid_fraction(Val pH, Val pKa, Val T) {
  check_finite({pH});
  require(0.0 <= pH && pH <= 14.0, "pH must lie between 0 and 14");
  require(pKa.is_none() != T.is_none(), "give either pKa or the temperature T (to compute pKa), not both");
  Val pKa_used = pKa;
  if (pKa.is_none()) {
    require(KELVIN_AT_ZERO_C <= T && T <= Val(KELVIN_AT_ZERO_C) + 35.0,
            "the pKa correlation holds between 0 and 35 degC");
    pKa_used = ((3000.0 / T) - 10.0686) + (0.0253 * T);
  }
  Val alpha = 1.0 / (1.0 + pow(10.0, pH - pKa_used));
  return finish({{"alpha_HOCl", alpha}, {"alpha_OCl", 1.0 - alpha}, {"pKa", pKa_used}});
}

// Log reduction value and percentage removed.
Result log_removal(Val N0, Val N) {
  check_positive("N0 and N", {N0, N});
  require(N < N0, "the final count must be below the initial count");
  return finish({{"log_removal", log10(N0 / N)}, {"percent_removal", (1.0 - (N / N0)) * 100.0}});
}

// ---------------------------------------------------------------------------------------------
// Disinfection kinetics

// First-order die-off. The log removal is k t over ln 10, with k t formed anew and ln 10 taken
// on every run, not the negated exponent divided by a stored constant.
Result chick_law(Val N0, Val k, Val t) {
  check_positive("N0 and k", {N0, k});
  check_nonnegative("the contact time t", {t});
  Val x = -k * t;
  Val survival = exp(x);
  Val N = N0 * survival;
  Val kt = k * t;
  Val logs = kt / log(Val(10.0));
  // The share removed is 1 - e^x by expm1, so that a short contact keeps its digits.
  Val removed = -expm1(x);
  return finish(
      {{"N", N}, {"survival", survival}, {"log_removal", logs}, {"percent_removal", removed * 100.0}});
}

// Chick-Watson law ln(N/N0) = -k C^n t, with C in mg/L and t in minutes inside the law.
Result chick_watson(Val k, Val n, Val C, Val t) {
  check_positive("k, n and C", {k, n, C});
  check_nonnegative("the contact time t", {t});
  require(0.3 <= n && n <= 3.0, "the coefficient of dilution n must lie between 0.3 and 3");
  Val a = -k;
  Val C_mg = C * 1000.0;
  Val p = pow(C_mg, n);
  Val b = a * p;
  Val t_min = t / 60.0;
  Val lnS = b * t_min;
  Val survival = exp(lnS);
  Val log_inactivation = -lnS / log(Val(10.0));
  return finish({{"survival", survival}, {"log_inactivation", log_inactivation}});
}

// Log inactivation credited from the ratio of the CT achieved to the CT for 3 logs.
Result ct_log_inactivation(Val C, Val t10, Val CT999) {
  check_positive("C, t10 and CT999", {C, t10, CT999});
  Val CT = C * t10;
  Val ratio = CT / CT999;
  return finish({{"CT", CT}, {"ratio", ratio}, {"log_inactivation", 3.0 * ratio}});
}

// ---------------------------------------------------------------------------------------------
// Contact time and chlorine dosing

// Hydraulic detention time. The hours are V / Q formed again and divided by the hour.
Result detention_time(Val V, Val Q) {
  check_positive("V and Q", {V, Q});
  Val theta = V / Q;
  return finish({{"theta", theta}, {"theta_h", (V / Q) / SECONDS_PER_HOUR}});
}

// Effective contact time t10 of a basin and the CT of a residual.
Result disinfection_ct(Val C, Val V, Val Q, Val BF) {
  check_positive("C, V and Q", {C, V, Q});
  check_fraction("the baffling factor BF", BF, true, false);
  Val t10 = (BF * V) / Q;
  Val CT = C * t10;
  // mg/L times seconds, over 60: mg min/L, from C rather than from CT.
  Val CT_mg_min_L = ((C * 1000.0) * t10) / 60.0;
  return finish({{"t10", t10}, {"CT", CT}, {"CT_mg_min_L", CT_mg_min_L}});
}

// Chlorine dose, feed rate and the feed of a product of a stated available-chlorine fraction.
Result chlorine_dose_feed(Val Q, Val demand, Val residual, Val purity) {
  check_positive("the flow Q", {Q});
  check_nonnegative("the demand and the residual", {demand, residual});
  // The fraction only: a percentage given as a bare 65 is refused here.
  check_fraction("the available chlorine fraction purity", purity, true, false);
  Val dose = demand + residual;
  require(0 < dose, "demand plus residual must be positive");
  Val feed = Q * dose;
  return finish({{"dose", dose},
                 {"dose_mgL", dose * 1000.0},
                 {"feed", feed},
                 {"feed_kg_per_day", feed * SECONDS_PER_DAY},
                 {"product_kg_per_day", (feed * SECONDS_PER_DAY) / purity}});
}

// ---------------------------------------------------------------------------------------------
// Granular filtration

// Loading rate of a bank of identical filters, all in service and with one out for backwash.
Result filtration_rate(Val Q, Val A, Val N) {
  check_positive("Q and A", {Q, A});
  // A whole number of filters: a Float N, even 6.0, is refused before its size is looked at.
  bool whole = N.is(PyKind::Bool) || N.is(PyKind::Int) || N.is(PyKind::BigInt);
  require(whole && 2 <= N, "give at least two filters (one may be out of service)");
  Val v = Q / (N * A);
  Val v_one_out = Q / ((N - 1) * A);
  return finish({{"v", v},
                 {"v_m_per_h", v * SECONDS_PER_HOUR},
                 {"v_one_out", v_one_out},
                 {"v_one_out_m_per_h", v_one_out * SECONDS_PER_HOUR}});
}

// Clean-bed head loss by the Ergun equation with grain sphericity.
Result filter_clean_bed_headloss(Val d, Val eps, Val psi, Val L, Val v, Val rho, Val mu) {
  check_positive("d, L, v, rho and mu", {d, L, v, rho, mu});
  check_fraction("the porosity eps", eps, true, true);
  check_fraction("the sphericity psi", psi, true, false);
  Val p = psi * d;
  // (psi d)^2 is two products by p, and v^2 two products by v, not powers.
  Val viscous_top = 150.0 * mu * pow(1.0 - eps, 2) * v;
  Val viscous_bottom = pow(eps, 3) * p * p;
  Val a = viscous_top / viscous_bottom;
  Val inertial_top = 1.75 * rho * (1.0 - eps) * v * v;
  Val inertial_bottom = pow(eps, 3) * p;
  Val b = inertial_top / inertial_bottom;
  Val G = a + b;
  return finish({{"dP", G * L},
                 {"h", (G * L) / (rho * STANDARD_GRAVITY)},
                 {"Re", ((rho * v) * p) / (mu * (1.0 - eps))}});
}

// Expansion of a bed fluidised by backwash, with the expanded porosity (vb/vs)^0.22.
Result backwash_bed_expansion(Val L, Val eps, Val vb, Val vs) {
  check_positive("L, vb and vs", {L, vb, vs});
  check_fraction("the porosity eps", eps, true, true);
  Val e = pow(vb / vs, 0.22);
  require(eps < e && e < 1.0, "the backwash rate must fluidise the bed (eps < (vb/vs)^0.22 < 1)");
  Val Le = (L * (1.0 - eps)) / (1.0 - e);
  return finish({{"eps_e", e}, {"Le", Le}, {"expansion", (Le / L) - 1.0}});
}

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(backwash_bed_expansion),
    ENVENG_BODY(chick_law),
    ENVENG_BODY(chick_watson),
    ENVENG_BODY(chlorine_dose_feed),
    ENVENG_BODY(ct_log_inactivation),
    ENVENG_BODY(detention_time),
    ENVENG_BODY(disinfection_ct),
    ENVENG_BODY(filter_clean_bed_headloss),
    ENVENG_BODY(filtration_rate),
    ENVENG_BODY(freundlich_carbon_dose),
    ENVENG_BODY(freundlich_fit),
    ENVENG_BODY(hypochlorous_acid_fraction),
    ENVENG_BODY(ideal_basin_removal),
    ENVENG_BODY(langmuir_carbon_dose),
    ENVENG_BODY(langmuir_fit),
    ENVENG_BODY(log_removal),
    ENVENG_BODY(membrane_mass_balance),
    ENVENG_BODY(mixing_power),
    ENVENG_BODY(osmotic_pressure),
    ENVENG_BODY(overflow_rate_circular),
    ENVENG_BODY(sedimentation_basin_sizing),
    ENVENG_BODY(stokes_settling_velocity),
    ENVENG_BODY(terminal_settling_velocity),
    ENVENG_BODY(velocity_gradient),
    ENVENG_BODY(water_hardness),
    ENVENG_BODY(weir_loading_rate),
};

}  // namespace

const BodyTable kWaterTreatmentBodies = kEntries;

}  // namespace orvane::model
