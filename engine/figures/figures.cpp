// The figures entry: the budget and its base result, the context every drawer reads, the sweep
// plans with their probes and ranking, the first sweep, and the other kinds in their fixed order.
//
// [SECTION] Context
// [SECTION] Sweep plans
// [SECTION] Probes and ranking
// [SECTION] Choices
// [SECTION] The entry
#include "engine/figures/figures.hpp"

#include <algorithm>
#include <cmath>

#include "engine/coerce.hpp"
#include "engine/figures/budget.hpp"
#include "engine/figures/chart.hpp"
#include "engine/figures/document.hpp"
#include "engine/figures/kinds.hpp"
#include "engine/figures/sweep.hpp"
#include "engine/figures/texts.hpp"
#include "engine/figures/values.hpp"
#include "engine/runtime/lib.hpp"

namespace orvane {
namespace figures {

// =============================================================================================
// [SECTION] Context

namespace {

// Other answers in the chosen one's unit are plotted with it when they are within this factor of
// it: a curve a thirtieth of another's size still rises about 8 of the plot's 234 pixels.
constexpr double kSameAxisFactor = 30;
// The answer summary drawn above the plot frame, and the separator that joins two answers in it.
constexpr size_t kMostSummaryChars = 64;
constexpr size_t kSummarySeparatorChars = 3;  // ";  "

std::vector<AnswerSlot> choose_slots(std::span<const AnswerValue> answers, std::string_view primary) {
  std::vector<AnswerSlot> slots;
  const AnswerValue* chosen = nullptr;
  for (const AnswerValue& a : answers) {
    if (a.name == primary && finite_number(a.value)) {
      chosen = &a;
      break;
    }
  }
  if (!chosen) {
    for (const AnswerValue& a : answers) {
      if (finite_number(a.value)) {
        chosen = &a;
        break;
      }
    }
  }
  if (chosen) {
    slots.push_back(AnswerSlot::whole(chosen->name));
    if (!has_unit(chosen->unit)) return slots;
    double c = std::fabs(*finite_number(chosen->value));
    for (const AnswerValue& a : answers) {
      if (slots.size() > 2) break;
      auto x = finite_number(a.value);
      if (!x || a.name == chosen->name || a.unit != chosen->unit) continue;
      double o = std::fabs(*x);
      if (!(c > 0 && o > 0)) continue;
      if (std::max(c / o, o / c) <= kSameAxisFactor) slots.push_back(AnswerSlot::whole(a.name));
    }
    return slots;
  }
  std::vector<const AnswerValue*> ordered;
  for (const AnswerValue& a : answers) {
    if (a.name == primary) ordered.push_back(&a);
  }
  for (const AnswerValue& a : answers) {
    if (a.name != primary) ordered.push_back(&a);
  }
  for (const AnswerValue* a : ordered) {
    if (!a->value.is_array()) continue;
    const json::Array& items = a->value.items();
    if (items.empty() || items.size() > 6 || !finite_numbers(items)) continue;
    for (size_t i = 0; i < std::min<size_t>(items.size(), 4); ++i)
      slots.push_back(AnswerSlot::entry(a->name, i));
    return slots;
  }
  return slots;
}

std::optional<std::string> choose_text_answer(std::span<const AnswerValue> answers) {
  for (const AnswerValue& a : answers) {
    if (a.name.ends_with("_exact") || a.name.find("form") != std::string::npos) continue;
    auto label = value_label(a.value);
    if (label && !label->empty()) return a.name;
  }
  return std::nullopt;
}

std::string join_summary(const std::string& first, const std::string& second) {
  return first + ";  " + second;
}

std::string build_answer_summary(std::span<const AnswerValue> answers, std::string_view primary,
                                 std::span<const AnswerSlot> slots) {
  const AnswerValue* main = nullptr;
  for (const AnswerValue& a : answers) {
    if (a.name == primary && answer_text(a)) {
      main = &a;
      break;
    }
  }
  if (!main && !slots.empty() && slots[0].kind == AnswerSlot::Kind::Whole)
    main = find_answer(answers, slots[0].name);
  if (!main) main = &answers[0];
  std::string main_text = answer_text(*main).value_or(std::string());
  std::string result = main_text;
  bool done = false;
  if (!finite_number(main->value)) {
    for (const AnswerValue& a : answers) {
      if (a.name == main->name || !finite_number(a.value)) continue;
      if (auto other = answer_text(a)) {
        // The text answer first when both fit whole; else the number first, so that shortening
        // cuts the text, never the number.
        result = char_count(main_text) + char_count(*other) < kMostSummaryChars - kSummarySeparatorChars
                     ? join_summary(main_text, *other)
                     : join_summary(*other, main_text);
        done = true;
      }
      break;
    }
  }
  if (!done && char_count(main_text) <= 34) {
    for (const AnswerValue& a : answers) {
      if (a.name == main->name) continue;
      auto other = answer_text(a);
      if (!other) continue;
      if (char_count(main_text) + char_count(*other) <= 55) result = join_summary(main_text, *other);
      break;
    }
  }
  return shorten_label(result, kMostSummaryChars);
}

std::vector<FigureInput> build_declared(const Pack& pack, std::string_view key) {
  std::vector<FigureInput> out;
  if (const Procedure* proc = find_procedure(pack.procedures, key)) {
    for (const ProcedureInput& in : proc->inputs) {
      FigureInput f;
      if (in.min) f.min = in.min->value;
      if (in.max) f.max = in.max->value;
      f.declaration = &in;
      f.name = in.symbol;
      f.meaning = in.meaning;
      f.type = in.input_type;
      f.unit = kind_si_unit(pack, in.kind);
      f.choices = f.type == InputType::Boolean ? std::vector<std::string>{"true", "false"} : in.choices;
      out.push_back(std::move(f));
    }
  } else if (const Relation* rel = find_procedure(pack.relations, key)) {
    for (const RelationSymbol& s : rel->symbols) {
      FigureInput f;
      if (s.sign == SignRule::Nonnegative || s.sign == SignRule::Positive) f.min = 0.0;
      f.name = s.name;
      f.meaning = s.desc;
      f.type = InputType::Number;
      f.unit = kind_si_unit(pack, s.kind);
      out.push_back(std::move(f));
    }
  }
  return out;
}

std::string build_inputs_suffix(std::span<const NamedArg> inputs) {
  if (inputs.empty()) return std::string();
  std::string list;
  for (size_t i = 0; i < std::min<size_t>(inputs.size(), 8); ++i) {
    std::string text = shorten_label(scalar_text(inputs[i].value).value_or("(list)"), 28);
    list += (i ? ", " : "") + inputs[i].name + " = " + text;
  }
  return " Your inputs: " + list + ".";
}

// =============================================================================================
// [SECTION] Sweep plans

// How the solves of a request are shared among its sweeps. r is what the budget has left when a
// sweep starts, and a sweep's samples are visited halving its range (ends, middle, quarters ...),
// so that a sweep cut short still spans its range.
//
// A sweep takes at least nine samples when the budget has them: in that order nine are the ends,
// the middle, the quarters and the eighths, the fewest that show a curve's shape rather than a
// trend. A budget with no more than that is not spent on probing the candidates either: every
// probe would come out of the one sweep it can pay for.
constexpr uint64_t kLeastSweepSamples = 9;
// Ranking probes each kept candidate, usually with one pair of solves and with more only while
// the answer does not move; one candidate kept for every ten solves left keeps the probes to a
// small part of the budget, the rest going to the figures.
constexpr uint64_t kSolvesPerCandidate = 10;
// The first sweep, the figure most answers are shown by, may take 40 % of what is left: the
// choices, truth tables, genotypes, the heat map and the later sweeps are drawn from the rest.
constexpr double kFirstSweepShare = 0.4;
// 41 samples are every whole number of an integer input's range [v - 20, v + 20], and 40 steps
// across the plot frame's 408 pixels, about 10 pixels each, draw a smooth curve.
constexpr uint64_t kMostFirstSweepSamples = 41;
// A later sweep comes after every other figure has had its solves, so it may take the larger
// share of what is left; it is a second view of the answer and asks for fewer samples than the
// first, so that the first sweep and two later ones ask for at most 99 together.
constexpr double kLaterSweepShare = 0.6;
constexpr uint64_t kMostLaterSweepSamples = 29;
// A plain sweep needs three answered points to be drawn; below five samples, one or two values
// without an answer would leave too few, so the solves go to the last figures instead.
constexpr uint64_t kLeastLaterSweepSamples = 5;

// How many candidates the figures consider. Whole number inputs come first; list entries and
// numbers written in texts fill the room they leave, and matrix cells are taken only when there is
// nothing else. A capability rarely has more than ten inputs worth sweeping, and ranking probes
// every kept candidate, so the lists stop short.
constexpr size_t kMostPlans = 10;
constexpr size_t kMostEntryPlans = 8;   // list entries and numbers in texts, together
constexpr size_t kMostVectorEntries = 6;
constexpr size_t kMostMatrixCells = 4;  // the first cells, row by row
constexpr size_t kMostTextNumbers = 2;

// The candidates of each shape, in the order of the inputs.
struct PlanLists {
  std::vector<SweepPlan> whole;    // number and integer inputs
  std::vector<SweepPlan> entries;  // entries of lists, numbers written in texts
  std::vector<SweepPlan> cells;    // cells of matrices
};

// A number or integer input as typed ("12 m" keeps its unit). An integer input must be a whole
// number that doubles hold exactly, with no unit.
std::optional<SweepPlan> whole_input_plan(const FigureInput& fi, const NamedArg& arg, SweepPlan p) {
  auto text = scalar_text(arg.value);
  if (!text) return std::nullopt;
  auto read = read_number_unit(*text);
  if (!read) return std::nullopt;
  p.min = fi.min;
  p.max = fi.max;
  p.value = read->first;
  if (fi.type == InputType::Number) {
    p.typed_unit = read->second;
    p.unit = read->second.empty() ? fi.unit : read->second;
  } else {
    if (!read->second.empty() || p.value != std::trunc(p.value) || std::fabs(p.value) > 1e15) return std::nullopt;
    p.integer = true;
  }
  return p;
}

void add_vector_entry_plans(const FigureInput& fi, const NamedArg& arg, const SweepPlan& p,
                            std::vector<SweepPlan>& out) {
  auto v = coerce_input(*fi.declaration, arg.value);
  if (!v || v->kind != InputValue::Kind::Vector || v->vector.empty() || v->vector.size() > 64) return;
  for (size_t i = 0; i < std::min(v->vector.size(), kMostVectorEntries); ++i) {
    SweepPlan e = p;
    e.kind = SweepPlan::Kind::Element;
    e.index = i;
    e.values = v->vector;
    e.value = v->vector[i];
    e.unit = fi.unit;
    e.label = p.label + ", entry " + std::to_string(i + 1);
    out.push_back(std::move(e));
  }
}

// The first cells of a matrix, its short rows read as padded with zeros.
void add_matrix_cell_plans(const FigureInput& fi, const NamedArg& arg, const SweepPlan& p,
                           std::vector<SweepPlan>& out) {
  auto m = coerce_input(*fi.declaration, arg.value);
  if (!m || m->kind != InputValue::Kind::Matrix || m->matrix.empty() || m->matrix[0].empty()) return;
  const size_t r = m->matrix.size(), c = m->matrix[0].size();
  if (r * c > 400) return;
  std::vector<double> cells;
  for (const auto& row : m->matrix) {
    for (size_t j = 0; j < c; ++j) cells.push_back(j < row.size() ? row[j] : 0.0);
  }
  for (size_t k = 0; k < std::min(kMostMatrixCells, r * c); ++k) {
    SweepPlan e = p;
    e.kind = SweepPlan::Kind::Element;
    e.index = k;
    e.columns = c;
    e.values = cells;
    e.value = cells[k];
    e.unit = fi.unit;
    e.label = p.label + ", row " + std::to_string(k / c + 1) + " column " + std::to_string(k % c + 1);
    out.push_back(std::move(e));
  }
}

// Whole numbers written in a text ("C6H12O6"), swept by rewriting them in place: runs of at most
// six digits that are not part of a decimal fraction. A text the truth-table or name-list readers
// take is not a place for numbers.
void add_text_number_plans(const NamedArg& arg, const SweepPlan& p, std::vector<SweepPlan>& out) {
  auto text = scalar_text(arg.value);
  if (!text || text->size() > 400 || read_name_list(*text) || parse_boolean_formula(*text)) return;
  const std::string& t = *text;
  size_t found = 0;
  for (size_t i = 0; i < t.size() && found < kMostTextNumbers;) {
    if (!(t[i] >= '0' && t[i] <= '9')) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    bool ok = j - i <= 6 && !(i > 0 && t[i - 1] == '.') &&
              !(j + 1 < t.size() && t[j] == '.' && t[j + 1] >= '0' && t[j + 1] <= '9');
    if (ok) {
      SweepPlan e = p;
      e.min = 0.0;
      e.text = t;
      e.start = i;
      e.end = j;
      e.value = static_cast<double>(std::stoll(t.substr(i, j - i)));
      e.integer = true;
      e.label = "the number " + rounded_integer_text(e.value) + " in " + arg.name + " (" + shorten_label(t, 24) + ")";
      out.push_back(std::move(e));
      ++found;
    }
    i = j;
  }
}

PlanLists candidate_plans(const FigureContext& ctx) {
  PlanLists lists;
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* fi = declared_input(ctx.declared, arg.name);
    if (!fi) continue;
    SweepPlan p;
    p.name = arg.name;
    p.label = fi->meaning.empty() ? fi->name : fi->meaning;
    if (fi->type == InputType::Number || fi->type == InputType::Integer) {
      if (auto plan = whole_input_plan(*fi, arg, std::move(p))) lists.whole.push_back(std::move(*plan));
    } else if (fi->type == InputType::Vector && fi->declaration) {
      add_vector_entry_plans(*fi, arg, p, lists.entries);
    } else if (fi->type == InputType::Matrix && fi->declaration) {
      add_matrix_cell_plans(*fi, arg, p, lists.cells);
    } else if (fi->type == InputType::Text) {
      add_text_number_plans(arg, p, lists.entries);
    }
  }
  return lists;
}

std::vector<SweepPlan> merge_plan_lists(PlanLists lists) {
  std::vector<SweepPlan> plans = std::move(lists.whole);
  const size_t a = plans.size();
  if (a < kMostPlans) {
    size_t room = kMostPlans - a;
    for (size_t i = 0; i < std::min({room, kMostEntryPlans, lists.entries.size()}); ++i)
      plans.push_back(std::move(lists.entries[i]));
  }
  if (plans.empty()) {
    for (size_t i = 0; i < std::min(kMostPlans, lists.cells.size()); ++i) plans.push_back(std::move(lists.cells[i]));
  }
  if (plans.size() > kMostPlans) plans.resize(kMostPlans);
  return plans;
}

// The node names of every edges input, in order of first appearance.
std::vector<std::string> edge_node_names(const FigureContext& ctx) {
  std::vector<std::string> nodes;
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* fi = declared_input(ctx.declared, arg.name);
    if (!fi || fi->type != InputType::Edges || !fi->declaration) continue;
    auto e = coerce_input(*fi->declaration, arg.value);
    if (!e || e->kind != InputValue::Kind::Edges) continue;
    for (size_t i = 0; i < std::min<size_t>(e->edges.size(), 200); ++i) {
      for (const std::string* name : {&e->edges[i].u, &e->edges[i].v}) {
        if (std::find(nodes.begin(), nodes.end(), *name) == nodes.end()) nodes.push_back(*name);
      }
    }
  }
  return nodes;
}

std::vector<SweepPlan> build_plans(const FigureContext& ctx) {
  std::vector<SweepPlan> plans = merge_plan_lists(candidate_plans(ctx));
  // A number that names a node of a graph is a choice of node, not a quantity to sweep.
  std::vector<std::string> nodes = edge_node_names(ctx);
  if (!nodes.empty()) {
    std::vector<SweepPlan> kept;
    for (SweepPlan& p : plans) {
      if (keep_plan(nodes, ctx.declared, p)) kept.push_back(std::move(p));
    }
    plans = std::move(kept);
  }
  return plans;
}

// =============================================================================================
// [SECTION] Probes and ranking

struct ProbeGroup {
  std::optional<double> step;
  std::vector<double> values;
  int tag = 0;  // 0 nudge, 1 wide, 2 decades, 3 whole steps
};

// The probes of a plan, tried in order until one moves an answer; the group that does sets how
// the sweep samples (its tag). Whole numbers move by 40 % (at least 1), then by 1 to 6, and from
// 10 on walk up to 40 steps each way; real values move by 40 %, 10 % and 1 % (by 0.5 and 0.05
// around 0), by a half and a whole step when they are small multiples of a half, then by twice
// their size, then by decades.
std::vector<ProbeGroup> probe_groups(const SweepPlan& p) {
  const double v = p.value;
  std::vector<ProbeGroup> g;
  if (p.integer) {
    double d = std::max(std::round(0.4 * std::fabs(v)), 1.0);
    for (double w : {d, 1.0, 2.0, 3.0, 4.0, 6.0}) g.push_back({std::nullopt, {v - w, v + w}, 0});
    if (std::fabs(v) >= 10 && p.kind == SweepPlan::Kind::Scalar && !p.text) {
      ProbeGroup walk{std::nullopt, {}, 3};
      for (int k = 1; k <= 40; ++k) {
        walk.values.push_back(v - k);
        walk.values.push_back(v + k);
      }
      g.push_back(std::move(walk));
    }
    return g;
  }
  if (v != 0) {
    g.push_back({std::nullopt, {0.6 * v, 1.4 * v}, 0});
    g.push_back({std::nullopt, {0.9 * v, 1.1 * v}, 0});
    g.push_back({std::nullopt, {0.99 * v, 1.01 * v}, 0});
  } else {
    g.push_back({std::nullopt, {-0.5, 0.5}, 0});
    g.push_back({std::nullopt, {-0.05, 0.05}, 0});
  }
  if (std::fabs(v) <= 50 && 2 * v == std::trunc(2 * v) && p.kind == SweepPlan::Kind::Scalar && !p.text) {
    g.push_back({0.5, {v - 0.5, v + 0.5}, 0});
    g.push_back({1.0, {v - 1, v + 1}, 0});
  }
  double d = v == 0 ? 3 : 2 * std::fabs(v);
  g.push_back({std::nullopt, {v - d, v + d}, 1});
  if (v > 0 && !p.text && !p.columns) g.push_back({std::nullopt, {v / 10, 10 * v, v / 3, 3 * v}, 2});
  return g;
}

struct ProbeRecord {
  std::vector<std::optional<double>> numbers;
  std::vector<std::optional<std::string>> labels;
};

struct Watched {
  std::vector<AnswerSlot> slots;
  std::vector<std::optional<double>> base;
  std::vector<std::string> label_names;
  std::vector<std::optional<std::string>> base_labels;
};

Watched watched_places(const FigureContext& ctx) {
  Watched w;
  if (!ctx.slots.empty() && ctx.slots[0].kind == AnswerSlot::Kind::Entry) {
    w.slots = ctx.slots;
  } else {
    for (const AnswerValue& a : ctx.answers) {
      if (w.slots.size() == 12) break;
      if (finite_number(a.value)) w.slots.push_back(AnswerSlot::whole(a.name));
    }
  }
  for (const AnswerSlot& s : w.slots) w.base.push_back(slot_number(ctx.answers, s));
  if (ctx.text_answer) w.label_names.push_back(*ctx.text_answer);
  for (const AnswerValue& a : ctx.answers) {
    if (w.label_names.size() >= 4) break;
    if (!value_label(a.value) || a.name.ends_with("_exact")) continue;
    if (std::find(w.label_names.begin(), w.label_names.end(), a.name) == w.label_names.end())
      w.label_names.push_back(a.name);
  }
  for (const std::string& name : w.label_names)
    w.base_labels.push_back(answer_value_label(ctx.answers, name));
  return w;
}

// A plan on a budget too short to probe: kept in its order, with a few explicit samples when even
// a short sweep would not fit (halvings below a large whole number, drawn on a log scale; or
// 30 % either side of a real value).
void plan_unprobed(const SolveBudget& budget, const FigureContext& ctx, SweepPlan& p) {
  p.slots = ctx.slots;
  p.shown_label = ctx.text_answer;
  const double v = p.value;
  if (p.kind == SweepPlan::Kind::Scalar && p.integer && v >= 16 && !p.text) {
    if (remaining_solves(budget) <= 2) {
      double lo = p.min.value_or(0.0);
      std::vector<double> samples;
      for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125}) {
        double x = std::round(f * v);
        if (lo <= x && x < v && std::find(samples.begin(), samples.end(), x) == samples.end()) samples.push_back(x);
      }
      p.samples = std::move(samples);
      p.log = true;
    }
  } else if (!p.integer && v != 0) {
    if (remaining_solves(budget) <= 5) p.samples = std::vector<double>{0.7 * v, 1.3 * v};
  }
}

