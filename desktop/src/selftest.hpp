// The self-test of --selftest: every worked example, figure, question and formula of the model,
// with a PASS or FAIL report on standard output.
#pragma once

namespace orvane::desktop {

// Prints the report; returns 0 for PASS and 1 for FAIL.
int run_selftest();

}  // namespace orvane::desktop
