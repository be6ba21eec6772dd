// From a syntax tree to a canonical expression: exact numbers, pi and e, the symbols x, y, z and
// t, + - * / and powers whose numeric exponents stay within 64 in size, and the elementary
// functions of one argument. Everything else is refused with a message.
#include <cmath>

#include "engine/runtime/num.hpp"
#include "engine/runtime/pyfrac.hpp"
#include "engine/runtime/sym/sym.hpp"
#include "engine/runtime/symparse/symparse.hpp"
#include "engine/runtime/try.hpp"

namespace orvane {
namespace {

using Converted = std::expected<SymExpr, std::string>;

// The only names read as symbols besides pi and e. Each is matched exactly, case included, and
// becomes a symbol of the same name; kSymbolList repeats them for the refusal message and must be
// kept in step.
constexpr const char* kSymbols[] = {"x", "y", "z", "t"};
constexpr const char* kSymbolList = "x, y, z, t";

// Pairs a call name with its function kind. Several names can share one kind (asin and arcsin, log
// and ln), and an empty kind sends the call to sym_sqrt instead of sym_func.
struct FunctionName {
  const char* name;
  std::optional<SymFunc> kind;  // none: the square root
};
// clang-format off
constexpr FunctionName kFunctions[] = {
    {"sin", SymFunc::Sin},     {"cos", SymFunc::Cos},       {"tan", SymFunc::Tan},   {"sec", SymFunc::Sec},
    {"csc", SymFunc::Csc},     {"cot", SymFunc::Cot},       {"asin", SymFunc::Asin}, {"arcsin", SymFunc::Asin},
    {"acos", SymFunc::Acos},   {"arccos", SymFunc::Acos},   {"atan", SymFunc::Atan}, {"arctan", SymFunc::Atan},
    {"sinh", SymFunc::Sinh},   {"cosh", SymFunc::Cosh},     {"tanh", SymFunc::Tanh}, {"exp", SymFunc::Exp},
    {"log", SymFunc::Log},     {"ln", SymFunc::Log},        {"sqrt", std::nullopt},
};
// clang-format on

std::unexpected<std::string> unsupported(std::string_view text) {
  // The message quotes the whole text handed to tree_to_sym, not the subtree that failed, because
  // the same text is passed unchanged down the recursion.
  return std::unexpected("unsupported syntax in " + str_repr(text));
}

}  // namespace

// Gives the absolute value of an exponent only when it has no symbols and evaluates to a plain
// number; otherwise nullopt. Symbolic exponents such as x**y therefore escape the limit. For
// example, an exponent of -70 gives 70, and 2*pi gives about 6.28.
std::optional<double> exponent_magnitude(const SymExpr& exponent) {
  if (!has_no_symbols(exponent)) return std::nullopt;
  SymF64 v = sym_to_f64(exponent);
  if (v.status != SymF64Status::Number) return std::nullopt;
  return std::fabs(v.value);
}

// Converts recursively. Each failing child returns at once through TRY_ASSIGN, so the first
// refusal in left-to-right order decides the message.
[[nodiscard]] std::expected<SymExpr, std::string> tree_to_sym(const SyntaxNode& node, std::string_view text) {
  switch (node.tag) {
    case SyntaxNode::Tag::IntLiteral: return sym_number(Rational(node.integer));
    case SyntaxNode::Tag::FloatLiteral: {
      // Float literals become exact rationals rather than doubles; if that fails, the literal is
      // refused like any other unsupported syntax.
      auto q = parse_fraction(node.number);
      if (!q) return unsupported(text);
      return sym_number(std::move(*q));
    }
    // Opaque nodes stand for every construct the grammar collapsed (tuples, subscripts,
    // comparisons, lambdas and so on), so refusing them here rejects all of those by tag alone.
    case SyntaxNode::Tag::OtherLiteral:
    case SyntaxNode::Tag::Opaque: return unsupported(text);
    case SyntaxNode::Tag::Identifier: {
      if (node.text == "pi") return sym_constant(SymKind::Pi);
      if (node.text == "e") return sym_constant(SymKind::E);
      for (const char* s : kSymbols)
        if (node.text == s) return sym_symbol(s);
      return std::unexpected("unknown name " + str_repr(node.text) + " (this capability uses " + kSymbolList +
                             ")");
    }
    case SyntaxNode::Tag::BinaryOp: {
      // The left operand is converted before the right, so an error on the left is the one
      // reported.
      TRY_ASSIGN(auto left, tree_to_sym(node.children[0], text));
      TRY_ASSIGN(auto right, tree_to_sym(node.children[1], text));
      switch (node.op) {
        case U'+': return sym_add2(left, right);
        case U'-': return sym_sub(left, right);
        case U'*': return sym_mul2(left, right);
        case U'/':
          // The test is made on the converted divisor, not on its syntax.
          if (is_zero(right)) return std::unexpected(std::string("division by zero in the expression"));
          return sym_div(left, right);
        // The grammar builds BinaryOp only for + - * / and for '^', which it uses for "**", so
        // this branch is the power. x**64 passes, x**65 and x**-65 are refused, and x**y passes
        // because its size is unknown.
        default: {
          std::optional<double> size = exponent_magnitude(right);
          if (size && *size > 64.0)
            return std::unexpected(std::string("exponents are limited to 64 in size"));
          return sym_pow(left, right);
        }
      }
    }
    case SyntaxNode::Tag::UnaryOp: {
      TRY_ASSIGN(auto operand, tree_to_sym(node.children[0], text));
      // Unary plus leaves the operand unchanged.
      return node.op == U'-' ? sym_neg(operand) : std::move(operand);
    }
    case SyntaxNode::Tag::Call: {
      const FunctionName* f = nullptr;
      // A plain scan of the whole table; the names are distinct, so at most one entry matches.
      for (const FunctionName& candidate : kFunctions)
        if (node.text == candidate.name) f = &candidate;
      // For a Call node the grammar stores the weight of its keyword arguments in weight. A
      // nonzero weight therefore means keyword arguments, and the call is refused, as is any call
      // with a name not in the table or an argument count other than one.
      if (f == nullptr || node.children.size() != 1 || node.weight != 0) return unsupported(text);
      TRY_ASSIGN(auto argument, tree_to_sym(node.children[0], text));
      if (!f->kind) return sym_sqrt(argument);
      return sym_func(*f->kind, std::move(argument));
    }
  }
  // Reached only for a tag outside the enumerators handled above.
  return unsupported(text);
}

// True when the expression, or any operand nested through Add, Mul, Pow or Func, is
// ComplexInfinity or NaN. Every other kind is treated as a defined leaf.
bool sym_is_undefined(const SymExpr& x) {
  switch (x.kind) {
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return true;
    case SymKind::Add:
    case SymKind::Mul:
    case SymKind::Pow:
    case SymKind::Func:
      for (const SymExpr& c : sym_items(x))
        if (sym_is_undefined(c)) return true;
      return false;
    default: return false;
  }
}

}  // namespace orvane