// A probe leaves at least this many solves for whatever comes after it.
constexpr uint64_t kProbeReserve = 3;
// Past this many probe solves of a plan only the whole-step walk, which has its own limit, goes on.
constexpr uint64_t kMostProbeSolves = 14;
// Below this, a change of an answer is rounding noise, not a response to the input.
constexpr double kLeastResponse = 1e-9;

// The watched answers at each value of one probe group (solved ones only).
std::vector<ProbeRecord> probe_group_records(SolveBudget& budget, const FigureContext& ctx, const Watched& w,
                                             const SweepPlan& p, const ProbeGroup& group, uint64_t& count) {
  auto [lo, hi] = sweep_range(p);
  std::vector<ProbeRecord> records;
  for (double x : group.values) {
    if (group.tag == 3) {
      if (records.size() >= 8 || remaining_solves(budget) < kProbeReserve) break;
      if ((p.min && x < *p.min) || (p.max && x > *p.max)) continue;
    } else if (p.integer && (x < lo || x > hi || x == p.value)) {
      continue;
    }
    std::vector<NamedArg> inputs = inputs_at(ctx.inputs, p, x);
    auto r = solve_once(budget, inputs);
    ++count;
    if (!r) continue;
    std::vector<AnswerValue> answers = answer_values(*budget.pack, budget.key, *r);
    ProbeRecord rec;
    for (const AnswerSlot& s : w.slots) rec.numbers.push_back(slot_number(answers, s));
    for (const std::string& name : w.label_names) rec.labels.push_back(answer_value_label(answers, name));
    records.push_back(std::move(rec));
  }
  return records;
}

