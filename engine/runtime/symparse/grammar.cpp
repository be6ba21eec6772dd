// The grammar of the expression reader: Python's whole expression syntax, parsed by recursive
// descent into a syntax tree that keeps structure only for numbers, names, + - * / and powers,
// signs and plain calls. Every other construct is weighed and collapsed into an Opaque node as soon
// as it is parsed, so that the reader can refuse what it cannot convert by its size alone.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/runtime/lib.hpp"
#include "engine/runtime/numparse.hpp"
#include "engine/runtime/symparse/symparse.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

using Parsed = std::expected<SyntaxNode, ParseFailure>;

// Used to refuse keywords as identifiers, attribute names and lambda parameters. False, True and
// None are caught earlier in parse_name_atom, so they never reach the refusal.
constexpr std::array<std::string_view, 35> kKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// Far above the nesting that a text of 300 characters can reach; it keeps the recursion bounded
// for any token list.
constexpr uint32_t kMaxDepth = 1000;

bool is_keyword(std::string_view s) {
  return std::find(kKeywords.begin(), kKeywords.end(), s) != kKeywords.end();
}

// Indexes without a bounds check. It relies on the token list ending in an End token, which
// advance never steps past.
const ExprToken& current(const TokenCursor& c) { return c.tokens[c.pos]; }
// One token of lookahead, or nullptr when the cursor is already on the last token.
const ExprToken* next(const TokenCursor& c) {
  return c.pos + 1 < c.tokens.size() ? &c.tokens[c.pos + 1] : nullptr;
}
bool at_op(const TokenCursor& c, std::string_view op) {
  return current(c).kind == ExprTokenKind::Op && current(c).text == op;
}
bool at_name(const TokenCursor& c, std::string_view name) {
  return current(c).kind == ExprTokenKind::Name && current(c).text == name;
}
// Consumes a token; End is never consumed.
void advance(TokenCursor& c) {
  if (current(c).kind != ExprTokenKind::End) ++c.pos;
}

// A node that keeps only a weight; the structure of whatever it replaced is discarded, and
// tree_weight returns this number directly.
SyntaxNode opaque(uint64_t weight) {
  SyntaxNode n;
  n.tag = SyntaxNode::Tag::Opaque;
  n.weight = weight;
  return n;
}

std::unexpected<ParseFailure> fail() { return std::unexpected(ParseFailure::Syntax); }

// Counts recursion depth for the lifetime of a parse call. The increment happens even when the
// limit is exceeded, and the destructor undoes it on every return path, so an early failure leaves
// the counter balanced.
struct Depth {
  TokenCursor& c;
  explicit Depth(TokenCursor& cursor) : c(cursor) { ++c.depth; }
  ~Depth() { --c.depth; }
  bool too_deep() const { return c.depth > kMaxDepth; }
};

[[nodiscard]] Parsed parse_conditional(TokenCursor& c);
[[nodiscard]] Parsed parse_disjunction(TokenCursor& c);
[[nodiscard]] Parsed parse_bitwise_or(TokenCursor& c);
[[nodiscard]] Parsed parse_factor(TokenCursor& c);
[[nodiscard]] std::expected<uint64_t, ParseFailure> parse_comprehension(TokenCursor& c,
                                                                        uint64_t element_weight);

// Handles "and" and "or" chains. A lone operand is returned as it is, so its structure survives;
// two or more collapse. For example, "a and b" weighs 2 + 2 + 2 = 6.
[[nodiscard]] Parsed parse_keyword_chain(TokenCursor& c, std::string_view keyword,
                                         Parsed (*operand)(TokenCursor&)) {
  TRY_ASSIGN(SyntaxNode first, operand(c));
  if (!at_name(c, keyword)) return first;
  uint64_t total = tree_weight(first);
  while (at_name(c, keyword)) {
    advance(c);
    TRY_ASSIGN(SyntaxNode more, operand(c));
    total += tree_weight(more);
  }
  return opaque(total + 2);
}

