// The reader front of S(text): the length limit, the rewrites of formulas as people type them
// (typographic operators, function powers, runs of letters, implicit products), then the
// tokenizer, the grammar with its weight limit, and the conversion.
#include <array>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/runtime/pyre.hpp"
#include "engine/runtime/symparse/symparse.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

// Counted in code points, not bytes.
constexpr size_t kMaxCharacters = 300;
constexpr int kMaxFunctionPowers = 4;
// Trees whose weight reaches this value are refused, the comparison being >=.
constexpr uint64_t kMaxWeight = 160;

// The function names, longest first (a stable order of the table, so "sinh" before "sin").
constexpr std::array<std::string_view, 19> kFunctionNames = {
    "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "sqrt",
    "sin",    "cos",    "tan",    "sec",  "csc",  "cot",  "exp",  "log",  "ln"};

// The pairs are applied in table order, each across the whole text. Brackets and braces all become
// parentheses, so typed displays reach the grammar as parenthesised groups.
struct Replacement {
  std::string_view from, to;
};
// clang-format off
constexpr Replacement kReplacements[] = {
    {"^", "**"},     {"\u2212", "-"},  {"\u00B7", "*"},  {"\u00D7", "*"},     {"\u03C0", "pi"},
    {"\u00B2", "**2"}, {"\u00B3", "**3"}, {"\u03B8", "theta"}, {"{", "("},  {"}", ")"},
    {"[", "("},      {"]", ")"},
};
// clang-format on

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  // Every "from" in the table is non-empty, so any match leaves start above 0. A start of 0
  // therefore means no match, and the text is left untouched.
  if (start == 0) return;
  out.append(text, start);
  text = std::move(out);
}

// The reader's fixed patterns always compile; a failure here is a broken program.
PyValue fixed_pattern(std::string_view pattern) {
  // Aborts the process instead of returning an error when a fixed pattern fails to compile.
  PyResult p = compile_pattern(pattern);
  if (!p) {
    std::fputs("a fixed pattern\n", stderr);
    std::abort();
  }
  return std::move(*p);
}

// Every match of the pattern replaced by the template; the text unchanged if the engine fails.
std::string regex_replace(std::string_view pattern, std::string_view replacement, const std::string& text) {
  // The template uses group references such as \1, as re_sub understands them.
  PyResult r = re_sub(fixed_pattern(pattern), str_value(replacement), str_value(text));
  if (!r || !r->is(PyKind::Str)) return text;
  return std::string(str_of(*r));
}

std::string function_power_pattern() {
  std::string names;
  for (std::string_view n : kFunctionNames) {
    if (!names.empty()) names += "|";
    names += n;
  }
  // Matches a function name, "**", digits and the opening parenthesis, with optional white space
  // between them. The "(" is the last character of the match, which rewrite_function_powers relies
  // on.
  return "\\b(" + names + ")\\s*\\*\\*\\s*(\\d+)\\s*\\(";
}

// "sin**2(x)" becomes "(sin(x))**2", at most four times.
void rewrite_function_powers(std::string& text) {
  const PyValue pattern = fixed_pattern(function_power_pattern());
  // Each round searches the text again from its start, so nested or repeated powers are rewritten
  // one per round. For example, "sin**2(x+1)" becomes "(sin(x+1))**2".
  for (int round = 0; round < kMaxFunctionPowers; ++round) {
    PyResult m = re_match(pattern, "search", str_value(text), 0);
    if (!m || !m->is(PyKind::Match)) return;
    const RegexMatch& match = match_of(*m);
    const RegexSpan whole = match.spans[0];
    const RegexSpan name = match.spans[1];
    const RegexSpan digits = match.spans[2];
    // Counting parentheses from the "(" that ends the match finds its partner. If none is found,
    // the rewriting stops and leaves the text as it is.
    const size_t open = whole.end - 1;
    int depth = 0;
    size_t close = open;
    for (; close < text.size(); ++close) {
      if (text[close] == '(') ++depth;
      if (text[close] == ')' && --depth == 0) break;
    }
    if (close >= text.size()) return;
    text = text.substr(0, whole.start) + "(" + text.substr(name.start, name.end - name.start) +
           text.substr(open, close + 1 - open) + ")**" +
           text.substr(digits.start, digits.end - digits.start) + text.substr(close + 1);
  }
}

bool is_function_name(std::string_view w) {
  for (std::string_view n : kFunctionNames)
    if (n == w) return true;
  return false;
}

