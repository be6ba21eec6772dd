// Figure text widths: the faces and sizes of the stylesheet's classes, measures from the faces'
// own advances (with the pairs the shaper sets wider), texts cut to a width, and the text boxes
// that the figure checks read from markup.
#include <gtest/gtest.h>

#include <string>

#include "engine/figures/text_widths.hpp"
#include "tests/engine/figures/text_boxes.hpp"

namespace orvane::figures {
namespace {

TEST(FigureTextWidths, TheTablesAreTheThreeFacesInOrder) {
  ASSERT_STREQ(kFaceWidths[0].name, "Sans");
  ASSERT_STREQ(kFaceWidths[1].name, "SansBold");
  ASSERT_STREQ(kFaceWidths[2].name, "SansMono");
  for (const FaceWidths& f : kFaceWidths) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.units_per_em, 2048);
    EXPECT_GT(f.advances.size(), 3000u);
    for (size_t i = 1; i < f.advances.size(); ++i) ASSERT_LT(f.advances[i - 1].code, f.advances[i].code);
    for (size_t i = 1; i < f.wider_pairs.size(); ++i) {
      const WiderPair &a = f.wider_pairs[i - 1], &b = f.wider_pairs[i];
      ASSERT_TRUE(a.first < b.first || (a.first == b.first && a.second < b.second));
    }
  }
  // The monospace face sets nothing wider than its advances.
  EXPECT_TRUE(kFaceWidths[2].wider_pairs.empty());
}

struct StyleCase {
  const char* css_class;
  std::optional<double> size_attribute;
  Face face;
  double size;
};

TEST(FigureTextWidths, EachClassIsDrawnInTheFaceAndSizeItsRuleSets) {
  const StyleCase cases[] = {
      {"ovp-t", {}, Face::SansMono, 14},     // ticks and categories
      {"ovp-l", {}, Face::SansBold, 15},     // axis titles: weight 600 finds the bold face
      {"ovp-mt", {}, Face::SansMono, 15},    // the answer text: no bold monospace face is held
      {"ovp-bt", {}, Face::SansBold, 13},    // value labels
      {"ovp-lt", {}, Face::Sans, 13},        // legends
      {"ovp-lt", 8.0, Face::Sans, 13},       // the rule's size wins over the attribute
      {"ovp-vt", {}, Face::SansMono, 13},
      {"ovp-ht", 9.0, Face::SansMono, 9},    // no size in its rule: the attribute's
      {"ovp-ht", {}, Face::SansMono, 12},    // nor an attribute: the document's 12
      {"", {}, Face::Sans, 12},
      {"ovp-g", {}, Face::Sans, 12},         // a rule with no font declarations
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.css_class);
    TextStyle s = class_style(c.css_class, c.size_attribute);
    EXPECT_EQ(s.face, c.face);
    EXPECT_EQ(s.size, c.size);
  }
}

// DejaVu's advances, in units of 2048 an em.
constexpr double kMonoAdvance = 1233.0 / 2048;
// The allowance for the shaper's grid of 1/1024 pixel, one step a glyph.
constexpr double grid(int glyphs) { return glyphs / 1024.0; }

TEST(FigureTextWidths, AMeasureAddsTheAdvancesAndThePairsSetWider) {
  const TextStyle mono{Face::SansMono, 14}, sans{Face::Sans, 10};
  EXPECT_DOUBLE_EQ(text_width("", mono), 0.0);
  EXPECT_DOUBLE_EQ(text_width("0.0001", mono), 6 * kMonoAdvance * 14 + grid(6));
  // Every character of the monospace face is one advance wide, a superscript too.
  EXPECT_DOUBLE_EQ(text_width("m\xc2\xb3", mono), 2 * kMonoAdvance * 14 + grid(2));
  // "0" is 1303 units in DejaVu Sans, "i" 569; "-J" is set 114 units wider than its two advances
  // (739 and 604), "AV" closer (not subtracted).
  EXPECT_DOUBLE_EQ(text_width("0i", sans), (1303.0 + 569) / 2048 * 10 + grid(2));
  EXPECT_DOUBLE_EQ(text_width("-J", sans), (739.0 + 604 + 114) / 2048 * 10 + grid(2));
  EXPECT_DOUBLE_EQ(text_width("AV", sans), text_width("A", sans) + text_width("V", sans));
  // Blanks as a text element draws them: a run as one space, none at the ends.
  EXPECT_DOUBLE_EQ(text_width("a;  b", mono), text_width("a; b", mono));
  EXPECT_DOUBLE_EQ(text_width(" a b\t ", mono), text_width("a b", mono));
  EXPECT_DOUBLE_EQ(text_width("   ", mono), 0.0);
  // A character of no face: two em.
  EXPECT_DOUBLE_EQ(text_width("\xe4\xb8\xad", sans), 20.0 + grid(1));
}

