// The shared numerical and domain helpers, written in the procedures' own language so that every
// operation is the runtime's and counts its work step. The loops that dominate a request (the BOD
// kernels, the bisection of the settling balance, the least-squares line, the isotherm checks and
// the Briggs search) also have a road on doubles for Float inputs: the same operations in the same
// order, each counting its step just before it, so that answers, errors and the point where a work
// limit stops are those of the general road.
#include "environmental-engineering/src/procedures/helpers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/pybuiltins.hpp"

namespace orvane::model {

namespace {

// A division on doubles as the runtime's Float division: its step first, then a zero divisor
// fails with the runtime's error.
[[gnu::always_inline]] inline double divide(detail::StepCounter& steps, double a, double b) {
  steps.step();
  if (b == 0.0) [[unlikely]]
    raise(PyError::zero_division());
  return a / b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Topic validators

void check_sound_level(const Val& values, std::string_view names) {
  for (Val v : iterate(values)) {
    bool ok = isfinite(v) && -Val(50.0) <= v && v <= 250.0;
    if (!ok) raise(PyError::value(std::string(names) + " must be a sound level in dB between -50 and 250"));
  }
}

void check_isotherm_data(const Val& Ce, const Val& qe) {
  // Lists of Floats, the common case, are checked in place: the same tests in the same order, the
  // comparisons with 0 and 3 each counting their step.
  const FloatItems ce(Ce), q(qe);
  if (ce.ok() && q.ok()) {
    const std::size_t n = ce.size();
    bool counted = n == q.size();
    if (counted) detail::count_step();
    require(counted && 3 <= n, "give at least three points (Ce and qe of equal length)");
    for (const FloatItems* items : {&ce, &q}) {
      for (std::size_t i = 0; i < items->size(); ++i) {
        const double v = (*items)[i];
        bool ok = std::isfinite(v);
        if (ok) {
          detail::count_step();
          ok = 0.0 < v;
        }
        require(ok, "every concentration and loading must be positive");
      }
    }
    return;
  }
  Val ce_count = len(Ce);
  Val qe_count = len(qe);
  require(ce_count == qe_count && 3 <= len(Ce), "give at least three points (Ce and qe of equal length)");
  auto ce_items = iterable_items(Ce.value());
  if (!ce_items) raise(std::move(ce_items.error()));
  auto qe_items = iterable_items(qe.value());
  if (!qe_items) raise(std::move(qe_items.error()));
  std::vector<PyValue> all = std::move(*ce_items);
  for (PyValue& v : *qe_items) all.push_back(std::move(v));
  for (const PyValue& item : all) {
    Val v(item);
    require(isfinite(v) && 0 < v, "every concentration and loading must be positive");
  }
}

void check_streeter_phelps(const Val& kd, const Val& ka, const Val& L0, const Val& D0, const Val& DOsat) {
  check_positive("kd, ka, L0 and DOsat", {kd, ka, L0, DOsat});
  check_nonnegative("the initial deficit D0", {D0});
  require(D0 <= DOsat, "the initial deficit cannot exceed the saturation concentration");
}

Val check_washout(const Val& Y, const Val& k, const Val& Ks, const Val& kd, const Val& SRT) {
  Val yk = Y * k;
  Val growth = yk - kd;
  Val h = SRT * growth - 1.0;
  require(0 < h, "the SRT is below the washout limit (SRT (Y k - kd) must exceed 1)");
  Val kd_srt = kd * SRT;
  Val factor = 1.0 + kd_srt;
  return (Ks * factor) / h;
}

// theta^(T - 20 degC) is an empirical fit to water from just below freezing to 60 degC; beyond
// that range its factor is an extrapolation with no rate behind it.
void check_theta_temperature(const Val& T) {
  Val K0 = KELVIN_AT_ZERO_C;
  require(K0 - 5.0 <= T && T <= K0 + 60.0, "the temperature must lie between -5 and 60 degC");
}

// ---------------------------------------------------------------------------------------------
// Bisection
//
// Below, bisect on doubles: the same halvings as the general bisect, for a function on doubles
// that counts its own steps. Every comparison with 0 and every + and * counts its step where the
// general bisect's does, == counts none, so a run that ends, fails or meets the work limit does so
// at the same step with the same value.

namespace {

template <class F>
double bisect_floats(detail::StepCounter& steps, const F& f, double a, double b, int64_t halvings) {
  const double fa0 = f(steps, a);
  const double fb = f(steps, b);
  if (fa0 == 0.0) return a;
  if (fb == 0.0) return b;
  double fa = fa0;
  steps.step();
  const bool fa_positive = 0.0 < fa;
  steps.step();
  const bool fb_positive = 0.0 < fb;
  require(fa_positive != fb_positive, "no root in the interval");
  for (int64_t i = 0; i < halvings; ++i) {
    steps.step();
    const double sum_ab = a + b;
    steps.step();
    const double m = 0.5 * sum_ab;
    if (m == a || m == b) break;
    const double fm = f(steps, m);
    if (fm == 0.0) return m;
    steps.step();
    const bool fm_positive = 0.0 < fm;
    steps.step();
    const bool fa_still_positive = 0.0 < fa;
    if (fm_positive == fa_still_positive) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  steps.step();
  const double sum_ab = a + b;
  steps.step();
  return 0.5 * sum_ab;
}

// settling_balance on doubles, its captured values (rhs, rho_f, d, mu) all Floats.
struct SettlingBalance {
  double rhs, rho_f, d, mu;
  double operator()(detail::StepCounter& steps, double v) const {
    steps.step();
    const double rv = rho_f * v;
    steps.step();
    const double rvd = rv * d;
    const double Re = divide(steps, rvd, mu);
    const double laminar = divide(steps, 24.0, Re);
    if (Re < 0.0) [[unlikely]]
      detail::raise_domain();
    const double transition = divide(steps, 3.0, std::sqrt(Re));
    steps.step();
    const double drag = laminar + transition;
    steps.step();
    const double Cd = drag + 0.34;
    steps.step();
    const double Cdv = Cd * v;
    steps.step();
    const double Cdvv = Cdv * v;
    steps.step();
    return rhs - Cdvv;
  }
};

// Defined with the settling helpers below.
Val settling_balance(std::span<const Val> c, const Val& v);

// The settling balance's doubles when f is its closure over Floats.
bool settling_balance_floats(const Val& f, SettlingBalance& g) {
  const std::vector<Val>* c = closure_captured(f, settling_balance);
  if (c == nullptr || c->size() != 4) return false;
  for (const Val& v : *c)
    if (!v.is(PyKind::Float)) return false;
  g = {detail::float_of((*c)[0]), detail::float_of((*c)[1]), detail::float_of((*c)[2]),
       detail::float_of((*c)[3])};
  return true;
}

}  // namespace

Val bisect(const Val& f, Val a, Val b, const Val& n) {
  SettlingBalance settling;
  if (a.is(PyKind::Float) && b.is(PyKind::Float) && n.is(PyKind::Int) &&
      settling_balance_floats(f, settling)) {
    double root;
    {
      detail::StepCounter steps;
      root =
          bisect_floats(steps, settling, detail::float_of(a), detail::float_of(b), n.value().int_payload());
    }
    return Val(root);
  }
  if (!f.is(PyKind::Function)) raise(PyError::type("object is not callable"));
  // Both ends are evaluated before any test, so a failure at b wins over a root at a.
  Val fa = call(f, {a});
  Val fb = call(f, {b});
  if (fa == 0) return a;
  if (fb == 0) return b;
  bool fa_positive = 0 < fa;
  bool fb_positive = 0 < fb;
  require(fa_positive != fb_positive, "no root in the interval");
  PyIntResult halvings = int_arg(n.value());
  if (!halvings) raise(halvings.error());
  for (int64_t i = 0; i < *halvings; ++i) {
    Val sum_ab = a + b;
    Val m = 0.5 * sum_ab;
    // The bracket cannot be split further once the midpoint is one of its ends.
    if (m == a || m == b) break;
    Val fm = call(f, {m});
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
  Val sum_ab = a + b;
  return 0.5 * sum_ab;
}

// ---------------------------------------------------------------------------------------------
// Distinct items

Val distinct_count(const Val& items) {
  // Floats, as a list input holds them, are compared as the set compares them (==: 0.0 equals
  // -0.0, a NaN equals nothing), without building the set. Sorted, the numbers that are equal
  // stand side by side (the two zeros are equivalent in the order too), so the distinct ones are
  // the starts of runs; each NaN counts alone. Sorting keeps a long list input to n log n, as the
  // set's hashing keeps it to n: this count takes no work steps, so no work limit would stop it.
  const FloatItems floats(items);
  if (!floats.ok()) return len(set_(items));
  std::vector<double> numbers;
  numbers.reserve(floats.size());
  long long count = 0;
  for (std::size_t i = 0; i < floats.size(); ++i) {
    if (std::isnan(floats[i]))
      ++count;
    else
      numbers.push_back(floats[i]);
  }
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i) count += (i == 0 || numbers[i] != numbers[i - 1]) ? 1 : 0;
  return Val(count);
}

// ---------------------------------------------------------------------------------------------
// Least squares

namespace {

// A Float to the Int power 2, as the runtime's power answers it.
[[gnu::always_inline]] inline double square(double d) {
  if (std::isnan(d)) return d;
  const double r = std::pow(d, 2.0);
  if (std::isinf(r) && std::isfinite(d)) [[unlikely]]
    detail::raise_overflow();
  return r;
}

struct Line {
  double slope, intercept, r2;
};

// linear_fit on two non-empty sequences of Floats. Each list of terms is summed as it is made,
// which changes nothing: the sums count no step and cannot fail, and take the terms in order.
Line linear_fit_floats(const FloatItems& x, const FloatItems& y) {
  detail::StepCounter steps;
  const double n = static_cast<double>(x.size());
  const double mx = divide(steps, float_sum(x), n);
  const double my = divide(steps, float_sum(y), n);
  CompensatedSum sxx(0.0), syy(0.0), sxy(0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    steps.step();
    sxx.add(square(x[i] - mx));
  }
  for (std::size_t i = 0; i < y.size(); ++i) {
    steps.step();
    syy.add(square(y[i] - my));
  }
  const std::size_t pairs = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    steps.step();
    const double dx = x[i] - mx;
    steps.step();
    const double dy = y[i] - my;
    steps.step();
    sxy.add(dx * dy);
  }
  const double Sxx = sxx.result(), Syy = syy.result(), Sxy = sxy.result();
  steps.step();
  bool varies = 0.0 < Sxx;
  if (varies) {
    steps.step();
    varies = 0.0 < Syy;
  }
  require(varies, "the data must vary");
  const double slope = divide(steps, Sxy, Sxx);
  steps.step();
  const double rise = slope * mx;
  steps.step();
  const double intercept = my - rise;
  steps.step();
  const double top = Sxy * Sxy;
  steps.step();
  const double bottom = Sxx * Syy;
  return {slope, intercept, divide(steps, top, bottom)};
}

}  // namespace

Val linear_fit(const Val& x, const Val& y) {
  const FloatItems xs(x), ys(y);
  if (xs.ok() && ys.ok() && xs.size() > 0 && ys.size() > 0) {
    const Line line = linear_fit_floats(xs, ys);
    return tuple({line.slope, line.intercept, line.r2});
  }
  Val n = len(x);
  Val mx = sum(x) / n;
  Val my = sum(y) / n;
  std::vector<Val> terms;
  for (Val xi : iterate(x)) terms.push_back(pow(xi - mx, 2));
  Val sxx = sum(list(std::move(terms)));
  terms.clear();
  for (Val yi : iterate(y)) terms.push_back(pow(yi - my, 2));
  Val syy = sum(list(std::move(terms)));
  terms.clear();
  for (auto [xi, yi] : pairs(x, y)) {
    Val dx = xi - mx;
    Val dy = yi - my;
    terms.push_back(dx * dy);
  }
  Val sxy = sum(list(std::move(terms)));
  require(0 < sxx && 0 < syy, "the data must vary");
  Val slope = sxy / sxx;
  Val intercept = my - slope * mx;
  Val r2 = (sxy * sxy) / (sxx * syy);
  return tuple({slope, intercept, r2});
}

// ---------------------------------------------------------------------------------------------
// BOD fit kernels. Plain left-to-right sums from 0.0, as the fit was calibrated with.
//
// The fit calls them about a thousand times a request, so each has a path on doubles for the usual
// case, a Float rate over Lists or Tuples of Floats: every operation is the one the general path
// runs on those Floats (the same IEEE operation, the same exp), in the same order, and counts its
// work step just before it, so results, step counts and the point where a work limit stops are the
// same. Any other operand takes the general path.

namespace {

// t and y read in place for the path on doubles.
struct FloatSeries {
  const PyValue* t;
  const PyValue* y;
  std::size_t n;  // zip's length: the shorter of the two
};

const std::vector<PyValue>* sequence_items(const Val& v) {
  if (v.is(PyKind::List)) return &list_of(v.value()).items;
  if (v.is(PyKind::Tuple)) return &tuple_of(v.value()).items;
  return nullptr;
}

// True, with the series, when t and y are Lists or Tuples whose items (as far as zip reads them)
// are all Floats. Zip cannot fail on these, nor do the kernels change them, so the one reading
// serves every loop of a kernel.
bool float_series(const Val& t, const Val& y, FloatSeries& s) {
  const std::vector<PyValue>* ts = sequence_items(t);
  const std::vector<PyValue>* ys = sequence_items(y);
  if (ts == nullptr || ys == nullptr) return false;
  s = {ts->data(), ys->data(), std::min(ts->size(), ys->size())};
  for (std::size_t i = 0; i < s.n; ++i)
    if (!s.t[i].is(PyKind::Float) || !s.y[i].is(PyKind::Float)) return false;
  return true;
}

// f = 1 - exp(-k t) at one sample, with the steps the runtime counts for it, in its order.
[[gnu::always_inline]] inline double saturation_at(detail::StepCounter& steps, double k, double ti) {
  steps.step();
  const double e = detail::exp_float(-k * ti);
  steps.step();
  return 1.0 - e;
}

// num and den of the best L0.
[[gnu::always_inline]] inline void best_l0_sums(detail::StepCounter& steps, double k, const FloatSeries& s,
                                                double& num, double& den) {
  num = 0.0;
  den = 0.0;
  for (std::size_t i = 0; i < s.n; ++i) {
    const double ti = s.t[i].float_payload();
    const double yi = s.y[i].float_payload();
    const double f = saturation_at(steps, k, ti);
    steps.step();
    const double yf = yi * f;
    steps.step();
    num = num + yf;
    steps.step();
    const double ff = f * f;
    steps.step();
    den = den + ff;
  }
}

// The stationarity sum for a given L0.
[[gnu::always_inline]] inline double stationarity_sum(detail::StepCounter& steps, double k, double l0,
                                                      const FloatSeries& s) {
  double g = 0.0;
  for (std::size_t i = 0; i < s.n; ++i) {
    const double ti = s.t[i].float_payload();
    const double yi = s.y[i].float_payload();
    const double f = saturation_at(steps, k, ti);
    steps.step();
    const double lf = l0 * f;
    steps.step();
    const double r = yi - lf;
    steps.step();
    const double rt = r * ti;
    steps.step();
    const double e2 = detail::exp_float(-k * ti);
    steps.step();
    const double p = rt * e2;
    steps.step();
    g = g + p;
  }
  return g;
}

// A zero den divides through the runtime, which counts the step and fails as Python does; it runs
// after the counter has written its steps back.
double divide_by_zero_den(double num, double den) { return detail::float_of(Val(num) / Val(den)); }

double best_l0_floats(double k, const FloatSeries& s) {
  double num, den;
  {
    detail::StepCounter steps;
    best_l0_sums(steps, k, s, num, den);
    if (den != 0.0) {
      steps.step();
      return num / den;
    }
  }
  return divide_by_zero_den(num, den);
}

double stationarity_floats(double k, const FloatSeries& s) {
  double num, den;
  {
    detail::StepCounter steps;
    best_l0_sums(steps, k, s, num, den);
    if (den != 0.0) {
      steps.step();
      return stationarity_sum(steps, k, num / den, s);
    }
  }
  const double l0 = divide_by_zero_den(num, den);
  detail::StepCounter steps;
  return stationarity_sum(steps, k, l0, s);
}

}  // namespace

Val bod_best_l0(const Val& k, const Val& t, const Val& y) {
  FloatSeries s;
  if (k.is(PyKind::Float) && float_series(t, y, s)) return Val(best_l0_floats(detail::float_of(k), s));
  Val num = 0.0;
  Val den = 0.0;
  for (auto [ti, yi] : pairs(t, y)) {
    Val e = exp(-k * ti);
    Val f = 1.0 - e;
    num = num + yi * f;
    den = den + f * f;
  }
  return num / den;
}

Val bod_stationarity(const Val& k, const Val& t, const Val& y) {
  FloatSeries s;
  if (k.is(PyKind::Float) && float_series(t, y, s)) return Val(stationarity_floats(detail::float_of(k), s));
  Val L0 = bod_best_l0(k, t, y);
  Val g = 0.0;
  for (auto [ti, yi] : pairs(t, y)) {
    Val f = 1.0 - exp(-k * ti);
    Val r = yi - L0 * f;
    Val rt = r * ti;
    g = g + rt * exp(-k * ti);
  }
  return g;
}

std::vector<Val> bod_stationarity_each(const std::vector<Val>& rates, const Val& t, const Val& y) {
  std::vector<Val> g;
  g.reserve(rates.size());
  // t and y are read once for the whole scan: nothing in it changes them. Each value is made in
  // place from its double.
  FloatSeries s;
  const bool floats = float_series(t, y, s);
  for (const Val& k : rates) {
    if (floats && k.is(PyKind::Float))
      g.emplace_back(stationarity_floats(detail::float_of(k), s));
    else
      g.push_back(bod_stationarity(k, t, y));
  }
  return g;
}

Val bod_stationarity_closure(const Val& t, const Val& y) {
  return make_closure({t, y},
                      [](std::span<const Val> c, const Val& k) { return bod_stationarity(k, c[0], c[1]); });
}

// ---------------------------------------------------------------------------------------------
// Briggs dispersion coefficients

namespace {

// A text among the Strs of a Tuple constant.
bool text_in(std::string_view text, const Val& texts) {
  for (const PyValue& item : tuple_of(texts.value()).items)
    if (str_of(item) == text) return true;
  return false;
}

}  // namespace

Val briggs_coefficients(const Val& cls, const Val& terrain) {
  // Texts, as the forms give them, are compared as texts: the same tests and messages, without a
  // Str made for each literal, and the row taken from the table in place.
  if (cls.is(PyKind::Str) && terrain.is(PyKind::Str)) {
    const std::string& letter = str_of(cls.value());
    require(text_in(letter, BRIGGS_CLASSES()), "the stability class must be one of A to F");
    const std::string& land = str_of(terrain.value());
    require(land == "rural" || land == "urban", "terrain must be rural or urban");
    Val table = land == "rural" ? BRIGGS_RURAL() : BRIGGS_URBAN();
    for (const DictEntry& row : dict_of(table.value()).entries)
      if (row.first.is(PyKind::Str) && str_of(row.first) == letter) return Val(row.second);
    return table[cls];
  }
  require(in(cls, BRIGGS_CLASSES()), "the stability class must be one of A to F");
  require(in(terrain, tuple({"rural", "urban"})), "terrain must be rural or urban");
  Val table = terrain == "rural" ? BRIGGS_RURAL() : BRIGGS_URBAN();
  return table[cls];
}

Val briggs_sigma(const Val& x, const Val& cls, const Val& terrain) {
  check_positive("the downwind distance x", {x});
  require(100.0 <= x && x <= 10000.0, "the Briggs coefficients hold for x between 100 m and 10 km");
  Val row = briggs_coefficients(cls, terrain);
  auto [row_y, row_z] = unpack2(row);
  Val sigma_y = briggs_formula(row_y, x);
  Val sigma_z = briggs_formula(row_z, x);
  return tuple({sigma_y, sigma_z});
}

Val briggs_formula(const Val& triple, const Val& x) {
  auto [a, b, p] = unpack3(triple);
  Val ax = a * x;
  return ax * pow(1.0 + b * x, p);
}

Val briggs_log_slope(const Val& triple, const Val& x) {
  auto [a, b, p] = unpack3(triple);
  Val inverse = 1.0 / x;
  return inverse + (p * b) / (1.0 + b * x);
}

namespace {

Val briggs_max_slope(std::span<const Val> c, const Val& x) {
  const Val& row_z = c[0];
  const Val& row_y = c[1];
  const Val& H = c[2];
  Val sigma_z = briggs_formula(row_z, x);
  Val y_slope = -briggs_log_slope(row_y, x);
  Val z_slope = briggs_log_slope(row_z, x);
  Val HH = H * H;
  Val zz = sigma_z * sigma_z;
  Val ratio = HH / zz;
  Val excess = ratio - 1.0;
  Val product = z_slope * excess;
  return y_slope + product;
}

}  // namespace

Val briggs_max_slope_closure(const Val& row_z, const Val& row_y, const Val& H) {
  return make_closure({row_z, row_y, H}, briggs_max_slope);
}

// The search on doubles. Its preconditions (every coefficient a finite Float, b between 0 and 1, H
// a finite Float) keep each power's base 1 + b x finite and at least 1 for the distances searched
// (100 m to 10 km), so every power is the body language's pow on its direct road, and every
// operation is the one the general road runs on those Floats, in its order, with its step.

namespace {

struct BriggsTriple {
  double a, b, p;
};

bool briggs_triple(const Val& row, BriggsTriple& t) {
  if (!row.is(PyKind::Tuple)) return false;
  const std::vector<PyValue>& items = tuple_of(row.value()).items;
  if (items.size() != 3) return false;
  for (const PyValue& item : items)
    if (!item.is(PyKind::Float) || !std::isfinite(item.float_payload())) return false;
  t = {items[0].float_payload(), items[1].float_payload(), items[2].float_payload()};
  return 0.0 <= t.b && t.b <= 1.0;
}

// The power of a base of at least 1, as the body language's pow takes it.
[[gnu::always_inline]] inline double power_of(double base, double p) {
  const double r = std::pow(base, p);
  if (std::isinf(r)) [[unlikely]]
    detail::raise_overflow();
  return r;
}

// briggs_formula and briggs_log_slope on doubles.
[[gnu::always_inline]] inline double formula(detail::StepCounter& steps, const BriggsTriple& t, double x) {
  steps.step();
  const double ax = t.a * x;
  steps.step();
  const double bx = t.b * x;
  steps.step();
  const double base = 1.0 + bx;
  const double grown = power_of(base, t.p);
  steps.step();
  return ax * grown;
}

[[gnu::always_inline]] inline double log_slope(detail::StepCounter& steps, const BriggsTriple& t, double x) {
  const double inverse = divide(steps, 1.0, x);
  steps.step();
  const double pb = t.p * t.b;
  steps.step();
  const double bx = t.b * x;
  steps.step();
  const double base = 1.0 + bx;
  const double share = divide(steps, pb, base);
  steps.step();
  return inverse + share;
}

// briggs_max_slope on doubles.
struct BriggsSlope {
  BriggsTriple z, y;
  double H;
  double operator()(detail::StepCounter& steps, double x) const {
    const double sigma_z = formula(steps, z, x);
    const double y_slope = -log_slope(steps, y, x);
    const double z_slope = log_slope(steps, z, x);
    steps.step();
    const double HH = H * H;
    steps.step();
    const double zz = sigma_z * sigma_z;
    const double ratio = divide(steps, HH, zz);
    steps.step();
    const double excess = ratio - 1.0;
    steps.step();
    const double product = z_slope * excess;
    steps.step();
    return y_slope + product;
  }
};

constexpr int kBriggsIntervals = 400;
constexpr const char* kMaximumTooClose =
    "the maximum lies closer than 100 m: outside the range of the Briggs coefficients";
constexpr const char* kMaximumTooFar =
    "the maximum lies beyond 10 km: outside the range of the Briggs coefficients";

double briggs_maximum_floats(const BriggsSlope& g) {
  detail::StepCounter steps;
  std::array<double, kBriggsIntervals + 1> xs;
  for (int i = 0; i <= kBriggsIntervals; ++i) {
    const double share = divide(steps, static_cast<double>(i), static_cast<double>(kBriggsIntervals));
    const double grown = power_of(100.0, share);
    steps.step();
    xs[i] = 100.0 * grown;
  }
  const double start_slope = g(steps, xs[0]);
  steps.step();
  require(0.0 < start_slope, kMaximumTooClose);
  int found = -1;
  for (int i = 0; i < kBriggsIntervals; ++i) {
    steps.step();  // i + 1
    const double slope = g(steps, xs[i + 1]);
    steps.step();
    if (slope <= 0.0) {
      found = i;
      break;
    }
  }
  require(found >= 0, kMaximumTooFar);
  steps.step();  // found + 1
  return bisect_floats(steps, g, xs[found], xs[found + 1], 500);
}

}  // namespace

Val briggs_maximum_distance(const Val& row_z, const Val& row_y, const Val& H) {
  BriggsSlope slope;
  if (H.is(PyKind::Float) && std::isfinite(detail::float_of(H)) && briggs_triple(row_z, slope.z) &&
      briggs_triple(row_y, slope.y)) {
    slope.H = detail::float_of(H);
    return Val(briggs_maximum_floats(slope));
  }
  Val g = briggs_max_slope_closure(row_z, row_y, H);
  const Val n = kBriggsIntervals;
  std::vector<Val> grid;
  grid.reserve(kBriggsIntervals + 1);
  for (long long i = 0; i <= kBriggsIntervals; ++i) {
    Val share = Val(i) / n;
    grid.push_back(100.0 * pow(Val(100.0), share));
  }
  Val xs = list(std::move(grid));
  Val start_slope = call(g, {xs[0]});
  require(0 < start_slope, kMaximumTooClose);
  Val found;  // None until the slope stops being positive
  for (long long i = 0; i < kBriggsIntervals; ++i) {
    Val next = Val(i) + 1;
    Val slope = call(g, {xs[next]});
    if (slope <= 0) {
      found = Val(i);
      break;
    }
  }
  require(!found.is_none(), kMaximumTooFar);
  Val after = found + 1;
  return bisect(g, xs[found], xs[after], 500);
}

// ---------------------------------------------------------------------------------------------
// Plume rise, plume and settling

Val buoyancy_flux(const Val& vs, const Val& d, const Val& Ts, const Val& Ta) {
  check_positive("vs, d, Ts and Ta", {vs, d, Ts, Ta});
  require(Ta < Ts, "the stack gas must be warmer than the air (Ts > Ta) for a buoyant plume");
  Val numerator = STANDARD_GRAVITY * vs * d * d * (Ts - Ta);
  return numerator / (4.0 * Ts);
}

Val plume_term(const Val& Q, const Val& u, const Val& sigma_y, const Val& sigma_z, const Val& H, const Val& y,
               const Val& z) {
  const Val pi = kPi;
  // Steps in the formula's order, so that the first failing operation is the formula's first.
  Val spread = 2.0 * pi * u * sigma_y * sigma_z;
  Val source = Q / spread;
  Val crosswind = (-y * y) / (2.0 * sigma_y * sigma_y);
  Val A = source * exp(crosswind);
  Val vertical = 2.0 * sigma_z * sigma_z;
  Val direct = exp(-pow(z - H, 2) / vertical);
  Val reflected = exp(-pow(z + H, 2) / (2.0 * sigma_z * sigma_z));
  Val B = direct + reflected;
  return A * B;
}

Val settling_velocity_stokes(const Val& d, const Val& rho_p, const Val& rho_f, const Val& mu) {
  Val numerator = STANDARD_GRAVITY * (rho_p - rho_f) * d * d;
  return numerator / (18.0 * mu);
}

Val drag_coefficient(const Val& Re) {
  Val laminar = 24.0 / Re;
  Val transition = 3.0 / sqrt(Re);
  return laminar + transition + 0.34;
}

namespace {

Val settling_balance(std::span<const Val> c, const Val& v) {
  const Val& rhs = c[0];
  const Val& rho_f = c[1];
  const Val& d = c[2];
  const Val& mu = c[3];
  Val Re = rho_f * v * d / mu;
  Val Cd = drag_coefficient(Re);
  return rhs - Cd * v * v;
}

}  // namespace

Val settling_balance_closure(const Val& rhs, const Val& rho_f, const Val& d, const Val& mu) {
  return make_closure({rhs, rho_f, d, mu}, settling_balance);
}

// ---------------------------------------------------------------------------------------------
// Molecular formula reader

namespace {

// The usual formula, ASCII letters and digits alone that the reader accepts (each symbol C, H, O
// or N, counts of at most nine digits, carbon and hydrogen present), read on its bytes. The walk
// below is the reader's own, comparison for comparison and addition for addition; nothing in it
// fails or shows but its work steps, so it counts them once it has found the formula good, one by
// one, and a work limit stops the count where it would stop the reader. Any other text takes the
// reader, which words the refusal.
std::optional<Val> formula_counts_ascii(const std::string& s) {
  const std::size_t n = s.size();
  if (n == 0) return std::nullopt;
  auto is_upper = [](char c) { return 'A' <= c && c <= 'Z'; };
  auto is_lower = [](char c) { return 'a' <= c && c <= 'z'; };
  auto is_digit = [](char c) { return '0' <= c && c <= '9'; };
  int64_t counts[4] = {0, 0, 0, 0};  // C, H, O, N
  uint64_t steps = 1;                // 0 < len(s)
  std::size_t i = 0;
  while (true) {
    ++steps;  // i < len(s)
    if (i >= n) break;
    if (!is_upper(s[i])) return std::nullopt;
    const char symbol = s[i];
    ++i;
    ++steps;                                           // i = i + 1
    ++steps;                                           // i < len(s), before the lower-case letter
    if (i < n && is_lower(s[i])) return std::nullopt;  // a two-letter symbol: none is allowed
    const std::size_t start = i;
    while (true) {
      ++steps;  // i < len(s)
      if (i >= n || !is_digit(s[i])) break;
      ++i;
      ++steps;  // i = i + 1
    }
    ++steps;  // start < i
    int64_t count = 1;
    if (start < i) {
      if (i - start > 9) return std::nullopt;
      count = 0;
      for (std::size_t k = start; k < i; ++k) count = count * 10 + (s[k] - '0');
    }
    const char* const kSymbols = "CHON";
    const char* slot = std::strchr(kSymbols, symbol);
    if (slot == nullptr) return std::nullopt;
    ++steps;  // counts.get(symbol, 0) + count
    counts[slot - kSymbols] += count;
  }
  if (counts[0] <= 0 || counts[1] <= 0) return std::nullopt;
  steps += 2;  // 0 < C, 0 < H
  {
    detail::StepCounter counter;
    for (uint64_t k = 0; k < steps; ++k) counter.step();
  }
  return tuple({Val(counts[0]), Val(counts[1]), Val(counts[2]), Val(counts[3])});
}

}  // namespace

Val parse_formula(const Val& formula) {
  if (formula.is(PyKind::Str)) {
    if (std::optional<Val> counts = formula_counts_ascii(str_of(formula.value()))) return std::move(*counts);
  }
  const Val upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const Val lower = "abcdefghijklmnopqrstuvwxyz";
  const Val digits = "0123456789";
  Val s = formula.method("strip").method("replace", {" ", ""});
  // The characters and the length are taken once: a text never changes, and the runtime counts
  // both by walking the text, so reading them at every step would make a long text quadratic.
  // Neither reading counts a work step; the comparisons and additions below do, as written.
  auto items = iterable_items(s.value());
  if (!items) raise(std::move(items.error()));
  const std::vector<PyValue>& chars = *items;
  const Val length = len(s);
  require(0 < length, "give a molecular formula such as C6H12O6");
  Val counts = Val(dict_value({}));
  Val i = 0;
  std::size_t at = 0;  // the same position as i, to index the characters
  // i < len(s), the runtime's comparison; the index is also kept inside the characters taken.
  auto more = [&] { return i < length && at < chars.size(); };
  while (more()) {
    require(in(Val(chars[at]), upper),
            "the formula may contain only element symbols and counts (C, H, O, N)");
    Val symbol = Val(chars[at]);
    i = i + 1;
    ++at;
    if (more() && in(Val(chars[at]), lower)) {
      symbol = symbol + Val(chars[at]);
      i = i + 1;
      ++at;
    }
    Val start = i;
    std::size_t first_digit = at;
    while (more() && in(Val(chars[at]), digits)) {
      i = i + 1;
      ++at;
    }
    Val count = 1;
    if (start < i) {
      std::string run;
      for (std::size_t k = first_digit; k < at; ++k) run += str_of(chars[k]);
      count = int_(Val(run));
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
