// The figure document: one line of SVG with its stylesheet, title and description.
#include "engine/figures/document.hpp"

namespace orvane::figures {

// The class names are those the drawing code writes (ovp-c, ovp-d, ovp-b and their numbered
// forms); eight-digit colours carry an alpha byte, which makes the bars and shades translucent.
const std::string_view kFigureStylesheet =
    ".ovp-g{stroke:#8a879455;stroke-width:1}"
    ".ovp-f{fill:none;stroke:#8a8794}"
    ".ovp-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px}"
    ".ovp-l{fill:#7f7c8a;font-size:15px;font-weight:600}"
    ".ovp-c{fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}"
    ".ovp-c2,.ovp-c3,.ovp-c4{fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}"
    ".ovp-c2{stroke:#18a874}"
    ".ovp-c3{stroke:#7a5cf0}"
    ".ovp-c4{stroke:#8a8794;stroke-width:1.8}"
    ".ovp-m{fill:#18a874;stroke:#8a8794;stroke-width:1}"
    ".ovp-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}"
    ".ovp-d{fill:#e0306f}"
    ".ovp-d2{fill:#18a874}"
    ".ovp-d3{fill:#7a5cf0}"
    ".ovp-d4{fill:#8a8794}"
    ".ovp-b{fill:#e0306f99}"
    ".ovp-b2{fill:#18a87499}"
    ".ovp-b3{fill:#7a5cf099}"
    ".ovp-b4{fill:#8a879473}"
    ".ovp-s{fill:#e0306f40}"
    ".ovp-s2{fill:#18a87440}"
    ".ovp-s3{fill:#7a5cf040}"
    ".ovp-s4{fill:#8a879440}"
    ".ovp-bt{fill:#7f7c8a;font-size:13px;font-weight:600}"
    ".ovp-lt{fill:#7f7c8a;font-size:13px}"
    ".ovp-k{fill:none;stroke:#8a8794;stroke-width:2}"
    ".ovp-vt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
    ".ovp-hp{fill:#e0306f}"
    ".ovp-hn{fill:#7a5cf0}"
    ".ovp-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}"
    ".ovp-bo{fill:#1d1b26;font-size:13px;font-weight:600}"
    ".ovp-p{fill:#ffffff}";

// Works byte by byte, so UTF-8 text passes through unchanged; its output goes into the title and
// desc elements.
std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void figure_document(std::vector<Figure>& list, std::optional<DrawnFigure> drawn, std::string_view figure_key,
                     std::string_view inputs_note) {
  if (!drawn) return;
  std::string caption = drawn->caption + std::string(inputs_note);
  // A full list (kMostFigures entries) leaves the figure out.
  if (list.size() >= kMostFigures) return;
  // The position counts from 1: the second figure of key "abc" gets id "ovr-abc-2", slug
  // "abc-live-2" and clip id "ovr-abc-2-k".
  std::string n = std::to_string(list.size() + 1);
  std::string id = "ovr-" + std::string(figure_key) + "-" + n;
  std::string slug = std::string(figure_key) + "-live-" + n;
  std::string clip = id + "-k";
  std::string body;
  body.reserve(drawn->body.size());
  const std::string& src = drawn->body;
  // Replaces each "CLIPID" from left to right; jumping 6 bytes past each match means the inserted
  // clip id is never scanned again.
  for (size_t i = 0; i < src.size();) {
    size_t at = src.find("CLIPID", i);
    if (at == std::string::npos) {
      body.append(src, i, std::string::npos);
      break;
    }
    body.append(src, i, at - i);
    body += clip;
    i = at + 6;
  }
  std::string svg;
  svg.reserve(body.size() + kFigureStylesheet.size() + 512);
  // The viewBox matches the 520 x 340 coordinates of the chart code, and the aria attributes name
  // the title and desc ids written below.
  svg += "<svg class=\"ovp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"";
  svg += id + "-t\" aria-describedby=\"" + id + "-d\"";
  svg += " xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" font-size=\"12\"";
  svg += " width=\"520\" height=\"340\"><style>";
  svg += kFigureStylesheet;
  svg += "</style><title id=\"" + id + "-t\">" + xml_escape(drawn->title) + "</title>";
  svg += "<desc id=\"" + id + "-d\">" + xml_escape(caption) + "</desc>";
  svg += body;
  svg += "</svg>";
  list.push_back(Figure{std::move(slug), std::move(drawn->title), std::move(svg), std::move(caption)});
}

}  // namespace orvane::figures