[[nodiscard]] Parsed parse_inversion(TokenCursor& c) {
  Depth depth(c);
  // Checked here as well because a run of "not" recurses through this function alone, without
  // passing parse_factor or parse_conditional.
  if (depth.too_deep()) return std::unexpected(ParseFailure::TooDeep);
  if (at_name(c, "not")) {
    advance(c);
    TRY_ASSIGN(SyntaxNode operand, parse_inversion(c));
    return opaque(tree_weight(operand) + 2);
  }
  // Comparison chains: each operator in ==, !=, <, >, <=, >=, in, is, "is not" and "not in" adds
  // one to the count and the next operand's weight to the total.
  TRY_ASSIGN(SyntaxNode first, parse_bitwise_or(c));
  uint64_t total = tree_weight(first);
  uint64_t operators = 0;
  while (true) {
    const ExprToken& t = current(c);
    if (t.kind == ExprTokenKind::Op && (t.text == "==" || t.text == "!=" || t.text == "<=" ||
                                        t.text == ">=" || t.text == "<" || t.text == ">")) {
      advance(c);
    } else if (at_name(c, "in")) {
      advance(c);
    } else if (at_name(c, "is")) {
      advance(c);
      if (at_name(c, "not")) advance(c);
    } else if (at_name(c, "not")) {
      const ExprToken* after = next(c);
      // After an operand, "not" is only valid as the first word of "not in"; anything else is a
      // syntax failure.
      if (after == nullptr || after->kind != ExprTokenKind::Name || after->text != "in") return fail();
      advance(c);
      advance(c);
    } else {
      break;
    }
    TRY_ASSIGN(SyntaxNode more, parse_bitwise_or(c));
    total += tree_weight(more);
    ++operators;
  }
  if (operators == 0) return first;
  // "a < b < c" weighs 2 + 2 + 2 for the operands, plus 2 for the operators, plus 1, giving 9.
  return opaque(total + operators + 1);
}

[[nodiscard]] Parsed parse_conjunction(TokenCursor& c) {
  return parse_keyword_chain(c, "and", parse_inversion);
}
[[nodiscard]] Parsed parse_disjunction(TokenCursor& c) {
  return parse_keyword_chain(c, "or", parse_conjunction);
}

// Builds a left-associative chain, so "a - b - c" becomes ((a - b) - c). Only + - * / keep
// BinaryOp nodes; the comparison is on the whole token text, so "//" does not count as "/".
template <size_t N>
[[nodiscard]] Parsed parse_binary_level(TokenCursor& c, const std::array<std::string_view, N>& ops,
                                        Parsed (*operand)(TokenCursor&)) {
  TRY_ASSIGN(SyntaxNode left, operand(c));
  while (current(c).kind == ExprTokenKind::Op &&
         std::find(ops.begin(), ops.end(), current(c).text) != ops.end()) {
    const std::string op = current(c).text;
    advance(c);
    TRY_ASSIGN(SyntaxNode right, operand(c));
    if (op == "+" || op == "-" || op == "*" || op == "/") {
      SyntaxNode n;
      n.tag = SyntaxNode::Tag::BinaryOp;
      n.op = static_cast<char32_t>(op[0]);
      n.children.push_back(std::move(left));
      n.children.push_back(std::move(right));
      left = std::move(n);
    } else {
      // Floor division, %, @, shifts and bitwise operators collapse into an opaque node whose
      // weight is the operands' weights plus 2.
      left = opaque(tree_weight(left) + tree_weight(right) + 2);
    }
  }
  return left;
}

[[nodiscard]] Parsed parse_term(TokenCursor& c) {
  // Each level calls the next tighter one, from bitwise or down to factor. This order gives
  // Python's precedence.
  static constexpr std::array<std::string_view, 5> ops = {"*", "/", "//", "%", "@"};
  return parse_binary_level(c, ops, parse_factor);
}
[[nodiscard]] Parsed parse_sum(TokenCursor& c) {
  static constexpr std::array<std::string_view, 2> ops = {"+", "-"};
  return parse_binary_level(c, ops, parse_term);
}
[[nodiscard]] Parsed parse_shift_expr(TokenCursor& c) {
  static constexpr std::array<std::string_view, 2> ops = {"<<", ">>"};
  return parse_binary_level(c, ops, parse_sum);
}
[[nodiscard]] Parsed parse_bitwise_and(TokenCursor& c) {
  static constexpr std::array<std::string_view, 1> ops = {"&"};
  return parse_binary_level(c, ops, parse_shift_expr);
}
[[nodiscard]] Parsed parse_bitwise_xor(TokenCursor& c) {
  static constexpr std::array<std::string_view, 1> ops = {"^"};
  return parse_binary_level(c, ops, parse_bitwise_and);
}
[[nodiscard]] Parsed parse_bitwise_or(TokenCursor& c) {
  static constexpr std::array<std::string_view, 1> ops = {"|"};
  return parse_binary_level(c, ops, parse_bitwise_xor);
}

