// The requests that pin the engine's replies down: the fixed set tools/reply_snapshot writes (the
// model's procedures with no inputs, every form with each input left out in turn, negated, scaled
// and given as a text, every check, a few malformed requests, and each relation of a pack file with
// every symbol but one given), the model's worked examples, and seeded random requests that vary
// several inputs of a form at once. The recorded-replies test and reply_snapshot share them, so
// that both always ask the same.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/json.hpp"
#include "engine/pack.hpp"

namespace orvane::reply_requests {

using json::Value;
// Called once per request, with the pack it is asked of.
using Ask = std::function<void(const Pack&, const std::string&)>;

inline std::string request_of(const std::string& key, const Value& inputs) {
  Value r = Value::object();
  r.add("key", Value::string(key));
  r.add("inputs", inputs);
  return json::write(r);
}

// The variants of one set of inputs that reach the checks, the coercion and the bodies' errors.
inline void variants(const Pack& pack, const std::string& key, const Value& inputs, const Ask& ask) {
  ask(pack, request_of(key, inputs));
  const json::Object& members = inputs.members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    Value without = Value::object();
    for (std::size_t j = 0; j < members.size(); ++j)
      if (j != i) without.add(members[j].first, members[j].second);
    ask(pack, request_of(key, without));
    const Value& v = members[i].second;
    std::vector<Value> changed;
    if (v.is_number()) {
      double x = *v.to_double();
      changed = {Value::number(-x),
                 Value::number(0.0),
                 Value::number(x * 1e6),
                 Value::number(x / 7.0),
                 Value::string(v.text() + " 1/s"),
                 Value::string("nan")};
    } else if (v.is_string()) {
      changed = {Value::string("-" + v.text()), Value::string("0" + v.text()), Value::string("x"),
                 Value::string(v.text() + "^-9223372036854775808"), Value::number(1.0)};
    } else if (v.is_array()) {
      Value longer = v;
      for (const Value& item : v.items()) longer.push_back(item);
      Value shorter = Value::array();
      if (!v.items().empty()) shorter.push_back(v.items()[0]);
      changed = {longer, shorter, Value::array(), Value::string("1, 2, 3")};
    }
    for (Value& c : changed) {
      Value edited = inputs;
      edited.members()[i].second = std::move(c);
      ask(pack, request_of(key, edited));
    }
  }
}

// The fixed set, in reply_snapshot's order. relations may be null.
inline void snapshot_requests(const Pack& model, const Pack* relations, const Ask& ask) {
  for (const Procedure& p : model.procedures) ask(model, request_of(p.key, Value::object()));
  for (const Value& form : model.forms) {
    const Value* key = form.find("key");
    if (!key || !key->is_string()) continue;
    if (const Value* inputs = form.find("inputs")) variants(model, key->text(), *inputs, ask);
    if (const Value* checks = form.find("checks")) {
      for (const Value& check : checks->items())
        if (const Value* inputs = check.find("inputs")) ask(model, request_of(key->text(), *inputs));
    }
  }
  for (const char* bad :
       {"", "{", "[]", "{\"key\": 1}", "{\"key\": \"enveng_pollutant_load\", \"inputs\": []}",
        "{\"key\": \"enveng_box_model\", \"inputs\": {}}", "{\"key\": \"nope\"}"}) {
    ask(model, bad);
  }
  if (!relations) return;
  for (const Relation& rel : relations->relations) {
    for (std::size_t skip = 0; skip < rel.symbols.size(); ++skip) {
      Value inputs = Value::object();
      for (std::size_t i = 0; i < rel.symbols.size(); ++i)
        if (i != skip) inputs.add(rel.symbols[i].name, Value::number(2.0 + static_cast<double>(i) / 3.0));
      variants(*relations, rel.key, inputs, ask);
    }
  }
}

