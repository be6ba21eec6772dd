// Typesetter harness: one JSON command per line on stdin, one compact JSON reply per line on
// stdout, on the program's own DejaVu fonts in an atlas built without a window. For tests and for
// newcomers who want to see what a tree lays out to. Families are "math", "math-it", "math-bf" and
// "prose".
//
//   {"op":"check","tree":T}                          -> {"ok":true} | {"error":E}
//   {"op":"text","text":S,"family":F,"size":N}       -> {"width","ascent","descent","baseline"}
//   {"op":"layout","tree":T,"size":N,"display":B[,"base":N]}
//        -> {"width","ascent","descent","single_letter","items":[...]} with items
//           {"text","family","size","x","y"} (top-left corner), {"rule":[x0,y0,x1,y1]},
//           {"polyline":[[x,y],...],"width"}, {"dot":[x,y],"r"}, {"ring":[x,y],"r","width"}
//   {"op":"typeset","tree":T,"size":N}               -> {"width","ascent","descent"} | {"error":E}
//   {"op":"formula","tree":T,"width":N}              -> {"lines":[{"size","width","ascent","descent"}]}
//   {"op":"condition","tree":T,"width":N}            -> {"size","width","ascent","descent"}
//   {"op":"svg","tree":T,"size":N}                   -> {"svg":S}, a picture of the box
//
// A malformed line or command gets {"error":E} and the harness reads on.
#include <cmath>
#include <iostream>
#include <string>

#include "desktop/src/math/display.hpp"
#include "engine/figures/document.hpp"

