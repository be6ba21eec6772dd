// Numerical and domain helpers shared by the procedures: bisection over closures, the least-squares
// line, the BOD fit kernels, the Briggs dispersion coefficients, plume rise, the reflected Gaussian
// plume, settling and drag, and the molecular formula reader. All compute with runtime values and
// raise like the procedures do.
#pragma once
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

// A root of the closure f between a and b (either order), halving at most n times.
V bisect(const V& f, V a, V b, const V& n);

// (slope, intercept, r2) of the least-squares line y = slope x + intercept.
V linear_fit(const V& x, const V& y);

// The BOD curve y = L0 (1 - e^(-k t)): the best L0 for a rate k, the fit's stationarity condition
// in k, and that condition as a closure over t and y.
V bod_best_l0(const V& k, const V& t, const V& y);
V bod_stationarity(const V& k, const V& t, const V& y);
V bod_stationarity_closure(const V& t, const V& y);

// Briggs dispersion coefficients: the (sigma_y, sigma_z) row of a class and terrain, the pair of
// sigmas at distance x, one sigma from its (a, b, p) triple and its logarithmic slope.
V briggs_coefficients(const V& cls, const V& terrain);
V briggs_sigma(const V& x, const V& cls, const V& terrain);
V briggs_formula(const V& triple, const V& x);
V briggs_log_slope(const V& triple, const V& x);
// d ln C/dx of the ground-level centreline concentration, as a closure over the sigma_z triple,
// the sigma_y triple and the effective stack height H.
V briggs_max_slope_closure(const V& row_z, const V& row_y, const V& H);

// Buoyancy flux of a hot stack plume, m^4/s^3.
V buoyancy_flux(const V& vs, const V& d, const V& Ts, const V& Ta);
// Gaussian plume concentration with full reflection at the ground.
V plume_term(const V& Q, const V& u, const V& sigma_y, const V& sigma_z, const V& H, const V& y,
             const V& z);
V settling_velocity_stokes(const V& d, const V& rho_p, const V& rho_f, const V& mu);
V drag_coefficient(const V& Re);
// The force balance rhs - Cd(Re(v)) v v of a settling sphere, as a closure over rhs, rho_f, d, mu.
V settling_balance_closure(const V& rhs, const V& rho_f, const V& d, const V& mu);

// (C, H, O, N) atom counts of a formula such as C6H12O6.
V parse_formula(const V& formula);

}  // namespace orvane::model
