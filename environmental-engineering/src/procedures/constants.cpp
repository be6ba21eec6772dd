// The shared constants, each built once per thread on its first read.
#include "environmental-engineering/src/procedures/constants.hpp"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace orvane::model {
namespace {

// One slot per constant per thread. The flag is trivially destructible, so it still answers while
// the thread's other slots are being destroyed; a read at that moment is a defect of the caller.
template <PyValue (*Build)()>
Val read_constant() {
  // The flag is per thread and per instantiation, since each Build gives a distinct template.
  // Being a plain bool it has no destructor, so it can still be read after the Slot below has been
  // destroyed and has set it.
  static thread_local bool destroyed = false;
  if (destroyed) {
    std::fputs("internal error: a module constant was read while its thread was ending\n", stderr);
    std::abort();
  }
  // The destructor of Slot sets the flag. A later read on the same thread, from another
  // thread_local destructor, then aborts instead of touching a destroyed value.
  struct Slot {
    PyValue value = Build();
    ~Slot() { destroyed = true; }
  };
  // Build runs once per thread, on that thread's first read. Each thread holds its own copy, so
  // reads need no locking.
  static thread_local Slot slot;
  return Val(slot.value);
}

// A tuple of floats in the order given; texts below does the same for strings.
PyValue floats(std::initializer_list<double> xs) {
  std::vector<PyValue> items;
  for (double x : xs) items.push_back(float_value(x));
  return tuple_value(std::move(items));
}

PyValue texts(std::initializer_list<const char*> words) {
  std::vector<PyValue> items;
  for (const char* w : words) items.push_back(str_value(w));
  return tuple_value(std::move(items));
}

struct BriggsRow {
  const char* cls;
  double y[3];
  double z[3];
};

// Maps each class letter to a pair of float tuples, the three y coefficients then the three z
// coefficients, in the order of the row.
PyValue briggs_table(std::initializer_list<BriggsRow> rows) {
  std::vector<DictEntry> entries;
  for (const BriggsRow& r : rows) {
    PyValue pair = tuple_value({floats({r.y[0], r.y[1], r.y[2]}), floats({r.z[0], r.z[1], r.z[2]})});
    entries.emplace_back(str_value(r.cls), std::move(pair));
  }
  return dict_value(std::move(entries));
}

// Keys are element symbols; so2_emission reads "S" and "O" from this table.
PyValue build_atomic_masses() {
  std::vector<DictEntry> entries;
  // clang-format off
  for (auto [symbol, mass] : {std::pair{"C", 12.0107}, {"H", 1.00794}, {"O", 15.9994}, {"N", 14.0067},
                              {"S", 32.065}, {"Ca", 40.078}, {"Mg", 24.305}})
    entries.emplace_back(str_value(symbol), float_value(mass));
  // clang-format on
  return dict_value(std::move(entries));
}

PyValue build_reaeration_formulas() {
  return dict_value({{str_value("o_connor_dobbins"), floats({3.93, 0.5, 1.5})},
                     {str_value("churchill"), floats({5.026, 1.0, 1.67})},
                     {str_value("owens_gibbs"), floats({5.32, 0.67, 1.85})}});
}

// Class keys are lowercase a to f. This matches BRIGGS_CLASSES and the "a" to "d" check in
// stack_plume_ground_concentration.
PyValue build_briggs_rural() {
  return briggs_table({{"a", {0.22, 0.0001, -0.5}, {0.2, 0.0, 1.0}},
                       {"b", {0.16, 0.0001, -0.5}, {0.12, 0.0, 1.0}},
                       {"c", {0.11, 0.0001, -0.5}, {0.08, 0.0002, -0.5}},
                       {"d", {0.08, 0.0001, -0.5}, {0.06, 0.0015, -0.5}},
                       {"e", {0.06, 0.0001, -0.5}, {0.03, 0.0003, -1.0}},
                       {"f", {0.04, 0.0001, -0.5}, {0.016, 0.0003, -1.0}}});
}

PyValue build_briggs_urban() {
  return briggs_table({{"a", {0.32, 0.0004, -0.5}, {0.24, 0.001, 0.5}},
                       {"b", {0.32, 0.0004, -0.5}, {0.24, 0.001, 0.5}},
                       {"c", {0.22, 0.0004, -0.5}, {0.2, 0.0, 1.0}},
                       {"d", {0.16, 0.0004, -0.5}, {0.14, 0.0003, -0.5}},
                       {"e", {0.11, 0.0004, -0.5}, {0.08, 0.0015, -0.5}},
                       {"f", {0.11, 0.0004, -0.5}, {0.08, 0.0015, -0.5}}});
}

PyValue build_briggs_classes() { return texts({"a", "b", "c", "d", "e", "f"}); }
PyValue build_stability_conditions() {
  return texts({"strong", "moderate", "slight", "overcast", "night_cloudy", "night_clear"});
}
// One list feeds both the tuple and the joined text, so the two keep the same forms in the same
// order.
constexpr std::initializer_list<const char*> kHenryForms = {"pa_m3_per_mol", "atm_m3_per_mol", "dimensionless",
                                                            "atm",           "mol_per_m3_pa",  "m_per_atm"};
PyValue build_henry_forms() { return texts(kHenryForms); }
PyValue build_henry_forms_joined() {
  std::string joined;
  // The first form is added with no separator and each later one after ", ", so the text starts
  // "pa_m3_per_mol, atm_m3_per_mol, dimensionless".
  for (const char* form : kHenryForms) joined += (joined.empty() ? "" : ", ") + std::string(form);
  return str_value(std::move(joined));
}

}  // namespace

// Each accessor instantiates read_constant with its own builder, so it gets its own slot and flag.
// A thread pays for the build only on its first call.
Val ATOMIC_MASSES() { return read_constant<build_atomic_masses>(); }
Val REAERATION_FORMULAS() { return read_constant<build_reaeration_formulas>(); }
Val BRIGGS_RURAL() { return read_constant<build_briggs_rural>(); }
Val BRIGGS_URBAN() { return read_constant<build_briggs_urban>(); }
Val BRIGGS_CLASSES() { return read_constant<build_briggs_classes>(); }
Val STABILITY_CONDITIONS() { return read_constant<build_stability_conditions>(); }
Val HENRY_FORMS() { return read_constant<build_henry_forms>(); }
Val HENRY_FORMS_JOINED() { return read_constant<build_henry_forms_joined>(); }

}  // namespace orvane::model
