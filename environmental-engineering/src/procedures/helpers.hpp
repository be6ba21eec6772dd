// Numerical and domain helpers shared by the procedures: bisection over closures, the least-squares
// line, the BOD fit kernels, the Briggs dispersion coefficients, plume rise, the reflected Gaussian
// plume, settling and drag, and the molecular formula reader. All compute with runtime values and
// raise like the procedures do.
#pragma once
#include <vector>

#include "engine/runtime/num.hpp"
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

// Validators of one topic's inputs, beside the general ones of the body language.
// The values first, then the names (the reverse of check_positive).
void check_sound_level(const Val& values, std::string_view names);
void check_isotherm_data(const Val& Ce, const Val& qe);
void check_streeter_phelps(const Val& kd, const Val& ka, const Val& L0, const Val& D0, const Val& DOsat);
// The effluent substrate concentration S of a completely mixed reactor above its washout limit.
Val check_washout(const Val& Y, const Val& k, const Val& Ks, const Val& kd, const Val& SRT);
// T, in kelvin, within the range of the temperature correction theta^(T - 20 degC): -5 to 60 degC.
void check_theta_temperature(const Val& T);

// A root of the closure f between a and b (either order), halving at most n times.
Val bisect(const Val& f, Val a, Val b, const Val& n);

// len(set(items)): how many of the items differ from every one before them.
Val distinct_count(const Val& items);

// (slope, intercept, r2) of the least-squares line y = slope x + intercept.
Val linear_fit(const Val& x, const Val& y);

// The BOD curve y = L0 (1 - e^(-k t)): the best L0 for a rate k, the fit's stationarity condition
// in k, and that condition as a closure over t and y.
Val bod_best_l0(const Val& k, const Val& t, const Val& y);
Val bod_stationarity(const Val& k, const Val& t, const Val& y);
// bod_stationarity(k, t, y) for each rate k in turn.
std::vector<Val> bod_stationarity_each(const std::vector<Val>& rates, const Val& t, const Val& y);
Val bod_stationarity_closure(const Val& t, const Val& y);

// Briggs dispersion coefficients: the (sigma_y, sigma_z) row of a class and terrain, the pair of
// sigmas at distance x, one sigma from its (a, b, p) triple and its logarithmic slope.
Val briggs_coefficients(const Val& cls, const Val& terrain);
Val briggs_sigma(const Val& x, const Val& cls, const Val& terrain);
Val briggs_formula(const Val& triple, const Val& x);
Val briggs_log_slope(const Val& triple, const Val& x);
// d ln C/dx of the ground-level centreline concentration, as a closure over the sigma_z triple,
// the sigma_y triple and the effective stack height H.
Val briggs_max_slope_closure(const Val& row_z, const Val& row_y, const Val& H);
// The distance of the first maximum of the ground-level centreline concentration: that slope
// scanned on 401 distances spaced evenly in the logarithm from 100 m to 10 km, and the first
// interval where it stops being positive bisected. Later sign changes are never looked at.
Val briggs_maximum_distance(const Val& row_z, const Val& row_y, const Val& H);

// Buoyancy flux of a hot stack plume, m^4/s^3.
Val buoyancy_flux(const Val& vs, const Val& d, const Val& Ts, const Val& Ta);
// Gaussian plume concentration with full reflection at the ground.
Val plume_term(const Val& Q, const Val& u, const Val& sigma_y, const Val& sigma_z, const Val& H, const Val& y,
               const Val& z);
Val settling_velocity_stokes(const Val& d, const Val& rho_p, const Val& rho_f, const Val& mu);
Val drag_coefficient(const Val& Re);
// The force balance rhs - Cd(Re(v)) v v of a settling sphere, as a closure over rhs, rho_f, d, mu.
Val settling_balance_closure(const Val& rhs, const Val& rho_f, const Val& d, const Val& mu);

// (C, H, O, N) atom counts of a formula such as C6H12O6.
Val parse_formula(const Val& formula);

}  // namespace orvane::model
