// Equation relations: solving the pack's solved forms for a target, the diagnostics of inputs
// that admit no answer, and the relation branch of solve.
//
// A relation is trusted only as far as its error bounds allow: every candidate is refined on the
// relation's own residual, checked against its sign constraint and residual, and kept with an
// absolute error bound; what cannot be trusted becomes evidence (overflow, underflow,
// cancellation, impossible sign) that the diagnostics put into words.
#include "engine/relation.hpp"

#include <cmath>
#include <expected>
#include <limits>
#include <span>
#include <vector>

#include "engine/engine.hpp"
#include "engine/runtime/lib.hpp"
#include "engine/runtime/num.hpp"
#include "engine/solve_internal.hpp"
#include "engine/units.hpp"

namespace orvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSmallestNormal = 2.2250738585072014e-308;

bool finite(ComplexValue z) { return std::isfinite(z.re) && std::isfinite(z.im); }

std::optional<ComplexValue> finite_value(const ExprNode& node, const Bindings& bindings) {
  auto v = eval_complex(node, bindings);
  if (!v || !finite(*v)) return std::nullopt;
  return *v;
}

const RelationSymbol* find_symbol(std::span<const RelationSymbol> symbols, std::string_view name) {
  for (const RelationSymbol& s : symbols)
    if (s.name == name) return &s;
  return nullptr;
}

// The unit text of a quantity's kind; empty when the pack lacks the kind. Not the pack's
// kind_si_unit: that one leaves the kind "number" without a unit, as a procedure's plain numbers
// have none, while a relation's quantity can only be read in a kind the pack has, "number" among
// them, and is read, asked for and reported in that kind's unit.
std::string kind_unit(const Pack& pack, const RelationSymbol& s) {
  const QuantityKind* k = find_kind(pack, s.kind);
  return k ? k->unit : std::string();
}

// How messages name a quantity: its description, or its kind in words.
std::string label_of(const RelationSymbol& s) {
  return s.desc.empty() ? underscores_to_spaces(s.kind) : s.desc;
}

// ---- solving the forms --------------------------------------------------------------------

bool breaks(SignRule rule, double x) {
  return (rule == SignRule::Nonnegative && x < 0.0) || (rule == SignRule::Positive && x <= 0.0);
}

// The working state of one solve_forms call.
struct Evidence {
  std::vector<double> admissible;
  std::vector<double> bounds;
  std::vector<double> inadmissible;
  bool out_of_range = false;
  double out_of_range_magnitude = 0.0;
  bool sign_impossible = false;
  double impossible_sign = 0.0;
  double impossible_magnitude = 0.0;
  bool cancellation = false;

  void record_out_of_range(double m) {
    out_of_range = true;
    out_of_range_magnitude = m;
  }
};

// The form expression, then its variants: the nodes that may stand in for one another.
std::vector<const ExprNode*> form_and_variants(const RelationForm& form) {
  std::vector<const ExprNode*> nodes;
  nodes.push_back(&form.form);
  for (const ExprNode& v : form.variants) nodes.push_back(&v);
  return nodes;
}

const ExprNode* first_reliable(const std::vector<const ExprNode*>& nodes, const Bindings& b) {
  for (const ExprNode* n : nodes)
    if (is_reliable(*n, b)) return n;
  return nullptr;
}

// The form gave no finite value: the magnitude of a reliable node tells overflow (with or
// without an admissible sign) from a value that does not exist.
void no_finite_value(const RelationForm& form, SignRule rule, const Bindings& b, Evidence& ev) {
  const ExprNode* reliable = first_reliable(form_and_variants(form), b);
  if (!reliable) {
    if (contains_log1p(form.form)) ev.cancellation = true;
    return;
  }
  std::optional<double> m = magnitude_log10(*reliable, b);
  if (!m || *m <= 307.0) return;
  std::optional<double> s = expr_sign(*reliable, b);
  if (!s) {
    ev.cancellation = true;
  } else if (breaks(rule, *s)) {
    ev.sign_impossible = true;
    ev.impossible_sign = *s;
    ev.impossible_magnitude = *m;
  } else {
    ev.record_out_of_range(*m);
  }
}

