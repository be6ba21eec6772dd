// Writes the replies of a wide, fixed set of requests with the work steps each used, one request a
// line: the model's forms and their checks, every capability with each input left out in turn,
// negated, scaled and given as a text, with no inputs, and each relation of a pack file with every
// symbol but one given. Run it before and after a change that must not alter any answer and
// compare the two outputs byte for byte (tools/compare-replies does both).
//
// usage: reply_snapshot [RELATIONS_PACK_FILE]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "engine/py.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace {

using orvane::json::Value;

void answer(const orvane::Pack& pack, const std::string& request) {
  uint64_t before = orvane::thread_work_limit().work_steps;
  std::string reply = orvane::solve_json(pack, request);
  uint64_t steps = orvane::thread_work_limit().work_steps - before;
  std::printf("%s\t%llu\t%s\n", request.c_str(), static_cast<unsigned long long>(steps), reply.c_str());
}

std::string request_of(const std::string& key, const Value& inputs) {
  Value r = Value::object();
  r.add("key", Value::string(key));
  r.add("inputs", inputs);
  return orvane::json::write(r);
}

// The variants of one set of inputs that reach the checks, the coercion and the bodies' errors.
void variants(const orvane::Pack& pack, const std::string& key, const Value& inputs) {
  answer(pack, request_of(key, inputs));
  const orvane::json::Object& members = inputs.members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    Value without = Value::object();
    for (std::size_t j = 0; j < members.size(); ++j)
      if (j != i) without.add(members[j].first, members[j].second);
    answer(pack, request_of(key, without));
    const Value& v = members[i].second;
    std::vector<Value> changed;
    if (v.is_number()) {
      double x = *v.to_double();
      changed = {Value::number(-x), Value::number(0.0), Value::number(x * 1e6), Value::number(x / 7.0),
                 Value::string(v.text() + " 1/s"), Value::string("nan")};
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
      answer(pack, request_of(key, edited));
    }
  }
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const orvane::Pack& model = orvane::model::MODEL();
  for (const orvane::Procedure& p : model.procedures) {
    answer(model, request_of(p.key, Value::object()));
  }
  for (const Value& form : model.forms) {
    const Value* key = form.find("key");
    if (!key || !key->is_string()) continue;
    if (const Value* inputs = form.find("inputs")) variants(model, key->text(), *inputs);
    if (const Value* checks = form.find("checks")) {
      for (const Value& check : checks->items())
        if (const Value* inputs = check.find("inputs")) answer(model, request_of(key->text(), *inputs));
    }
  }
  for (const char* bad : {"", "{", "[]", "{\"key\": 1}", "{\"key\": \"enveng_pollutant_load\", \"inputs\": []}",
                          "{\"key\": \"enveng_box_model\", \"inputs\": {}}", "{\"key\": \"nope\"}"}) {
    answer(model, bad);
  }
  if (argc > 1) {
    auto pack = orvane::load_pack(read_file(argv[1]));
    if (!pack) {
      std::fprintf(stderr, "%s: %s\n", argv[1], pack.error().c_str());
      return 2;
    }
    for (const orvane::Relation& rel : pack->relations) {
      for (std::size_t skip = 0; skip < rel.symbols.size(); ++skip) {
        Value inputs = Value::object();
        for (std::size_t i = 0; i < rel.symbols.size(); ++i)
          if (i != skip) inputs.add(rel.symbols[i].name, Value::number(2.0 + static_cast<double>(i) / 3.0));
        variants(*pack, rel.key, inputs);
      }
    }
  }
  return 0;
}
