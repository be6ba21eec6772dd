// The five capabilities of the Solid waste topic: what a waste is made of (the modified Dulong
// heating value, the moisture of a mixture) and where it goes (generation and collection trucks,
// landfill life, landfill methane).
//
// Each body checks its inputs first, in a fixed order, because the first failing check is the
// message the user reads; then it computes one runtime operation per written operation, in the
// grouping written, because a regrouped formula changes the last bits and with them the 12-digit
// outputs. Where both operands of a step do work, each is its own statement, so that the order of
// operations is the formula's.
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/list_sums.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {
namespace {

// ---------------------------------------------------------------------------------------------
// Waste composition

// Higher heating value from the mass fractions of C, H, O, S and N by the modified Dulong
// formula, whose coefficients apply to mass per cent and give kJ/kg.
Result dulong_heating_value(Val C, Val H, Val O, Val S, Val N) {
  Val elements = tuple({tuple({"C", C}), tuple({"H", H}), tuple({"O", O}), tuple({"S", S}), tuple({"N", N})});
  for (Val element : iterate(elements)) {
    auto [name, value] = unpack2(element);
    check_fraction(str(name), value, false, false);
  }
  Val total = (((C + H) + O) + S) + N;
  // A little room above 1 for fractions that add to 1 only up to rounding.
  Val limit = Val(1.0) + 1e-12;
  require(total <= limit, "the mass fractions cannot add to more than 1");
  require(0 < C, "the waste must contain carbon");
  // The operations run in exactly this sequence; each fraction becomes per cent by the Int 100.
  Val a = (337.0 * C) * 100;
  Val hydrogen = H * 100;
  Val oxygen = (O * 100) / 8.0;
  Val b = 1419.0 * (hydrogen - oxygen);
  Val hhv = a + b;
  hhv = hhv + ((93.0 * S) * 100);
  hhv = hhv + ((23.0 * N) * 100);
  require(0 < hhv, "the composition gives no positive heating value");
  return finish({{"HHV", hhv * 1000.0}, {"HHV_kJ_per_kg", hhv}, {"HHV_MJ_per_kg", hhv / 1000.0}});
}

// Moisture content on the wet and dry basis and the dry mass of a mixture, from the components'
// wet masses (any one unit) and their wet-basis moisture fractions.
Result waste_moisture_content(Val m, Val w) {
  auto [total, water] = moisture_sums(m, w);
  // A dry part too small to show in the total leaves 0.0 and the last division fails, which the
  // verify wrapper answers as inputs outside what the formula can compute.
  Val dry = total - water;
  return finish({{"moisture_wet", water / total}, {"dry_mass", dry}, {"moisture_dry", water / dry}});
}

// ---------------------------------------------------------------------------------------------
// Generation and landfill

// Waste mass of a population per second, day and 365-day year, its compacted volume per day and
// the truck loads per day.
Result solid_waste_generation(Val pop, Val rate, Val rho, Val Vt) {
  bool whole = pop.is(PyKind::Bool) || pop.is(PyKind::Int) || pop.is(PyKind::BigInt);
  require(whole && 1 <= pop, "the population must be a whole number of at least 1");
  check_positive("rate, rho and Vt", {rate, rho, Vt});
  Val m = pop * rate;  // kg per day
  Val V = m / rho;     // m^3 per day
  // A ratio that is a whole number up to 1e-12 of rounding noise is not rounded up to the next
  // load. An infinite ratio fails to round (an overflow), which the verify wrapper answers as
  // inputs outside what the formula can compute.
  Val trucks = math("ceil", (V / Vt) - 1e-12);
  // The yearly tonnage takes a year of 365 days, not the 365.25 of SECONDS_PER_YEAR.
  return finish({{"m", m / SECONDS_PER_DAY},
                 {"m_kg_per_day", m},
                 {"m_t_per_year", (m * 365.0) / 1000.0},
                 {"V_m3_per_day", V},
                 {"trucks_per_day", trucks}});
}

// Volume used in the first year (waste plus cover soil) and the life of a landfill whose yearly
// waste grows at a constant rate g: capacity = V0 ((1 + g)^n - 1)/g solved for n.
Result landfill_life(Val capacity, Val M, Val rho, Val cover, Val g) {
  check_positive("capacity, M and rho", {capacity, M, rho});
  // A NaN fails both comparisons and is refused with the range.
  require(0.0 <= cover && cover <= 1.0, "the cover ratio must lie between 0 and 1");
  require(0.0 <= g && g <= 0.2, "the growth rate must lie between 0 and 20 % a year");
  Val waste_volume = (M * SECONDS_PER_YEAR) / rho;
  Val V0 = waste_volume * (1.0 + cover);
  Val life;
  if (g == 0) {
    life = capacity / V0;
  } else {
    // ln(1 + x) by log1p: 1.0 + g would drop the digits of a small growth (all of them below
    // 1.1e-16), and the life with them.
    Val filled = (capacity * g) / V0;
    Val numerator = log1p(filled);
    Val denominator = log1p(g);
    // Where ln(1 + x) is x in double precision for both (g and capacity g/V0 below about 2e-16),
    // the life is capacity / V0 to within its last bit. Taking that there keeps the life continuous
    // at g = 0 down to the subnormal growths, whose products lose digits (g = 1e-320 would give
    // 19.2001 years for 19.2).
    if (numerator == filled && denominator == g) {
      life = capacity / V0;
    } else {
      life = numerator / denominator;
    }
  }
  return finish({{"V_first_year", V0}, {"life_years", life}});
}

// t - (1 - e^(-k t))/k, the integral from 0 to t of 1 - e^(-k s): the methane, per unit of
// M L0, given by waste accepted at a constant rate from time 0 to t. For small x = k t the two
// terms agree in all but the digits of x/2, and the difference keeps only those (none below
// x = 1.1e-16); there it is taken from its series t (x/2)(1 - x/3 + x^2/12 - x^3/60 + ...), each
// term the one before times -x/(n + 2), summed inside out. Below x = 0.1 eleven terms, through
// x^10 2/12!, leave a truncation of about x^11 2/13! < 4e-21, and from 0.1 up the difference loses
// under two digits.
Val decayed_time(const Val& k, const Val& t) {
  Val x = k * t;
  if (x < 0.1) {
    Val series = 1.0;
    for (int n = 12; n >= 3; --n) series = 1.0 - (x / static_cast<double>(n)) * series;
    Val leading = (x * t) / 2.0;
    return leading * series;
  }
  // -x is (-k) t to the last bit: negation is exact.
  Val delay = (-expm1(-x)) / k;
  return t - delay;
}

// Methane generation rate, cumulative methane and landfill gas flow of a landfill accepting waste
// at a constant rate M for a period tc, each deposit decaying at first order with rate k.
Result landfill_gas_generation(Val M, Val L0, Val k, Val tc, Val t) {
  check_positive("M, L0, k and tc", {M, L0, k, tc});
  check_nonnegative("the time t", {t});
  // The end of acceptance as seen at time t: while the landfill fills, the first exponential is 1.
  Val te = min_({t, tc});
  Val potential = M * L0;
  Val rate_a = -k;
  Val since_closure = t - te;
  Val decay_a = exp(rate_a * since_closure);
  // e^(-k (t - te)) - e^(-k t) as e^(-k (t - te)) (1 - e^(-k te)), the second factor by expm1:
  // early in the filling, or for a short filling, the two exponentials agree in most digits.
  Val rate_b = -k;
  Val accepted = -expm1(rate_b * te);
  Val Q = potential * (decay_a * accepted);
  // The integral of Q from 0 to t, by phase; both forms agree at t = tc.
  Val V;
  if (t <= tc) {
    Val generated = M * L0;
    V = generated * decayed_time(k, t);
  } else {
    Val generated = M * L0;
    Val rate_closed = -k;
    Val after = t - tc;
    Val decay_closed = exp(rate_closed * after);
    Val x_c = k * tc;
    if (x_c < 0.1) {
      // tc - e^(-k (t - tc)) (1 - e^(-k tc))/k cancels as the filling's form does when both k tc
      // and k (t - tc) are small. Written as tc (1 - e^(-k (t - tc))) + e^(-k (t - tc)) times the
      // filling's integral to tc, it adds two positive terms.
      Val since = -expm1(rate_closed * after);
      Val settled = tc * since;
      Val filled = decay_closed * decayed_time(k, tc);
      V = generated * (settled + filled);
    } else {
      Val filling = -expm1(-x_c);
      Val delay = (decay_closed * filling) / k;
      V = generated * (tc - delay);
    }
  }
  // Landfill gas at 50 % methane is twice the methane flow.
  return finish(
      {{"Q_CH4", Q}, {"Q_CH4_m3_per_year", Q * SECONDS_PER_YEAR}, {"V_CH4", V}, {"Q_LFG", 2.0 * Q}});
}

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(dulong_heating_value),   ENVENG_BODY(landfill_gas_generation), ENVENG_BODY(landfill_life),
    ENVENG_BODY(solid_waste_generation), ENVENG_BODY(waste_moisture_content),
};

}  // namespace

const BodyTable kSolidWasteBodies = kEntries;

}  // namespace orvane::model
