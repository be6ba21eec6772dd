// Input forms, compute requests, reading the engine's replies, the channel and the jobs.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <memory>
#include <stdexcept>

#include "desktop/src/compute.hpp"
#include "desktop/src/data.hpp"
#include "engine/runtime/json.hpp"
#include "environmental-engineering/src/lib.hpp"

namespace orvane::desktop {
namespace {

// Builds an input row with only the symbol, unit hint, value, unit and type set; label, choices,
// example fields and required keep their defaults, so a test that needs them sets them after the
// call.
InputRow row(std::string symbol, std::string hint, std::string value, std::string unit,
             InputType type = InputType::Number) {
  InputRow r;
  r.symbol = std::move(symbol);
  r.unit_hint = std::move(hint);
  r.value = std::move(value);
  r.unit = std::move(unit);
  r.type = type;
  return r;
}

// build_input_form looks the capability up by name in this model's pack and fills each row from
// its worked example. The ultimate-BOD capability gives three rows, and example_value and
// example_unit hold the starting value and unit so the form can be reset to them.
TEST(InputForm, FromThePackAndTheWorkedExample) {
  std::optional<InputForm> f = build_input_form("enveng_ultimate_bod");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->capability, "enveng_ultimate_bod");
  EXPECT_FALSE(f->target);
  EXPECT_FALSE(f->choose_target);
  EXPECT_STREQ(f->model, "environmental_engineering");
  ASSERT_EQ(f->rows.size(), 3u);
  const InputRow& bod = f->rows[0];
  EXPECT_EQ(bod.symbol, "BOD_t");
  EXPECT_EQ(bod.unit_hint, "kg/m^3");
  EXPECT_EQ(bod.value, "0.2");
  EXPECT_EQ(bod.unit, "kg/m^3");  // the example's empty unit falls back to the hint
  EXPECT_EQ(bod.example_value, bod.value);
  EXPECT_EQ(bod.example_unit, bod.unit);

  // A choice input gets InputType::Choice and a non-empty choice list, and its unit hint stays
  // empty. Its starting value is the example's choice.
  std::optional<InputForm> reaeration = build_input_form("enveng_reaeration_coefficient");
  ASSERT_TRUE(reaeration);
  const InputRow& method = reaeration->rows.at(0);
  EXPECT_EQ(method.type, InputType::Choice);
  EXPECT_FALSE(method.choices.empty());
  EXPECT_EQ(method.value, "o_connor_dobbins");
  EXPECT_EQ(method.unit_hint, "");

  // An optional input left out of the example: empty value, the hint as unit, not required.
  std::optional<InputForm> dilution = build_input_form("enveng_bod_dilution_test");
  ASSERT_TRUE(dilution);
  // Row 3 of the dilution test is B1. The example leaves it out, so its value is empty, its unit
  // is the hint and it is not required.
  const InputRow& b1 = dilution->rows.at(3);
  EXPECT_EQ(b1.symbol, "B1");
  EXPECT_EQ(b1.value, "");
  EXPECT_EQ(b1.unit, "kg/m^3");
  EXPECT_FALSE(b1.required);