// For each watched number, the largest relative change over the records (0 to 1).
std::vector<double> slot_responses(const Watched& w, const std::vector<ProbeRecord>& records) {
  std::vector<double> slot_score(w.slots.size(), 0.0);
  for (size_t s = 0; s < w.slots.size(); ++s) {
    for (const ProbeRecord& rec : records) {
      if (!w.base[s] || !rec.numbers[s]) continue;
      double b = *w.base[s], a = *rec.numbers[s];
      double ratio = std::fabs(a - b) / (std::fabs(b) + std::fabs(a) + 1e-300);
      if (!std::isnan(ratio) && ratio > slot_score[s]) slot_score[s] = ratio;
    }
  }
  return slot_score;
}

// The first watched text answer that some record shows differently.
std::optional<size_t> changed_label(const Watched& w, const std::vector<ProbeRecord>& records) {
  for (size_t l = 0; l < w.label_names.size(); ++l) {
    for (const ProbeRecord& rec : records) {
      if (rec.labels[l] != w.base_labels[l]) return l;
    }
  }
  return std::nullopt;
}

// The answers the sweep plots: the chosen ones when they respond (always for list entries), else
// the watched number that responds most.
std::vector<AnswerSlot> responding_slots(const FigureContext& ctx, const Watched& w,
                                         const std::vector<double>& slot_score) {
  if (!ctx.slots.empty() && ctx.slots[0].kind == AnswerSlot::Kind::Entry) return ctx.slots;
  std::optional<size_t> same;
  if (!ctx.slots.empty() && ctx.slots[0].kind == AnswerSlot::Kind::Whole) {
    for (size_t s = 0; s < w.slots.size(); ++s) {
      if (slot_text(w.slots[s]) == slot_text(ctx.slots[0])) {
        same = s;
        break;
      }
    }
  }
  if (same && slot_score[*same] > kLeastResponse) return ctx.slots;
  std::optional<size_t> best;
  for (size_t s = 0; s < slot_score.size(); ++s) {
    if (slot_score[s] > kLeastResponse && (!best || slot_score[s] >= slot_score[*best])) best = s;
  }
  std::vector<AnswerSlot> slots;
  if (best) slots.push_back(w.slots[*best]);
  return slots;
}