// Newton steps on the relation's residual from x. Returns the refined candidate and its bound;
// a residual that cannot be evaluated near x leaves x as it was with an unknown bound.
std::pair<double, double> newton_refine(const Relation& relation, const Bindings& b, std::string_view target,
                                        double x) {
  const std::span<const ExprNode> terms = relation.residual_terms;
  std::optional<ResidualSum> R = residual_sum(terms, b, target, x);
  if (!R) return {x, kInf};
  const double start = x;
  double d = std::numeric_limits<double>::quiet_NaN();
  for (int step = 0; step < 6; ++step) {
    const double h = std::fmax(std::fabs(x), 1e-300) * 1e-7;
    std::optional<ResidualSum> plus = residual_sum(terms, b, target, x + h);
    std::optional<ResidualSum> minus = residual_sum(terms, b, target, x - h);
    if (!plus || !minus) return {start, kInf};
    d = (plus->sum - minus->sum) / (2.0 * h);
    // Stop once the residual is within its own rounding error, or the slope is of no use.
    if (R->sum == 0.0 || 2.0 * R->error >= std::fabs(R->sum) || d == 0.0 || !std::isfinite(d)) break;
    const double next = x - R->sum / d;
    // A step of more than 0.1% means the form's value was not near a root of this residual.
    if (!std::isfinite(next) || std::fabs(next - x) > std::fmax(std::fabs(x), 1e-300) * 0.001) break;
    std::optional<ResidualSum> R_next = residual_sum(terms, b, target, next);
    if (!R_next) return {start, kInf};
    if (std::fabs(R_next->sum) >= std::fabs(R->sum)) break;
    x = next;
    R = R_next;
  }
  const double bound = (d != 0.0 && std::isfinite(d)) ? (R->error + std::fabs(R->sum)) / std::fabs(d) : kInf;
  return {x, bound};
}

// Works one form through to a candidate, or to evidence of why it gives none.
void work_form(const Relation& relation, const RelationForm& form, std::string_view target, SignRule rule,
               const Bindings& b, Evidence& ev) {
  // First choice: the form expression when it is finite, else its alternative or a variant.
  auto first = eval_complex(form.form, b);
  if (!first) return;
  const ExprNode* chosen = nullptr;
  ComplexValue current;
  if (finite(*first)) {
    chosen = &form.form;
    current = *first;
  } else {
    const ExprNode* variant = nullptr;
    std::optional<ComplexValue> variant_value;
    for (const ExprNode& v : form.variants) {
      if (auto value = finite_value(v, b)) {
        variant = &v;
        variant_value = value;
        break;
      }
    }
    std::optional<ComplexValue> alt_value = form.alt ? finite_value(*form.alt, b) : std::nullopt;
    if (alt_value) {
      chosen = &*form.alt;
      current = *alt_value;
    } else if (variant) {
      chosen = variant;
      current = *variant_value;
    } else {
      no_finite_value(form, rule, b, ev);
      return;
    }
  }

  // Least relative error among the equivalent variants; ties keep the earlier choice.
  for (const ExprNode& v : form.variants) {
    auto candidate = eval_with_error(v, b);
    auto incumbent = eval_with_error(*chosen, b);
    if (!candidate || !incumbent) continue;
    const double current_modulus = cx_abs(current);
    const double incumbent_relative = current_modulus == 0.0 ? kInf : incumbent->bound / current_modulus;
    const double modulus = cx_abs(candidate->value);
    if (finite(candidate->value) && modulus > 0.0 && incumbent_relative > candidate->bound / modulus) {
      chosen = &v;
      current = candidate->value;
    }
  }

  if (!is_reliable(*chosen, b)) {
    for (const ExprNode& v : form.variants) {
      if (!is_reliable(v, b)) continue;
      if (auto value = finite_value(v, b)) {
        chosen = &v;
        current = *value;
        break;
      }
    }
  }

  // Underflow and exact zeros: is the zero real, lost to cancellation, or an underflow?
  if (current.im == 0.0 && current.re != 0.0 && std::fabs(current.re) < kSmallestNormal) {
    ev.record_out_of_range(std::log10(std::fabs(current.re)));
    return;
  }
  if (current.re == 0.0 && current.im == 0.0) {
    if (!is_reliable(*chosen, b) && contains_log1p(*chosen)) {
      const ExprNode* reliable = first_reliable(form_and_variants(form), b);
      if (!reliable) {
        ev.cancellation = true;
        return;
      }
      if (rule == SignRule::Positive) {
        std::optional<double> m = magnitude_log10(*reliable, b);
        if (m && *m < -307.0)
          ev.record_out_of_range(*m);
        else
          ev.cancellation = true;
        return;
      }
      // A reliable node for a target that may be zero: the zero stands.
    }
    std::optional<double> m = magnitude_log10(*chosen, b);
    if (rule == SignRule::Positive && m && *m < -307.0) {
      ev.record_out_of_range(*m);
      return;
    }
  }

  // The candidate.
  if (std::fabs(current.im) > std::fmax(std::fabs(current.re), 1.0) * 1e-9) return;
  double x = current.re == 0.0 ? 0.0 : current.re;  // -0 reads as +0
  auto chosen_bounded = eval_with_error(*chosen, b);
  double newton_bound = kInf;
  if (chosen_bounded && x != 0.0 && chosen_bounded->bound >= std::fabs(x)) {
    x = 0.0;  // no digit of the value survives its error bound
  } else if (x != 0.0) {
    std::tie(x, newton_bound) = newton_refine(relation, b, target, x);
  }

  if (breaks(rule, x)) {
    ev.inadmissible.push_back(x);
    return;
  }
  Bindings with_target = b;
  with_target[std::string(target)] = x;
  std::optional<RelativeResidual> r = relative_residual(relation, with_target);
  if (!r) return;
  if (!(r->ratio <= 1e-9 || 4.0 * r->error >= r->ratio)) return;
  for (double v : ev.admissible)
    if (std::fabs(x - v) <= std::fmax(std::fabs(v), 1.0) * 1e-6) return;
  const double form_bound = chosen_bounded ? chosen_bounded->bound : kInf;
  ev.admissible.push_back(x);
  ev.bounds.push_back(std::isnan(newton_bound) ? form_bound : std::fmin(form_bound, newton_bound));
}

}  // namespace

