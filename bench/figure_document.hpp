// A figure-sized document for the rasterising benchmarks: a 520 x 340 SVG with the figure style
// sheet, about 200 elements of which 40 are texts (1040 x 680 pixels at the window's scale 2.0).
#pragma once
#include <string>

namespace orvane::bench {

inline std::string figure_svg() {
  std::string s =
      R"(<svg xmlns="http://www.w3.org/2000/svg" class="ovp" viewBox="0 0 520 340" width="520" height="340" font-family="system-ui, sans-serif" font-size="12">)"
      R"(<style>.ovp-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:10px}.ovp-l{fill:#7f7c8a;font-size:11px})"
      R"(.ovp-g{stroke:#8a879455;stroke-width:1}.ovp-c1{fill:none;stroke:#4c6ef5;stroke-width:2}.ovp-c2{fill:none;stroke:#e8590c;stroke-width:2})"
      R"(.ovp-d{fill:#4c6ef5}.ovp-bt{font-weight:600;fill:#7f7c8a;font-size:11px}.ovp-k{fill:none;stroke:#8a8794}</style>)"
      R"(<title>Ultimate BOD against the rate constant</title><desc>How the answer varies around the inputs</desc>)"
      R"(<rect class="ovp-k" x="60.0" y="20.0" width="440.0" height="280.0"/>)";
  int elements = 3;
  int texts = 0;
  for (int i = 0; i <= 10; ++i) {  // grid lines and tick labels on both axes
    std::string x = std::to_string(60 + i * 44) + ".0", y = std::to_string(20 + i * 28) + ".0";
    s += R"(<line class="ovp-g" x1=")" + x + R"(" y1="20.0" x2=")" + x + R"(" y2="300.0"/>)";
    s += R"(<line class="ovp-g" x1="60.0" y1=")" + y + R"(" x2="500.0" y2=")" + y + R"("/>)";
    s += R"(<text class="ovp-t" x=")" + x + R"(" y="314.0" text-anchor="middle">)" + std::to_string(i * 5) +
         "</text>";
    s += R"(<text class="ovp-t" x="55.0" y=")" + y + R"(" text-anchor="end">)" + std::to_string(i * 25) +
         ".0</text>";
    elements += 4;
    texts += 2;
  }
  for (int c = 0; c < 2; ++c) {  // two curves of 40 points
    std::string d = "M";
    for (int i = 0; i < 40; ++i) {
      d += (i ? " L" : "") + std::to_string(60 + i * 11) + ".0," + std::to_string(290 - i * (5 + c) % 260) +
           ".0";
    }
    s += R"(<path class="ovp-c)" + std::to_string(c + 1) + R"(" d=")" + d + R"("/>)";
    ++elements;
  }
  while (elements < 180) {  // marker dots
    s += R"(<circle class="ovp-d" cx=")" + std::to_string(60 + (elements * 37) % 440) + R"(.0" cy=")" +
         std::to_string(20 + (elements * 53) % 280) + R"(.0" r="2.5"/>)";
    ++elements;
  }
  while (texts < 40) {  // value labels, legend and axis captions
    s += R"(<text class=")" + std::string(texts % 2 ? "ovp-l" : "ovp-bt") + R"(" x=")" +
         std::to_string(70 + (texts * 29) % 400) + R"(.0" y=")" + std::to_string(30 + (texts * 17) % 260) +
         R"(.0">L0 = 292.67 mg/L</text>)";
    ++texts;
    ++elements;
  }
  return s + "</svg>";
}

}  // namespace orvane::bench
