// The expression model: the raw builders, release without recursion, the canonical order, the
// free symbols, small rationals and the bound on symbolic work.
#include <algorithm>
#include <cstring>

#include "engine/runtime/sym/sym.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Raw builders

namespace {

uint32_t node_depth(const std::vector<SymExpr>& items) {
  uint32_t d = 0;
  for (const SymExpr& c : items) d = std::max(d, sym_depth(c));
  return d + 1;
}

}  // namespace

uint32_t sym_depth(const SymExpr& x) {
  switch (x.kind) {
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func: return x.node->depth;
    default: return 1;
  }
}

namespace {

SymExpr make_number(Rational q) {
  auto* n = new SymNode;
  n->value.emplace(std::move(q));
  SymExpr x;
  x.kind = SymKind::Number;
  x.node = SymRef(n);
  return x;
}

}  // namespace

// The small integers that coefficients and exponents are made of are shared per thread, so that
// the common numbers cost no allocation.
constexpr long kSmallLow = -16, kSmallHigh = 64;

const SymExpr* small_number(long i) {
  thread_local std::vector<SymExpr> small = [] {
    std::vector<SymExpr> v;
    for (long k = kSmallLow; k <= kSmallHigh; ++k) v.push_back(make_number(Rational(k)));
    return v;
  }();
  if (i < kSmallLow || i > kSmallHigh) return nullptr;
  return &small[static_cast<size_t>(i - kSmallLow)];
}

SymExpr sym_number(Rational q) {
  if (q.get_den() == 1 && mpz_fits_slong_p(q.get_num_mpz_t()))
    if (const SymExpr* s = small_number(q.get_num().get_si())) return *s;
  return make_number(std::move(q));
}

SymExpr sym_number(long n) {
  if (const SymExpr* s = small_number(n)) return *s;
  return make_number(Rational(n));
}

SymExpr sym_constant(SymKind kind) {
  SymExpr x;
  x.kind = kind;
  return x;
}

SymExpr sym_symbol(std::string_view name) {
  auto* n = new SymNode;
  n->name = name;
  SymExpr x;
  x.kind = SymKind::Symbol;
  x.node = SymRef(n);
  return x;
}

SymExpr sym_node(SymKind kind, std::vector<SymExpr> items) {
  auto* n = new SymNode;
  n->depth = node_depth(items);
  n->items = std::move(items);
  SymExpr x;
  x.kind = kind;
  x.node = SymRef(n);
  return x;
}

SymExpr sym_func_node(SymFunc f, SymExpr argument) {
  std::vector<SymExpr> items;
  items.push_back(std::move(argument));
  SymExpr x = sym_node(SymKind::Func, std::move(items));
  x.func = f;
  return x;
}

SymExpr sym_clone(const SymExpr& x) { return x; }

// A chain of 100,000 nested nodes freed recursively would need a stack frame per level. The last
// reference to a node hands its children to a per-thread list instead, and the outermost release
// frees that list one node at a time.
void sym_release(SymNode* node) {
  // The list is threaded through the nodes themselves: no storage of its own, so it works at any
  // moment of a thread's life, its exit included.
  thread_local SymNode* pending = nullptr;
  thread_local bool releasing = false;
  node->next_released = pending;
  pending = node;
  if (releasing) return;
  releasing = true;
  while (pending != nullptr) {
    SymNode* n = pending;
    pending = n->next_released;
    for (SymExpr& child : n->items) {
      SymNode* c = child.node.release();
      if (c != nullptr && --c->refs == 0) {
        c->next_released = pending;
        pending = c;
      }
    }
    delete n;
  }
  releasing = false;
}