std::optional<ResidualSum> residual_sum(std::span<const ExprNode> terms, const Bindings& bindings,
                                        std::string_view target, double x) {
  Bindings b = bindings;
  b[std::string(target)] = x;
  ResidualSum total;
  for (const ExprNode& term : terms) {
    auto v = eval_with_error(term, b);
    if (!v || !std::isfinite(v->value.re) || v->value.im != 0.0) return std::nullopt;
    total.sum += v->value.re;
    total.error += v->bound;
  }
  return total;
}

std::optional<RelativeResidual> relative_residual(const Relation& relation, const Bindings& bindings) {
  ComplexValue S{0.0, 0.0};
  double A = 0.0;
  double E = 0.0;
  for (const ExprNode& term : relation.residual_terms) {
    auto v = eval_with_error(term, bindings);
    if (!v || !finite(v->value)) return std::nullopt;
    S = {S.re + v->value.re, S.im + v->value.im};
    A += cx_abs(v->value);
    E += v->bound;
  }
  double B = 0.0;
  for (const ExprNode& term : relation.residual_bounded) {
    auto v = finite_value(term, bindings);
    if (!v) return std::nullopt;
    B += cx_abs(*v);
  }
  const double scale = std::fmax(A, B);
  if (scale > 0.0) return RelativeResidual{cx_abs(S) / scale, E / scale};
  return RelativeResidual{0.0, 0.0};
}