// Probes the plan group by group until one moves an answer; that group sets the sweep's mode and
// the answers it plots. The score is the largest relative change of a number, plus 1 when a text
// answer changes; nothing when no group moved anything.
std::optional<double> probe_plan(SolveBudget& budget, const FigureContext& ctx, const Watched& w, SweepPlan& p) {
  uint64_t count = 0;
  for (const ProbeGroup& group : probe_groups(p)) {
    if (remaining_solves(budget) < kProbeReserve || (count >= kMostProbeSolves && group.tag != 3)) break;
    std::vector<ProbeRecord> records = probe_group_records(budget, ctx, w, p, group, count);
    if (records.empty()) continue;
    std::vector<double> slot_score = slot_responses(w, records);
    double score = 0;
    for (double s : slot_score) score = std::max(score, s);
    std::optional<size_t> changed = changed_label(w, records);
    if (changed) score += 1.0;
    if (!(score > kLeastResponse)) continue;
    p.step = group.step;
    p.wide = group.tag == 1;
    p.log = group.tag == 2;
    p.whole_steps = group.tag == 3;
    p.slots = responding_slots(ctx, w, slot_score);
    p.shown_label = changed ? std::optional<std::string>(w.label_names[*changed]) : ctx.text_answer;
    return score;
  }
  return std::nullopt;
}