const char* sym_func_name(SymFunc f) {
  static const char* const names[] = {"sin",  "cos",  "tan",  "sec",  "csc", "cot", "asin", "acos",
                                      "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};
  return names[static_cast<size_t>(f)];
}

Rational make_rational(int64_t n, uint64_t d) {
  Rational q{mpz_class(static_cast<long>(n)), mpz_class(static_cast<unsigned long>(d))};
  q.canonicalize();
  return q;
}

// ---------------------------------------------------------------------------------------------
// The state of the bound on symbolic work (see SymWork)

namespace {

struct WorkState {
  uint64_t used = 0;
  bool exhausted = false;
  bool open = false;
};
thread_local WorkState work;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canonical order

namespace {

std::strong_ordering cmp_rational(const Rational& a, const Rational& b) {
  // Integers (most coefficients and exponents) compare without the cross products.
  const bool integers = mpz_cmp_ui(a.get_den_mpz_t(), 1) == 0 && mpz_cmp_ui(b.get_den_mpz_t(), 1) == 0;
  const int c = integers ? mpz_cmp(a.get_num_mpz_t(), b.get_num_mpz_t()) : cmp(a, b);
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::strong_ordering cmp_bytes(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering sym_cmp(const SymExpr& a0, const SymExpr& b0) {
  // Comparisons are most of the work of collecting and sorting large sums and products, so they
  // count toward the bound; a comparison never fails, it only marks the bound as passed.
  if (work.open && ++work.used > SYM_WORK_BOUND) work.exhausted = true;
  const SymExpr* a = &a0;
  const SymExpr* b = &b0;
  // A power's exponent, and a function's argument, are compared by looping rather than by a
  // further call level.
  while (true) {
    if (a->kind != b->kind) return a->kind <=> b->kind;
    switch (a->kind) {
      case SymKind::Number:
        if (a->node.get() == b->node.get()) return std::strong_ordering::equal;
        return cmp_rational(a->number(), b->number());
      case SymKind::Pi:
      case SymKind::E:
      case SymKind::ComplexInfinity:
      case SymKind::NaN: return std::strong_ordering::equal;
      case SymKind::Symbol: return cmp_bytes(sym_name(*a), sym_name(*b));
      case SymKind::Add:
      case SymKind::Mul: {
        if (a->node.get() == b->node.get()) return std::strong_ordering::equal;
        const auto& x = sym_items(*a);
        const auto& y = sym_items(*b);
        const size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
          std::strong_ordering c = sym_cmp(x[i], y[i]);
          if (c != 0) return c;
        }
        return x.size() <=> y.size();
      }
      case SymKind::Pow: {
        if (a->node.get() == b->node.get()) return std::strong_ordering::equal;
        std::strong_ordering c = sym_cmp(sym_items(*a)[0], sym_items(*b)[0]);
        if (c != 0) return c;
        a = &sym_items(*a)[1];
        b = &sym_items(*b)[1];
        continue;
      }
      case SymKind::Func: {
        if (a->func != b->func) return a->func <=> b->func;
        if (a->node.get() == b->node.get()) return std::strong_ordering::equal;
        a = &sym_items(*a)[0];
        b = &sym_items(*b)[0];
        continue;
      }
    }
    return std::strong_ordering::equal;
  }
}

// ---------------------------------------------------------------------------------------------
// Free symbols

void free_symbols(const SymExpr& e, std::vector<std::string>& out) {
  switch (e.kind) {
    case SymKind::Symbol:
      for (const std::string& n : out)
        if (n == sym_name(e)) return;
      out.push_back(sym_name(e));
      return;
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func:
      for (const SymExpr& c : sym_items(e)) free_symbols(c, out);
      return;
    default: return;
  }
}

std::vector<std::string> free_symbols(const SymExpr& x) {
  std::vector<std::string> out;
  free_symbols(x, out);
  return out;
}

bool has_no_symbols(const SymExpr& x) {
  switch (x.kind) {
    case SymKind::Symbol: return false;
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func:
      for (const SymExpr& c : sym_items(x))
        if (!has_no_symbols(c)) return false;
      return true;
    default: return true;
  }
}

// ---------------------------------------------------------------------------------------------
// The bound on symbolic work

SymWork::SymWork() : outer_(!work.open) {
  // A call made inside another (a method calling a module function) shares the outer bound.
  if (outer_) {
    work.used = 0;
    work.exhausted = false;
    work.open = true;
  }
}

SymWork::~SymWork() {
  if (outer_) {
    work.used = 0;
    work.exhausted = false;
    work.open = false;
  }
}

bool SymWork::exhausted() const { return work.exhausted; }

bool sym_charge(uint64_t n) {
  if (work.exhausted) return false;
  // Outside any runtime-facing call (tests building trees, the printer) nothing is bounded.
  if (!work.open) return true;
  work.used += n;
  if (work.used > SYM_WORK_BOUND) work.exhausted = true;
  return !work.exhausted;
}

bool sym_work_exhausted() { return work.exhausted; }

}  // namespace orvane