RelationOutcome solve_forms(const Relation& relation, std::string_view target, const Bindings& bindings) {
  RelationOutcome out;
  out.name = std::string(target);
  for (const RelationSymbol& s : relation.symbols) {
    auto it = bindings.find(s.name);
    if (it == bindings.end()) continue;
    if (breaks(s.sign, it->second)) {
      out.kind = RelationOutcome::Kind::InputSign;
      out.value = it->second;
      out.name = s.name;
      return out;
    }
  }
  const RelationSymbol* target_symbol = find_symbol(relation.symbols, target);
  const SignRule rule = target_symbol ? target_symbol->sign : SignRule::Any;
  const std::vector<RelationForm>* forms = relation.forms_for(target);
  if (!forms || forms->empty()) {
    out.kind = RelationOutcome::Kind::NoSolution;
    return out;
  }

  Evidence ev;
  for (const RelationForm& form : *forms) work_form(relation, form, target, rule, bindings, ev);

  if (ev.admissible.size() == 1) {
    const double x = ev.admissible[0];
    const double bound = ev.bounds[0];
    if (std::isfinite(bound) && bound >= std::fabs(x)) {
      // Not even the sign is certain: the value is zero within its bound.
      if (rule == SignRule::Positive) {
        out.kind = RelationOutcome::Kind::Inadmissible;
        out.values = {0.0};
      } else {
        out.kind = RelationOutcome::Kind::Solved;
        out.value = 0.0;
        out.bound = bound;
      }
      return out;
    }
    out.kind = RelationOutcome::Kind::Solved;
    out.value = x;
    out.bound = bound;
    return out;
  }
  if (ev.admissible.size() > 1) {
    out.kind = RelationOutcome::Kind::Multiple;
    out.values = ev.admissible;
    return out;
  }
  if (ev.out_of_range) {
    out.kind = RelationOutcome::Kind::OutOfRange;
    out.magnitude = ev.out_of_range_magnitude;
  } else if (ev.sign_impossible) {
    out.kind = RelationOutcome::Kind::SignImpossible;
    out.sign = ev.impossible_sign;
    out.magnitude = ev.impossible_magnitude;
  } else if (ev.cancellation) {
    out.kind = RelationOutcome::Kind::Cancellation;
  } else if (!ev.inadmissible.empty()) {
    out.kind = RelationOutcome::Kind::Inadmissible;
    out.values = ev.inadmissible;
  } else {
    out.kind = RelationOutcome::Kind::NoSolution;
  }
  return out;
}

// ---- diagnostics --------------------------------------------------------------------------

namespace {

constexpr std::string_view kCannotAllHold =
    "These inputs cannot all hold at once: check each value and its unit.";

std::string requirement_of(const RelationSymbol& s) {
  if (s.sign == SignRule::Positive) return "greater than zero";
  if (s.sign == SignRule::Nonnegative) return "zero or more";
  return "valid";
}

}  // namespace

std::string diagnose_relation(std::span<const RelationSymbol> quantities, const Pack& pack,
                              const RelationOutcome& outcome, const GivenTexts& given) {
  const RelationSymbol* q = find_symbol(quantities, outcome.name);
  if (!q) return std::string();
  const std::string label = label_of(*q);
  const std::string& name = q->name;
  std::string unit = kind_unit(pack, *q);
  if (unit == "1") unit.clear();
  const std::string requirement = requirement_of(*q);
  auto with_unit = [&](double v) {
    std::string text = format_sig(v, 4);
    if (!unit.empty()) text += " " + unit;
    return text;
  };
  const std::string unit_part = unit.empty() ? std::string() : " " + unit;
  const std::string who = label + " (" + name + ")";

  using K = RelationOutcome::Kind;
  switch (outcome.kind) {
    case K::Solved: return std::string();
    case K::InputSign: {
      auto it = given.find(name);
      const std::string shown = it != given.end() ? it->second : with_unit(outcome.value);
      return who + " must be " + requirement + ", but it was given as " + shown + ". Check this input.";
    }
    case K::Inadmissible:
      if (outcome.values.empty()) return std::string();
      return "with these inputs, " + who + " would come out as " + with_unit(outcome.values[0]) +
             ", which is impossible: it must be " + requirement + ". " + std::string(kCannotAllHold);
    case K::NoSolution:
      return "with these inputs, no real value of " + who +
             " satisfies the formula (it would need, for example, the square root or logarithm of "
             "a negative number, or a division by zero). " +
             std::string(kCannotAllHold);
    case K::Multiple: {
      if (outcome.values.empty()) return std::string();
      std::vector<std::string> shown;
      for (double v : outcome.values) shown.push_back(with_unit(v));
      return "these inputs allow " + std::to_string(outcome.values.size()) + " values of " + who + ": " +
             join_texts(shown, ", ") +
             ". The formula alone cannot choose between them; use a capability or a condition "
             "that tells them apart.";
    }
    case K::OutOfRange:
      if (outcome.magnitude < 0.0)
        return "with these inputs, " + who + " comes out at about 1e" +
               magnitude_exponent_text(outcome.magnitude) + unit_part +
               ", smaller than the smallest number this program can represent (about 1e-308): it "
               "is effectively zero.";
      return "with these inputs, " + who + " comes out at about 1e" +
             magnitude_exponent_text(outcome.magnitude) + unit_part +
             ", larger than the largest number this program can represent (about 1e308).";
    case K::Cancellation:
      return "with these inputs " + who +
             " cannot be computed reliably: nearly equal quantities cancel in the formula and no "
             "digit of the result survives in double precision. Check each value and its unit.";
    case K::SignImpossible:
      return "with these inputs, " + who + " would come out at about " + (outcome.sign < 0.0 ? "-" : "") +
             "1e" + magnitude_exponent_text(outcome.magnitude) + unit_part +
             ", which is impossible: it must be " + requirement + ". " + std::string(kCannotAllHold);
  }
  return std::string();
}

