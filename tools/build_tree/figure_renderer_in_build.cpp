// Linked into the tests, harnesses and benchmarks that draw figures (orvane_figure_renderer_in_build
// in CMakeLists.txt), never into the program. They run from directories of the build tree where no
// figure renderer module lies beside them, so before main they add the directory this build wrote
// the module to as a place to look for it.
#include "desktop/src/compute_renderer.hpp"

namespace {

[[maybe_unused]] const bool kLooksInTheBuild =
    (orvane::desktop::look_for_figure_renderer_also_in(ORVANE_FIGURE_RENDERER_DIR), true);

}  // namespace
