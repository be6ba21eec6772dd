// The expression text reader behind S(text): rewrites of text as people type it ("2x^2",
// "sin²(x)", "(x+1)(x-1)"), a tokenizer of Python's expression syntax, a grammar that parses all
// of it into a weighted syntax tree (keeping structure only for what has a symbolic meaning), and
// the conversion of that tree into a canonical expression. The reader builds on the algebra
// (engine/runtime/sym/) and on the runtime's regular expressions and number reading; the symbolic values
// (engine/runtime/pysym/, for S(text)) build on the reader, never the other way.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/sym/symexpr.hpp"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// Tokens

enum class ExprTokenKind : uint8_t { Number, Name, Str, Op, End };

struct ExprToken {
  ExprTokenKind kind;
  std::string text;  // Number, Name and Op
};

// The tokens of a text, ending with one End token; none when the text cannot be tokenized.
std::optional<std::vector<ExprToken>> tokenize_expression(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Syntax tree

struct SyntaxNode {
  enum class Tag : uint8_t {
    IntLiteral,
    FloatLiteral,
    OtherLiteral,
    Identifier,
    BinaryOp,
    UnaryOp,
    Call,
    Opaque
  };
  Tag tag = Tag::OtherLiteral;
  mpz_class integer;                 // IntLiteral
  double number = 0.0;               // FloatLiteral
  std::string text;                  // Identifier; Call: the callee's name
  char32_t op = 0;                   // BinaryOp: + - * / or ^ (power); UnaryOp: + or -
  std::vector<SyntaxNode> children;  // BinaryOp: left, right; UnaryOp: operand; Call: arguments
  uint64_t weight = 0;               // Opaque: its weight; Call: the weight of keyword arguments
};

struct TokenCursor {
  std::vector<ExprToken> tokens;
  size_t pos = 0;
  uint32_t depth = 0;  // nesting of the rules now open
};

enum class ParseFailure : uint8_t {
  Syntax,   // the text cannot be read
  TooDeep,  // nesting beyond any text the reader accepts
};

// One expression (the grammar's named_expr) at the cursor.
[[nodiscard]] std::expected<SyntaxNode, ParseFailure> parse_named_expr(TokenCursor& cursor);
uint64_t tree_weight(const SyntaxNode& node);
// A number literal's node, or none when the literal is malformed.
std::optional<SyntaxNode> parse_number_literal(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Conversion and the reader

// The tree as a canonical expression, or the message that refuses it; `text` is the expression
// text as the reader was given it.
[[nodiscard]] std::expected<SymExpr, std::string> tree_to_sym(const SyntaxNode& node, std::string_view text);
// The absolute numeric value of an exponent without symbols; none when it has a symbol or no
// finite double value.
std::optional<double> exponent_magnitude(const SymExpr& exponent);
// True when complex infinity or nan occurs anywhere in the expression.
bool sym_is_undefined(const SymExpr& x);
// S(text): the expression, or the English message that says why it cannot be read.
[[nodiscard]] std::expected<SymExpr, std::string> parse_expression(std::string_view text);

}  // namespace orvane