TEST(FigureTextWidths, ATextIsCutWithDotsToTheWidthItHas) {
  const TextStyle mono{Face::SansMono, 10};
  const double ch = kMonoAdvance * 10 + grid(1);
  struct Case {
    const char* text;
    double width;
    const char* suffix;
    const char* cut;
  } cases[] = {
      {"abcdefgh", 8 * ch, "", "abcdefgh"},         // fits exactly
      {"abcdefgh", 7.99 * ch, "", "abcd..."},       // 4 letters and the dots
      {"abc defgh", 7 * ch, "", "abc..."},          // the space before the dots goes
      {"abc.defgh", 7 * ch, "", "abc..."},          // and a full stop
      {"abcdefgh", 2 * ch, "", "..."},              // nothing but the dots is narrow enough
      {"abcdefgh", 12 * ch, " (m)", "abcdefgh (m)"},  // the blank counts where it is drawn
      {"abcdefgh", 11.99 * ch, " (m)", "abcd... (m)"},
      {"abcdefgh", 3 * ch, " (m)", "... (m)"},      // the suffix is kept whole regardless
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shorten_to_width(c.text, mono, c.width, c.suffix), c.cut);
  }
}

TEST(FigureTextBoxes, MarkupGivesEachTextItsBox) {
  const double ch14 = kMonoAdvance * 14 + grid(1);
  const std::string svg =
      "<svg><text class=\"ovp-t\" x=\"100.0\" y=\"298\" text-anchor=\"middle\">0.25</text>"
      "<text class=\"ovp-t\" x=\"90\" y=\"50.0\" text-anchor=\"end\">1&amp;2</text>"
      "<text class=\"ovp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">Flow</text>"
      "<text class=\"ovp-mt\" x=\"96\" y=\"20\"></text></svg>";
  std::vector<std::string> unread;
  std::vector<TextBox> boxes = text_boxes(svg, &unread);
  EXPECT_TRUE(unread.empty());
  ASSERT_EQ(boxes.size(), 3u);  // the empty text is nothing to place
  EXPECT_DOUBLE_EQ(boxes[0].left, 100 - 2 * ch14);
  EXPECT_DOUBLE_EQ(boxes[0].right, 100 + 2 * ch14);
  EXPECT_DOUBLE_EQ(boxes[0].top, 298 - 1901.0 / 2048 * 14);
  EXPECT_DOUBLE_EQ(boxes[0].bottom, 298 + 483.0 / 2048 * 14);
  EXPECT_EQ(boxes[1].text, "1&2");
  EXPECT_DOUBLE_EQ(boxes[1].left, 90 - 3 * ch14);
  // Turned a quarter back about (16, 161): the width runs up and down, centred on 161.
  const double w = text_width("Flow", TextStyle{Face::SansBold, 15});
  EXPECT_DOUBLE_EQ(boxes[2].top, 161 - w / 2);
  EXPECT_DOUBLE_EQ(boxes[2].bottom, 161 + w / 2);
  EXPECT_LT(boxes[2].left, 16);
  EXPECT_GT(boxes[2].right, 16);
}

TEST(FigureTextBoxes, FaultsAreTextsOutsideThePictureOverEachOtherOrTooCloseOnARow) {
  struct Case {
    const char* body;
    size_t faults;
  } cases[] = {
      {"<text class=\"ovp-t\" x=\"498\" y=\"298\" text-anchor=\"middle\">0.0001</text>", 1},   // past 520
      {"<text class=\"ovp-t\" x=\"490\" y=\"298\" text-anchor=\"middle\">0.0001</text>", 0},
      {"<text class=\"ovp-t\" x=\"100\" y=\"298\" text-anchor=\"middle\">10</text>"
       "<text class=\"ovp-t\" x=\"110\" y=\"298\" text-anchor=\"middle\">20</text>", 1},       // over each other
      // On one row 3.1 px apart: read as one.
      {"<text class=\"ovp-t\" x=\"100\" y=\"298\" text-anchor=\"middle\">10</text>"
       "<text class=\"ovp-t\" x=\"120\" y=\"298\" text-anchor=\"middle\">20</text>", 1},
      {"<text class=\"ovp-t\" x=\"100\" y=\"298\" text-anchor=\"middle\">10</text>"
       "<text class=\"ovp-t\" x=\"121\" y=\"298\" text-anchor=\"middle\">20</text>", 0},
      // 2 px apart across, a line lower (sharing less than half their height): two rows; a few
      // pixels lower, one row.
      {"<text class=\"ovp-t\" x=\"90\" y=\"283\" text-anchor=\"end\">0</text>"
       "<text class=\"ovp-t\" x=\"92\" y=\"298\">0.5</text>", 0},
      {"<text class=\"ovp-t\" x=\"90\" y=\"292\" text-anchor=\"end\">0</text>"
       "<text class=\"ovp-t\" x=\"92\" y=\"298\">0.5</text>", 1},
      // Beside a title turned up the picture, which has no row.
      {"<text class=\"ovp-l\" transform=\"translate(16,161.0) rotate(-90)\" "
       "text-anchor=\"middle\">Flow</text><text class=\"ovp-t\" x=\"22\" y=\"165\">0.5</text>", 0},
      {"<text class=\"ovp-t\" x=\"100\" y=\"10\" transform=\"scale(2)\">10</text>", 1},        // unread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(text_faults(std::string("<svg>") + c.body + "</svg>").size(), c.faults);
  }
}

}  // namespace
}  // namespace orvane::figures
