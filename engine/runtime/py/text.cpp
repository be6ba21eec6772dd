// repr and str of every kind. Numbers are written by the routines of engine/runtime/num.hpp only; this
// file lays out containers and the composite number forms (complex, fraction, mpf).
#include <cmath>
#include <cstring>

#include "engine/runtime/num.hpp"
#include "engine/runtime/py/py.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {
namespace {

// Declared ahead because repr_items and repr_into call each other for nested containers.
void repr_into(std::string& out, const PyValue& v);

// Appends each item's repr with ", " between items and none before the first; an empty vector
// appends nothing.
void repr_items(std::string& out, const std::vector<PyValue>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    repr_into(out, items[i]);
  }
}

std::string complex_repr(double re, double im) {
  std::string imag = complex_part_text(im);
  // Only an exactly positive zero real part is left out: -0.0 and NaN are shown.
  uint64_t bits;
  std::memcpy(&bits, &re, sizeof bits);
  if (bits == 0) return imag + "j";
  std::string out = "(" + complex_part_text(re);
  // When the imaginary text already starts with '-', no '+' is inserted, so its own sign separates
  // the two parts.
  if (imag[0] != '-') out += '+';
  out += imag;
  out += "j)";
  return out;
}

std::string bigint_repr(const mpz_class& n) {
  // When int_str_limited gives no text, the integer is shown by its binary length instead; for
  // example, 2^100 would read "<int of 101 bits>".
  auto text = int_str_limited(n.get_mpz_t());
  if (text) return std::move(*text);
  return "<int of " + std::to_string(mpz_sizeinbase(n.get_mpz_t(), 2)) + " bits>";
}

void repr_into(std::string& out, const PyValue& v) {
  switch (v.kind()) {
    case PyKind::None: out += "None"; return;
    case PyKind::Bool: out += v.bool_payload() ? "True" : "False"; return;
    case PyKind::Int: out += std::to_string(v.int_payload()); return;
    case PyKind::BigInt: out += bigint_repr(bigint_of(v)); return;
    case PyKind::Float: out += float_repr(v.float_payload()); return;
    case PyKind::Complex: out += complex_repr(v.real(), v.imag()); return;
    case PyKind::Fraction: {
      const mpq_class& q = fraction_of(v);
      out += "Fraction(" + q.get_num().get_str() + ", " + q.get_den().get_str() + ")";
      return;
    }
    case PyKind::Str: out += str_repr(str_of(v)); return;
    case PyKind::List: {
      ListBox& l = list_of(v);
      // The guard refuses a box that is already being walked on this thread or that lies beyond
      // the depth limit, and the read access fails while the list is in use elsewhere. Either case
      // prints a placeholder instead of recursing.
      RecursionGuard guard(&l);
      ReadAccess r(l.borrow);
      if (!guard.entered() || !r.ok()) {
        out += "[...]";
        return;
      }
      out += '[';
      repr_items(out, l.items);
      out += ']';
      return;
    }
    case PyKind::Tuple: {
      const TupleBox& t = tuple_of(v);
      RecursionGuard guard(&t);
      if (!guard.entered()) {
        out += "(...)";
        return;
      }
      out += '(';
      repr_items(out, t.items);
      // A one-item tuple needs a trailing comma, as in "(1,)", to differ from a parenthesised
      // value; an empty tuple stays "()".
      if (t.items.size() == 1) out += ',';
      out += ')';
      return;
    }
    case PyKind::Dict: {
      DictBox& d = dict_of(v);
      RecursionGuard guard(&d);
      ReadAccess r(d.borrow);
      if (!guard.entered() || !r.ok()) {
        out += "{...}";
        return;
      }
      out += '{';
      for (size_t i = 0; i < d.entries.size(); ++i) {
        if (i) out += ", ";
        repr_into(out, d.entries[i].first);
        out += ": ";
        repr_into(out, d.entries[i].second);
      }
      out += '}';
      return;
    }
    case PyKind::Set: {
      SetBox& s = set_of(v);
      // An empty set is handled before the guard and writes "set()", since "{}" would read as an
      // empty dict.
      if (s.items.empty()) {
        out += "set()";
        return;
      }
      RecursionGuard guard(&s);
      ReadAccess r(s.borrow);
      if (!guard.entered() || !r.ok()) {
        out += "set(...)";
        return;
      }
      out += '{';
      repr_items(out, s.items);
      out += '}';
      return;
    }
    case PyKind::Function: out += "<function>"; return;
    case PyKind::Pattern:
    case PyKind::Match: out += v.box()->repr_text(); return;
    case PyKind::Expr: out += sym_to_str(expr_of(v)); return;
    case PyKind::Poly: {
      const Poly& p = poly_of(v);
      // The domain is always written as 'QQ', whatever the coefficients.
      out += "Poly(" + sym_to_str(poly_to_sym(p)) + ", " + p.generator->name + ", domain='QQ')";
      return;
    }
    // The mpf is converted to a double first, so the text carries only double precision.
    case PyKind::Mpf: out += "mpf('" + float_repr(mpf_to_f64(mpf_of(v))) + "')"; return;
  }
}

}  // namespace

std::string value_repr(const PyValue& v) {
  std::string out;
  repr_into(out, v);
  return out;
}

// Only Str and Fraction differ from repr. A Str gives its text itself, and a Fraction with
// denominator 1 gives just the numerator: 3/1 gives "3", while 1/2 gives "1/2" rather than
// "Fraction(1, 2)".
std::string value_str(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Str: return str_of(v);
    case PyKind::Fraction: {
      const mpq_class& q = fraction_of(v);
      if (q.get_den() == 1) return q.get_num().get_str();
      return q.get_num().get_str() + "/" + q.get_den().get_str();
    }
    default: return value_repr(v);
  }
}

std::vector<std::string> repr_all(std::span<const PyValue> values) {
  std::vector<std::string> out;
  // The output is reserved to the input's size, so there is one string per value, in the same
  // order.
  out.reserve(values.size());
  for (const PyValue& v : values) out.push_back(value_repr(v));
  return out;
}

}  // namespace orvane