  // An unknown or empty capability name gives no form at all rather than an empty one.
  EXPECT_FALSE(build_input_form("enveng_no_such_capability"));
  EXPECT_FALSE(build_input_form(""));
}

// Builds a pack and descriptor by hand. The relation has two symbols, one of a kind the pack
// defines and one of a kind it lacks, and the procedure has no inputs.
TEST(InputForm, RelationFormsChooseTheirTarget) {
  Pack pack;
  // Only mass_concentration is registered, with hint kg/m^3; mass_flux is not, so the row for m
  // gets an empty unit hint.
  pack.kinds["mass_concentration"] = QuantityKind{"mass_concentration", "kg/m^3", {}, false};
  Relation rel;
  rel.key = "rel";
  rel.lhs = "C";
  RelationSymbol c;
  c.name = "C";
  c.kind = "mass_concentration";
  RelationSymbol m;
  m.name = "m";
  m.kind = "mass_flux";
  m.desc = "";
  // Any default, even an empty one, makes m's row optional.
  m.default_value = SymbolDefault{};
  rel.symbols = {c, m};
  pack.relations.push_back(rel);
  Procedure empty;
  empty.key = "no_inputs";
  pack.procedures.push_back(empty);

  ModelDescriptor d;
  CapData cap;
  cap.name = "R";
  cap.target = "nowhere";  // not a symbol: the relation's lhs stays
  d.caps["rel"] = cap;
  std::optional<InputForm> f = build_input_form(pack, d, "rel");
  ASSERT_TRUE(f);
  // A relation form lets the user pick the target. When the descriptor's target names no symbol,
  // it falls back to the relation's lhs "C", and example_target records that starting choice.
  EXPECT_TRUE(f->choose_target);
  EXPECT_EQ(f->target, "C");
  EXPECT_EQ(f->example_target, "C");
  ASSERT_EQ(f->rows.size(), 2u);
  // Row labels come from the kind name with underscores shown as spaces: mass_concentration gives
  // "mass concentration".
  EXPECT_EQ(f->rows[0].label, "mass concentration");
  EXPECT_TRUE(f->rows[0].required);
  EXPECT_EQ(f->rows[1].label, "mass flux");
  EXPECT_EQ(f->rows[1].unit_hint, "");  // a kind the pack lacks
  EXPECT_FALSE(f->rows[1].required);    // it has a default

  // A descriptor target that names one of the relation's symbols replaces the lhs.
  d.caps["rel"].target = "m";
  EXPECT_EQ(build_input_form(pack, d, "rel")->target, "m");

  // A procedure with no inputs still gives a form, just with no rows.
  std::optional<InputForm> none = build_input_form(pack, d, "no_inputs");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->rows.empty());
}

// Traces compute_request_text. Value and unit are trimmed, so " 4e-09 " and " kg/(m^2*s) " become
// "4e-09 kg/(m^2*s)". An empty hint or a hint of "1" drops the unit ("6", "0.5"), and so does an
// empty unit ("3"). Rows blank after trimming are left out. No-break and ideographic spaces, form
// feed and vertical tab count as blank ("w" gives "2 m"). A list such as "85, 85" passes through
// verbatim.
TEST(ComputeRequest, RowsThatAreSentAndHow) {
  InputForm f;
  f.capability = "enveng_x";
  f.rows = {row("q", "kg/(m^2*s)", " 4e-09 ", " kg/(m^2*s) "),
            row("N", "", "6", "ignored"),
            row("e", "1", "0.5", "%"),  // a hint of "1": never sent with a unit
            row("blank", "m", "   ", "m"),
            row("nbsp", "m", "\u00a0\u2003", "m"),  // blank as the engine reads it: left out
            row("w", "m", "\u00a0 2\f", "\u3000m\v"),
            row("u", "m/s", "3", ""),
            row("L", "", "85, 85", "")};
  // With no target set the request carries "target":null, and every non-blank row is sent.
  EXPECT_EQ(
      compute_request_text(f),
      R"X({"key":"enveng_x","inputs":{"q":"4e-09 kg/(m^2*s)","N":"6","e":"0.5","w":"2 m","u":"3","L":"85, 85"},"target":null})X");
  f.target = "u";  // the target row is never sent
  EXPECT_EQ(
      compute_request_text(f),
      R"X({"key":"enveng_x","inputs":{"q":"4e-09 kg/(m^2*s)","N":"6","e":"0.5","w":"2 m","L":"85, 85"},"target":"u"})X");
}