// The arguments of a call after its "(", through the ")".
[[nodiscard]] Parsed parse_call(TokenCursor& c, SyntaxNode callee) {
  advance(c);  // "("
  std::vector<SyntaxNode> positional;
  uint64_t keyword_weight = 0;
  uint64_t extra = 0;
  bool keyword_seen = false;
  bool double_star_seen = false;
  while (!at_op(c, ")")) {
    const ExprToken* after = next(c);
    // A keyword argument is recognised by lookahead: a Name followed by "=".
    if (current(c).kind == ExprTokenKind::Name && after != nullptr && after->kind == ExprTokenKind::Op &&
        after->text == "=") {
      advance(c);
      advance(c);
      TRY_ASSIGN(SyntaxNode value, parse_conditional(c));
      keyword_weight += tree_weight(value) + 1;
      keyword_seen = true;
    } else if (at_op(c, "*") || at_op(c, "**")) {
      const bool double_star = at_op(c, "**");
      advance(c);
      TRY_ASSIGN(SyntaxNode value, parse_conditional(c));
      // "*a" adds 2 and "**a" adds 1 on top of the value's weight; either makes extra nonzero and
      // forces an opaque result.
      extra += tree_weight(value) + (double_star ? 1 : 2);
      double_star_seen = double_star_seen || double_star;
    } else {
      TRY_ASSIGN(SyntaxNode value, parse_conditional(c));
      // A bare generator argument: its comprehension weight goes into extra, so the call cannot
      // stay a Call node.
      if (at_name(c, "for")) {
        TRY_ASSIGN(auto w, parse_comprehension(c, tree_weight(value)));
        extra += w;
      } else {
        if (keyword_seen || double_star_seen) return fail();
        positional.push_back(std::move(value));
      }
    }
    // Each argument must be followed by a comma or ")". A trailing comma is allowed because the
    // loop test then sees ")".
    if (at_op(c, ",")) {
      advance(c);
    } else if (!at_op(c, ")")) {
      return fail();
    }
  }
  advance(c);  // ")"
  // Only a call on a plain name with no starred or generator arguments stays structured; keyword
  // weight rides along in weight. For example, f(x, y=1) keeps child x, and its weight is 1 + 1 =
  // 2 for the keyword argument.
  if (extra == 0 && callee.tag == SyntaxNode::Tag::Identifier) {
    SyntaxNode n;
    n.tag = SyntaxNode::Tag::Call;
    n.text = std::move(callee.text);
    n.children = std::move(positional);
    n.weight = keyword_weight;
    return n;
  }
  // Otherwise everything is summed into one opaque node. For example, a.b(x) has a callee weight
  // of 4 (2 for a, plus 2 for the attribute), plus 2 for x, plus 1, giving 7.
  uint64_t total = tree_weight(callee) + keyword_weight + extra + 1;
  for (const SyntaxNode& a : positional) total += tree_weight(a);
  return opaque(total);
}

bool ends_slice_part(const TokenCursor& c) { return at_op(c, ",") || at_op(c, ":") || at_op(c, "]"); }

// Each comma-separated item is an expression or a slice. A slice item adds 1 for its colons plus
// the weights of its present parts, and the whole subscript adds 2 to the primary. For example,
// a[1:2] weighs 2 + (1 + 1 + 1) + 2 = 7.
[[nodiscard]] Parsed parse_subscript(TokenCursor& c, const SyntaxNode& primary) {
  advance(c);  // "["
  uint64_t weight = 0;
  while (true) {
    if (at_op(c, "]")) break;
    if (!at_op(c, ":")) {
      TRY_ASSIGN(SyntaxNode start, parse_conditional(c));
      weight += tree_weight(start);
    }
    if (at_op(c, ":")) {
      advance(c);
      if (!ends_slice_part(c)) {
        TRY_ASSIGN(SyntaxNode upper, parse_conditional(c));
        weight += tree_weight(upper);
      }
      while (at_op(c, ":")) {
        advance(c);
        if (!ends_slice_part(c)) {
          TRY_ASSIGN(SyntaxNode step, parse_conditional(c));
          weight += tree_weight(step);
        }
      }
      weight += 1;
    }
    if (!at_op(c, ",")) break;
    advance(c);
  }
  if (!at_op(c, "]")) return fail();
  advance(c);
  return opaque(tree_weight(primary) + weight + 2);
}

