#include "desktop/src/selftest.hpp"

#include <cstdio>

namespace orvane::desktop {

int run_selftest() {
  std::puts("SUMMARY models=0 => FAIL");
  return 1;
}

}  // namespace orvane::desktop