// inputs_as_used turns each row into {value, unit}. A value that reads fully as a finite number
// becomes a JSON number: "+007" gives 7, "-000" gives -0, ".5e-3" gives 0.0005 and "-1.5E+2" gives
// -150.0. "1e999" overflows and stays text, as do "1.2.3" and "+-1". Only a Boolean-typed row
// turns "TrUe" into true; untyped "true" stays a string. Units are trimmed.
TEST(ComputeRequest, InputsAsUsedAreTyped) {
  InputForm f;
  f.capability = "k";
  f.rows = {row("a", "", "+007", ""),
            row("b", "", "-000", ""),
            row("c", "m", "2.50", " m "),
            row("d", "", "1e999", ""),
            row("e", "", "TrUe", "", InputType::Boolean),
            row("g", "", "true", ""),
            row("h", "", "85, 85", ""),
            row("i", "", ".5e-3", ""),
            row("j", "", "-1.5E+2", ""),
            row("l", "", "1.2.3", ""),
            row("n", "", "+-1", "")};
  EXPECT_EQ(
      json::write(inputs_as_used(f)),
      R"({"a":{"value":7,"unit":""},"b":{"value":-0,"unit":""},"c":{"value":2.5,"unit":"m"},)"
      R"("d":{"value":"1e999","unit":""},"e":{"value":true,"unit":""},"g":{"value":"true","unit":""},)"
      R"("h":{"value":"85, 85","unit":""},"i":{"value":0.0005,"unit":""},"j":{"value":-150.0,"unit":""},)"
      R"("l":{"value":"1.2.3","unit":""},"n":{"value":"+-1","unit":""}})");
}

// Each case is one raw reply traced through read_compute_reply. Rows list name, meaning, display
// text, plain text and unit. Reply text that is unreadable or has no outcome becomes
// INTERNAL_ERROR, and any outcome other than SOLVED stops reading there.
TEST(ComputeReply, OutcomesAndValueRows) {
  InputForm f;
  f.capability = "enveng_ultimate_bod";
  f.rows = {row("k", "1/s", "1", "1/s")};
  f.rows[0].label = "rate constant";
  const ModelEntry& m = this_model();
  struct Case {
    const char* why;
    const char* reply;
    const char* outcome;
    std::vector<std::array<std::string, 5>> rows;  // name, meaning, display, plain, unit
    // Expected equation_line. Name "U" with equation "U" gives just "U", name "N" with equation
    // "E" gives "N: E", and neither gives an empty line.
    const char* equation_line;
  };
  // clang-format off
  const Case cases[] = {
      {"not JSON", "oops", "INTERNAL_ERROR", {}, ""},
      {"no outcome", R"({"message":"m"})", "INTERNAL_ERROR", {}, ""},
      {"not solved: nothing else is read", R"({"outcome":"NEEDS_INPUT","values":[["a",1,""]],"name":"N"})",
       "NEEDS_INPUT", {}, ""},
      {"values in order, unit 1 dropped, meanings from the form then the descriptor",
       R"({"outcome":"SOLVED","values":[["L0",0.29266994830900002,"kg/m^3"],["k",1,"1"],["x",null,null],["b",true],["s","abc","m"],["l",[1,2],""]],"name":"U","equation":"U"})",
       "SOLVED",
       {{"L0", "ultimate BOD", "0.29267", "0.29266994830900002", "kg/m^3"},
        {"k", "rate constant", "1", "1", ""},
        {"x", "", "none", "null", ""},
        {"b", "", "true", "true", ""},
        {"s", "", "abc", "abc", "m"},
        {"l", "", "[1, 2]", "[1,2]", ""}},
       "U"},
      {"no values: one row from value, named value", R"({"outcome":"SOLVED","values":[],"value":3,"unit":"m","name":"N","equation":"E"})",
       "SOLVED", {{"value", "", "3", "3", "m"}}, "N: E"},
      {"the reply's target names the value row", R"({"outcome":"SOLVED","value":2,"target":"T","unit":"1"})",
       "SOLVED", {{"T", "", "2", "2", ""}}, ""},
      {"neither values nor value", R"({"outcome":"SOLVED","value":null})", "SOLVED", {}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The same model entry and form serve every case. The form's single row labels k as "rate
    // constant", which shows the form label is used before the descriptor. In the first SOLVED
    // case, display rounds 0.292669948309… to "0.29267" while plain keeps the reply's digits; null
    // shows as "none"/"null", and an array as "[1, 2]"/"[1,2]".
    Answer a = read_compute_reply(m, f, c.reply);
    EXPECT_EQ(a.outcome, c.outcome) << c.why;
    EXPECT_EQ(a.solved, std::string_view(c.outcome) == "SOLVED") << c.why;
    EXPECT_EQ(a.equation_line, c.equation_line) << c.why;
    ASSERT_EQ(a.values.size(), c.rows.size()) << c.why;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const ValueRow& r = a.values[i];
      EXPECT_EQ((std::array<std::string, 5>{r.name, r.meaning, r.display, r.plain, r.unit}), c.rows[i])
          << c.why << " row " << i;
    }
    // Reading a compute reply never fills the explanation.
    EXPECT_FALSE(a.explanation) << c.why;
  }
  // Only string assumptions are kept: ["a",1,"b"] gives {"a","b"}. The message is copied as is.
  Answer a = read_compute_reply(m, f, R"({"outcome":"SOLVED","assumptions":["a",1,"b"],"message":"ok"})");
  EXPECT_EQ(a.assumptions, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.message, "ok");
}