// A name: the three constants (no value the reader needs), a keyword (not an expression), or an
// identifier.
[[nodiscard]] Parsed parse_name_atom(TokenCursor& c) {
  // True, False and None become a default-constructed node and consume their token. Any other
  // keyword is a syntax failure rather than an identifier.
  const ExprToken& t = current(c);
  if (t.text == "False" || t.text == "True" || t.text == "None") {
    advance(c);
    return SyntaxNode{};
  }
  if (is_keyword(t.text)) return fail();
  SyntaxNode n;
  n.tag = SyntaxNode::Tag::Identifier;
  n.text = t.text;
  advance(c);
  return n;
}

// "(...)": the empty tuple, a generator, a parenthesised expression (which stays itself), or a
// tuple.
[[nodiscard]] Parsed parse_parenthesised(TokenCursor& c) {
  // A single parenthesised expression is returned unchanged, so (x+1)*2 keeps its structure.
  // Parentheses themselves add no weight.
  advance(c);  // "("
  if (at_op(c, ")")) {
    advance(c);
    // The empty tuple weighs 2.
    return opaque(2);
  }
  TRY_ASSIGN(SyntaxNode element, parse_named_expr(c));
  if (at_name(c, "for")) {
    TRY_ASSIGN(auto w, parse_comprehension(c, tree_weight(element)));
    if (!at_op(c, ")")) return fail();
    advance(c);
    // A generator expression weighs only what its comprehension counts, with no extra for the
    // parentheses.
    return opaque(w);
  }
  if (at_op(c, ")")) {
    advance(c);
    return element;
  }
  uint64_t total = tree_weight(element);
  // A comma makes a tuple, and a trailing comma is allowed, so "(x,)" is a one-element tuple
  // weighing 2 + 2 = 4.
  while (at_op(c, ",")) {
    advance(c);
    if (at_op(c, ")")) break;
    TRY_ASSIGN(SyntaxNode more, parse_named_expr(c));
    total += tree_weight(more);
  }
  if (!at_op(c, ")")) return fail();
  advance(c);
  return opaque(total + 2);
}

// "[...]": a list display or a list comprehension.
[[nodiscard]] Parsed parse_list_display(TokenCursor& c) {
  // A comprehension ends the element loop, so anything after it other than "]" is a syntax
  // failure.
  advance(c);  // "["
  uint64_t total = 0;
  while (!at_op(c, "]")) {
    TRY_ASSIGN(SyntaxNode element, parse_named_expr(c));
    if (at_name(c, "for")) {
      TRY_ASSIGN(auto w, parse_comprehension(c, tree_weight(element)));
      total += w;
      break;
    }
    total += tree_weight(element);
    if (at_op(c, ",")) {
      advance(c);
    } else if (!at_op(c, "]")) {
      return fail();
    }
  }
  if (!at_op(c, "]")) return fail();
  advance(c);
  return opaque(total + 2);
}

// "{...}": a set or dict display (with "**" unpacking) or their comprehensions. A comprehension's
// weight replaces that of its last item, which it already counts.
[[nodiscard]] Parsed parse_brace_display(TokenCursor& c) {
  // A leading "**" is skipped without adding weight. For "{x: y for x in z}", total is 2 + 2 = 4,
  // the comprehension gives 2 + 1 + (2 + 2 + 1) = 8, total becomes 4 - 2 + 8 = 10, and the display
  // weighs 11.
  advance(c);  // "{"
  uint64_t total = 0;
  while (!at_op(c, "}")) {
    if (at_op(c, "**")) advance(c);
    TRY_ASSIGN(SyntaxNode item, parse_named_expr(c));
    uint64_t last = tree_weight(item);
    total += last;
    if (at_op(c, ":")) {
      advance(c);
      TRY_ASSIGN(SyntaxNode value, parse_conditional(c));
      last = tree_weight(value);
      total += last;
    }
    if (at_name(c, "for")) {
      TRY_ASSIGN(auto w, parse_comprehension(c, last));
      total = total - last + w;
      break;
    }
    if (at_op(c, ",")) {
      advance(c);
    } else if (!at_op(c, "}")) {
      return fail();
    }
  }
  if (!at_op(c, "}")) return fail();
  advance(c);
  return opaque(total + 1);
}

