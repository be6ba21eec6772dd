// The Air pollution topic's question and descriptor data: its documented forms are the ones its
// templates derive, they ship in the embedded pack, every solved form solves through the engine and
// every check's inputs are read by the engine (a check may leave the capability's domain and get
// the body's own message, never an engine refusal of the way a value is written); the descriptor
// records and the index block agree with the pack, and every formula tree is well formed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/json.hpp"
#include "tests/environmental-engineering/forms_fixtures.hpp"
#include "environmental-engineering/src/lib.hpp"
#include "tests/environmental-engineering/solve_fixtures.hpp"

namespace {

using orvane::json::Value;
using orvane::test::changed_inputs;
using orvane::test::text_of;

const char* kTopicFile = "/environmental-engineering/data/pack/topic-air-pollution.json";

Value read_json(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto v = orvane::json::parse(text.str());
  return v ? *v : Value();
}

const Value& topic() {
  static const Value parsed = read_json(std::string(ORVANE_SOURCE_DIR) + kTopicFile);
  return parsed;
}

const Value& forms() {
  static const Value none = Value::array();
  const Value* f = topic().find("forms");
  return f ? *f : none;
}


Value solve(const std::string& key, const Value& inputs) {
  Value request = Value::object();
  request.add("key", Value::string(key));
  request.add("inputs", inputs);
  auto parsed =
      orvane::json::parse(orvane::solve_json(orvane::model::MODEL(), orvane::json::write(request)));
  return parsed ? *parsed : Value();
}


// Runs a Python script (given as text) with the source directory as its first argument; its
// standard output, or the empty text when it fails.
std::string python(const std::string& name, const std::string& script) {
  std::string path = testing::TempDir() + name;
  {
    std::ofstream out(path);
    out << script;
  }
  std::string command = "python3 " + path + " " + ORVANE_SOURCE_DIR;
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

TEST(AirPollutionForms, AreTheFormsTheTemplatesDerive) {
  orvane::test::expect_generated_forms(kTopicFile);
}

TEST(AirPollutionForms, CoverEveryQuestionWithItsOutcome) {
  ASSERT_TRUE(topic().is_object());
  std::map<std::string, int> outcomes;
  for (const Value& form : forms().items()) ++outcomes[text_of(form.find("outcome"))];
  EXPECT_EQ(outcomes["SOLVED"], 49);
  EXPECT_EQ(outcomes["NEEDS_INPUT"], 21);
  EXPECT_EQ(outcomes["UNRECOGNIZED_FORMAT"], 21);
  EXPECT_EQ(outcomes["INVALID_INPUT"], 2);
  EXPECT_EQ(outcomes.size(), 4u);

  orvane::test::expect_forms_follow_questions(topic(), forms());
  orvane::test::expect_forms_shipped(forms());
}

TEST(AirPollutionForms, SolvedFormsSolveAndTheirChecksAreRead) {
  const auto& pack = orvane::model::MODEL();
  for (const Value& form : forms().items()) {
    if (text_of(form.find("outcome")) != "SOLVED") continue;
    std::string key = text_of(form.find("key"));
    std::string q = text_of(form.find("q"));
    const orvane::Procedure* proc = orvane::find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << q;
    Value reply = solve(key, *form.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "SOLVED")
        << q << "\n  " << text_of(reply.find("message"));
    const Value* checks = form.find("checks");
    ASSERT_TRUE(checks && checks->is_array()) << q;
    EXPECT_FALSE(checks->items().empty()) << q;
    for (const Value& check : checks->items()) {
      EXPECT_EQ(changed_inputs(*form.find("inputs"), *check.find("inputs")), 1)
          << text_of(check.find("q"));
      Value answer = solve(key, *check.find("inputs"));
      std::string outcome = text_of(answer.find("outcome"));
      std::string message = text_of(answer.find("message"));
      bool read = outcome == "SOLVED" ||
                  (outcome == "INVALID_INPUT" && message.starts_with(proc->name + ": "));
      EXPECT_TRUE(read) << text_of(check.find("q")) << "\n  " << outcome << ": " << message;
    }
  }
}

// The two questions whose form is INVALID_INPUT state values the engine reads and the capability
// refuses with its own message; their inputs are read by the generator's own rule.
TEST(AirPollutionForms, InvalidQuestionsAreRefusedByTheCapability) {
  std::string rows_text = python("air_invalid_forms.py", std::string(R"(
import json, sys
sys.path.insert(0, sys.argv[1] + "/tools")
import gen_forms
topic = json.load(open(sys.argv[1] + ")") + kTopicFile + R"("))
by_question = {q: p for p in topic["procedures"] for q in p["questions"]}
rows = [{"key": by_question[f["q"]]["key"], "q": f["q"],
         "inputs": gen_forms.stated_inputs(by_question[f["q"]], f["q"])}
        for f in topic["forms"] if f["outcome"] == "INVALID_INPUT"]
print(json.dumps(rows))
)");
  auto rows = orvane::json::parse(rows_text);
  ASSERT_TRUE(rows && rows->is_array()) << rows_text;
  ASSERT_EQ(rows->items().size(), 2u);
  const std::map<std::string, std::string> messages = {
      {"enveng_stability_class",
       "Pasquill-Turner atmospheric stability class: the table gives no class for a night with a "
       "surface wind below 2 m/s."},
      {"enveng_briggs_dispersion_coefficients",
       "Briggs dispersion coefficients sigma_y and sigma_z: the Briggs coefficients hold for x "
       "between 100 m and 10 km."}};
  for (const Value& row : rows->items()) {
    std::string key = text_of(row.find("key"));
    Value reply = solve(key, *row.find("inputs"));
    EXPECT_EQ(text_of(reply.find("outcome")), "INVALID_INPUT") << text_of(row.find("q"));
    EXPECT_EQ(text_of(reply.find("message")), messages.at(key));
  }
}

// The descriptor records of the topic against the pack and the index: keys, names, conditions,
// outputs, question and example from the pack; the display order by name, letter case ignored;
// every tree well formed by the tag list of the formula typesetter.
TEST(AirPollutionDescriptor, AgreesWithThePackAndTheIndex) {
  std::string report = python("air_descriptor_check.py", R"py(
import json, sys
root = sys.argv[1] + "/environmental-engineering/data/"
desc = json.load(open(root + "descriptor/topic-air-pollution.json", encoding="utf-8"))
pack = {p["key"]: p for p in json.load(open(root + "pack/topic-air-pollution.json"))["procedures"]}
index = json.load(open(root + "index.json", encoding="utf-8"))[0]
problems = []
def fail(text): problems.append(text)

TEXT_TAGS = set("iknoprt")
def check(node, where):
    if not isinstance(node, list) or not node or not isinstance(node[0], str):
        return fail(f"{where}: not a node: {node!r}")
    tag, args = node[0], node[1:]
    def sub(i): check(args[i], where)
    if tag == "^_":
        if len(args) != 3: return fail(f"{where}: ^_ with {len(args)}")
        for i in range(3): sub(i)
    elif tag in ("^", "_"):
        if len(args) != 2: return fail(f"{where}: {tag} with {len(args)}")
        sub(0); sub(1)
    elif tag == "f":
        if len(args) != 2: return fail(f"{where}: f with {len(args)}")
        sub(0); sub(1)
    elif tag == "a":
        if len(args) != 2 or args[0] != "dot": return fail(f"{where}: a")
        sub(1)
    elif tag == "d":
        if len(args) != 3 or (args[0], args[1]) not in (("(", ")"), ("[", "]")): return fail(f"{where}: d")
        sub(2)
    elif tag == "g":
        if len(args) != 1 or not isinstance(args[0], list): return fail(f"{where}: g: row")
        for n in args[0]: check(n, where)
    elif tag in TEXT_TAGS:
        if len(args) != 1 or not isinstance(args[0], str): return fail(f"{where}: {tag}: text")
    elif tag == "q":
        if len(args) != 1: return fail(f"{where}: q")
        sub(0)
    elif tag == "s":
        if len(args) != 1 or args[0] not in (0.17, 0.25, 1.0): return fail(f"{where}: s: em")
    elif tag == "L":
        if len(args) != 3 or args[0] not in ("∑", "min", "∫"): return fail(f"{where}: L")
        for i in (1, 2):
            if args[i] is not None: sub(i)
    else:
        fail(f"{where}: unknown node {tag}")

caps = desc["caps"]
if desc["topic"] != "Air pollution": fail("topic")
if set(caps) != set(pack): fail(f"keys {sorted(set(caps) ^ set(pack))}")
if list(caps) != sorted(caps, key=lambda k: caps[k]["name"].lower()): fail("order")
block = next(t for t in index["topics"] if t["name"] == "Air pollution")["caps"]
if [(k, caps[k]["name"], "procedure") for k in caps] != [tuple(c) for c in block]: fail("index block")
units = {"mass_concentration": "kg/m^3", "length": "m", "number": "", "speed": "m/s", "mass_flow_rate": "kg/s", "area": "m^2"}
with_conditions = 0
for key, cap in caps.items():
    p = pack.get(key)
    if p is None: continue
    fields = ["name", "kind", "purpose", "eq", "conditions", "outputs", "question", "math"]
    fields += ["cond_math", "example"] if "cond_math" in cap else ["example"]
    if list(cap) != fields: fail(f"{key}: fields {list(cap)}")
    if cap["name"] != p["name"] or cap["kind"] != "procedure" or not cap["purpose"]: fail(f"{key}: name")
    if cap["conditions"] != p["assumptions"]: fail(f"{key}: conditions")
    if cap["question"] != p["templates"][0]: fail(f"{key}: question")
    want = [{
    "symbol" : o["symbol"], "meaning" : o["meaning"], "unit" : units[o["kind"]]} for o in p["outputs"]]
    if cap["outputs"] != want: fail(f"{key}: outputs")
    if list(cap["example"]) != [i["symbol"] for i in p["inputs"]]: fail(f"{key}: example symbols")
    for symbol, (value, unit) in cap["example"].items():
        decl = next(i for i in p["inputs"] if i["symbol"] == symbol)
        if unit != "": fail(f"{key}: example unit of {symbol}")
        if decl["type"] == "choice":
            if value not in decl["choices"]: fail(f"{key}: example {symbol}")
        elif repr(float(value)).removesuffix(".0") != value: fail(f"{key}: example {symbol} = {value}")
    if not cap["eq"] or any(len(r) != 2 or not isinstance(r[0], str) or r[1] not in (0, 1, 2) for r in cap["eq"]):
        fail(f"{key}: eq")
    if cap["math"][0] != "g": fail(f"{key}: math root")
    check(cap["math"], key)
    if "cond_math" in cap:
        with_conditions += 1
        if len(cap["cond_math"]) != len(cap["conditions"]): fail(f"{key}: cond_math length")
        for tree in cap["cond_math"]:
            if tree is not None:
                if tree[0] != "g": fail(f"{key}: cond_math root")
                check(tree, key + " condition")
if with_conditions != 16: fail(f"cond_math in {with_conditions} records")
print("ok" if not problems else "\n".join(problems))
)py");
  EXPECT_EQ(report, "ok\n");
}

// The generator's rules for the values this topic states: a mantissa in exponent notation, a
// stated value with a unit on a plain-number input, and a value named to get no check, which a
// later run keeps.
TEST(GenForms, ExponentsPlainNumbersAndUncheckedValues) {
  const char* fixture = R"({"forms": [], "procedures": [
    {"key": "enveng_zz_gas", "inputs": [
      {"symbol": "mu", "type": "number", "kind": "dynamic_viscosity"},
      {"symbol": "ppm", "type": "number", "kind": "number"},
      {"symbol": "eta", "type": "number", "kind": "number"}],
     "templates": ["Gas: mu = 1.8e-05 Pa*s, ppm = 0.14 ppm, eta = 0.9",
                   "Gas: mu = 2e-05 Pa*s, ppm = 9 ppm, eta = 0.5"]}]})";
  std::string path = orvane::test::private_temp_path("gen_forms_gas.json");
  {
    std::ofstream out(path);
    out << fixture;
  }
  std::string generator =
      std::string("python3 ") + ORVANE_SOURCE_DIR + "/tools/gen_forms.py " + path;
  ASSERT_EQ(std::system((generator + " --no-check 'Gas: mu = 1.8e-05 Pa*s, ppm = 0.14 ppm, "
                                     "eta = 0.9' eta")
                            .c_str()),
            0);
  // A later run without the option keeps the unchecked value, and changes nothing.
  ASSERT_EQ(std::system((generator + " --check").c_str()), 0);
  // Naming a value no solved question states is refused.
  ASSERT_NE(std::system((generator + " --no-check 'Gas: nothing' eta 2>/dev/null").c_str()), 0);

  Value made = read_json(path);
  const auto& all = made.find("forms")->items();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(orvane::json::write(*all[0].find("inputs")),
            R"({"eta":0.9,"mu":"1.8e-05 Pa*s","ppm":0.14})");
  std::vector<std::string> first, second;
  for (const Value& c : all[0].find("checks")->items()) first.push_back(text_of(c.find("q")));
  for (const Value& c : all[1].find("checks")->items()) second.push_back(text_of(c.find("q")));
  EXPECT_EQ(first,
            (std::vector<std::string>{"Gas: mu = 2.57e-05 Pa*s, ppm = 0.14 ppm, eta = 0.9",
                                      "Gas: mu = 1.8e-05 Pa*s, ppm = 0.292 ppm, eta = 0.9"}));
  EXPECT_EQ(second, (std::vector<std::string>{"Gas: mu = 3e-05 Pa*s, ppm = 9 ppm, eta = 0.5",
                                              "Gas: mu = 2e-05 Pa*s, ppm = 10 ppm, eta = 0.5",
                                              "Gas: mu = 2e-05 Pa*s, ppm = 9 ppm, eta = 0.79"}));
  EXPECT_EQ(orvane::json::write(*all[0].find("checks")->items()[1].find("inputs")->find("ppm")),
            "0.292");
}

}  // namespace