// A value row says what the value is. The day-night level's output L shares its symbol with the
// input of 24 hourly levels; a row labelled with the input would describe another quantity.
TEST(ComputeReply, RowMeaningsFollowTheOutputDeclared) {
  std::optional<InputForm> form = build_input_form("enveng_day_night_level");
  ASSERT_TRUE(form);
  const std::string hourly = "24 hourly Leq values in dB, the first for 00:00-01:00";
  ASSERT_EQ(form->rows.front().label, hourly);

  // A real solve with the example inputs. The first value row is the output L, and its meaning
  // comes from the declared output, not from the same-named input row.
  const ComputeRun run = run_compute(this_model(), *form);
  ASSERT_TRUE(run.answer.solved) << run.answer.message;
  ASSERT_FALSE(run.answer.values.empty());
  EXPECT_EQ(run.answer.values[0].name, "L");
  EXPECT_EQ(run.answer.values[0].meaning, "Ldn or Lden, dB");

  struct Case {
    const char* why;
    std::optional<std::string> target;
    const char* name;
    std::string meaning;
  };
  // When a symbol is not the target, the output declaration wins over the form. An input the
  // capability never outputs takes its meaning from its input side, the target row keeps its form
  // label, and a symbol neither side declares gets an empty meaning.
  const Case cases[] = {
      {"an output that shares an input's symbol", std::nullopt, "L", "Ldn or Lden, dB"},
      {"an input the capability does not output", std::nullopt, "metric", "ldn or lden"},
      {"an input solved for keeps its form label", "L", "L", hourly},
      {"a symbol neither declares", std::nullopt, "zz", ""},
  };
  for (const Case& c : cases) {
    InputForm f = *form;
    f.target = c.target;
    // A minimal SOLVED reply with one value row named by the case, so only the meaning lookup is
    // exercised.
    const std::string reply = R"({"outcome":"SOLVED","values":[[")" + std::string(c.name) + R"(",1,""]]})";
    Answer a = read_compute_reply(this_model(), f, reply);
    ASSERT_EQ(a.values.size(), 1u) << c.why;
    EXPECT_EQ(a.values[0].meaning, c.meaning) << c.why;
  }
}

