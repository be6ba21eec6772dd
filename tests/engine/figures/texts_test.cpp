// Figure texts: shortening by characters, case, parenthesised suffixes, answer texts, labels of
// swept places, and the readers of input texts (numbers with units, name lists, boolean formulas).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/figures/texts.hpp"

namespace orvane::figures {
namespace {

json::Value num(const char* text) { return json::Value::number_text(text); }

TEST(FigureTexts, ShortenCapitalizeLowercaseStrip) {
  // The limit counts the three dots, so 22 keeps 19 characters of the text and appends "..."; a
  // text already within 22 comes back unchanged.
  EXPECT_EQ(shorten_label("Total suspended solids concentration", 22), "Total suspended sol...");
  EXPECT_EQ(shorten_label("Total suspended solids", 22), "Total suspended solids");
  // Exactly 13 characters meet the limit of 13 and stay whole; one more character, as on the next
  // line, leaves room for 10 before the dots.
  EXPECT_EQ(shorten_label("abcdefghi jkl", 13), "abcdefghi jkl");
  EXPECT_EQ(shorten_label("abcdefghi jklm", 13), "abcdefghi...");              // the cut space is dropped
  // Five two-byte characters against a limit of 4 leave room for one character plus the three
  // dots.
  EXPECT_EQ(shorten_label("\u00e9\u00e9\u00e9\u00e9\u00e9", 4), "\u00e9...");  // characters, not bytes

  // Each input is paired with what both capitalize_first and lowercase_first_word should make of
  // it.
  struct Case {
    const char* in;
    const char* capitalized;
    const char* lowered;
  };
  const Case cases[] = {
      {"flow rate", "Flow rate", "flow rate"},
      {"Flow rate", "Flow rate", "flow rate"},
      {"BOD5", "BOD5", "BOD5"},
      {"CO2 emission", "CO2 emission", "CO2 emission"},
      // A first word with a capital after its first letter keeps its case: PH would be another word.
      {"pH", "pH", "pH"},
      {"pH of the water", "pH of the water", "pH of the water"},
      {"pKa of HOCl", "pKa of HOCl", "pKa of HOCl"},
      {"k_La", "k_La", "k_La"},
      {"ph of HOCl", "Ph of HOCl", "ph of HOCl"},  // a capital in a later word does not count
      {"Henry's constant", "Henry's constant", "Henry's constant"},
      {"A", "A", "A"},
      {"", "", ""},
      {"\u00dfe", "SSe", "\u00dfe"},  // the full upper-case mapping may give two characters
      {"\u00c9tat initial", "\u00c9tat initial", "\u00e9tat initial"},
  };
  // SCOPED_TRACE names the input in any failure, since both checks share one loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(capitalize_first(c.in), c.capitalized);
    EXPECT_EQ(lowercase_first_word(c.in), c.lowered);
  }
  // Only a parenthesised part that ends the text and follows a space is removed, together with
  // that space.
  EXPECT_EQ(strip_paren_suffix("Removal (percent)"), "Removal");
  EXPECT_EQ(strip_paren_suffix("Mass (in kg) (dry)"), "Mass (in kg)");  // the last " ("
  EXPECT_EQ(strip_paren_suffix("Mass (in kg) of dry solids"), "Mass (in kg) of dry solids");
  // A text that is nothing but the suffix becomes empty.
  EXPECT_EQ(strip_paren_suffix(" (x)"), "");
  // Without a space before the parenthesis nothing is removed.
  EXPECT_EQ(strip_paren_suffix("Mass(x)"), "Mass(x)");
}

TEST(FigureTexts, AnswerTextsAndLabels) {
  // Six entries show that a list is cut after four with "..."; four entries are shown whole.
  json::Value list6 = json::Value::array();
  for (const char* x : {"1", "2", "3", "4", "5", "6"}) list6.push_back(num(x));
  json::Value list4 = json::Value::array();
  for (const char* x : {"1", "2", "3", "4"}) list4.push_back(num(x));
  // A complex answer is an object with "re" and "im" parts.
  json::Value complex = json::Value::object();
  complex.add("re", num("2"));
  complex.add("im", num("-0.5"));
  struct Case {
    AnswerValue a;
    // Empty when the answer is expected to have no text at all.
    std::optional<std::string> text;
  };
  // The cases expect 123456 at four significant digits, the unit "1" left out, a 49-character
  // string, a number beyond a double and a null value all giving no text.
  const Case cases[] = {
      {{"x", "m", "", num("123456")}, "x = 1.235e+05 m"},
      {{"x", "1", "", num("0.5")}, "x = 0.5"},
      {{"x", "m", "", list6}, "x = [1, 2, 3, 4, ...] m"},
      {{"x", "m", "", list4}, "x = [1, 2, 3, 4] m"},
      {{"z", "", "", complex}, "z = 2 - 0.5i"},
      {{"ok", "", "", json::Value::boolean(true)}, "ok = yes"},
      {{"s", "", "", json::Value::string("")}, "s = "},
      {{"s", "", "", json::Value::string(std::string(49, 'a'))}, std::nullopt},
      {{"x", "m", "", num("1e999")}, std::nullopt},
      {{"x", "m", "", json::Value()}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.name);
    EXPECT_EQ(answer_text(c.a), c.text);
  }
  // A zero imaginary part leaves only the real part.
  EXPECT_EQ(complex_text(3, 0), "3");
  EXPECT_EQ(complex_text(1.5, 2), "1.5 + 2i");

  // The first answer has a description, which the axis label prefers to its name; the second has
  // neither description nor unit.
  std::vector<AnswerValue> answers = {{"c", "mg/L", "concentration", list4}, {"n", "", "", num("3")}};
  // The entry index is zero-based, so entry 2 is labelled "entry 3".
  EXPECT_EQ(value_axis_label(answers, AnswerSlot::entry("c", 2)), "Concentration, entry 3 (mg/L)");
  EXPECT_EQ(value_axis_label(answers, AnswerSlot::whole("n")), "N");
  // Index 3 is the fourth element of list4; index 4 is past its end; a whole list is not one
  // number.
  EXPECT_EQ(slot_number(answers, AnswerSlot::entry("c", 3)), 4.0);
  EXPECT_EQ(slot_number(answers, AnswerSlot::entry("c", 4)), std::nullopt);
  EXPECT_EQ(slot_number(answers, AnswerSlot::whole("c")), std::nullopt);
  EXPECT_EQ(answer_label(answers, "n"), "n");
  // An unknown name comes back as its own label.
  EXPECT_EQ(answer_label(answers, "gone"), "gone");

  SweepPlan m;
  m.name = "A";
  m.kind = SweepPlan::Kind::Element;
  m.index = 5;
  m.columns = 3;
  // With 3 columns, index 5 is row 5 / 3 = 1 and column 5 % 3 = 2, shown one-based as [2,3].
  EXPECT_EQ(slot_name(m), "A[2,3]");
  m.columns.reset();
  // Without columns the index is shown one-based as a single position.
  EXPECT_EQ(slot_name(m), "A[6]");
  SweepPlan t;
  t.name = "formula";
  t.text = "C6H12O6";
  // A plan on a text names its place by the input it lies in.
  EXPECT_EQ(slot_name(t), "the number in formula");
}

TEST(FigureTexts, ValuesSentForASweptPlace) {
  SweepPlan unit;
  unit.name = "Q";
  unit.typed_unit = "kg/h";
  SweepPlan integer;
  integer.name = "n";
  integer.integer = true;
  SweepPlan vector;
  vector.name = "v";
  vector.kind = SweepPlan::Kind::Element;
  vector.index = 1;
  vector.values = {1, 2, 3};
  SweepPlan matrix = vector;
  matrix.columns = 2;
  matrix.values = {1, 2, 3, 4, 5};
  SweepPlan text;
  text.name = "f";
  text.text = "C6H12O6";
  // The characters 3 up to 5 of "C6H12O6" are the "12" that a swept value replaces.
  text.start = 3;
  text.end = 5;
  // The expected texts show integers rounding halves away from zero, NaN giving 0 and huge values
  // clamping to the largest 64-bit integer; vector and matrix plans rewrite only the element at
  // index 1, with matrix rows joined by "; ".
  struct Case {
    const SweepPlan* plan;
    double x;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {&unit, 0.1, "0.1 kg/h"},        {&integer, 2.5, "3"},         {&integer, -2.5, "-3"},
      {&integer, NAN, "0"},            {&integer, 1e300, "9223372036854775807"},
      {&vector, 0.5, "1.0, 0.5, 3.0"}, {&matrix, 7, "1.0 7.0; 3.0 4.0; 5.0"},
      {&text, 13.5, "C6H14O6"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(plan_value_text(*c.plan, c.x), c.text);

  std::vector<NamedArg> in = {
      {"Q", ArgValue::of_float(2)}, {"n", ArgValue::of_int(4)}, {"Q", ArgValue::of_text("x")}};
  // Every input named Q is replaced by the swept value 3 written with the plan's unit, including
  // one first given as text; inputs of other names pass through.
  std::vector<NamedArg> out = inputs_at(in, unit, 3);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].value.text, "3.0 kg/h");
  EXPECT_EQ(out[1].value.int_value, 4);
  EXPECT_EQ(out[2].value.text, "3.0 kg/h");  // every input of that name

  // Floats keep a ".0", JSON values print as JSON, and a container has no scalar text.
  EXPECT_EQ(scalar_text(ArgValue::of_int(-12)), "-12");
  EXPECT_EQ(scalar_text(ArgValue::of_float(90)), "90.0");
  EXPECT_EQ(scalar_text(ArgValue::of_json(json::Value::boolean(true))), "true");
  EXPECT_EQ(scalar_text(ArgValue::of_json(json::Value::array())), std::nullopt);
}

TEST(FigureTexts, NumberWithUnit) {
  using R = std::optional<std::pair<double, std::string>>;
  // The cases expect a Unicode minus and a plus sign to be read, a unit directly after the
  // exponent, and "1e" to read as 1 with unit "e"; operators, parentheses, infinities, overflow
  // and a missing mantissa are refused.
  struct Case {
    const char* text;
    R read;
  };
  // clang-format off
  const Case cases[] = {
      {"3.5 kg", R{{3.5, "kg"}}},
      {"\u22122e3", R{{-2000, ""}}},
      {"+4 m", R{{4, "m"}}},
      {"1.5e-3kg", R{{0.0015, "kg"}}},
      {"1e", R{{1, "e"}}},
      {"  7  mg/L ", R{{7, "mg/L"}}},
      {"2*3", std::nullopt},
      {"4 (m)", std::nullopt},
      {"4 ^2", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},
      {"e5", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_number_unit(c.text), c.read);
  }
}

TEST(FigureTexts, NameLists) {
  // Each entry's value is cut from the text by its offsets, and a refused list prints "none".
  auto names = [](const char* text) {
    std::string out;
    auto list = read_name_list(text);
    if (!list) return std::string("none");
    for (const NameListEntry& e : *list)
      out += e.name + "=" + std::string(text).substr(e.value_start, e.value_end - e.value_start) + " ";
    return out;
  };
  // Comma, semicolon or space may separate entries, and a colon may stand for the equals sign.
  EXPECT_EQ(names("A=1, b: TRUE; c = f"), "A=1 b=TRUE c=f ");
  // Names differing only in case count as different names.
  EXPECT_EQ(names("a=1 A=0"), "a=1 A=0 ");
  // An underscore after a value starts the next name.
  EXPECT_EQ(names("a=1_b=0"), "a=1 _b=0 ");
  EXPECT_EQ(names("a=1 b=0 c=1 d=0 e=1 f=0"), "a=1 b=0 c=1 d=0 e=1 f=0 ");
  // The refusals expect a duplicate name, a seventh name, values other than 0, 1 or a truth word,
  // a missing value, a name starting with a digit and a vertical tab as separator to be refused.
  for (const char* refused : {"", "a=1 a=0", "a=1 b=0 c=1 d=0 e=1 f=0 g=1", "a = yes", "a=2", "a",
                              "a=", "a:=1", "1a=1", "a=1\vb=0"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(names(refused), "none");
  }
  // Three characters plus 397 spaces make 400, which is accepted; 401 is refused.
  EXPECT_TRUE(read_name_list("a=1" + std::string(397, ' ')));
  EXPECT_FALSE(read_name_list("a=1" + std::string(398, ' ')));
}

TEST(FigureTexts, BooleanFormulas) {
  // Prints the variables in order of first appearance, then each occurrence with its byte offset.
  auto vars = [](const char* text) {
    auto f = parse_boolean_formula(text);
    if (!f) return std::string("none");
    std::string out;
    for (const std::string& v : f->variables) out += v + " ";
    out += "|";
    for (const VariableOccurrence& o : f->occurrences) out += " " + o.name + "@" + std::to_string(o.start);
    return out;
  };
  EXPECT_EQ(vars("x and y"), "x y | x@0 y@6");
  EXPECT_EQ(vars("X or x"), "X x | X@0 x@5");
  EXPECT_EQ(vars("A & B & A"), "A B | A@0 B@4 A@8");
  EXPECT_EQ(vars("not p"), "p | p@4");
  // Offsets count bytes: the three-byte and two-byte operator signs put b at 9 and c at 16.
  EXPECT_EQ(vars("(a \u2227 \u00acb) \u2295 c"), "a b c | a@1 b@9 c@16");
  // The constant 1 is not a variable.
  EXPECT_EQ(vars("p and 1"), "p | p@0");
  EXPECT_EQ(vars("p q or"), "p q | p@0 q@2");
  for (const char* ok : {"p -> q", "p => q", "p <-> q", "p <=> q", "p or 0"})
    EXPECT_NE(vars(ok), "none") << ok;
  // The refusals expect formulas with a single variable or none, comparisons, constants other than
  // 0 and 1, function calls and seven variables to be refused.
  for (const char* refused :
       {"", "p", "p q", "true or false", "p - q", "p = q", "p <= q", "p < q", "p >= q", "p and 10",
        "p and 1.0", "p and 2", "f(a, b) or c", "a or b or c or d or e or f or g"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(vars(refused), "none");
  }
  // Six variables are still accepted.
  EXPECT_NE(vars("a or b or c or d or e or f"), "none");
}

}  // namespace
}  // namespace orvane::figures
