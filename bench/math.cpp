// Formula layout and painting, headless, on the capability with the largest formula tree: what
// its page costs per frame (the typesetter keeps no cache, so every frame pays this). Goal: under
// 0.5 ms for the formula and its conditions together, so that a frame stays under 4 ms.
//
// Then layout alone on trees far larger than the model's: a row of n leaves and an n x n matrix.
// Their cost must grow in proportion to the number of leaves (a row of 16,000 leaves about twice
// the time of 8,000), which the complexity line printed under each family shows; so must the cost
// of wrapping a long word.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "desktop/src/math/model.hpp"
#include "desktop/src/math/wrap.hpp"

namespace {

using namespace orvane;

size_t node_count(const json::Value& v) {
  size_t n = 1;
  for (const json::Value& item : v.items()) n += node_count(item);
  return n;
}

// The capability whose formula and condition trees hold the most JSON values.
const desktop::CapData& largest() {
  static const desktop::CapData* best = [] {
    const desktop::CapData* pick = nullptr;
    size_t most = 0;
    for (const auto& [key, cap] : desktop::model_descriptor(0).caps) {
      size_t n = cap.math ? node_count(*cap.math) : 0;
      for (const auto& t : cap.cond_math) n += t ? node_count(*t) : 0;
      if (pick == nullptr || n > most) pick = &cap, most = n;
    }
    return pick;
  }();
  return *best;
}

struct Headless {
  ImGuiContext* context;
  Headless() {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    math::add_math_fonts(*io.Fonts);
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.DisplaySize = ImVec2(1320, 860);
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~Headless() { ImGui::DestroyContext(context); }
};

void BM_PaintLargestFormulaAndConditions(benchmark::State& state) {
  Headless gui;
  const desktop::CapData& cap = largest();
  const ImU32 ink = IM_COL32(232, 230, 239, 255);
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(state.range(0)), 800));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    math::paint_formula(cap, ink);
    for (size_t i = 0; i < cap.conditions.size(); ++i) {
      math::condition_formula_ui(ink, ink, math::condition_tree(cap, i), cap.conditions[i]);
    }
    benchmark::DoNotOptimize(ImGui::GetWindowDrawList()->VtxBuffer.Size);
    ImGui::End();
    ImGui::EndFrame();
  }
  state.SetLabel(cap.name);
}
// A wide page column, and a narrow one where the formula breaks into lines and shrinks.
BENCHMARK(BM_PaintLargestFormulaAndConditions)->Arg(900)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_LayOutLargestFormula(benchmark::State& state) {
  ImFontAtlas atlas;
  math::add_math_fonts(atlas);
  atlas.Build();
  const math::AtlasFonts fonts(atlas);
  const desktop::CapData& cap = largest();
  for (auto _ : state) {
    auto r = math::check_typeset(fonts, *cap.math, math::kFormulaSize);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LayOutLargestFormula)->Unit(benchmark::kMicrosecond);

// The atlas every layout benchmark measures with, built once.
const math::AtlasFonts& atlas_fonts() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas;
    math::add_math_fonts(*a);
    a->Build();
    return a;
  }();
  static const math::AtlasFonts fonts(*atlas);
  return fonts;
}

json::Value leaf() { return json::Value::array({json::Value::string("i"), json::Value::string("x")}); }

void lay_out(benchmark::State& state, const json::Value& tree, int64_t leaves) {
  const math::MathContext cx{atlas_fonts(), IM_COL32_WHITE, IM_COL32_WHITE};
  for (auto _ : state) {
    math::MathBox box = math::layout_node(cx, tree, {math::kFormulaSize, math::kFormulaSize, true});
    benchmark::DoNotOptimize(box.items.data());
  }
  state.SetComplexityN(leaves);
  state.counters["leaves"] = static_cast<double>(leaves);
}

void BM_LayOutWideRow(benchmark::State& state) {
  json::Value children = json::Value::array();
  for (int64_t i = 0; i < state.range(0); ++i) children.push_back(leaf());
  lay_out(state, json::Value::array({json::Value::string("g"), std::move(children)}), state.range(0));
}
BENCHMARK(BM_LayOutWideRow)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_LayOutSquareMatrix(benchmark::State& state) {
  json::Value rows = json::Value::array();
  for (int64_t r = 0; r < state.range(0); ++r) {
    json::Value row = json::Value::array();
    for (int64_t k = 0; k < state.range(0); ++k) row.push_back(leaf());
    rows.push_back(std::move(row));
  }
  lay_out(state,
          json::Value::array({json::Value::string("m"), std::move(rows), json::Value::string("("),
                              json::Value::string(")")}),
          state.range(0) * state.range(0));
}
BENCHMARK(BM_LayOutSquareMatrix)
    ->Arg(100)
    ->Arg(300)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Wrapping a word far wider than its line, which is cut between characters: each character is
// measured once, so the cost grows with the length and not with its square.
void BM_WrapLongWord(benchmark::State& state) {
  const ImFont* font = atlas_fonts().font(math::Family::Prose);
  const std::string word(static_cast<size_t>(state.range(0)), '7');
  const math::WrapRun run{word, font, 14.5f};
  for (auto _ : state) {
    math::WrappedText wrapped = math::wrap_runs({&run, 1}, 300.0f);
    benchmark::DoNotOptimize(wrapped.lines.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapLongWord)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
