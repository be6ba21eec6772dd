// Texts for people: the display text of one result value, and explanation templates filled from a
// result. Absence is the only failure: an explanation is shown whole or not at all.
#include <cmath>

#include "engine/engine.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/solve_internal.hpp"

namespace orvane {
namespace {

// The entry of name in the inputs or outputs map of a result object; a map that is absent or not
// an object has no entries.
const json::Value* entry_in(const json::Value& result, std::string_view map, std::string_view name) {
  return result.get(map).find(name);
}

bool is_name(std::string_view s) {
  if (s.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(s[0]) && s[0] != '_') return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

std::string number_display(const json::Value& v) {
  const std::string& text = v.text();
  if (text.find_first_of(".eE") != std::string::npos) {
    auto x = v.to_double();
    return format_sig(x ? *x : std::nan(""), 6);
  }
  return text == "-0" ? "0" : text;
}

}  // namespace

std::optional<std::string> value_display_text(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return std::nullopt;
    case json::Kind::Bool: return v.as_bool() ? "yes" : "no";
    case json::Kind::Number: return number_display(v);
    case json::Kind::String: return v.text();
    case json::Kind::Array: {
      std::string out = "[";
      for (size_t i = 0; i < v.items().size(); ++i) {
        auto item = value_display_text(v.items()[i]);
        if (!item) return std::nullopt;
        if (i) out += ", ";
        out += *item;
      }
      return out + "]";
    }
    case json::Kind::Object: {
      const json::Object& members = v.members();
      // A complex number: the two members re and im, in either order.
      const json::Value* re = v.find("re");
      const json::Value* im = v.find("im");
      if (members.size() == 2 && re && im) {
        if (!re->is_number() || !im->is_number()) return std::nullopt;
        double x = re->to_double().value_or(std::nan(""));
        double y = im->to_double().value_or(std::nan(""));
        bool minus = y < 0 || (y == 0 && std::signbit(y));
        return format_sig(x, 6) + (minus ? " - " : " + ") + format_sig(std::fabs(y), 6) + "i";
      }
      std::string out = "{";
      for (size_t i = 0; i < members.size(); ++i) {
        auto item = value_display_text(members[i].second);
        if (!item) return std::nullopt;
        if (i) out += ", ";
        out += members[i].first + ": " + *item;
      }
      return out + "}";
    }
  }
  return std::nullopt;
}

std::optional<std::string> render_explanation(std::string_view tmpl, const json::Value& result) {
  std::string out;
  bool failed = false;
  size_t i = 0;
  // The next ":" after a "{" and the next "}" after that ":" only move forward as the scan does,
  // so each is searched for once per position: a template of many braces stays linear.
  size_t colon = 0;
  size_t close = 0;
  bool searched = false;
  while (i < tmpl.size()) {
    if (tmpl[i] != '{') {
      out += tmpl[i++];
      continue;
    }
    if (!searched || (colon != std::string_view::npos && colon <= i)) {
      colon = tmpl.find(':', i + 1);
      close = colon == std::string_view::npos ? colon : tmpl.find('}', colon + 1);
      searched = true;
    }
    std::string_view kind =
        colon == std::string_view::npos ? std::string_view() : tmpl.substr(i + 1, colon - i - 1);
    std::string_view name =
        close == std::string_view::npos ? std::string_view() : tmpl.substr(colon + 1, close - colon - 1);
    bool placeholder = close != std::string_view::npos && is_name(name) &&
                       (kind == "in" || kind == "out" || kind == "val" || kind == "unit");
    if (!placeholder) {
      out += '{';
      ++i;
      continue;
    }
    i = close + 1;
    const json::Value* entry = nullptr;
    if (kind == "in") {
      entry = entry_in(result, "inputs", name);
    } else if (kind == "out") {
      entry = entry_in(result, "outputs", name);
    } else {
      entry = entry_in(result, "outputs", name);
      if (!entry) entry = entry_in(result, "inputs", name);
    }
    if (!entry || !entry->is_object()) {
      failed = true;
      continue;
    }
    std::string unit;
    if (const json::Value* u = entry->find("unit"); u && !u->is_null())
      unit = u->is_string() ? u->text() : json::write(*u);
    if (unit == "1") unit.clear();
    if (kind == "unit") {
      if (unit.empty()) failed = true;
      out += unit;
      continue;
    }
    const json::Value* value = entry->find("value");
    std::optional<std::string> text = value ? value_display_text(*value) : std::nullopt;
    if (!text) {
      failed = true;
      continue;
    }
    out += *text;
    if (!unit.empty()) out += " " + unit;
  }
  if (failed) return std::nullopt;
  return out;
}

}  // namespace orvane
