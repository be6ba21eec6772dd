// Writes the advance-width table of the figure faces as C++ source, at build time, from the same
// font files that the program embeds and draws its figures with.
//
// usage: font_widths OUTPUT NAME=FONT.ttf...
//
// For every face: its units per em, its ascender and descender, the advance of every code point
// its character map holds, and the pairs of code points that set side by side come out wider than
// their two advances (a kerning pair that pushes apart, or a ligature wider than its parts). The
// text shaper the renderer uses (HarfBuzz, with the features it turns on by default) measures the
// pairs, so the table holds what is drawn, not an estimate. Pairs that draw narrower are left out:
// a measure built from the table is never smaller than the drawn width, which is what fitting
// texts needs.
#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Pair {
  hb_codepoint_t first;
  hb_codepoint_t second;
  int extra;
};

struct Face {
  std::string name;
  unsigned upem = 0;
  int ascender = 0;
  int descender = 0;
  std::vector<std::pair<hb_codepoint_t, int>> advances;
  std::vector<Pair> wider_pairs;
};

// The width of two code points shaped together, in font units.
int shaped_width(hb_font_t* font, hb_buffer_t* buffer, hb_codepoint_t a, hb_codepoint_t b) {
  hb_buffer_clear_contents(buffer);
  const hb_codepoint_t text[2] = {a, b};
  hb_buffer_add_utf32(buffer, text, 2, 0, 2);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  int width = 0;
  for (unsigned i = 0; i < n; ++i) width += pos[i].x_advance;
  return width;
}

// Every glyph that a substitution or positioning lookup of the face can touch: only pairs of these
// can be set other than by their advances.
hb_set_t* laid_out_glyphs(hb_face_t* face) {
  hb_set_t* glyphs = hb_set_create();
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, nullptr, lookups);
    hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
    while (hb_set_next(lookups, &lookup)) {
      hb_set_t* before = hb_set_create();
      hb_set_t* input = hb_set_create();
      hb_set_t* after = hb_set_create();
      hb_set_t* output = hb_set_create();
      hb_ot_layout_lookup_collect_glyphs(face, table, lookup, before, input, after, output);
      for (hb_set_t* s : {before, input, after}) hb_set_union(glyphs, s);
      for (hb_set_t* s : {before, input, after, output}) hb_set_destroy(s);
    }
    hb_set_destroy(lookups);
  }
  return glyphs;
}

bool read_face(const std::string& name, const std::string& path, Face& out) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) {
    std::fprintf(stderr, "font_widths: cannot read %s\n", path.c_str());
    return false;
  }
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  out.name = name;
  out.upem = hb_face_get_upem(face);
  hb_font_set_scale(font, static_cast<int>(out.upem), static_cast<int>(out.upem));
  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  out.ascender = extents.ascender;
  out.descender = -extents.descender;

  hb_set_t* unicodes = hb_set_create();
  hb_face_collect_unicodes(face, unicodes);
  hb_set_t* laid_out = laid_out_glyphs(face);
  std::vector<hb_codepoint_t> shaped;  // code points whose glyphs some lookup touches
  hb_codepoint_t cp = HB_SET_VALUE_INVALID;
  while (hb_set_next(unicodes, &cp)) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, cp, &glyph)) continue;
    out.advances.emplace_back(cp, hb_font_get_glyph_h_advance(font, glyph));
    if (hb_set_has(laid_out, glyph)) shaped.push_back(cp);
  }
  hb_buffer_t* buffer = hb_buffer_create();
  std::vector<int> single;
  single.reserve(shaped.size());
  for (hb_codepoint_t a : shaped) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font, a, &glyph);
    single.push_back(hb_font_get_glyph_h_advance(font, glyph));
  }
  for (size_t i = 0; i < shaped.size(); ++i) {
    for (size_t j = 0; j < shaped.size(); ++j) {
      int extra = shaped_width(font, buffer, shaped[i], shaped[j]) - single[i] - single[j];
      if (extra > 0) out.wider_pairs.push_back({shaped[i], shaped[j], extra});
    }
  }
  std::fprintf(stderr, "font_widths: %s: %zu code points, %zu shaped, %zu wider pairs\n", name.c_str(),
               out.advances.size(), shaped.size(), out.wider_pairs.size());
  hb_buffer_destroy(buffer);
  hb_set_destroy(laid_out);
  hb_set_destroy(unicodes);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: font_widths OUTPUT NAME=FONT.ttf...\n");
    return 2;
  }
  std::vector<Face> faces;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "font_widths: expected NAME=FONT.ttf, got %s\n", arg.c_str());
      return 2;
    }
    Face f;
    if (!read_face(arg.substr(0, eq), arg.substr(eq + 1), f)) return 1;
    faces.push_back(std::move(f));
  }
  std::ostringstream s;
  s << "// Written by tools/font_widths/font_widths.cpp from the figure faces; not to be edited.\n"
       "#include \"engine/figures/text_widths.hpp\"\n\nnamespace orvane::figures {\nnamespace {\n\n";
  for (const Face& f : faces) {
    s << "constexpr CodeAdvance k" << f.name << "Advances[] = {";
    for (size_t i = 0; i < f.advances.size(); ++i)
      s << (i % 8 == 0 ? "\n    " : " ") << "{" << f.advances[i].first << ", " << f.advances[i].second << "},";
    s << "\n};\n";
    s << "constexpr WiderPair k" << f.name << "WiderPairs[] = {";
    if (f.wider_pairs.empty()) s << "{0, 0, 0}";
    for (size_t i = 0; i < f.wider_pairs.size(); ++i)
      s << (i % 6 == 0 ? "\n    " : " ") << "{" << f.wider_pairs[i].first << ", " << f.wider_pairs[i].second << ", "
        << f.wider_pairs[i].extra << "},";
    s << "\n};\n\n";
  }
  s << "}  // namespace\n\nconst FaceWidths kFaceWidths[" << faces.size() << "] = {\n";
  for (const Face& f : faces) {
    s << "    {\"" << f.name << "\", " << f.upem << ", " << f.ascender << ", " << f.descender << ", k" << f.name
      << "Advances, {k" << f.name << "WiderPairs, " << f.wider_pairs.size() << "}},\n";
  }
  s << "};\n\n}  // namespace orvane::figures\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << s.str();
  return out ? 0 : 1;
}
