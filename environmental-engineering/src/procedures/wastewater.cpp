// The eighteen capabilities of the Wastewater topic: activated-sludge kinetics and design, the
// operating parameters of a running plant, oxygen demand and field transfer, aeration tests and
// KLa, sludge properties and volumes, the trickling filter and the methane yield of an anaerobic
// process.
//
// Each body checks its inputs first, in a fixed order, because the first failing check is the
// message the user reads; then it computes in SI units, one runtime operation per written
// operation and in the grouping written, because a regrouped formula changes the last bits of a
// result and with them its 12-digit outputs. A quantity that an output needs again is formed
// again rather than reused where the formula states it so: reuse would change no digit, but it
// would change the work a body counts.
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {
namespace {

// The outputs as an unfinished Dict, for a body that adds outputs after its first ones.
Val output_dict(std::initializer_list<Output> outputs) {
  std::vector<DictEntry> entries;
  entries.reserve(outputs.size());
  for (const Output& o : outputs) entries.emplace_back(output_key(o.symbol), o.value.value());
  return Val(dict_value(std::move(entries)));
}

// ---------------------------------------------------------------------------------------------
// Activated sludge kinetics and design

// Effluent soluble substrate, mixed-liquor biomass and observed yield of a complete-mix reactor
// with sludge recycle, at steady state.
Result activated_sludge_cstr_design(Val Y, Val k, Val Ks, Val kd, Val SRT, Val HRT, Val S0) {
  check_positive("Y, k, Ks, SRT, HRT and S0", {Y, k, Ks, SRT, HRT, S0});
  check_nonnegative("kd", {kd});
  require(Y < 1.0, "the yield Y must be below 1");
  require(HRT <= SRT, "the SRT cannot be shorter than the HRT in a system with sludge recycle or wasting");
  Val S = check_washout(Y, k, Ks, kd, SRT);
  require(S < S0, "the effluent substrate would exceed the influent: washout");
  Val grown = SRT * Y;
  Val removed = S0 - S;
  Val numerator = grown * removed;
  Val decay = 1.0 + kd * SRT;
  Val X = numerator / (HRT * decay);
  // clang-format off
  return finish({{"S", S},
                 {"S_mgL", S * 1000.0},
                 {"X", X},
                 {"X_mgL", X * 1000.0},
                 {"Y_obs", Y / (1.0 + kd * SRT)}});
  // clang-format on
}

// Monod specific growth rate, and the net rate after endogenous decay when kd is given.
Result monod_growth_rate(Val mu_max, Val Ks, Val S, Val kd) {
  check_positive("mu_max, Ks and S", {mu_max, Ks, S});
  Val uptake = mu_max * S;
  Val mu = uptake / (Ks + S);
  Val outputs = output_dict({{"mu", mu}, {"mu_per_day", mu * SECONDS_PER_DAY}});
  if (!kd.is_none()) {
    check_nonnegative("the decay coefficient kd", {kd});
    // No bound on the net rate: decay faster than growth is a shrinking culture, not an error.
    set_item(outputs, "mu_net", mu - kd);
    set_item(outputs, "mu_net_per_day", (mu - kd) * SECONDS_PER_DAY);
  }
  return finish_outputs(outputs);
}

// The washout SRT of a complete-mix reactor fed at S0.
Result minimum_srt(Val Y, Val k, Val Ks, Val kd, Val S0) {
  check_positive("Y, k, Ks and S0", {Y, k, Ks, S0});
  check_nonnegative("kd", {kd});
  Val growth = (Y * k) * S0;
  Val r = growth / (Ks + S0) - kd;
  require(0 < r, "the organisms cannot grow on this substrate (Y k S0/(Ks + S0) <= kd)");
  return finish({{"SRT_min", 1.0 / r}, {"SRT_min_days", (1.0 / r) / SECONDS_PER_DAY}});
}

// Observed yield and the mass of biomass to be wasted.
Result sludge_production(Val Y, Val kd, Val SRT, Val Q, Val S0, Val S) {
  check_positive("Y, SRT, Q and S0", {Y, SRT, Q, S0});
  check_nonnegative("kd and S", {kd, S});
  require(S < S0, "the effluent substrate must be below the influent");
  Val Y_obs = Y / (1.0 + kd * SRT);
  Val Px = (Y_obs * Q) * (S0 - S);
  return finish({{"Y_obs", Y_obs}, {"Px", Px}, {"Px_kg_per_day", Px * SECONDS_PER_DAY}});
}

// ---------------------------------------------------------------------------------------------
// Activated sludge operating parameters

// Sludge age: biomass held in the tank over biomass leaving with the waste sludge and effluent.
Result solids_retention_time(Val V, Val X, Val Qw, Val Xw, Val Qe, Val Xe) {
  check_positive("V, X, Qw and Xw", {V, X, Qw, Xw});
  check_nonnegative("Qe and Xe", {Qe, Xe});
  Val held = V * X;
  Val wasted = Qw * Xw;
  Val lost = Qe * Xe;
  Val SRT = held / (wasted + lost);
  return finish({{"SRT", SRT}, {"SRT_days", SRT / SECONDS_PER_DAY}});
}

// Hydraulic retention time and volumetric organic loading of a reactor.
Result hrt_organic_loading(Val Q, Val S0, Val V) {
  check_positive("Q, S0 and V", {Q, S0, V});
  return finish({{"HRT", V / Q},
                 {"HRT_h", (V / Q) / SECONDS_PER_HOUR},
                 {"OLR", (Q * S0) / V},
                 {"OLR_kg_per_m3_day", ((Q * S0) / V) * SECONDS_PER_DAY}});
}

// Food-to-microorganism ratio of an aeration tank.
Result food_to_microorganism_ratio(Val Q, Val S0, Val V, Val X) {
  check_positive("Q, S0, V and X", {Q, S0, V, X});
  Val food = Q * S0;
  Val biomass = V * X;
  Val FM = food / biomass;
  return finish({{"FM", FM}, {"FM_per_day", FM * SECONDS_PER_DAY}});
}

// Return sludge ratio and flow from the solids balance (Q + Qr) X = Qr Xr.
Result return_sludge_ratio(Val X, Val Xr, Val Q) {
  check_positive("X, Xr and Q", {X, Xr, Q});
  require(X < Xr, "the return sludge must be more concentrated than the mixed liquor");
  Val R = X / (Xr - X);
  return finish({{"R", R}, {"Qr", R * Q}});
}

// ---------------------------------------------------------------------------------------------
// Oxygen requirement and field transfer

// Carbonaceous oxygen to supply: ultimate BOD removed less the oxygen equivalent of the biomass
// wasted.
Result aeration_oxygen_requirement(Val Q, Val S0, Val S, Val f, Val Px) {
  check_positive("Q and S0", {Q, S0});
  check_nonnegative("S and Px", {S, Px});
  check_fraction("the BOD5/BODu ratio f", f, true, false);
  require(S < S0, "the effluent substrate must be below the influent");
  Val BODu = (Q * (S0 - S)) / f;
  Val O2 = BODu - 1.42 * Px;
  require(0 < O2, "the biomass wasted exceeds the oxygen equivalent of the BOD removed");
  return finish({{"O2", O2}, {"O2_kg_per_day", O2 * SECONDS_PER_DAY}});
}

// Actual oxygen transfer rate in the process from the standard (clean water, 20 degC, zero DO)
// rate of an aerator.
Result field_oxygen_transfer(Val SOTR, Val alpha, Val beta, Val theta, Val CsT, Val Cs20, Val CL, Val T,
                             Val Fp) {
  check_positive("SOTR, alpha, beta, theta, CsT and Cs20", {SOTR, alpha, beta, theta, CsT, Cs20});
  check_nonnegative("CL", {CL});
  Val pressure = Fp.is_none() ? Val(1.0) : Fp;
  check_positive("the pressure correction Fp", {pressure});
  Val D = ((beta * CsT) * pressure) - CL;
  require(0 < D, "the oxygen level is at or above the field saturation: no transfer");
  // The same temperature correction as a rate constant's, and the same range.
  check_theta_temperature(T);
  // 293.15 K is formed first and taken from the kelvin temperature in one step: subtracting
  // 273.15 and then 20 rounds differently.
  Val e = T - (Val(KELVIN_AT_ZERO_C) + 20.0);
  Val ratio = ((alpha * pow(theta, e)) * D) / Cs20;
  // clang-format off
  return finish({{"AOTR", SOTR * ratio},
                 {"AOTR_kg_per_h", (SOTR * ratio) * SECONDS_PER_HOUR},
                 {"ratio", ratio}});
  // clang-format on
}

// ---------------------------------------------------------------------------------------------
// Aeration test and KLa

// Dissolved oxygen after an aeration time, dC/dt = KLa (Cs - C), and the transfer rate then.
Result aeration_do_curve(Val Cs, Val C0, Val KLa, Val t) {
  check_positive("Cs and KLa", {Cs, KLa});
  check_nonnegative("C0 and t", {C0, t});
  require(C0 <= Cs, "the starting DO cannot exceed saturation");
  Val D = Cs - C0;
  Val E = exp((-KLa) * t);
  Val C = Cs - D * E;
  return finish({{"C", C},
                 {"C_mgL", C * 1000.0},
                 {"OTR", KLa * (Cs - C)},
                 {"OTR_mg_per_L_h", ((KLa * (Cs - C)) * 1000.0) * SECONDS_PER_HOUR}});
}

// KLa from two readings during reaeration toward a known saturation.
Result kla_two_point(Val Cs, Val C1, Val C2, Val t1, Val t2) {
  check_positive("Cs", {Cs});
  // C2 is bounded by the chained comparison that follows.
  check_nonnegative("C1, t1 and t2", {C1, t1, t2});
  require(C1 < C2 && C2 < Cs, "the concentrations must rise toward saturation: C1 < C2 < Cs");
  require(t1 < t2, "t2 must be later than t1");
  Val A = Cs - C1;
  Val B = Cs - C2;
  Val L = log(A / B);
  Val KLa = L / (t2 - t1);
  return finish({{"KLa", KLa}, {"KLa_per_h", KLa * SECONDS_PER_HOUR}});
}

// KLa fitted by least squares to a reaeration test: ln(Cs - C) falls linearly with time. The
// times stay in minutes and the readings in mg/L; only the saturation arrives in SI.
Result kla_regression(Val t, Val C, Val Cs) {
  Val n_t = len(t);
  Val n_C = len(C);
  require(n_t == n_C && 3 <= n_t, "give at least three times and as many DO readings");
  check_positive("Cs", {Cs});
  Val Csm = Cs * 1000.0;
  for (Val c : iterate(C)) {
    require(isfinite(c) && 0 <= c && c < Csm, "every DO reading must be below the saturation concentration");
  }
  require(distinct_count(t) == len(t), "the times must be distinct");
  // The pairs are fitted in the order given: neither list is sorted.
  std::vector<Val> x;
  for (Val t_i : iterate(t)) x.push_back(t_i);
  std::vector<Val> y;
  for (Val c : iterate(C)) y.push_back(log(Csm - c));
  auto [slope, intercept, r2] = unpack3(linear_fit(list(std::move(x)), list(std::move(y))));
  require(slope < 0, "the deficit must fall with time");
  Val KLa_per_min = -slope;
  return finish({{"KLa_per_min", KLa_per_min},
                 {"KLa", KLa_per_min / 60.0},
                 {"KLa_per_h", KLa_per_min * 60.0},
                 {"r2", r2}});
}

// ---------------------------------------------------------------------------------------------
// Sludge properties and volumes

// Sludge volume index from the 30-minute settled volume, with the customary estimate of the
// return sludge concentration. MLSS in kg/m^3 is numerically g/L, so V30/MLSS is in mL/g.
Result sludge_volume_index(Val V30, Val MLSS) {
  check_positive("V30 and MLSS", {V30, MLSS});
  require(V30 <= 1000.0, "the settled volume cannot exceed 1000 mL/L");
  Val SVI = V30 / MLSS;
  // clang-format off
  return finish({{"SVI", SVI},
                 {"Xr_estimate", (1.0 / SVI) * 1000.0},
                 {"Xr_estimate_mgL", 1000000.0 / SVI}});
  // clang-format on
}

// Wet sludge volume rate of a dry-solids mass rate, water weighing 1000 kg/m^3.
Result sludge_volume(Val Ms, Val Ps, Val Ssl) {
  check_positive("Ms and Ssl", {Ms, Ssl});
  check_fraction("the solids fraction Ps", Ps, true, false);
  Val V = Ms / ((1000.0 * Ssl) * Ps);
  return finish({{"V", V}, {"V_m3_per_day", V * SECONDS_PER_DAY}});
}

// Sludge volume rate after thickening or dewatering, the specific gravity unchanged.
Result sludge_thickening(Val V1, Val P1, Val P2) {
  check_positive("V1", {V1});
  check_fraction("P1", P1, true, false);
  check_fraction("P2", P2, true, false);
  require(P1 < P2, "thickening must raise the solids fraction (P2 > P1)");
  return finish({{"V2", (V1 * P1) / P2}, {"reduction", 1.0 - (P1 / P2)}});
}

// ---------------------------------------------------------------------------------------------
// Trickling filter and anaerobic methane yield

// BOD removal of a single-stage stone trickling filter by the NRC equation. Its constant 0.4432
// belongs to W in kg/d and V in m^3, so the load is taken per day.
Result nrc_trickling_filter(Val W, Val V, Val R) {
  check_positive("W and V", {W, V});
  check_nonnegative("the recirculation ratio R", {R});
  Val passes = 1.0 + R;
  Val F = passes / pow(1.0 + R / 10.0, 2);
  Val Wd = W * SECONDS_PER_DAY;
  Val E = 1.0 / (1.0 + 0.4432 * sqrt(Wd / (V * F)));
  return finish({{"F", F}, {"E", E}, {"E_percent", E * 100.0}});
}

// Methane flow from the COD removed less the COD bound in new biomass, at the gas's temperature
// and pressure and at 0 degC and 1 atm.
Result anaerobic_methane_yield(Val COD, Val Px, Val T, Val P) {
  check_positive("COD, T and P", {COD, T, P});
  check_nonnegative("Px", {Px});
  Val d = COD - 1.42 * Px;
  require(0 < d, "the biomass produced exceeds the COD removed");
  // A mole of methane takes two moles of oxygen: 63.9976 g of COD, not the rounded 64.
  Val n = d / ((Val(2.0) * O2_MOLAR_MASS) * 0.001);
  Val Q_CH4 = ((n * GAS_CONSTANT) * T) / P;
  Val Qs = ((n * GAS_CONSTANT) * KELVIN_AT_ZERO_C) / PA_PER_ATM;
  return finish({{"Q_CH4", Q_CH4},
                 {"Q_CH4_m3_per_day", Q_CH4 * SECONDS_PER_DAY},
                 {"Q_CH4_stp_m3_per_day", Qs * SECONDS_PER_DAY}});
}

}  // namespace

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(activated_sludge_cstr_design),
    ENVENG_BODY(monod_growth_rate),
    ENVENG_BODY(minimum_srt),
    ENVENG_BODY(sludge_production),
    ENVENG_BODY(solids_retention_time),
    ENVENG_BODY(hrt_organic_loading),
    ENVENG_BODY(food_to_microorganism_ratio),
    ENVENG_BODY(return_sludge_ratio),
    ENVENG_BODY(aeration_oxygen_requirement),
    ENVENG_BODY(field_oxygen_transfer),
    ENVENG_BODY(aeration_do_curve),
    ENVENG_BODY(kla_two_point),
    ENVENG_BODY(kla_regression),
    ENVENG_BODY(sludge_volume_index),
    ENVENG_BODY(sludge_volume),
    ENVENG_BODY(sludge_thickening),
    ENVENG_BODY(nrc_trickling_filter),
    ENVENG_BODY(anaerobic_methane_yield),
};
const BodyTable kWastewaterBodies = kEntries;

}  // namespace orvane::model