[[nodiscard]] Parsed parse_atom(TokenCursor& c) {
  // The token is read through a reference into the list, and only its kind is switched on before
  // other helpers advance.
  const ExprToken& t = current(c);
  switch (t.kind) {
    case ExprTokenKind::Number: {
      // The literal's text must be valid on its own; an invalid literal is a syntax failure, not a
      // refusal with a message.
      auto node = parse_number_literal(t.text);
      if (!node) return fail();
      advance(c);
      return std::move(*node);
    }
    case ExprTokenKind::Name: return parse_name_atom(c);
    case ExprTokenKind::Str:  // adjacent strings are one literal
      while (current(c).kind == ExprTokenKind::Str) advance(c);
      // A run of adjacent strings is consumed as one literal and becomes a default-constructed
      // node.
      return SyntaxNode{};
    case ExprTokenKind::End: return fail();
    case ExprTokenKind::Op: break;
  }
  if (at_op(c, "...")) {
    advance(c);
    return SyntaxNode{};
  }
  if (at_op(c, "(")) return parse_parenthesised(c);
  if (at_op(c, "[")) return parse_list_display(c);
  if (at_op(c, "{")) return parse_brace_display(c);
  return fail();
}

// Postfix operations chain left to right: calls, subscripts and attributes. An attribute collapses
// the node so far into an opaque node weighing 2 more, so "a.b" weighs 4.
[[nodiscard]] Parsed parse_primary(TokenCursor& c) {
  TRY_ASSIGN(SyntaxNode node, parse_atom(c));
  while (true) {
    if (at_op(c, "(")) {
      TRY_ASSIGN(SyntaxNode call, parse_call(c, std::move(node)));
      node = std::move(call);
    } else if (at_op(c, "[")) {
      TRY_ASSIGN(SyntaxNode sub, parse_subscript(c, node));
      node = std::move(sub);
    } else if (at_op(c, ".")) {
      advance(c);
      // The attribute must be a non-keyword name; both the "." and the name are consumed.
      if (current(c).kind != ExprTokenKind::Name || is_keyword(current(c).text)) return fail();
      advance(c);
      node = opaque(tree_weight(node) + 2);
    } else {
      return node;
    }
  }
}

// The operand of unary + or - is another factor, whose primary takes any "**" first. So -x**2 is
// -(x**2), and 2**-1 is allowed because the exponent is itself a factor.
[[nodiscard]] Parsed parse_factor(TokenCursor& c) {
  Depth depth(c);
  if (depth.too_deep()) return std::unexpected(ParseFailure::TooDeep);
  if (at_op(c, "+") || at_op(c, "-")) {
    // The sign is taken from the first byte of the token, which is '+' or '-' here.
    const char32_t op = static_cast<char32_t>(current(c).text[0]);
    advance(c);
    TRY_ASSIGN(SyntaxNode operand, parse_factor(c));
    SyntaxNode n;
    n.tag = SyntaxNode::Tag::UnaryOp;
    n.op = op;
    n.children.push_back(std::move(operand));
    return n;
  }
  if (at_op(c, "~")) {
    advance(c);
    TRY_ASSIGN(SyntaxNode operand, parse_factor(c));
    // Bitwise inversion collapses the operand, adding 2.
    return opaque(tree_weight(operand) + 2);
  }
  if (at_name(c, "await")) return fail();
  TRY_ASSIGN(SyntaxNode base, parse_primary(c));
  if (!at_op(c, "**")) return base;
  advance(c);
  TRY_ASSIGN(SyntaxNode exponent, parse_factor(c));
  SyntaxNode n;
  n.tag = SyntaxNode::Tag::BinaryOp;
  // '^' marks the power in the tree; the converter handles it in its default branch. Recursing
  // into parse_factor for the exponent makes a**b**c right-associative.
  n.op = U'^';
  n.children.push_back(std::move(base));
  n.children.push_back(std::move(exponent));
  return n;
}