std::string_view relation_outcome_code(const RelationOutcome& outcome) {
  using K = RelationOutcome::Kind;
  switch (outcome.kind) {
    case K::Solved: return kSolved;
    case K::Multiple: return kAmbiguous;
    case K::OutOfRange:
    case K::Cancellation: return kOutOfScope;
    case K::InputSign:
    case K::Inadmissible:
    case K::NoSolution:
    case K::SignImpossible: return kInvalidInput;
  }
  return kInvalidInput;
}

std::string relation_fallback_text(std::span<const RelationSymbol> quantities,
                                   const RelationOutcome& outcome) {
  using K = RelationOutcome::Kind;
  switch (outcome.kind) {
    case K::InputSign: {
      const RelationSymbol* q = find_symbol(quantities, outcome.name);
      return outcome.name + " = " + format_sig(outcome.value, 6) + " violates '" +
             (q ? std::string(sign_word(q->sign)) : std::string()) + "'.";
    }
    case K::Multiple: {
      std::vector<std::string> shown;
      for (double v : outcome.values) shown.push_back(format_sig(v, 6));
      return std::to_string(outcome.values.size()) + " admissible values for " + outcome.name + " (" +
             join_texts(shown, ", ") + "); the branch is not determined.";
    }
    case K::Cancellation: return outcome.name + " cannot be computed reliably.";
    case K::Solved:
    case K::Inadmissible:
    case K::NoSolution:
    case K::OutOfRange:
    case K::SignImpossible: return "no admissible real value for " + outcome.name + ".";
  }
  return "no admissible real value for " + outcome.name + ".";
}

// ---- resolving a caller's name --------------------------------------------------------------

std::optional<std::string> resolve_quantity(const Relation& relation, const Pack& pack,
                                            std::string_view text) {
  const std::vector<RelationSymbol>& symbols = relation.symbols;
  if (find_symbol(symbols, text)) return std::string(text);

  // The one quantity matching a test, or none when there are none or several.
  auto only = [&](auto&& matches) -> std::optional<std::string> {
    const RelationSymbol* found = nullptr;
    for (const RelationSymbol& s : symbols) {
      if (!matches(s)) continue;
      if (found) return std::nullopt;
      found = &s;
    }
    if (!found) return std::nullopt;
    return found->name;
  };
  auto count = [&](auto&& matches) {
    size_t n = 0;
    for (const RelationSymbol& s : symbols) n += matches(s) ? 1 : 0;
    return n;
  };

  if (size_t slash = text.find('/'); slash != std::string_view::npos) {
    const std::string_view kind = text.substr(0, slash);
    std::string_view role = text.substr(slash + 1);
    if (role.empty()) role = "plain";
    return only([&](const RelationSymbol& s) { return s.kind == kind && s.role == role; });
  }

  const std::string words = underscores_to_spaces(unicode_lower(trim_white_space(text)));
  std::string as_kind = words;
  for (char& c : as_kind)
    if (c == ' ') c = '_';
  auto by_kind = [&](const RelationSymbol& s) { return s.kind == as_kind; };
  if (count(by_kind) == 1) return only(by_kind);

  if (auto label = pack.labels.find(words); label != pack.labels.end()) {
    const PhraseLabel& l = label->second;
    auto by_kind_role = [&](const RelationSymbol& s) { return s.kind == l.kind && s.role == l.role; };
    if (count(by_kind_role) > 0) return only(by_kind_role);
    return only([&](const RelationSymbol& s) { return s.kind == l.kind; });
  }

  return only([&](const RelationSymbol& s) { return unicode_lower(s.desc) == words; });
}