// The ComputeJob fields used here are the sender, form, model, frame callback, generation 7 and
// dark. The job solves, renders figures and sends exactly one Computed message, then calls the
// frame callback once.
TEST(ComputeJob, SolvesSendsAndAsksForAFrame) {
  auto [sender, receiver] = make_result_channel();
  std::optional<InputForm> form = build_input_form("enveng_ultimate_bod");
  ASSERT_TRUE(form);
  int frames = 0;
  compute_job(ComputeJob{sender, *form, &this_model(), [&] { ++frames; }, 7, true});
  EXPECT_EQ(frames, 1);
  std::optional<JobMessage> msg = receiver.try_receive();
  ASSERT_TRUE(msg);
  const Computed* c = std::get_if<Computed>(&*msg);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->generation, 7u);
  EXPECT_TRUE(c->dark);
  EXPECT_EQ(c->answer.outcome, "SOLVED") << c->answer.message;
  EXPECT_GE(c->answer.elapsed_ms, 0.0);
  ASSERT_FALSE(c->answer.values.empty());
  EXPECT_EQ(c->answer.values[0].name, "L0");
  EXPECT_EQ(c->request, compute_request_text(*form));
  // The figures of the solved request, drawn on the same thread at the window's scale.
  EXPECT_FALSE(c->figures.empty());
  for (const FigureImage& f : c->figures) {
    EXPECT_FALSE(f.slug.empty());
    EXPECT_NE(f.svg.find("<svg"), std::string::npos);
    ASSERT_TRUE(f.image) << f.slug;
    // The window's scale doubles the figures' 520 by 340 size to 1040 by 680.
    EXPECT_EQ(f.image->width, 1040u);
    EXPECT_EQ(f.image->height, 680u);
  }
  // One job sends one message; the channel is now empty.
  EXPECT_FALSE(receiver.try_receive());

  // The self-test's way: the same request's figures, light at scale 1.0.
  ComputeRun run = run_compute(this_model(), *form);
  ASSERT_TRUE(run.answer.solved);
  // The figures' time window runs on the real clock here, so a loaded machine may draw other or
  // fewer figures the second time: only their drawing at scale 1.0 is compared.
  std::vector<FigureImage> small = run_figures(this_model().model, run.request, false, 1.0f);
  ASSERT_FALSE(small.empty());
  for (size_t i = 0; i < small.size(); ++i) {
    ASSERT_TRUE(small[i].image);
    EXPECT_EQ(small[i].image->width, 520u);
    EXPECT_EQ(small[i].image->height, 340u);
  }

  // Once a figure card has said what width it shows them at, the figures come at that width.
  compute_job(ComputeJob{sender, *form, &this_model(), nullptr, 9, false, 425});
  msg = receiver.try_receive();
  ASSERT_TRUE(msg);
  const Computed& sized = std::get<Computed>(*msg);
  EXPECT_EQ(sized.width, 425u);
  ASSERT_FALSE(sized.figures.empty());
  for (const FigureImage& f : sized.figures) {
    ASSERT_TRUE(f.image) << f.slug;
    EXPECT_EQ(f.image->width, 425u);
    EXPECT_EQ(f.image->height, 278u);
    EXPECT_EQ(f.image->scale, figure_scale_for_width(425));
  }

  // Not solved: no figures asked for.
  form->rows[0].value = "-1";
  compute_job(ComputeJob{sender, *form, &this_model(), nullptr, 8, false});
  msg = receiver.try_receive();
  ASSERT_TRUE(msg);
  EXPECT_EQ(std::get<Computed>(*msg).answer.outcome, "INVALID_INPUT");
  EXPECT_TRUE(std::get<Computed>(*msg).figures.empty());
}

// Stands in as the ModelEntry's pack accessor, so any computation that touches the model throws.
const Pack& failing_model() { throw std::runtime_error("the model could not be built"); }

// A computation that ends abnormally still answers, so that its page does not stay busy.
TEST(ComputeJob, AnAbnormalEndStillAnswers) {
  auto [sender, receiver] = make_result_channel();
  const ModelEntry broken{"environmental_engineering", &failing_model, ""};
  InputForm form;
  form.capability = "enveng_ultimate_bod";
  form.rows = {row("k", "1/s", "1", "1/s")};
  int frames = 0;
  // The throw inside the job is turned into an INTERNAL_ERROR answer; the generation and request
  // text are still filled in, and the frame is still asked for.
  compute_job(ComputeJob{sender, form, &broken, [&] { ++frames; }, 11, false});
  EXPECT_EQ(frames, 1);
  std::optional<JobMessage> msg = receiver.try_receive();
  ASSERT_TRUE(msg);
  const Computed& c = std::get<Computed>(*msg);
  EXPECT_EQ(c.generation, 11u);
  EXPECT_EQ(c.answer.outcome, "INTERNAL_ERROR");
  EXPECT_FALSE(c.answer.solved);
  EXPECT_NE(c.answer.message.find("Internal error"), std::string::npos) << c.answer.message;
  EXPECT_EQ(c.request, compute_request_text(form));
  EXPECT_TRUE(c.figures.empty());
}

