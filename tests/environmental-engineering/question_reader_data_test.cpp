// The question reader against the model's pack: every documented question gives its documented
// outcome as a form, every check that changes a slot's number reads back the check's inputs, the
// worked example's form and its variants, and every template question reads as its own capability.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ask/answer.hpp"
#include "engine/ask/ask.hpp"
#include "engine/ask/forms.hpp"
#include "engine/ask/index.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::ask {
namespace {

// Tokenizes a question and keeps only the span that trim_question marks, given as start and end
// indexes into the token list, so a check can be compared token by token with a documented form's
// tokens.
std::vector<Token> trimmed(const std::string& q) {
  std::vector<Token> all = tokenize(q);
  auto [s, e] = trim_question(all);
  return {all.begin() + static_cast<ptrdiff_t>(s), all.begin() + static_cast<ptrdiff_t>(e)};
}

TEST(QuestionReaderData, EveryDocumentedQuestionGivesItsOutcomeAsAForm) {
  const Pack& pack = model::MODEL();
  // The pack is expected to hold exactly 415 documented forms, so adding or removing a documented
  // question changes this count.
  ASSERT_EQ(pack.forms.size(), 415u);
  for (const json::Value& f : pack.forms) {
    json::Value r = ask::answer_question(pack, f.get("q").text());
    EXPECT_EQ(r.get("outcome").text(), f.get("outcome").text()) << f.get("q").text() << "\n"
                                                                << json::write(r);
    // Every documented question must be read as a form, not by the general reader, whatever its
    // outcome; the capability is compared only for solved ones.
    EXPECT_EQ(r.get("reading").text(), "form") << f.get("q").text();
    if (f.get("outcome").text() == "SOLVED") {
      EXPECT_EQ(r.get("capability").text(), f.get("key").text());
    }
  }
}

TEST(QuestionReaderData, EveryCheckOnASlotReadsBackItsInputs) {
  const Pack& pack = model::MODEL();
  std::shared_ptr<const ReaderIndex> index = reader_index(pack);
  // The index holds one documented form for each pack form, in the same order, so the index at i
  // pairs with pack.forms[i] below.
  ASSERT_EQ(index->documented_forms.size(), pack.forms.size());
  size_t read_back = 0;
  for (size_t i = 0; i < pack.forms.size(); ++i) {
    const DocumentedForm& form = index->documented_forms[i];
    const json::Value& checks = pack.forms[i].get("checks");
    for (const json::Value& check : checks.items()) {
      std::vector<Token> ct = trimmed(check.get("q").text());
      // A check is used only when its trimmed tokens line up one for one with the form's, exactly
      // one raw token differs, and that position is a slot of the form; for example, a check that
      // changes a slot's number from 250 to 300.
      if (ct.size() != form.tokens.size()) continue;
      std::vector<size_t> differ;
      for (size_t p = 0; p < ct.size(); ++p)
        if (ct[p].raw != form.tokens[p].raw) differ.push_back(p);
      bool on_slot = false;
      for (const FormInput& in : form.inputs)
        on_slot = on_slot || (in.is_slot && differ.size() == 1 && in.position == differ[0]);
      if (!on_slot) continue;
      // match_form must read such a check, and each argument it yields must be named among the
      // check's inputs and agree with the value given there.
      std::optional<std::vector<NamedArg>> read = match_form(form, ct);
      ASSERT_TRUE(read) << check.get("q").text();
      for (const NamedArg& a : *read) {
        const json::Value* want = check.get("inputs").find(a.name);
        ASSERT_NE(want, nullptr) << a.name;
        EXPECT_TRUE(values_agree(arg_to_json(a.value), *want, false))
            << check.get("q").text() << ": " << a.name << " read " << json::write(arg_to_json(a.value));
      }
      ++read_back;
    }
  }
  // Keeps the filter above from passing while skipping nearly every check: more than 200 checks
  // must be read back.
  EXPECT_GT(read_back, 200u);
}

TEST(QuestionReaderData, WorkedExampleFormAndItsVariants) {
  const Pack& pack = model::MODEL();
  std::shared_ptr<const ReaderIndex> index = reader_index(pack);
  const std::string q =
      "Activated sludge complete-mix design: Y = 0.5, k = 5 1/d, Ks = 60 mg/L, kd = 0.06 1/d, SRT = 10 d, "
      "HRT = 6 h, S0 = 250 mg/L";
  // Scans for a solved form that matches the worked example; if several match, the last one wins.
  const DocumentedForm* form = nullptr;
  for (const DocumentedForm& f : index->documented_forms)
    if (f.outcome == "SOLVED" && f.tokens.size() == trimmed(q).size() && match_form(f, trimmed(q))) form = &f;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->tokens.size(), 46u);
  std::string slots, order;
  for (const FormInput& in : form->inputs) {
    order += in.name + (in.is_slot ? "* " : " ");
  }
  // Starred names are slots whose value may change, and SRT, k and kd are held fixed by the form.
  EXPECT_EQ(order, "HRT* Ks* S0* SRT Y* k kd ");
  size_t marked = 0;
  for (uint8_t m : form->unit_marks) marked += m;
  EXPECT_EQ(marked, 7u);  // mg / L, h, mg / L

  std::string variant =
      "Activated sludge complete-mix design: Y = 0.6, k = 5 1/d, Ks = 60 mg/L, kd = 0.06 1/d, "
      "SRT = 10 d, HRT = 8 h, S0 = 250 mg/L";
  std::optional<std::vector<NamedArg>> read = match_form(*form, trimmed(variant));
  ASSERT_TRUE(read);
  std::string values;
  for (const NamedArg& a : *read) values += a.name + "=" + json::write(arg_to_json(a.value)) + " ";
  // Values come back with their units rewritten, so "d" reads as "day", while Y stays a bare
  // number.
  EXPECT_EQ(values,
            R"(HRT="8 h" Ks="60 mg/L" S0="250 mg/L" SRT="10 day" Y=0.6 k="5 1/day" kd="0.06 1/day" )");
  // Each refused variant changes one thing the form holds fixed: a value that is not a slot (k), a
  // unit spelling, a unit's letter case, or a separating comma.
  for (const char* refused : {"k = 6 1/d", "SRT = 10 days", "60 mg/l", "Ks = 60 mg/L kd"}) {
    std::string v = variant;
    if (std::string(refused) == "k = 6 1/d")
      v.replace(v.find("k = 5 1/d"), 9, refused);
    else if (std::string(refused) == "SRT = 10 days")
      v.replace(v.find("SRT = 10 d"), 10, refused);
    else if (std::string(refused) == "60 mg/l")
      v.replace(v.find("60 mg/L"), 7, refused);
    else
      v.replace(v.find("mg/L, kd"), 8, "mg/L kd");
    EXPECT_FALSE(match_form(*form, trimmed(v))) << v;
  }
}

// Each template of each procedure, asked on its own, must choose that procedure as its capability,
// whatever the outcome.
TEST(QuestionReaderData, EveryTemplateReadsAsItsOwnCapability) {
  const Pack& pack = model::MODEL();
  for (const Procedure& p : pack.procedures)
    for (const std::string& t : p.templates) {
      json::Value r = ask::answer_question(pack, t);
      EXPECT_EQ(r.get("capability").text(), p.key) << t << "\n" << json::write(r);
    }
}

}  // namespace
}  // namespace orvane::ask