// ---- the relation branch of solve -----------------------------------------------------------

namespace {

// "{name} ({kind in words}{/role}, {unit})"
std::string quantity_description(const Pack& pack, const RelationSymbol& s) {
  std::string text = s.name + " (" + underscores_to_spaces(s.kind);
  if (s.role != "plain") text += "/" + s.role;
  text += ", " + kind_unit(pack, s) + ")";
  return text;
}

std::string quantity_list(const Pack& pack, const Relation& relation) {
  std::vector<std::string> parts;
  for (const RelationSymbol& s : relation.symbols) parts.push_back(quantity_description(pack, s));
  return join_texts(parts, ", ");
}

SolveResult failed(std::string_view outcome, std::string message,
                   std::vector<std::pair<std::string, double>> si, const std::string& target) {
  SolveResult r = outcome_result(outcome, std::move(message));
  r.si = std::move(si);
  r.solved_for = target;
  return r;
}

// The quantities of one request: the given ones read into SI, then the defaults.
struct Quantities {
  Bindings bindings;
  std::vector<std::string> used;  // names in the order they were first bound
  GivenTexts given;
  std::vector<std::string> assumptions;

  void bind(const std::string& name, double value) {
    if (!bindings.contains(name)) used.push_back(name);
    bindings[name] = value;
  }
  std::vector<std::pair<std::string, double>> si() const {
    std::vector<std::pair<std::string, double>> values;
    for (const std::string& name : used) values.emplace_back(name, bindings.at(name));
    return values;
  }
};

// Each input under the quantity it names, read in that quantity's kind.
std::expected<Quantities, SolveResult> read_inputs(const Pack& pack, const Relation& rel, std::string_view key,
                                                   std::span<const NamedArg> inputs) {
  Quantities q;
  q.assumptions = rel.assumptions;
  for (const NamedArg& input : inputs) {
    std::optional<std::string> name = resolve_quantity(rel, pack, input.name);
    if (!name)
      return std::unexpected(outcome_result(kInvalidInput, "'" + input.name + "' is not an input of " +
                                                               std::string(key) + ". It takes: " +
                                                               quantity_list(pack, rel) + "."));
    const RelationSymbol& symbol = *find_symbol(rel.symbols, *name);
    const QuantityKind* kind = find_kind(pack, symbol.kind);
    // A quantity of a kind the pack lacks cannot be read: a defect of the pack data.
    if (!kind) return std::unexpected(internal_error_result());
    auto quantity = read_quantity(*kind, input.name, input.value);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    q.bind(*name, quantity->si);
    q.given[*name] = std::string(trim_white_space(format_sig(quantity->number, 6) + " " + quantity->unit_text));
  }
  return q;
}

// The quantity the caller asks for, if any; it must be a quantity of the relation not given.
std::expected<std::optional<std::string>, SolveResult> read_target(const Pack& pack, const Relation& rel,
                                                                   std::string_view key,
                                                                   std::optional<std::string_view> target_text,
                                                                   const Bindings& bindings) {
  if (!target_text) return std::nullopt;
  std::optional<std::string> target = resolve_quantity(rel, pack, *target_text);
  if (!target)
    return std::unexpected(outcome_result(kInvalidInput, "target '" + std::string(*target_text) +
                                                             "' is not a quantity of " + std::string(key) +
                                                             ". It has: " + quantity_list(pack, rel) + "."));
  if (bindings.contains(*target))
    return std::unexpected(
        outcome_result(kInvalidInput, *target + " is given as an input and asked for as the target."));
  return target;
}

// The defaults of the quantities neither given nor asked for, each with its assumption.
void bind_defaults(const Relation& rel, const std::optional<std::string>& target, Quantities& q) {
  for (const RelationSymbol& s : rel.symbols) {
    if (q.bindings.contains(s.name) || (target && *target == s.name) || !s.default_value) continue;
    const SymbolDefault& d = *s.default_value;
    auto unit = parse_unit(d.unit);
    if (!unit) continue;  // a default that cannot be read leaves the quantity missing
    q.bind(s.name, unit->offset + unit->scale * d.value);
    q.given[s.name] = "default: " + d.assumption.value_or(std::string());
    q.assumptions.push_back(d.assumption ? *d.assumption : "default " + s.name);
  }
}

// With no target asked for: the one missing quantity, or else the relation's left-hand side when
// it is missing.
std::optional<std::string> implied_target(const Relation& rel, std::span<const RelationSymbol* const> missing) {
  if (missing.size() == 1) return missing[0]->name;
  for (const RelationSymbol* s : missing)
    if (s->name == rel.lhs) return rel.lhs;
  return std::nullopt;
}

// The answer when the request leaves nothing to compute, or more than the target: nothing when
// exactly the target is missing.
std::optional<SolveResult> check_missing(const Pack& pack, const Relation& rel, std::string_view key,
                                         const std::optional<std::string>& target,
                                         std::span<const RelationSymbol* const> missing) {
  if (missing.empty())
    return outcome_result(kInvalidInput, "every quantity of " + std::string(key) +
                                             " is given; leave out the one to compute (or pass "
                                             "target=).");
  std::vector<std::string> unknowns;
  for (const RelationSymbol* s : missing)
    if (!target || s->name != *target)
      unknowns.push_back(s->name + " (" + (s->desc.empty() ? s->kind : s->desc) + ", " + kind_unit(pack, *s) +
                         ")");
  if (target && unknowns.empty()) return std::nullopt;
  const std::string& left_out = target ? *target : rel.lhs;
  std::vector<std::string> example;
  for (const RelationSymbol& s : rel.symbols)
    if (s.name != left_out) example.push_back(s.name + "='... " + kind_unit(pack, s) + "'");
  return outcome_result(kNeedsInput, std::string(key) + " needs " + join_texts(unknowns, ", ") +
                                         ". Example: solve(" + str_repr(key) + ", " + join_texts(example, ", ") +
                                         ").");
}

// The forms solved for the target, and the relation's residual at the value found. A value whose
// residual cannot be computed is no solution.
struct CheckedValue {
  RelationOutcome outcome;
  std::optional<RelativeResidual> residual;  // set when outcome is Solved
};

CheckedValue solve_and_check(const Relation& rel, const std::string& target, const Bindings& bindings) {
  CheckedValue checked{solve_forms(rel, target, bindings), std::nullopt};
  if (checked.outcome.kind != RelationOutcome::Kind::Solved) return checked;
  Bindings with_target = bindings;
  with_target[target] = checked.outcome.value;
  checked.residual = relative_residual(rel, with_target);
  if (!checked.residual) {
    checked.outcome.kind = RelationOutcome::Kind::NoSolution;
    checked.outcome.name = target;
  }
  return checked;
}

// The OUT_OF_SCOPE message of a value with too few certain digits (nearly equal quantities
// cancel), or nothing when enough digits are certain.
std::optional<std::string> cancellation_message(const Pack& pack, const Relation& rel, const std::string& target,
                                                double x, double bound) {
  const double relative_bound = x == 0.0 ? 0.0 : bound / std::fabs(x);
  if (!(relative_bound > 1e-5)) return std::nullopt;  // a NaN bound says nothing either
  const double digits = std::floor(-std::log10(relative_bound));
  const unsigned n = digits > 0.0 ? static_cast<unsigned>(digits) : 0u;
  const RelationSymbol& target_symbol = *find_symbol(rel.symbols, target);
  const std::string label = label_of(target_symbol);
  if (n <= 1)
    return rel.name + ": with these inputs " + label + " (" + target +
           ") cannot be computed reliably: nearly equal quantities cancel in the formula. "
           "Give the inputs with more significant digits, or check that they are not almost "
           "equal by mistake.";
  const std::string unit = kind_unit(pack, target_symbol);
  const std::string unit_part = unit.empty() || unit == "1" ? std::string() : " " + unit;
  return rel.name + ": with these inputs only about " + std::to_string(n) + " significant digits of " + label +
         " (" + target + ") are certain (nearly equal quantities cancel in the formula): " + label + " ≈ " +
         format_sig(x, n) + unit_part +
         ". Give the inputs with more significant digits, or check that they are not "
         "almost equal by mistake.";
}

// The result of a computed value: SOLVED when it passed its residual check in a dimensionally
// consistent relation, INTERNAL_ERROR otherwise.
SolveResult computed_result(const Pack& pack, const Relation& rel, const std::string& target, double x,
                            bool passes, Quantities q) {
  const RelationSymbol& target_symbol = *find_symbol(rel.symbols, target);
  SolveResult r;
  const bool solved = passes && rel.dimensions_consistent;
  r.outcome = solved ? kSolved : kInternalError;
  if (solved) r.value = x;
  r.unit = kind_unit(pack, target_symbol);
  r.solved_for = target;
  r.target = target;
  r.si = q.si();
  r.phrase = label_of(target_symbol);
  if (!rel.requires_.empty()) {
    std::vector<std::string> situation;
    for (const std::string& s : rel.requires_) situation.push_back(underscores_to_spaces(s));
    q.assumptions.push_back("the situation is: " + join_texts(situation, ", "));
  }
  r.assumptions = std::move(q.assumptions);
  r.name = ResultText::of_pack(rel.name, rel.plain_texts);
  r.equation = ResultText::of_pack(rel.equation, rel.plain_texts);
  for (const std::string& name : q.used) {
    const RelationSymbol* s = find_symbol(rel.symbols, name);
    auto it = q.given.find(name);
    r.inputs.push_back(UsedInput{name, s ? kind_unit(pack, *s) : std::string(), q.bindings.at(name),
                                 it != q.given.end() ? it->second : std::string()});
  }
  return r;
}

}  // namespace