// Three figures: one with valid SVG, one whose text is not SVG and one with everything empty. They
// are first read light at scale 1.0, then re-rendered dark at the window's scale with generation
// 5.
TEST(RedrawJob, RerendersEveryFigureInTheNewTheme) {
  auto [sender, receiver] = make_result_channel();
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="#8a8794"/></svg>)";
  json::Value reply = json::Value::array();
  const std::array<std::array<const char*, 4>, 3> rows = {
      {{"a", "A", svg.c_str(), "ca"}, {"b", "B", "not svg", "cb"}, {"c", "", "", ""}}};
  for (const auto& [slug, title, text, caption] : rows) {
    json::Value f = json::Value::object();
    f.add("slug", json::Value::string(slug));
    f.add("title", json::Value::string(title));
    f.add("svg", json::Value::string(text));
    f.add("caption", json::Value::string(caption));
    reply.push_back(std::move(f));
  }
  std::vector<FigureImage> figures = read_figures_reply(json::write(reply), false, 1.0f);
  ASSERT_EQ(figures.size(), 3u);
  ASSERT_TRUE(figures[0].image);
  // Holds the light pixels through the shared pointer, so they can still be compared once the
  // re-rendered copies exist.
  std::shared_ptr<const FigurePixels> light = figures[0].image;
  rerender_figures_job(RedrawJob{sender, figures, nullptr, 5, true});
  std::optional<JobMessage> msg = receiver.try_receive();
  ASSERT_TRUE(msg);
  const Redrawn& r = std::get<Redrawn>(*msg);
  EXPECT_EQ(r.generation, 5u);
  EXPECT_TRUE(r.dark);
  ASSERT_EQ(r.figures.size(), 3u);
  // Re-rendering changes only the images; slug, title, caption and SVG text pass through
  // untouched.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.figures[i].slug, figures[i].slug);
    EXPECT_EQ(r.figures[i].title, figures[i].title);
    EXPECT_EQ(r.figures[i].caption, figures[i].caption);
    EXPECT_EQ(r.figures[i].svg, figures[i].svg);
  }
  ASSERT_TRUE(r.figures[0].image);
  // 20 px wide SVG times the window's scale of 2 gives 40.
  EXPECT_EQ(r.figures[0].image->width, 40u);               // re-rendered at the window's scale
  EXPECT_NE(r.figures[0].image->rgba[0], light->rgba[0]);  // the dark grey
  // Figures whose text does not parse as SVG still come back, just without an image.
  EXPECT_FALSE(r.figures[1].image);
  EXPECT_FALSE(r.figures[2].image);
}

// A re-raster for a width shown draws at it, and hands back the width and its number with the
// figures, by which the interface tells whether it is still wanted.
TEST(RedrawJob, RasterisesAtTheWidthAsked) {
  auto [sender, receiver] = make_result_channel();
  FigureImage f;
  f.slug = "s";
  f.svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="340"><rect width="520" height="340"/></svg>)";
  struct Case {
    uint32_t width;
    uint32_t pixels_w, pixels_h;
  };
  // Width 0 means the window's scale, giving 1040 by 680. Any other width fixes the pixel width
  // and scales the height: 850 gives 555.8, rounded to 556, and 330 gives 215.8, rounded to 216.
  // Each case is echoed back with serial 17.
  for (const Case& c : {Case{0, 1040, 680}, Case{425, 425, 278}, Case{850, 850, 556}, Case{330, 330, 216}}) {
    rerender_figures_job(RedrawJob{sender, {f}, nullptr, 3, false, c.width, 17});
    std::optional<JobMessage> msg = receiver.try_receive();
    ASSERT_TRUE(msg);
    const Redrawn& r = std::get<Redrawn>(*msg);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.serial, 17u);
    ASSERT_TRUE(r.figures[0].image) << c.width;
    EXPECT_EQ(r.figures[0].image->width, c.pixels_w);
    EXPECT_EQ(r.figures[0].image->height, c.pixels_h);
  }
}