namespace {

using orvane::json::Value;
using namespace orvane::math;

// Upper bound shared by every size and base read from a command; read_size rejects anything above
// it, so 10000 passes and 10000.5 does not.
constexpr float kLargestSize = 10000.0f;

// Non-finite floats become JSON null instead of text, so an infinite or NaN extent still yields a
// valid reply line; finite ones are written through f32_text.
Value num(float x) { return std::isfinite(x) ? Value::number_text(f32_text(x)) : Value::null(); }

Value error(std::string message) {
  Value v = Value::object();
  v.add("error", Value::string(std::move(message)));
  return v;
}

// Gives nullopt when the key is absent or not a number, when the value is zero, negative or NaN
// (the negated comparison catches NaN), or when it exceeds kLargestSize, which also rules out
// infinity.
std::optional<float> read_size(const Value& cmd, std::string_view key) {
  std::optional<double> v = cmd.get(key).to_double();
  if (!v || !(*v > 0.0) || *v > kLargestSize) return std::nullopt;
  return static_cast<float>(*v);
}

// Unlike sizes, any finite width is accepted, including zero and negative values; only a missing,
// non-numeric or infinite width is refused.
std::optional<float> read_width(const Value& cmd) {
  std::optional<double> v = cmd.get("width").to_double();
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

// Shared core of the text and layout replies, which add their own fields to this object
// afterwards.
Value extents(const MathBox& box) {
  Value v = Value::object();
  v.add("width", num(box.width));
  v.add("ascent", num(box.ascent));
  v.add("descent", num(box.descent));
  return v;
}

// Pairs the size the formula code chose for a line with that line's box extents; formula and
// condition replies are built from it.
Value sized(const FormulaLine& line) {
  Value v = Value::object();
  v.add("size", num(line.size));
  v.add("width", num(line.box.width));
  v.add("ascent", num(line.box.ascent));
  v.add("descent", num(line.box.descent));
  return v;
}

Value point(ImVec2 p) { return Value::array({num(p.x), num(p.y)}); }

// One JSON object per item, in the box's own order, keyed by the item kind so a reader can tell
// text, rules, polylines, dots and rings apart.
Value items_of(const MathBox& box) {
  Value items = Value::array();
  for (const MathItem& item : box.items) {
    Value v = Value::object();
    if (auto* t = std::get_if<MathItem::Text>(&item.v)) {
      v.add("text", Value::string(t->run->text));
      v.add("family", Value::string(std::string(family_name(t->run->family))));
      v.add("size", num(t->run->size));
      v.add("x", num(t->pos.x));
      v.add("y", num(t->pos.y));
    } else if (auto* r = std::get_if<MathItem::Rule>(&item.v)) {
      v.add("rule", Value::array({num(r->min.x), num(r->min.y), num(r->max.x), num(r->max.y)}));
    } else if (auto* p = std::get_if<MathItem::Polyline>(&item.v)) {
      Value points = Value::array();
      for (ImVec2 q : p->points) points.push_back(point(q));
      v.add("polyline", std::move(points));
      v.add("width", num(p->width));
    } else if (auto* d = std::get_if<MathItem::Dot>(&item.v)) {
      v.add("dot", point(d->centre));
      v.add("r", num(d->radius));
    } else if (auto* g = std::get_if<MathItem::Ring>(&item.v)) {
      v.add("ring", point(g->centre));
      v.add("r", num(g->radius));
      v.add("width", num(g->width));
    }
    items.push_back(std::move(v));
  }
  return items;
}

// The box on a white page with a 4 px margin, its baseline as a faint line.
std::string svg_of(const MathFonts& fonts, const MathBox& box) {
  // The page adds the margin on every side: a box 20 wide with ascent 10 and descent 3 gives a 28
  // by 21 picture.
  const float m = 4.0f;
  const float w = box.width + 2 * m, h = box.ascent + box.descent + 2 * m;
  // Non-finite coordinates are drawn at 0 so every attribute stays a number.
  auto n = [](float x) { return f32_text(std::isfinite(x) ? x : 0.0f); };
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(w) + "\" height=\"" + n(h) +
                  "\" viewBox=\"0 0 " + n(w) + " " + n(h) +
                  "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
  // Shifting by the margin plus the ascent puts the box's baseline at local y = 0, so in the 20 by
  // 10 by 3 example it lands at y = 14 on the page.
  s += "<g transform=\"translate(" + n(m) + " " + n(m + box.ascent) + ")\">";
  s += "<line x1=\"0\" y1=\"0\" x2=\"" + n(box.width) + "\" y2=\"0\" stroke=\"#cde\" stroke-width=\"0.5\"/>";
  for (const MathItem& item : box.items) {
    if (auto* t = std::get_if<MathItem::Text>(&item.v)) {
      const TextRun& run = *t->run;
      // Item positions are top-left corners while SVG places text by its baseline, so the run's
      // baseline offset is added; without one from the fonts, 0.93 of the size is used, 18.6 for
      // size 20.
      const float b = fonts.baseline(run.family, run.text, run.size).value_or(0.93f * run.size);
      // Prose is drawn in the sans face and every math family in the serif, with italic and bold
      // added for the two styled math families.
      const char* face = run.family == Family::Prose ? "DejaVu Sans" : "DejaVu Serif";
      s += "<text x=\"" + n(t->pos.x) + "\" y=\"" + n(t->pos.y + b) + "\" font-family=\"" + face +
           "\" font-size=\"" + n(run.size) + "\"";
      if (run.family == Family::MathIt) s += " font-style=\"italic\"";
      if (run.family == Family::MathBf) s += " font-weight=\"bold\"";
      s += " xml:space=\"preserve\">" + orvane::figures::xml_escape(run.text) + "</text>";
    } else if (auto* r = std::get_if<MathItem::Rule>(&item.v)) {
      s += "<rect x=\"" + n(r->min.x) + "\" y=\"" + n(r->min.y) + "\" width=\"" + n(r->max.x - r->min.x) +
           "\" height=\"" + n(r->max.y - r->min.y) + "\"/>";
    } else if (auto* p = std::get_if<MathItem::Polyline>(&item.v)) {
      s += "<polyline fill=\"none\" stroke=\"#000\" stroke-width=\"" + n(p->width) + "\" points=\"";
      for (ImVec2 q : p->points) s += n(q.x) + "," + n(q.y) + " ";
      s += "\"/>";
    } else if (auto* d = std::get_if<MathItem::Dot>(&item.v)) {
      s += "<circle cx=\"" + n(d->centre.x) + "\" cy=\"" + n(d->centre.y) + "\" r=\"" + n(d->radius) + "\"/>";
    } else if (auto* g = std::get_if<MathItem::Ring>(&item.v)) {
      s += "<circle cx=\"" + n(g->centre.x) + "\" cy=\"" + n(g->centre.y) + "\" r=\"" + n(g->radius) +
           "\" fill=\"none\" stroke=\"#000\" stroke-width=\"" + n(g->width) + "\"/>";
    }
  }
  return s + "</g></svg>";
}

// Text is handled first because it needs no tree; any other op must be known before the tree is
// checked, and the checked tree then feeds width-based ops or size-based ones.
Value run(const MathFonts& fonts, const Value& cmd) {
  if (!cmd.is_object()) return error("a command is a JSON object");
  const std::string op = cmd.get("op").is_string() ? cmd.get("op").text() : "";
  const Value& tree = cmd.get("tree");
  constexpr ImU32 ink = IM_COL32(0, 0, 0, 255);

  if (op == "text") {
    const Value& text = cmd.get("text");
    const Value& family = cmd.get("family");
    std::optional<Family> f = family.is_string() ? family_from_name(family.text()) : std::nullopt;
    std::optional<float> size = read_size(cmd, "size");
    // Problems are reported one at a time in a fixed order: text, then family, then size.
    if (!text.is_string()) return error("text: a string is needed");
    if (!f) return error("family: one of math, math-it, math-bf, prose");
    if (!size) return error("size: a number above 0 and at most 10000");
    MathBox box = layout_text(fonts, text.text(), *f, *size, ink);
    Value v = extents(box);
    // The first item of a laid-out text is its run, whose top-left y sits above the baseline
    // origin, so negating it gives the baseline: a y of -15 reports 15.
    v.add("baseline", num(-std::get<MathItem::Text>(box.items[0].v).pos.y));
    return v;
  }
  if (op != "check" && op != "layout" && op != "typeset" && op != "formula" && op != "condition" &&
      op != "svg") {
    return error("unknown op: " + op);
  }
  // Every op except text validates the tree here, and the checker's own message becomes the error
  // reply.
  if (auto ok = check_math_node(tree); !ok) return error(ok.error());
  if (op == "check") {
    Value v = Value::object();
    v.add("ok", Value::boolean(true));
    return v;
  }
  if (op == "formula" || op == "condition") {
    std::optional<float> width = read_width(cmd);
    if (!width) return error("width: a finite number is needed");
    // A condition always yields exactly one line, while a formula may be broken into several lines
    // to fit the width.
    if (op == "condition") {
      FormulaLine line = condition_line(fonts, tree, *width, ink);
      return sized(line);
    }
    Value lines = Value::array();
    for (const FormulaLine& line : formula_lines(fonts, tree, *width, ink)) {
      lines.push_back(sized(line));
    }
    Value v = Value::object();
    v.add("lines", std::move(lines));
    return v;
  }
  std::optional<float> size = read_size(cmd, "size");
  if (!size) return error("size: a number above 0 and at most 10000");
  if (op == "typeset") {
    // check_typeset can fail on a tree that passed the structural check, so its error is passed
    // back instead of extents.
    auto r = check_typeset(fonts, tree, *size);
    if (!r) return error(r.error());
    Value v = Value::object();
    v.add("width", num(r->width));
    v.add("ascent", num(r->ascent));
    v.add("descent", num(r->descent));
    return v;
  }
  // Base defaults to the size; a null base counts as absent, but a base that is given and out of
  // range is an error rather than falling back.
  float base = *size;
  if (!cmd.get("base").is_null()) {
    std::optional<float> b = read_size(cmd, "base");
    if (!b) return error("base: a number above 0 and at most 10000");
    base = *b;
  }
  // SVG pictures are always laid out in display mode; for layout only a JSON true turns it on, so
  // a string such as "true" means inline.
  const bool display = op == "svg" || (cmd.get("display").is_bool() && cmd.get("display").as_bool());
  const MathContext cx{fonts, ink, ink};
  MathBox box = layout_node(cx, tree, {*size, base, display});
  Value v = Value::object();
  if (op == "svg") {
    v.add("svg", Value::string(svg_of(fonts, box)));
    return v;
  }
  // The empty object made above is replaced by the extents, to which the layout fields are added.
  v = extents(box);
  v.add("single_letter", Value::boolean(box.single_letter));
  v.add("items", items_of(box));
  return v;
}

}  // namespace

// The fonts come from an atlas built once before any command is read; if it cannot be built, the
// harness exits with status 1 without reading input.
int main() {
  ImFontAtlas atlas;
  add_math_fonts(atlas);
  if (!atlas.Build()) {
    std::cerr << "typeset_harness: the font atlas could not be built\n";
    return 1;
  }
  // The fonts read from this atlas, which lives until main returns and so outlasts every command.
  const AtlasFonts fonts(atlas);
  // Replies are flushed one by one so a process driving the harness can send a line and read its
  // reply before sending the next.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    // Blank lines get no reply at all, so they must not be counted when matching replies to input
    // lines.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto cmd = orvane::json::parse(line);
    // A line that is not valid JSON gets the parser's message as an error reply and the loop goes
    // on.
    const Value reply = cmd ? run(fonts, *cmd) : error(cmd.error().to_string());
    std::cout << orvane::json::write(reply) << '\n' << std::flush;
  }
  return 0;
}