// "xy" becomes "x*y", "x(" becomes "x*(": words made only of the symbol letters are products.
void rewrite_letter_runs(std::string& text) {
  // Every run of letters and underscores is judged whole. Function names stay as they are. x, y,
  // z, t, e and pi stay and gain "*" before an immediately following "(". Runs made only of x, y,
  // z, t and e split into products: "ex" becomes "e*x" and "xy(" becomes "x*y*(". Any other run is
  // copied unchanged.
  const PyValue pattern = fixed_pattern("[A-Za-z_]+");
  auto matches = collect_captures(pattern_of(pattern).search_program, text);
  if (!matches) return;
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < matches->size(); ++i) {
    const RegexSpan span = matches->match(i)[0];
    out.append(text, copied, span.start - copied);
    copied = span.end;
    const std::string_view w = std::string_view(text).substr(span.start, span.end - span.start);
    // The "*" is added only when "(" follows with no space between them.
    const std::string_view suffix = span.end < text.size() && text[span.end] == '(' ? "*" : "";
    const bool single_symbol = w == "x" || w == "y" || w == "z" || w == "t" || w == "e" || w == "pi";
    const bool symbol_letters = w.find_first_not_of("xyzte") == std::string_view::npos;
    if (is_function_name(w)) {
      out += w;
    } else if (single_symbol) {
      out += w;
      out += suffix;
    } else if (symbol_letters) {
      for (size_t k = 0; k < w.size(); ++k) {
        if (k > 0) out += '*';
        out += w[k];
      }
      out += suffix;
    } else {
      out += w;
    }
  }
  out.append(text, copied);
  text = std::move(out);
}

std::string unreadable(std::string_view input) { return "cannot read the expression " + str_repr(input); }

}  // namespace

[[nodiscard]] std::expected<SymExpr, std::string> parse_expression(std::string_view input) {
  // The length is judged before any other work, so that a huge text costs nothing.
  size_t characters = 0;
  // Stops counting once the limit is passed, so a huge input costs at most a little over 300
  // steps. For example, a text of 301 code points stops at 301 and is refused.
  for (size_t i = 0; i < input.size() && characters <= kMaxCharacters; ++characters) {
    char32_t c;
    i += utf8_next(input, i, c);
  }
  const std::string_view trimmed = trim_white_space(input);
  if (trimmed.empty() || characters > kMaxCharacters)
    return std::unexpected(std::string("the expression is missing or too long"));

  std::string text(trimmed);
  // The order matters: "^" must already be "**" for the function-power pattern, and letter runs
  // are split before the implicit products are inserted.
  for (const Replacement& r : kReplacements) replace_all(text, r.from, r.to);
  rewrite_function_powers(text);
  rewrite_letter_runs(text);
  // Inserts "*" between a digit and a following letter or "(" unless the letter begins an
  // exponent. So "2x" becomes "2*x" and "2(" becomes "2*(", while "2e5" and "1E-3" stay floats and
  // "2e" becomes "2*e".
  text = regex_replace("(\\d)\\s*(?![eE][-+]?\\d)([A-Za-z(])", "\\1*\\2", text);
  // A ")" followed by a letter, digit or "(" gains "*", so "(x)(y)" becomes "(x)*(y)".
  text = regex_replace("\\)\\s*([A-Za-z0-9(])", ")*\\1", text);

  auto tokens = tokenize_expression(text);
  // A token list holding only End means the rewritten text had nothing to parse.
  if (!tokens || tokens->front().kind == ExprTokenKind::End) return std::unexpected(unreadable(input));
  TokenCursor cursor{std::move(*tokens), 0, 0};
  auto first = parse_named_expr(cursor);
  if (!first) {
    if (first.error() == ParseFailure::TooDeep)
      return std::unexpected(std::string("the expression is too complex"));
    return std::unexpected(unreadable(input));
  }
  SyntaxNode tree = std::move(*first);
  bool list = false;
  uint64_t list_weight = tree_weight(tree);
  // A top-level comma-separated list, trailing comma allowed, is weighed as one opaque node
  // weighing its items plus 2. The converter then refuses it.
  while (cursor.tokens[cursor.pos].kind == ExprTokenKind::Op && cursor.tokens[cursor.pos].text == ",") {
    list = true;
    ++cursor.pos;
    if (cursor.tokens[cursor.pos].kind == ExprTokenKind::End) break;
    auto more = parse_named_expr(cursor);
    if (!more) {
      if (more.error() == ParseFailure::TooDeep)
        return std::unexpected(std::string("the expression is too complex"));
      return std::unexpected(unreadable(input));
    }
    list_weight += tree_weight(*more);
  }
  if (list) {
    tree = SyntaxNode{};
    tree.tag = SyntaxNode::Tag::Opaque;
    tree.weight = list_weight + 2;
  }
  // Any token left before End means the text did not parse as one expression.
  if (cursor.tokens[cursor.pos].kind != ExprTokenKind::End) return std::unexpected(unreadable(input));
  // Checked before conversion, so an oversized list or construct reports "too complex" rather than
  // unsupported syntax.
  if (tree_weight(tree) >= kMaxWeight) return std::unexpected(std::string("the expression is too complex"));
  // The untouched input is passed for messages, so refusals quote what was typed, not the
  // rewritten text.
  TRY_ASSIGN(auto converted, tree_to_sym(tree, input));
  if (sym_is_undefined(converted)) return std::unexpected(std::string("the expression is undefined"));
  return converted;
}

}  // namespace orvane
