// The shared numerical and domain helpers, written in the procedures' own language so that every
// operation is the runtime's and counts its work step.
#include "environmental-engineering/src/procedures/helpers.hpp"

namespace orvane::model {

// ---------------------------------------------------------------------------------------------
// Bisection

V bisect(const V& f, V a, V b, const V& n) {
  if (!f.is(PyKind::Function)) raise(PyError::type("object is not callable"));
  // Both ends are evaluated before any test, so a failure at b wins over a root at a.
  V fa = call(f, {a});
  V fb = call(f, {b});
  if (fa == 0) return a;
  if (fb == 0) return b;
  bool fa_positive = 0 < fa;
  bool fb_positive = 0 < fb;
  require(fa_positive != fb_positive, "no root in the interval");
  PyIntResult halvings = int_arg(n.value());
  if (!halvings) raise(halvings.error());
  for (int64_t i = 0; i < *halvings; ++i) {
    V sum_ab = a + b;
    V m = 0.5 * sum_ab;
    // The bracket cannot be split further once the midpoint is one of its ends.
    if (m == a || m == b) break;
    V fm = call(f, {m});
    if (fm == 0) return m;
    bool fm_positive = 0 < fm;
    bool fa_still_positive = 0 < fa;
    if (fm_positive == fa_still_positive) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  V sum_ab = a + b;
  return 0.5 * sum_ab;
}

// ---------------------------------------------------------------------------------------------
// Least squares

V linear_fit(const V& x, const V& y) {
  V n = len(x);
  V mx = sum(x) / n;
  V my = sum(y) / n;
  std::vector<V> terms;
  for (V xi : iterate(x)) terms.push_back(pow(xi - mx, 2));
  V sxx = sum(list(std::move(terms)));
  terms.clear();
  for (V yi : iterate(y)) terms.push_back(pow(yi - my, 2));
  V syy = sum(list(std::move(terms)));
  terms.clear();
  for (V pair : iterate(zip(x, y))) {
    auto [xi, yi] = unpack2(pair);
    V dx = xi - mx;
    V dy = yi - my;
    terms.push_back(dx * dy);
  }
  V sxy = sum(list(std::move(terms)));
  require(0 < sxx && 0 < syy, "the data must vary");
  V slope = sxy / sxx;
  V intercept = my - slope * mx;
  V r2 = (sxy * sxy) / (sxx * syy);
  return tuple({slope, intercept, r2});
}

// ---------------------------------------------------------------------------------------------
// BOD fit kernels. Plain left-to-right sums from 0.0, as the fit was calibrated with.

V bod_best_l0(const V& k, const V& t, const V& y) {
  V num = 0.0;
  V den = 0.0;
  for (V pair : iterate(zip(t, y))) {
    auto [ti, yi] = unpack2(pair);
    V e = exp(-k * ti);
    V f = 1.0 - e;
    num = num + yi * f;
    den = den + f * f;
  }
  return num / den;
}

V bod_stationarity(const V& k, const V& t, const V& y) {
  V L0 = bod_best_l0(k, t, y);
  V g = 0.0;
  for (V pair : iterate(zip(t, y))) {
    auto [ti, yi] = unpack2(pair);
    V f = 1.0 - exp(-k * ti);
    V r = yi - L0 * f;
    V rt = r * ti;
    g = g + rt * exp(-k * ti);
  }
  return g;
}

V bod_stationarity_closure(const V& t, const V& y) {
  return make_closure({t, y}, [](std::span<const V> c, const V& k) { return bod_stationarity(k, c[0], c[1]); });
}

// ---------------------------------------------------------------------------------------------
// Briggs dispersion coefficients

V briggs_coefficients(const V& cls, const V& terrain) {
  require(in(cls, BRIGGS_CLASSES()), "the stability class must be one of A to F");
  require(in(terrain, tuple({"rural", "urban"})), "terrain must be rural or urban");
  V table = terrain == "rural" ? BRIGGS_RURAL() : BRIGGS_URBAN();
  return table[cls];
}

V briggs_sigma(const V& x, const V& cls, const V& terrain) {
  check_positive("the downwind distance x", {x});
  require(100.0 <= x && x <= 10000.0, "the Briggs coefficients hold for x between 100 m and 10 km");
  V row = briggs_coefficients(cls, terrain);
  auto [row_y, row_z] = unpack2(row);
  V sigma_y = briggs_formula(row_y, x);
  V sigma_z = briggs_formula(row_z, x);
  return tuple({sigma_y, sigma_z});
}

V briggs_formula(const V& triple, const V& x) {
  auto [a, b, p] = unpack3(triple);
  V ax = a * x;
  return ax * pow(1.0 + b * x, p);
}

V briggs_log_slope(const V& triple, const V& x) {
  auto [a, b, p] = unpack3(triple);
  V inverse = 1.0 / x;
  return inverse + (p * b) / (1.0 + b * x);
}

namespace {

V briggs_max_slope(std::span<const V> c, const V& x) {
  const V& row_z = c[0];
  const V& row_y = c[1];
  const V& H = c[2];
  V sigma_z = briggs_formula(row_z, x);
  V y_slope = -briggs_log_slope(row_y, x);
  V z_slope = briggs_log_slope(row_z, x);
  V HH = H * H;
  V zz = sigma_z * sigma_z;
  V ratio = HH / zz;
  V excess = ratio - 1.0;
  V product = z_slope * excess;
  return y_slope + product;
}

}  // namespace

V briggs_max_slope_closure(const V& row_z, const V& row_y, const V& H) {
  return make_closure({row_z, row_y, H}, briggs_max_slope);
}

// ---------------------------------------------------------------------------------------------
// Plume rise, plume and settling

V buoyancy_flux(const V& vs, const V& d, const V& Ts, const V& Ta) {
  check_positive("vs, d, Ts and Ta", {vs, d, Ts, Ta});
  require(Ta < Ts, "the stack gas must be warmer than the air (Ts > Ta) for a buoyant plume");
  V numerator = STANDARD_GRAVITY() * vs * d * d * (Ts - Ta);
  return numerator / (4.0 * Ts);
}

V plume_term(const V& Q, const V& u, const V& sigma_y, const V& sigma_z, const V& H, const V& y,
             const V& z) {
  const V pi = 3.141592653589793;
  // Steps in the formula's order, so that the first failing operation is the formula's first.
  V spread = 2.0 * pi * u * sigma_y * sigma_z;
  V source = Q / spread;
  V crosswind = (-y * y) / (2.0 * sigma_y * sigma_y);
  V A = source * exp(crosswind);
  V vertical = 2.0 * sigma_z * sigma_z;
  V direct = exp(-pow(z - H, 2) / vertical);
  V reflected = exp(-pow(z + H, 2) / (2.0 * sigma_z * sigma_z));
  V B = direct + reflected;
  return A * B;
}

V settling_velocity_stokes(const V& d, const V& rho_p, const V& rho_f, const V& mu) {
  V numerator = STANDARD_GRAVITY() * (rho_p - rho_f) * d * d;
  return numerator / (18.0 * mu);
}

V drag_coefficient(const V& Re) {
  V laminar = 24.0 / Re;
  V transition = 3.0 / sqrt(Re);
  return laminar + transition + 0.34;
}

namespace {

V settling_balance(std::span<const V> c, const V& v) {
  const V& rhs = c[0];
  const V& rho_f = c[1];
  const V& d = c[2];
  const V& mu = c[3];
  V Re = rho_f * v * d / mu;
  V Cd = drag_coefficient(Re);
  return rhs - Cd * v * v;
}

}  // namespace

V settling_balance_closure(const V& rhs, const V& rho_f, const V& d, const V& mu) {
  return make_closure({rhs, rho_f, d, mu}, settling_balance);
}

// ---------------------------------------------------------------------------------------------
// Molecular formula reader

V parse_formula(const V& formula) {
  const V upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const V lower = "abcdefghijklmnopqrstuvwxyz";
  const V digits = "0123456789";
  V s = formula.method("strip").method("replace", {" ", ""});
  // The characters and the length are taken once: a text never changes, and the runtime counts
  // both by walking the text, so reading them at every step would make a long text quadratic.
  // Neither reading counts a work step; the comparisons and additions below do, as written.
  auto items = iterable_items(s.value());
  if (!items) raise(std::move(items.error()));
  const std::vector<PyValue>& chars = *items;
  const V length = len(s);
  require(0 < length, "give a molecular formula such as C6H12O6");
  V counts = V(dict_value({}));
  V i = 0;
  std::size_t at = 0;  // the same position as i, to index the characters
  // i < len(s), the runtime's comparison; the index is also kept inside the characters taken.
  auto more = [&] { return i < length && at < chars.size(); };
  while (more()) {
    require(in(V(chars[at]), upper),
            "the formula may contain only element symbols and counts (C, H, O, N)");
    V symbol = V(chars[at]);
    i = i + 1;
    ++at;
    if (more() && in(V(chars[at]), lower)) {
      symbol = symbol + V(chars[at]);
      i = i + 1;
      ++at;
    }
    V start = i;
    std::size_t first_digit = at;
    while (more() && in(V(chars[at]), digits)) {
      i = i + 1;
      ++at;
    }
    V count = 1;
    if (start < i) {
      std::string run;
      for (std::size_t k = first_digit; k < at; ++k) run += str_of(chars[k]);
      count = int_(V(run));
    }
    require(in(symbol, tuple({"C", "H", "O", "N"})), "only C, H, O and N are allowed");
    set_item(counts, symbol, counts.method("get", {symbol, 0}) + count);
  }
  require(0 < counts.method("get", {"C", 0}) && 0 < counts.method("get", {"H", 0}),
          "the compound must contain carbon and hydrogen");
  return tuple({counts.method("get", {"C", 0}), counts.method("get", {"H", 0}),
                counts.method("get", {"O", 0}), counts.method("get", {"N", 0})});
}

}  // namespace orvane::model