// A procedure's worked example, solve('key', a=1.5, b='2 m', c=[1.0, 2.0]), as a request; an
// example of another shape gives an empty text.
inline std::string example_request(std::string_view example) {
  std::string_view s = example;
  auto take = [&](std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
  };
  if (!take("solve('")) return {};
  std::size_t end = s.find('\'');
  if (end == std::string_view::npos) return {};
  std::string key(s.substr(0, end));
  s.remove_prefix(end + 1);
  Value inputs = Value::object();
  while (take(", ")) {
    std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return {};
    std::string name(s.substr(0, eq));
    s.remove_prefix(eq + 1);
    if (take("'")) {
      std::size_t close = s.find('\'');
      if (close == std::string_view::npos) return {};
      inputs.add(name, Value::string(std::string(s.substr(0, close))));
      s.remove_prefix(close + 1);
      continue;
    }
    std::size_t stop = s.starts_with('[') ? s.find(']') + 1 : s.find_first_of(",)");
    if (stop == 0 || stop == std::string_view::npos) return {};
    auto value = json::parse(s.substr(0, stop));
    if (!value) return {};
    inputs.add(name, *value);
    s.remove_prefix(stop);
  }
  if (s != ")") return {};
  return request_of(key, inputs);
}

inline void example_requests(const Pack& model, const Ask& ask) {
  for (const Procedure& p : model.procedures) {
    std::string request = example_request(p.structured_example);
    if (!request.empty()) ask(model, request);
  }
}

// A small generator whose sequence is the same on every platform and library.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 <= below(n) < n, for n > 0.
  uint64_t below(uint64_t n) { return next() % n; }
};

// A number text's value and what follows it ("0.25 kg/m^3" -> 0.25 and " kg/m^3").
inline bool split_number(const std::string& text, double& value, std::string& rest) {
  const char* start = text.c_str();
  char* end = nullptr;
  value = std::strtod(start, &end);
  if (end == start) return false;
  rest = std::string(end);
  return true;
}

