// Conversions between the engine's records and runtime values. Neither direction fails: what JSON
// cannot hold (a function, an integer past 4300 digits, a NaN) becomes null.
#include "engine/pyboundary.hpp"

#include <cmath>

#include "engine/runtime/num.hpp"
#include "engine/runtime/pympf.hpp"
#include "engine/runtime/pysym/pysym.hpp"

namespace orvane {
namespace {

json::Value float_json(double x) { return json::Value::number(x + 0.0); }  // -0.0 becomes 0.0

// Each item goes through value_to_json, which recurses into nested containers; the guard marks box
// as entered for this call, so a container met again inside itself becomes null instead of
// recursing without end.
json::Value items_json(const PyBox* box, std::span<const PyValue> items) {
  RecursionGuard guard(box);
  if (!guard.entered()) return json::Value();  // a container inside itself
  json::Array out;
  out.reserve(items.size());
  for (const PyValue& item : items) out.push_back(value_to_json(item));
  return json::Value::array(std::move(out));
}

}  // namespace

PyValue value_from_input(const InputValue& x) {
  switch (x.kind) {
    case InputValue::Kind::Number: return float_value(x.number);
    case InputValue::Kind::Integer: return int_value(x.integer);
    case InputValue::Kind::Text: return str_value(std::string_view(x.text));
    case InputValue::Kind::Boolean: return bool_value(x.boolean);
    case InputValue::Kind::Vector: return float_list_value(x.vector);
    case InputValue::Kind::Matrix: {
      std::vector<PyValue> rows;
      rows.reserve(x.matrix.size());
      for (const auto& row : x.matrix) rows.push_back(float_list_value(row));
      return list_value(std::move(rows));
    }
    case InputValue::Kind::Edges: {
      std::vector<PyValue> edges;
      edges.reserve(x.edges.size());
      for (const Edge& e : x.edges) {
        std::vector<PyValue> parts{str_value(std::string_view(e.u)), str_value(std::string_view(e.v))};
        if (e.weight) parts.push_back(float_value(*e.weight));
        edges.push_back(tuple_value(std::move(parts)));
      }
      return list_value(std::move(edges));
    }
  }
  // Reached only when kind holds a value outside the listed enumerators.
  return none_value();
}

json::Value value_to_json(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::None:
    case PyKind::Function:
    case PyKind::Pattern:
    case PyKind::Match: return json::Value();
    case PyKind::Bool: return json::Value::boolean(v.bool_payload());
    case PyKind::Int: return json::Value::integer(v.int_payload());
    // The decimal text goes into the JSON as a number written verbatim, so every digit is kept;
    // when int_str_limited gives its error, the result is null.
    case PyKind::BigInt: {
      auto text = int_str_limited(bigint_of(v).get_mpz_t());
      return text ? json::Value::number_text(std::move(*text)) : json::Value();
    }
    case PyKind::Float: return float_json(v.float_payload());
    // A complex value has no JSON number form, so it becomes an object with re and im parts, each
    // put through float_json.
    case PyKind::Complex: {
      json::Value out = json::Value::object();
      out.add("re", float_json(v.real()));
      out.add("im", float_json(v.imag()));
      return out;
    }
    // A fraction is written only through a double, so 1/3 becomes the nearest value get_d gives,
    // not an exact ratio.
    case PyKind::Fraction: return float_json(ratio_to_f64(fraction_of(v)));
    case PyKind::Str: return json::Value::string(str_of(v));
    // The read access is held for the whole conversion of the items.
    case PyKind::List: {
      ListBox& list = list_of(v);
      ReadAccess access(list.borrow);
      return items_json(&list, list.items);
    }
    case PyKind::Set: {
      SetBox& set = set_of(v);
      ReadAccess access(set.borrow);
      return items_json(&set, set.items);
    }
    case PyKind::Tuple: return items_json(v.box(), tuple_of(v).items);
    // Keys become their str texts, so the int 1 and the text "1" land on the same JSON key.
    case PyKind::Dict: {
      DictBox& dict = dict_of(v);
      RecursionGuard guard(&dict);
      if (!guard.entered()) return json::Value();
      ReadAccess access(dict.borrow);
      json::Value out = json::Value::object();
      // Two keys with one text: the later value takes the earlier one's place.
      for (const DictEntry& entry : dict.entries)
        out.set(value_str(entry.first), value_to_json(entry.second));
      return out;
    }
    // A number is written only when the expression evaluates to one and has no free symbols;
    // anything else is written as its text form.
    case PyKind::Expr: {
      const SymExpr& e = expr_of(v);
      SymF64 number = sym_to_f64(e);
      if (number.status == SymF64Status::Number && free_symbols(e).empty()) return float_json(number.value);
      return json::Value::string(sym_to_str(e));
    }
    case PyKind::Poly: return json::Value::string(sym_to_str(poly_to_sym(poly_of(v))));
    case PyKind::Mpf: return float_json(mpf_to_f64(mpf_of(v)));
  }
  return json::Value();
}

// The output array holds one element per input value, in the same order.
json::Value values_to_json(std::span<const PyValue> values) {
  json::Array out;
  out.reserve(values.size());
  for (const PyValue& v : values) out.push_back(value_to_json(v));
  return json::Value::array(std::move(out));
}

}  // namespace orvane