// The ranked plans: probed and ordered by how much the answer moves, or, on a budget that cannot
// pay for probes and a sweep of the least sample count, in their order with explicit samples.
std::vector<SweepPlan> rank_plans(SolveBudget& budget, const FigureContext& ctx, std::vector<SweepPlan> plans) {
  const Watched w = watched_places(ctx);
  std::vector<std::pair<double, SweepPlan>> ranked;
  if (remaining_solves(budget) <= kLeastSweepSamples) {
    for (SweepPlan& p : plans) {
      plan_unprobed(budget, ctx, p);
      ranked.emplace_back(1.0, std::move(p));
    }
  } else {
    for (SweepPlan& p : plans) {
      if (remaining_solves(budget) < kProbeReserve) break;
      if (auto score = probe_plan(budget, ctx, w, p)) ranked.emplace_back(*score, std::move(p));
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<SweepPlan> out;
  for (auto& [score, p] : ranked) out.push_back(std::move(p));
  return out;
}

// =============================================================================================
// [SECTION] Choices

std::optional<DrawnFigure> draw_choices(SolveBudget& budget, const FigureContext& ctx) {
  const AnswerSlot& primary = ctx.slots.front();
  for (const NamedArg& arg : ctx.inputs) {
    const FigureInput* fi = declared_input(ctx.declared, arg.name);
    if (!fi || (fi->type != InputType::Boolean && fi->type != InputType::Choice)) continue;
    const size_t c = fi->choices.size();
    if (c < 2 || c > 12) continue;
    if (remaining_solves(budget) < c - 1) continue;
    std::string user = unicode_lower(trim_white_space(scalar_text(arg.value).value_or(std::string())));
    std::vector<std::optional<double>> values;
    std::optional<size_t> highlighted;
    for (size_t i = 0; i < c; ++i) {
      const std::string& choice = fi->choices[i];
      if (unicode_lower(choice) == user) {
        values.push_back(slot_number(ctx.answers, primary));
        highlighted = i;
        continue;
      }
      std::vector<NamedArg> inputs = inputs_with(ctx.inputs, arg.name, choice);
      std::optional<double> value;
      if (auto r = solve_once(budget, inputs))
        value = slot_number(answer_values(*budget.pack, budget.key, *r), primary);
      values.push_back(value);
    }
    std::optional<double> lo, hi;
    size_t present = 0;
    for (const auto& v : values) {
      if (!v) continue;
      ++present;
      if (!lo || *v < *lo) lo = *v;
      if (!hi || *v > *hi) hi = *v;
    }
    if (present < 2 || *hi - *lo <= 1e-12 * std::max(std::fabs(*lo), std::fabs(*hi))) continue;

    std::string vertical = value_axis_label(ctx.answers, primary);
    std::string plain = strip_paren_suffix(vertical);
    std::string horizontal = capitalize_first(shorten_label(fi->meaning, 50));
    DrawnFigure fig;
    fig.body = draw_single_series_bars(fi->choices, BarSeries{"", values}, highlighted, horizontal, vertical,
                                       ctx.answer_summary);
    fig.title = shorten_label(plain, 60) + " for each choice of " +
                lowercase_first_word(shorten_label(fi->meaning, 50));
    std::vector<std::string> pieces = value_list_text(fi->choices, values);
    fig.caption = capitalize_first(plain) + " for every choice of " + arg.name +
                  ", every other input as you entered it (highlighted: your choice). " +
                  join_texts(pieces, "; ") + ".";
    return fig;
  }
  return std::nullopt;
}

// =============================================================================================
// [SECTION] The entry's steps

// The request's own solve: the one the compute request kept, which also calibrates the budget,
// or a first budgeted solve.
std::optional<SolveResult> base_result(SolveBudget& budget, std::span<const NamedArg> inputs,
                                       std::optional<FiguresBase> given) {
  if (given && given->result.outcome == kSolved) {
    calibrate_from_base(budget, given->steps);
    return std::move(given->result);
  }
  return solve_once(budget, inputs);
}

FigureContext make_context(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                           const SolveResult& base) {
  FigureContext ctx;
  ctx.inputs = inputs;
  ctx.answers = answer_values(pack, key, base);
  if (ctx.answers.empty()) return ctx;
  if (const Procedure* proc = find_procedure(pack.procedures, key)) {
    ctx.primary = proc->primary;
  } else if (base.solved_for) {
    ctx.primary = *base.solved_for;
  }
  ctx.slots = choose_slots(ctx.answers, ctx.primary);
  ctx.text_answer = choose_text_answer(ctx.answers);
  ctx.answer_summary = build_answer_summary(ctx.answers, ctx.primary, ctx.slots);
  ctx.declared = build_declared(pack, key);
  return ctx;
}

// The figures made so far, with the figure key and inputs note each document carries.
struct FigureList {
  std::vector<Figure> list;
  std::string key_slug;
  std::string suffix;

  FigureList(std::string_view key, std::span<const NamedArg> inputs)
      : key_slug(key), suffix(build_inputs_suffix(inputs)) {
    std::replace(key_slug.begin(), key_slug.end(), '_', '-');
  }
  // Appends a drawn figure while the list has room; whether one was drawn.
  bool offer(std::optional<DrawnFigure> drawn) {
    bool made = drawn.has_value();
    figure_document(list, std::move(drawn), key_slug, suffix);
    return made;
  }
};

uint64_t first_sweep_samples(const SolveBudget& budget) {
  uint64_t r = remaining_solves(budget);
  return std::min<uint64_t>(
      std::max<uint64_t>(std::min<uint64_t>(r, kLeastSweepSamples),
                         static_cast<uint64_t>(std::floor(kFirstSweepShare * static_cast<double>(r)))),
      kMostFirstSweepSamples);
}

// Before the cap: the caller draws nothing below kLeastLaterSweepSamples.
uint64_t later_sweep_samples(const SolveBudget& budget) {
  uint64_t r = remaining_solves(budget);
  return std::max<uint64_t>(std::min<uint64_t>(r, kLeastSweepSamples),
                            static_cast<uint64_t>(std::floor(kLaterSweepShare * static_cast<double>(r))));
}

// Every kind but the sweeps and the fallbacks, in their fixed order: the choices, the truth table,
// the genotypes, at most two of the answer's own shapes (network, points, roots, computed list,
// matrix, named values, letter shifts), then the heat map over the two best whole inputs.
void offer_other_kinds(FigureList& figures, SolveBudget& budget, const FigureContext& ctx,
                       const std::vector<SweepPlan>& plans) {
  if (!ctx.slots.empty()) figures.offer(draw_choices(budget, ctx));
  figures.offer(draw_truth_table(budget, ctx));
  for (auto& g : draw_genotypes(budget, ctx)) {
    if (!g) break;
    figures.offer(std::move(g));
  }
  bool complex = false;
  for (const AnswerValue& a : ctx.answers)
    complex = complex || (a.value.is_object() && a.value.find("re") && a.value.find("im"));
  std::optional<DrawnFigure> candidates[] = {
      draw_network(ctx),
      draw_points(ctx),
      complex ? draw_roots(budget, ctx, plans) : std::nullopt,
      draw_computed_list(ctx),
      draw_matrix_cells(ctx),
      draw_map_entries(ctx, 2),
      draw_letter_shifts(ctx),
  };
  size_t offered = 0;
  for (auto& c : candidates) {
    if (!c || offered == 2) continue;
    figures.offer(std::move(c));
    ++offered;
  }
  if (plans.size() >= 2 && plans[0].kind == SweepPlan::Kind::Scalar && !plans[0].text &&
      plans[1].kind == SweepPlan::Kind::Scalar && !plans[1].text && plans[0].shown_label)
    figures.offer(draw_heat_map(budget, ctx, plans[0], plans[1]));
}

// Up to two tries at one more sweep, over the next plans from at; true when the list is then full
// enough to end the request (the second try is made only for a list of at most two figures).
bool offer_later_sweeps(FigureList& figures, SolveBudget& budget, const FigureContext& ctx,
                        const std::vector<SweepPlan>& plans, size_t at) {
  for (int attempt = 0; attempt < 2 && at < plans.size(); ++attempt, ++at) {
    if (attempt == 1 && figures.list.size() > 2) return true;
    uint64_t n = later_sweep_samples(budget);
    bool drawn = n >= kLeastLaterSweepSamples &&
                 figures.offer(draw_sweep(budget, ctx, plans[at], std::min(n, kMostLaterSweepSamples)));
    if (drawn) break;
  }
  return false;
}

// When fewer than two figures came of the rest: the prefixes, then the answers side by side or as
// named values, which need no solves.
void offer_fallbacks(FigureList& figures, SolveBudget& budget, const FigureContext& ctx) {
  if (!ctx.slots.empty()) figures.offer(draw_prefixes(budget, ctx));
  if (figures.list.size() < 2) figures.offer(draw_answers_side_by_side(ctx, 2));
  if (figures.list.empty()) figures.offer(draw_map_entries(ctx, 1));
  if (figures.list.empty()) figures.offer(draw_answers_side_by_side(ctx, 1));
}

}  // namespace

// =============================================================================================
// [SECTION] The entry

std::vector<Figure> draw_figures_with(const Pack& pack, std::string_view key,
                                      std::span<const NamedArg> inputs,
                                      std::optional<std::string_view> target,
                                      std::optional<uint64_t> budget_count, std::optional<double> ms,
                                      std::optional<FiguresBase> given, SolveFn solver, ClockFn clock) {
  SolveBudget budget = make_budget(pack, key, target, budget_count, ms, solver, clock);
  std::optional<SolveResult> base = base_result(budget, inputs, std::move(given));
  if (!base) return {};
  FigureContext ctx = make_context(pack, key, inputs, *base);
  base.reset();
  if (ctx.answers.empty()) return {};

  FigureList figures(key, inputs);
  // Plans: built, capped by what the budget can afford, probed and ranked.
  std::vector<SweepPlan> plans = build_plans(ctx);
  const size_t share = std::max<uint64_t>(remaining_solves(budget) / kSolvesPerCandidate, 1);
  if (plans.size() > share) plans.resize(share);
  plans = rank_plans(budget, ctx, std::move(plans));

  bool first_sweep_drawn = false;
  if (!budget_open(budget)) {
    plans.clear();
  } else if (!plans.empty()) {
    first_sweep_drawn = figures.offer(draw_sweep(budget, ctx, plans[0], first_sweep_samples(budget)));
  }
  offer_other_kinds(figures, budget, ctx, plans);
  if (plans.size() > (first_sweep_drawn ? 1u : 0u)) {
    if (figures.list.size() >= 3) return std::move(figures.list);
    if (offer_later_sweeps(figures, budget, ctx, plans, first_sweep_drawn ? 1 : 0)) return std::move(figures.list);
  }
  if (figures.list.size() >= 2) return std::move(figures.list);
  offer_fallbacks(figures, budget, ctx);
  return std::move(figures.list);
}

}  // namespace figures

std::vector<Figure> draw_figures(const Pack& pack, std::string_view key, std::span<const NamedArg> inputs,
                                 std::optional<std::string_view> target, std::optional<uint64_t> budget,
                                 std::optional<double> ms, std::optional<FiguresBase> base) {
  return figures::draw_figures_with(pack, key, inputs, target, budget, ms, std::move(base), &solve,
                                    &figures::monotonic_microseconds);
}

}  // namespace orvane