// A lambda's parameter list is skimmed, not parsed. Only names and the tokens * , / = ** may
// appear before the colon; names are counted, and the result weighs the body plus 2 per name plus
// 2. For example, "lambda x: x" weighs 2 + 2 + 2 = 6.
[[nodiscard]] Parsed parse_conditional(TokenCursor& c) {
  Depth depth(c);
  if (depth.too_deep()) return std::unexpected(ParseFailure::TooDeep);
  if (at_name(c, "lambda")) {
    advance(c);
    uint64_t names = 0;
    while (true) {
      const ExprToken& t = current(c);
      if (t.kind == ExprTokenKind::Name) {
        if (is_keyword(t.text)) return fail();
        advance(c);
        ++names;
      } else if (at_op(c, ":")) {
        advance(c);
        break;
      } else if (at_op(c, "*") || at_op(c, ",") || at_op(c, "/") || at_op(c, "=") || at_op(c, "**")) {
        advance(c);
      } else {
        return fail();
      }
    }
    TRY_ASSIGN(SyntaxNode body, parse_conditional(c));
    return opaque(tree_weight(body) + 2 * names + 2);
  }
  TRY_ASSIGN(SyntaxNode value, parse_disjunction(c));
  // "a if b else c" collapses to the three weights plus 1. An "if" with no "else" is a syntax
  // failure.
  if (!at_name(c, "if")) return value;
  advance(c);
  TRY_ASSIGN(SyntaxNode condition, parse_disjunction(c));
  if (!at_name(c, "else")) return fail();
  advance(c);
  TRY_ASSIGN(SyntaxNode alternative, parse_conditional(c));
  return opaque(tree_weight(value) + tree_weight(condition) + tree_weight(alternative) + 1);
}

// The element weight plus 1, then for each "for" clause the target's and source's weights plus 1,
// and each "if" condition's weight. The target is parsed at bitwise-or level so that the following
// "in" is not taken as a comparison. For example, "x for x in y" weighs 2 + 1 + (2 + 2 + 1) = 8.
[[nodiscard]] std::expected<uint64_t, ParseFailure> parse_comprehension(TokenCursor& c,
                                                                        uint64_t element_weight) {
  uint64_t weight = element_weight + 1;
  while (at_name(c, "for")) {
    advance(c);
    TRY_ASSIGN(auto target, parse_bitwise_or(c));
    if (!at_name(c, "in")) return fail();
    advance(c);
    TRY_ASSIGN(auto source, parse_disjunction(c));
    weight += tree_weight(target) + tree_weight(source) + 1;
    while (at_name(c, "if")) {
      advance(c);
      TRY_ASSIGN(auto condition, parse_disjunction(c));
      weight += tree_weight(condition);
    }
  }
  return weight;
}

// Used for every radix when checking underscores; whether a digit fits the radix is checked
// afterwards.
bool hex_digit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Underscores only between hexadecimal digits, then removed.
std::optional<std::string> strip_digit_underscores(std::string_view s) {
  // An underscore is refused at either end or beside any character that is not a hexadecimal
  // digit, so "1_000" becomes "1000", while "1__0" and "_1" fail.
  if (!s.empty() && (s.front() == '_' || s.back() == '_')) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_') {
      if (i == 0 || i + 1 >= s.size() || !hex_digit(s[i - 1]) || !hex_digit(s[i + 1])) return std::nullopt;
      continue;
    }
    out += s[i];
  }
  return out;
}

// True for an empty string, so callers test emptiness separately where it matters.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

