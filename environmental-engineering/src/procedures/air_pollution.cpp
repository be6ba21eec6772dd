// The twenty-one capabilities of the Air pollution topic: Gaussian plume concentrations (at a
// receptor, on the centreline, below a mixing lid, from the stability class and from stack data),
// Briggs dispersion coefficients and the maximum ground-level concentration, plume rise, the
// stability class and the wind profile, particulate control devices, the box model, emissions and
// gas concentration units.
//
// Each body checks its inputs first, in a fixed order, because the first failing check is the
// message the user reads; then it computes in SI units, one runtime operation per written
// operation and in the grouping written, because a regrouped formula changes the last bits of a
// result and with them its 12-digit outputs.
#include <cstdint>
#include <string_view>

#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

namespace orvane::model {
namespace {

// ---------------------------------------------------------------------------------------------
// Gaussian plume concentrations

// Concentration at a receptor (x, y, z) of a continuous point source, reflected at the ground.
Result gaussian_plume_concentration(Val Q, Val u, Val sigma_y, Val sigma_z, Val H, Val y, Val z) {
  check_positive("Q, u, sigma_y and sigma_z", {Q, u, sigma_y, sigma_z});
  check_nonnegative("the effective stack height H and the receptor height z", {H, z});
  check_finite({y});
  Val C = plume_term(Q, u, sigma_y, sigma_z, H, y, z);
  return finish({{"C", C}, {"C_ugm3", C * 1e9}});
}

// Ground-level concentration below the plume axis: the receptor formula at y = 0, z = 0, where the
// source and its image give the same term.
Result ground_centerline_concentration(Val Q, Val u, Val sigma_y, Val sigma_z, Val H) {
  check_positive("Q, u, sigma_y and sigma_z", {Q, u, sigma_y, sigma_z});
  check_nonnegative("the effective stack height H", {H});
  Val A = Q / (((kPi * u) * sigma_y) * sigma_z);
  Val B = exp(((-H) * H) / ((2.0 * sigma_z) * sigma_z));
  Val C = A * B;
  return finish({{"C", C}, {"C_ugm3", C * 1e9}});
}

// A plume trapped between the ground and an inversion lid: the image sources at z = +-H + 2 n Lm.
// The series has a fixed length (more images the deeper sigma_z reaches into the layer) and no
// early stop, so that the same inputs always add the same terms in the same order.
Result plume_mixing_lid(Val Q, Val u, Val sigma_y, Val sigma_z, Val H, Val Lm, Val y, Val z) {
  check_positive("Q, u, sigma_y, sigma_z and the mixing height Lm", {Q, u, sigma_y, sigma_z, Lm});
  check_nonnegative("H and z", {H, z});
  check_finite({y});
  require(H <= Lm && z <= Lm, "the source and the receptor must lie below the mixing height");
  require(sigma_z <= 10.0 * Lm,
          "sigma_z may be at most ten mixing heights (use the uniformly mixed limit beyond)");
  Val S = 0.0;
  Val N = int_((sigma_z / Lm) * 4.0) + 6;
  PyIntResult images = int_arg(N.value());
  if (!images) raise(images.error());
  for (int64_t i = -*images; i <= *images; ++i) {
    Val n = Val(static_cast<long long>(i));
    Val below = z - H;
    Val shift = (2.0 * n) * Lm;
    Val s1 = below + shift;
    Val above = z + H;
    Val s2 = above + (2.0 * n) * Lm;
    for (const Val& s : {s1, s2}) {
      Val spread = (2.0 * sigma_z) * sigma_z;
      S = S + exp(((-s) * s) / spread);
    }
  }
  Val G = exp(((-y) * y) / ((2.0 * sigma_y) * sigma_y));
  Val C = (Q / ((((Val(2.0) * kPi) * u) * sigma_y) * sigma_z)) * G * S;
  Val G_mixed = exp(((-y) * y) / ((2.0 * sigma_y) * sigma_y));
  Val C_mixed = (Q / (((sqrt(Val(2.0) * kPi) * u) * sigma_y) * Lm)) * G_mixed;
  return finish({{"C", C}, {"C_ugm3", C * 1000000000.0}, {"C_mixed", C_mixed}});
}

// The receptor concentration with sigma_y and sigma_z taken from Briggs' curves at x.
Result plume_concentration_stability(Val Q, Val u, Val H, Val x, Val y, Val z, Val cls, Val terrain) {
  check_positive("Q and u", {Q, u});
  check_nonnegative("H and z", {H, z});
  check_finite({y});
  auto [sigma_y, sigma_z] = unpack2(briggs_sigma(x, cls, terrain));
  Val C = plume_term(Q, u, sigma_y, sigma_z, H, y, z);
  // clang-format off
  return finish(
      {{"C", C}, {"C_ugm3", C * 1000000000.0}, {"sigma_y", sigma_y}, {"sigma_z", sigma_z}});
  // clang-format on
}

// ---------------------------------------------------------------------------------------------
// Plume rise

// Briggs' final rise (2/3 law) in neutral or unstable air. The stack-plume capability runs this
// body too and reads its rounded F, so the key and the rounding of F are part of what it promises.
Result briggs_plume_rise(Val vs, Val d, Val Ts, Val Ta, Val u, Val hs) {
  Val F = buoyancy_flux(vs, d, Ts, Ta);
  check_positive("u", {u});
  check_nonnegative("the stack height hs", {hs});
  Val x_f = F < 55.0 ? 49.0 * pow(F, 0.625) : 119.0 * pow(F, 0.4);
  // The exponents are divided at run time and used as ordinary float powers, not as roots.
  Val rise = 1.6 * pow(F, Val(1.0) / 3.0);
  Val dh = (rise * pow(x_f, Val(2.0) / 3.0)) / u;
  Val H = hs + dh;
  return finish({{"F", F}, {"x_f", x_f}, {"dh", dh}, {"H", H}});
}

// Briggs' final rise in stable air, from the potential-temperature gradient.
Result briggs_stable_plume_rise(Val vs, Val d, Val Ts, Val Ta, Val u, Val dtheta, Val hs) {
  Val F = buoyancy_flux(vs, d, Ts, Ta);
  check_positive("u and the potential-temperature gradient dtheta", {u, dtheta});
  check_nonnegative("the stack height hs", {hs});
  Val s = (STANDARD_GRAVITY / Ta) * dtheta;
  Val dh = 2.6 * pow(F / (u * s), Val(1.0) / 3.0);
  Val H = hs + dh;
  return finish({{"F", F}, {"s", s}, {"dh", dh}, {"H", H}});
}

// Holland's rise: a momentum term plus a buoyancy term with the pressure in millibars.
Result holland_plume_rise(Val vs, Val d, Val u, Val p, Val Ts, Val Ta, Val hs) {
  check_positive("vs, d, u, p, Ts and Ta", {vs, d, u, p, Ts, Ta});
  require(Ta < Ts, "the stack gas must be warmer than the air (Ts > Ta)");
  check_nonnegative("the stack height hs", {hs});
  Val momentum = (vs * d) / u;
  Val p_mbar = p / 100.0;
  Val buoyancy = (((0.00268 * p_mbar) * d) * (Ts - Ta)) / Ts;
  Val dh = momentum * (1.5 + buoyancy);
  Val H = hs + dh;
  return finish({{"dh", dh}, {"H", H}});
}

// From the stack to the ground: the plume-rise body gives the buoyancy flux (its checks and
// messages are this capability's), the rise is worked out again from that rounded flux, Briggs'
// curves give the spreads at x, and the centreline formula the ground-level concentration.
Result stack_plume_ground_concentration(Val Q, Val u, Val vs, Val d, Val Ts, Val Ta, Val hs, Val x, Val cls,
                                        Val terrain) {
  require(in(cls, tuple({"a", "b", "c", "d"})),
          "the neutral/unstable plume-rise formula needs a class A to D");
  Val rise = briggs_plume_rise(vs, d, Ts, Ta, u, hs);
  Val F = rise["F"];
  Val R = 1.6 * pow(F, Val(1.0) / 3.0);
  // Branching on the rounded F: a flux just below 55 that rounds to 55 takes the second form here.
  Val x_f = F < 55.0 ? 49.0 * pow(F, 0.625) : 119.0 * pow(F, 0.4);
  Val dh = (R * pow(x_f, Val(2.0) / 3.0)) / u;
  Val H = hs + dh;
  auto [sigma_y, sigma_z] = unpack2(briggs_sigma(x, cls, terrain));
  // Q is first needed here and checked here, after the plume rise and the distance. A stack that
  // emits nothing has its answer, C = 0; a negative emission rate is no stack at all.
  check_nonnegative("the emission rate Q", {Q});
  Val A = Q / (((kPi * u) * sigma_y) * sigma_z);
  Val E = (-H * H) / ((2.0 * sigma_z) * sigma_z);
  Val C = A * exp(E);
  // clang-format off
  return finish(
      {{"H", H}, {"sigma_y", sigma_y}, {"sigma_z", sigma_z}, {"C", C}, {"C_ugm3", C * 1e9}});
  // clang-format on
}

// ---------------------------------------------------------------------------------------------
// Dispersion coefficients and the maximum ground-level concentration

Result briggs_dispersion_coefficients(Val x, Val cls, Val terrain) {
  auto [sigma_y, sigma_z] = unpack2(briggs_sigma(x, cls, terrain));
  return finish({{"sigma_y", sigma_y}, {"sigma_z", sigma_z}});
}

// The largest ground-level centreline concentration on Briggs' curves, at the first maximum
// downwind that the scan of the slope d ln C/dx from 100 m to 10 km finds.
Result max_ground_concentration_briggs(Val Q, Val u, Val H, Val cls, Val terrain) {
  check_positive("Q, u and H", {Q, u, H});
  auto [row_y, row_z] = unpack2(briggs_coefficients(cls, terrain));
  Val x_max = briggs_maximum_distance(row_z, row_y, H);
  Val sigma_y = briggs_formula(row_y, x_max);
  Val sigma_z = briggs_formula(row_z, x_max);
  Val A = Q / (((kPi * u) * sigma_y) * sigma_z);
  Val C_max = A * exp(((-H) * H) / ((2.0 * sigma_z) * sigma_z));
  return finish({{"x_max", x_max},
                 {"C_max", C_max},
                 {"C_max_ugm3", C_max * 1e9},
                 {"sigma_y", sigma_y},
                 {"sigma_z", sigma_z}});
}

// The same maximum in closed form when sigma_y/sigma_z is constant: it lies where sigma_z =
// H/sqrt 2.
Result max_ground_concentration_ratio(Val Q, Val u, Val H, Val k) {
  check_positive("Q, u, H and the ratio k = sigma_y/sigma_z", {Q, u, H, k});
  const Val e = kE;
  Val C_max = (2.0 * Q) / (((((kPi * e) * u) * H) * H) * k);
  // clang-format off
  return finish(
      {{"C_max", C_max}, {"C_max_ugm3", C_max * 1e9}, {"sigma_z_max", H / sqrt(Val(2.0))}});
  // clang-format on
}

// ---------------------------------------------------------------------------------------------
// Stability class and wind profile

// Turner's table: one row per wind band (below 2, 3, 5, 6 m/s, then the rest), one column per sky
// condition; an empty text where the table has no class. Overcast is class D at every wind speed
// and has no column.
constexpr std::string_view kTurnerColumns[] = {"strong", "moderate", "slight", "night_cloudy", "night_clear"};
constexpr const char* kTurnerRows[5][5] = {
    {"A", "A-B", "B", "", ""},   {"A-B", "B", "C", "E", "F"}, {"B", "B-C", "C", "D", "E"},
    {"C", "C-D", "D", "D", "D"}, {"C", "D", "D", "D", "D"},
};

Result stability_class(Val u, Val condition) {
  check_positive("the surface wind speed u", {u});
  require(in(condition, STABILITY_CONDITIONS()),
          "condition: strong, moderate or slight insolation, overcast, night_cloudy or night_clear");
  if (condition == "overcast") return finish({{"stability", "D"}});
  // Strict bounds: a wind exactly on a bound belongs to the band above it.
  int row = u < 2.0 ? 0 : u < 3.0 ? 1 : u < 5.0 ? 2 : u < 6.0 ? 3 : 4;
  std::string name = str(condition);
  // The condition names a column here: its membership was checked and overcast answered first.
  int column = 0;
  while (column < 4 && kTurnerColumns[column] != name) ++column;
  Val stability = kTurnerRows[row][column];
  require(stability != "", "the table gives no class for a night with a surface wind below 2 m/s");
  return finish({{"stability", stability}});
}

Result wind_power_law(Val u1, Val z1, Val z2, Val p) {
  check_positive("u1, z1 and z2", {u1, z1, z2});
  require(0.0 < p && p < 1.0, "the exponent p must lie between 0 and 1");
  Val ratio = z2 / z1;
  Val factor = pow(ratio, p);
  Val u2 = u1 * factor;
  return finish({{"u2", u2}});
}

// ---------------------------------------------------------------------------------------------
// Particulate control

// Lapple's cut diameter and the fractional efficiency of one particle size.
Result cyclone_lapple(Val mu, Val W, Val Ne, Val Vi, Val rho_p, Val rho_g, Val dp) {
  check_positive("mu, W, Ne, Vi, rho_p, rho_g and dp", {mu, W, Ne, Vi, rho_p, rho_g, dp});
  require(rho_g < rho_p, "the particles must be denser than the gas");
  Val a = (9.0 * mu) * W;
  Val b = (((Val(2.0) * kPi) * Ne) * Vi) * (rho_p - rho_g);
  Val d50 = sqrt(a / b);
  Val eta = 1.0 / (1.0 + pow(d50 / dp, 2));
  return finish({{"d50", d50}, {"eta", eta}});
}

// Deutsch-Anderson. The penetration is 1 - eta, not e^(-wA/Q): past w A/Q of about 37 the
// efficiency is exactly 1 in double precision and the penetration exactly 0. The efficiency is
// 1 - e^x by expm1, so that a small w A/Q keeps its digits.
Result esp_efficiency(Val w, Val A, Val Q) {
  check_positive("w, A and Q", {w, A, Q});
  Val x = ((-w) * A) / Q;
  Val eta = -expm1(x);
  return finish({{"eta", eta}, {"penetration", 1.0 - eta}});
}

Result esp_area(Val w, Val Q, Val eta) {
  check_positive("w and Q", {w, Q});
  check_fraction("the efficiency eta", eta, true, true);
  Val flow = -Q;
  // ln(1 - eta) by log1p: 1.0 - eta drops the digits of a small efficiency (all below 1.1e-16).
  Val A = (flow * log1p(-eta)) / w;
  return finish({{"A", A}});
}

// Stokes settling in a horizontal-flow chamber with N trays, laminar plug flow.
Result settling_chamber_efficiency(Val dp, Val rho_p, Val rho_g, Val mu, Val L, Val W, Val Q, Val N) {
  check_positive("dp, rho_p, rho_g, mu, L, W and Q", {dp, rho_p, rho_g, mu, L, W, Q});
  require(rho_g < rho_p, "the particles must be denser than the gas");
  // A tray count is a whole number by its type: a float 2.0 is refused like 0.
  bool whole = N.is(PyKind::Bool) || N.is(PyKind::Int) || N.is(PyKind::BigInt);
  require(whole && 1 <= N, "the number of trays N must be a whole number of at least 1");
  Val vt = settling_velocity_stokes(dp, rho_p, rho_g, mu);
  Val Re = ((rho_g * vt) * dp) / mu;
  require(Re < 1.0, "Stokes' law needs a particle Reynolds number below 1");
  Val ratio = (((vt * L) * W) * N) / Q;
  Val eta = min_({1.0, ratio});
  return finish({{"vt", vt}, {"eta", eta}, {"Re", Re}});
}

// ---------------------------------------------------------------------------------------------
// Box model, emissions and concentration units

// A well-mixed air basin: dC/dt = q/Hm - u (C - Cb)/L from C(0) = C0.
Result box_model(Val q, Val L, Val u, Val Hm, Val Cb, Val C0, Val t) {
  check_positive("L, u and the mixing height Hm", {L, u, Hm});
  check_nonnegative("q, Cb, C0 and t", {q, Cb, C0, t});
  Val C_ss = Cb + ((q * L) / (u * Hm));
  Val decay = exp(((-u) * t) / L);
  Val C = C_ss + ((C0 - C_ss) * decay);
  return finish({{"C", C}, {"C_ss", C_ss}, {"C_ugm3", C * 1e9}});
}

// All fuel sulfur burnt to SO2, before and after a control device.
Result so2_emission(Val m_fuel, Val S, Val eta) {
  check_positive("the fuel rate m_fuel", {m_fuel});
  check_fraction("the sulfur fraction S", S, true, false);
  check_fraction("the control efficiency eta", eta, false, true);
  Val M_S = ATOMIC_MASSES()["S"];
  Val M_O = ATOMIC_MASSES()["O"];
  Val M_SO2 = M_S + 2 * M_O;
  Val ratio = M_SO2 / M_S;
  Val E_uncontrolled = (m_fuel * S) * ratio;
  Val E = E_uncontrolled * (1.0 - eta);
  // The daily figure is the controlled rate formed again from the unrounded uncontrolled rate.
  Val E_kg_per_day = (E_uncontrolled * (1.0 - eta)) * SECONDS_PER_DAY;
  return finish({{"E", E}, {"E_uncontrolled", E_uncontrolled}, {"E_kg_per_day", E_kg_per_day}});
}

Result ppm_to_mass_concentration(Val ppm, Val M, Val T, Val P) {
  check_positive("ppm, M, T and P", {ppm, M, T, P});
  Val R = GAS_CONSTANT;
  Val C = (((ppm * 1e-06) * P) * M) / (R * T);
  return finish({{"C", C}, {"C_ugm3", C * 1000000000.0}, {"C_mgm3", C * 1000000.0}});
}

Result mass_concentration_to_ppm(Val C, Val M, Val T, Val P) {
  check_positive("C, M, T and P", {C, M, T, P});
  Val R = GAS_CONSTANT;
  Val ppm = (((C * R) * T) / (P * M)) * 1e6;
  return finish({{"ppm", ppm}, {"ppb", ppm * 1000.0}});
}

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(box_model),
    ENVENG_BODY(briggs_dispersion_coefficients),
    ENVENG_BODY(briggs_plume_rise),
    ENVENG_BODY(briggs_stable_plume_rise),
    ENVENG_BODY(cyclone_lapple),
    ENVENG_BODY(esp_area),
    ENVENG_BODY(esp_efficiency),
    ENVENG_BODY(gaussian_plume_concentration),
    ENVENG_BODY(ground_centerline_concentration),
    ENVENG_BODY(holland_plume_rise),
    ENVENG_BODY(mass_concentration_to_ppm),
    ENVENG_BODY(max_ground_concentration_briggs),
    ENVENG_BODY(max_ground_concentration_ratio),
    ENVENG_BODY(plume_concentration_stability),
    ENVENG_BODY(plume_mixing_lid),
    ENVENG_BODY(ppm_to_mass_concentration),
    ENVENG_BODY(settling_chamber_efficiency),
    ENVENG_BODY(so2_emission),
    ENVENG_BODY(stability_class),
    ENVENG_BODY(stack_plume_ground_concentration),
    ENVENG_BODY(wind_power_law),
};

}  // namespace

const BodyTable kAirPollutionBodies = kEntries;

}  // namespace orvane::model
