// What a computation leaves behind under the work limit, for comparing a road on doubles with the
// general road it stands for: its answer or error, the steps it used and the limit flag.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "engine/runtime/py/py.hpp"

namespace orvane::model {

struct Trace {
  std::string outcome;
  uint64_t steps;
  bool hit;
  bool operator==(const Trace&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Trace& t) {
    return out << t.outcome << ", " << t.steps << " steps" << (t.hit ? ", limit hit" : "");
  }
};

inline std::string outcome_of(const PyResult& r) {
  return r ? value_repr(*r) : "error " + py_error_debug(r.error());
}

// Runs f with the work limit `allowed` steps above the current count (none when allowed < 0).
inline Trace trace(const std::function<PyResult()>& f, long allowed = -1) {
  WorkLimit& w = thread_work_limit();
  const uint64_t saved = w.work_limit;
  const uint64_t before = w.work_steps;
  w.work_limit_hit = false;
  if (allowed >= 0) w.work_limit = before + static_cast<uint64_t>(allowed);
  PyResult r = f();
  Trace t{outcome_of(r), w.work_steps - before, w.work_limit_hit};
  w.work_limit = saved;
  w.work_limit_hit = false;
  return t;
}

}  // namespace orvane::model