// Letters are lowercased first, so prefixes and exponents match case-insensitively. For example,
// "0x_FF" becomes "0x_ff", then digits "_ff", then one leading underscore is dropped to give "ff",
// which reads as 255.
std::optional<SyntaxNode> parse_number_literal(std::string_view literal) {
  std::string text(literal);
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    const int radix = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    std::string_view digits = std::string_view(text).substr(2);
    if (!digits.empty() && digits[0] == '_') digits.remove_prefix(1);
    auto stripped = strip_digit_underscores(digits);
    if (!stripped || stripped->empty()) return std::nullopt;
    for (char ch : *stripped) {
      // Digits map to their values and letters to 10 and up; any other character maps to 99, so
      // every character outside the radix is refused. For example, 'g' gives 16, which is too
      // large even in base 16.
      const int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'z' ? ch - 'a' + 10 : 99;
      if (v >= radix) return std::nullopt;
    }
    SyntaxNode n;
    n.tag = SyntaxNode::Tag::IntLiteral;
    n.integer.set_str(*stripped, radix);
    return n;
  }
  // An imaginary literal is validated by parsing its text without the "j", but yields only a
  // default-constructed node.
  if (!text.empty() && text.back() == 'j') {
    if (!parse_number_literal(std::string_view(text).substr(0, text.size() - 1))) return std::nullopt;
    return SyntaxNode{};
  }
  auto stripped = strip_digit_underscores(text);
  if (!stripped) return std::nullopt;
  const std::string& s = *stripped;
  if (all_digits(s)) {
    if (s.empty()) return std::nullopt;
    // A decimal integer may not start with 0 unless it is all zeros: "00" is accepted, "007" is
    // refused.
    if (s.size() >= 2 && s[0] == '0' && s.find_first_not_of('0') != std::string::npos) return std::nullopt;
    SyntaxNode n;
    n.tag = SyntaxNode::Tag::IntLiteral;
    n.integer.set_str(s, 10);
    return n;
  }
  std::string_view mantissa = s;
  const size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string_view exponent = std::string_view(s).substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    // The exponent needs at least one digit after an optional sign, so "1e" and "1e+" are refused.
    if (exponent.empty() || !all_digits(exponent)) return std::nullopt;
    mantissa = std::string_view(s).substr(0, e);
  }
  // The mantissa needs at most one dot and at least one digit, so "." and "1.2.3" are refused.
  if (std::count(mantissa.begin(), mantissa.end(), '.') > 1 || mantissa.empty() || mantissa == ".")
    return std::nullopt;
  if (!std::all_of(mantissa.begin(), mantissa.end(),
                   [](char ch) { return ch == '.' || (ch >= '0' && ch <= '9'); }))
    return std::nullopt;
  if (mantissa.find('.') == std::string_view::npos && e == std::string::npos) return std::nullopt;
  // The whole stripped text, exponent included, is read; the checks above guarantee it has decimal
  // form.
  auto value = read_decimal_float(s);
  if (!value) return std::nullopt;
  SyntaxNode n;
  n.tag = SyntaxNode::Tag::FloatLiteral;
  n.number = *value;
  return n;
}

// The entry point for each top-level item and display element. "*a" is parsed at bitwise-or level
// and weighs the operand's weight plus 2; "a := b" weighs both sides plus 1. Without either, the
// conditional's node passes through unchanged.
[[nodiscard]] Parsed parse_named_expr(TokenCursor& c) {
  Depth depth(c);
  if (depth.too_deep()) return std::unexpected(ParseFailure::TooDeep);
  if (at_op(c, "*")) {
    advance(c);
    TRY_ASSIGN(SyntaxNode operand, parse_bitwise_or(c));
    return opaque(tree_weight(operand) + 2);
  }
  TRY_ASSIGN(SyntaxNode left, parse_conditional(c));
  if (!at_op(c, ":=")) return left;
  advance(c);
  TRY_ASSIGN(SyntaxNode right, parse_conditional(c));
  return opaque(tree_weight(left) + tree_weight(right) + 1);
}

// Literals weigh 1 and identifiers 2. An operator weighs 2 plus its operands, and a call weighs 3
// plus its keyword weight plus its arguments. For example, x + 1 weighs 2 + 1 + 2 = 5, and sin(x)
// weighs 3 + 0 + 2 = 5.
uint64_t tree_weight(const SyntaxNode& node) {
  switch (node.tag) {
    case SyntaxNode::Tag::IntLiteral:
    case SyntaxNode::Tag::FloatLiteral:
    case SyntaxNode::Tag::OtherLiteral: return 1;
    case SyntaxNode::Tag::Identifier: return 2;
    case SyntaxNode::Tag::BinaryOp: return tree_weight(node.children[0]) + tree_weight(node.children[1]) + 2;
    case SyntaxNode::Tag::UnaryOp: return tree_weight(node.children[0]) + 2;
    case SyntaxNode::Tag::Call: {
      uint64_t w = 3 + node.weight;
      for (const SyntaxNode& a : node.children) w += tree_weight(a);
      return w;
    }
    case SyntaxNode::Tag::Opaque: return node.weight;
  }
  // Reached only for a tag outside the enumerators handled above.
  return 0;
}

}  // namespace orvane