// Inputs, target, defaults, what is missing, then the value with its residual: each step answers
// the request itself when the request cannot go on.
SolveResult solve_relation(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                           std::optional<std::string_view> target_text) {
  const Relation* relation = find_pack_relation(pack, key);
  if (!relation) return unknown_capability(key);
  const Relation& rel = *relation;

  auto quantities = read_inputs(pack, rel, key, inputs);
  if (!quantities) return std::move(quantities.error());
  Quantities& q = *quantities;
  auto asked = read_target(pack, rel, key, target_text, q.bindings);
  if (!asked) return std::move(asked.error());
  std::optional<std::string> target = std::move(*asked);
  bind_defaults(rel, target, q);

  std::vector<const RelationSymbol*> missing;
  for (const RelationSymbol& s : rel.symbols)
    if (!q.bindings.contains(s.name)) missing.push_back(&s);
  if (!target) target = implied_target(rel, missing);
  if (auto answer = check_missing(pack, rel, key, target, missing)) return std::move(*answer);

  CheckedValue checked = solve_and_check(rel, *target, q.bindings);
  if (checked.outcome.kind != RelationOutcome::Kind::Solved) {
    std::string text = diagnose_relation(rel.symbols, pack, checked.outcome, q.given);
    if (text.empty()) text = relation_fallback_text(rel.symbols, checked.outcome);
    return failed(relation_outcome_code(checked.outcome), rel.name + ": " + text, q.si(), *target);
  }
  const double x = checked.outcome.value;
  const bool passes = checked.residual->ratio <= 4.0 * checked.residual->error || checked.residual->ratio <= 1e-9;
  if (passes && rel.dimensions_consistent)
    if (auto message = cancellation_message(pack, rel, *target, x, checked.outcome.bound))
      return failed(kOutOfScope, std::move(*message), q.si(), *target);
  return computed_result(pack, rel, *target, x, passes, std::move(q));
}

}  // namespace orvane