inline std::string number_text(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

// One input changed the way a user gets it wrong or takes it to an edge.
inline Value varied(const Value& v, Random& random) {
  static const char* const kUnits[] = {"1/s", "kg",   "m",   "degC",   "Pa", "m^3/s",
                                       "dB",  "mg/L", "day", "banana", "%",  ""};
  static const char* const kBad[] = {"",    "x",   "nan",   "inf",  "-inf", "1e999", "1e-400",
                                     "1,5", "--2", "[1, 2", "0x10", "1 2",  "°C",    "9223372036854775808",
                                     "1/0", " ",   "1e",    "(2)"};
  static const double kEdges[] = {1e-300, 1e300, 5e-324, -0.0, 1.0, 0.5, 100.0, 1e-9};
  auto scale = [&] { return std::pow(10.0, static_cast<double>(static_cast<int>(random.below(17)) - 8)); };
  double x = 0;
  std::string rest;
  const bool numeric_text = v.is_string() && split_number(v.text(), x, rest);
  switch (random.below(9)) {
    case 0:  // negated
      if (v.is_number()) return Value::number(-*v.to_double());
      if (v.is_string()) return Value::string("-" + v.text());
      break;
    case 1:  // zero
      if (v.is_number()) return Value::number(0.0);
      if (numeric_text) return Value::string("0" + rest);
      break;
    case 2:  // scaled
      if (v.is_number()) return Value::number(*v.to_double() * scale());
      if (numeric_text) return Value::string(number_text(x * scale()) + rest);
      break;
    case 3: {  // in other units, or none
      std::string unit = kUnits[random.below(std::size(kUnits))];
      if (v.is_number()) return Value::string(number_text(*v.to_double()) + " " + unit);
      if (numeric_text) return Value::string(number_text(x) + (unit.empty() ? "" : " " + unit));
      break;
    }
    case 4:  // a text that is not a quantity
      return Value::string(kBad[random.below(std::size(kBad))]);
    case 5:  // at the edge of the doubles, or a plain value
      if (v.is_number()) return Value::number(kEdges[random.below(std::size(kEdges))]);
      if (numeric_text) return Value::string(number_text(kEdges[random.below(std::size(kEdges))]) + rest);
      break;
    case 6:  // another kind of value
      switch (random.below(4)) {
        case 0: return Value::number(1.0);
        case 1: return Value::boolean(true);
        case 2: return Value::null();
        default: {
          Value list = Value::array();
          list.push_back(v);
          list.push_back(v);
          return list;
        }
      }
    case 7:  // a rounded or shifted number
      if (v.is_number())
        return Value::number(std::round(*v.to_double()) + 0.5 * static_cast<double>(random.below(3)));
      if (numeric_text) return Value::string(number_text(std::round(x)) + rest);
      break;
    default: break;
  }
  if (v.is_array() && !v.items().empty()) {  // one item varied, or the list cut or grown
    Value list = v;
    switch (random.below(3)) {
      case 0: {
        std::size_t at = random.below(list.items().size());
        list.items()[at] = varied(list.items()[at], random);
        return list;
      }
      case 1: {
        Value shorter = Value::array();
        std::size_t keep = random.below(list.items().size());
        for (std::size_t i = 0; i < keep; ++i) shorter.push_back(list.items()[i]);
        return shorter;
      }
      default: list.push_back(list.items()[random.below(list.items().size())]); return list;
    }
  }
  return v;
}

// count random requests drawn from seed: a form's or check's inputs with several of them varied or
// left out at once, now and then an unknown input, another procedure's key or a target.
inline void random_requests(const Pack& model, uint64_t seed, std::size_t count, const Ask& ask) {
  std::vector<std::pair<std::string, const Value*>> bases;
  for (const Value& form : model.forms) {
    const Value* key = form.find("key");
    if (!key || !key->is_string()) continue;
    if (const Value* inputs = form.find("inputs"); inputs && inputs->is_object())
      bases.emplace_back(key->text(), inputs);
    if (const Value* checks = form.find("checks"); checks && checks->is_array()) {
      for (const Value& check : checks->items())
        if (const Value* inputs = check.find("inputs"); inputs && inputs->is_object())
          bases.emplace_back(key->text(), inputs);
    }
  }
  if (bases.empty() || model.procedures.empty()) return;
  Random random{seed};
  for (std::size_t n = 0; n < count; ++n) {
    const auto& [base_key, base] = bases[random.below(bases.size())];
    std::string key = base_key;
    if (random.below(25) == 0) key = model.procedures[random.below(model.procedures.size())].key;
    // A few inputs varied or left out (none in one request of six), the others as given.
    const std::size_t n_inputs = base->members().size();
    std::vector<int> change(n_inputs, 0);  // 0 kept, 1 varied, 2 left out
    const uint64_t changes = std::min<uint64_t>(n_inputs, random.below(6) == 0 ? 0 : 1 + random.below(3));
    for (uint64_t c = 0; c < changes && n_inputs > 0; ++c)
      change[random.below(n_inputs)] = random.below(8) == 0 ? 2 : 1;
    Value inputs = Value::object();
    for (std::size_t i = 0; i < n_inputs; ++i) {
      const auto& [name, value] = base->members()[i];
      if (change[i] == 0) inputs.add(name, value);
      if (change[i] == 1) inputs.add(name, varied(value, random));
    }
    if (random.below(12) == 0) inputs.add("zz", Value::number(1.0));
    Value request = Value::object();
    request.add("key", Value::string(key));
    request.add("inputs", inputs);
    if (random.below(15) == 0) {
      const Procedure* p = find_procedure(model.procedures, key);
      if (p && !p->outputs.empty() && random.below(3) != 0)
        request.add("target", Value::string(p->outputs[random.below(p->outputs.size())].symbol));
      else
        request.add("target", Value::string("nope"));
    }
    ask(model, json::write(request));
  }
}

inline std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace orvane::reply_requests