// Copies of a sender feed the same receiver in the order sent. try_receive on an empty channel
// returns nothing, and once the receiver is destroyed every send returns false.
TEST(ResultChannel, ManySendersOneReceiverAndDropsWhenClosed) {
  auto [sender, receiver] = make_result_channel();
  ResultSender copy = sender;
  EXPECT_TRUE(sender.send(Redrawn{{}, 1, false}));
  EXPECT_TRUE(copy.send(Redrawn{{}, 2, true}));
  EXPECT_EQ(std::get<Redrawn>(*receiver.try_receive()).generation, 1u);
  EXPECT_EQ(std::get<Redrawn>(*receiver.try_receive()).generation, 2u);
  EXPECT_FALSE(receiver.try_receive());
  { ResultReceiver gone = std::move(receiver); }
  EXPECT_FALSE(copy.send(Redrawn{{}, 3, false}));

  // A re-render whose receiver is gone still finishes and asks for its frame.
  int frames = 0;
  FigureImage f;
  f.slug = "s";
  f.svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
  // The send fails because the receiver is gone, yet the job still finishes and calls the frame
  // callback exactly once.
  rerender_figures_job(RedrawJob{copy, {f}, [&] { ++frames; }, 4, true});
  EXPECT_EQ(frames, 1);
}

TEST(FiguresReply, ElementsBecomeImages) {
  // The quotes are escaped because this SVG is pasted inside a JSON string.
  const std::string svg = R"(<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"520\" height=\"340\"/>)";
  std::vector<FigureImage> figs = read_figures_reply(
      R"([{"slug":"a","title":"A","svg":")" + svg + R"(","caption":"c"},{"slug":"b"},7])", false, 1.0f);
  ASSERT_EQ(figs.size(), 3u);
  EXPECT_EQ(figs[0].slug, "a");
  ASSERT_TRUE(figs[0].image);
  EXPECT_EQ(figs[0].image->width, 520u);
  EXPECT_EQ(figs[1].slug, "b");
  EXPECT_FALSE(figs[1].image);  // no svg
  EXPECT_EQ(figs[2].slug, "");
  EXPECT_TRUE(read_figures_reply("not json", false, 1.0f).empty());
  EXPECT_TRUE(read_figures_reply("{}", false, 1.0f).empty());
}

TEST(Workers, RunOnABigStack) {
  auto [sender, receiver] = make_result_channel();
  // The test waits for the worker to say it has sent, however long a loaded machine takes to run it.
  auto sent = std::make_shared<std::promise<void>>();
  std::future<void> done = sent->get_future();
  // The lambda copies the sender so it stays valid on the worker thread, and shares the promise
  // with the test.
  ASSERT_TRUE(spawn_worker([s = sender, sent] {
    // 32 MiB on the stack; the worker would crash unless spawn_worker gave it a larger stack than
    // the default.
    volatile char big[32 << 20];  // more than a default thread stack holds
    big[0] = 1;
    big[sizeof big - 1] = 2;
    // Both ends of the array are touched so all of it is used. 1 + 2 makes the generation 3, which
    // proves the writes happened.
    s.send(Redrawn{{}, static_cast<uint64_t>(big[0] + big[sizeof big - 1]), false});
    sent->set_value();
  }));
  // Waiting on the future means the message is already queued when try_receive runs.
  done.wait();
  std::optional<JobMessage> msg = receiver.try_receive();
  ASSERT_TRUE(msg);
  EXPECT_EQ(std::get<Redrawn>(*msg).generation, 3u);
}

}  // namespace
}  // namespace orvane::desktop
