// The stroked triplex font (font 1): its width and height, its drawing at every size, its
// justification and direction, judged by the ink it leaves in the plane.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/font_data.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "tests/test_support.h"

namespace {

// The smallest rectangle holding every pixel of a colour; empty when there is none.
pc::Rect InkBox(uint8_t colour) {
  pc::Rect box;
  const auto& plane = pc::TheMachine().plane;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x)
      if (plane.Get(x, y) == colour) box.Add(x, y, x, y);
  return box;
}

int InkCount(uint8_t colour) {
  int n = 0;
  for (uint8_t p : pc::TheMachine().plane.pixels) n += p == colour;
  return n;
}

// A glyph's ink box in Hershey units: x from its left side bearing, y from the capitals' top
// line (12 units above the baseline in this font).
pc::Rect InkOf(char c) {
  constexpr int kCapTop = -12;
  const pc::StrokeGlyph& g = pc::kTriplexGlyphs[static_cast<unsigned char>(c) - 32];
  pc::Rect box;
  for (int i = 0; i < g.count; ++i) {
    const pc::StrokePoint p = pc::kTriplexPoints[g.first + i];
    if (p.x != pc::kStrokePenUp) box.Add(p.x - g.left, p.y - kCapTop, p.x - g.left, p.y - kCapTop);
  }
  return box;
}

// A box's corners, to compare boxes whole: left, top, right, bottom.
using Corners = std::array<int, 4>;
Corners CornersOf(const pc::Rect& box) {
  return {box.x0, box.y0, box.x1, box.y1};
}
Corners Moved(const pc::Rect& box, int dx, int dy) {
  return {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy};
}

class StrokeFontTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    OpenGraphics();
    SetColor(15);
  }
  void Clear() { pc::TheMachine().plane.pixels.fill(0); }
  // Draws a text in font 1 and returns its ink's box.
  pc::Rect Draw(int x, int y, const std::string& text, uint16_t size, uint16_t direction = HorizDir,
                uint16_t horiz = LeftText, uint16_t vert = TopText) {
    Clear();
    SetTextStyle(TriplexFont, direction, size);
    SetTextJustify(horiz, vert);
    OutTextXY(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
    return InkBox(15);
  }
};

TEST_F(StrokeFontTest, CapitalsSpanTheTextHeightAndTheWidthWithinTheirBearingsAtEverySize) {
  // For each size: the capitals' height (21 Hershey units scaled by size / 4), the width of
  // "HE", and its ink's first and last columns from the box's left edge (H's ink starts 2 units
  // in, E's ends 3 units short of its advance), each rounded from the scaled units.
  const struct {
    int height, width, inkLeft, inkRight;
  } kSizes[11] = {{},
                  {5, 11, 1, 11},
                  {11, 23, 1, 21},
                  {16, 34, 2, 32},
                  {21, 45, 2, 42},
                  {26, 56, 3, 53},
                  {32, 68, 3, 63},
                  {37, 79, 4, 74},
                  {42, 90, 4, 84},
                  {47, 101, 5, 95},
                  {53, 113, 5, 105}};
  for (uint16_t size = 1; size <= 10; ++size) {
    SCOPED_TRACE(size);
    SetTextStyle(TriplexFont, HorizDir, size);
    EXPECT_EQ(TextHeight("HE"), kSizes[size].height);
    EXPECT_EQ(TextWidth("HE"), kSizes[size].width);
    const pc::Rect ink = Draw(100, 100, "HE", size);
    EXPECT_EQ(CornersOf(ink), (Corners{100 + kSizes[size].inkLeft, 100, 100 + kSizes[size].inkRight,
                                       100 + kSizes[size].height}));
  }
}

TEST_F(StrokeFontTest, WidthGrowsLinearlyWithSize) {
  // At size 4 a Hershey unit is a pixel; the button's caption is 117 x 16 at size 3.
  SetTextStyle(TriplexFont, HorizDir, 4);
  EXPECT_EQ(TextWidth("Continue"), 156);
  SetTextStyle(TriplexFont, HorizDir, 3);
  EXPECT_EQ(TextWidth("Continue"), 117);
  EXPECT_EQ(TextHeight("Continue"), 16);

  for (const char* text : {"Continue", "J", "Hello, World!", "il1", "WWWWWWWWWW"}) {
    SCOPED_TRACE(text);
    SetTextStyle(TriplexFont, HorizDir, 4);
    const int design = TextWidth(text);
    EXPECT_GT(design, 0);
    // The whole text is rounded once, so no size drifts by more than half a pixel.
    for (uint16_t size = 1; size <= 10; ++size) {
      SetTextStyle(TriplexFont, HorizDir, size);
      EXPECT_LE(std::abs(4 * TextWidth(text) - size * design), 2) << "size " << size;
    }
    SetTextStyle(TriplexFont, HorizDir, 0);
    EXPECT_EQ(TextWidth(text), design) << "size 0 is the design size";
  }
  // Widths add up: a text is as wide as its parts.
  SetTextStyle(TriplexFont, HorizDir, 4);
  EXPECT_EQ(TextWidth("Con") + TextWidth("tinue"), TextWidth("Continue"));
}

TEST_F(StrokeFontTest, EveryCharacterDrawsInsideItsOwnAdvance) {
  for (int code = 32; code <= 126; ++code) {
    const std::string text(1, static_cast<char>(code));
    SCOPED_TRACE(text);
    SetTextStyle(TriplexFont, HorizDir, 4);
    const int w = TextWidth(text);
    EXPECT_GT(w, 0);
    const pc::Rect ink = Draw(100, 100, text, 4);
    if (code == ' ') {
      EXPECT_TRUE(ink.Empty());
      continue;
    }
    // At the design size a Hershey unit is a pixel: the ink is the glyph's points, unrounded.
    EXPECT_EQ(CornersOf(ink), Moved(InkOf(static_cast<char>(code)), 100, 100));
    EXPECT_GE(ink.x0, 100);
    EXPECT_LE(ink.x1, 100 + w);
  }
  // Characters the font lacks are shown as "?".
  SetTextStyle(TriplexFont, HorizDir, 4);
  const pc::Rect question = Draw(100, 100, "?", 4);
  for (const char* lacking : {"\x01", "\x1f", "\x80", "\xff"}) {
    EXPECT_EQ(TextWidth(lacking), TextWidth("?"));
    EXPECT_EQ(CornersOf(Draw(100, 100, lacking, 4)), CornersOf(question));
  }
}

TEST_F(StrokeFontTest, JustificationMovesTheBoxByItsWidthAndHeight) {
  SetTextStyle(TriplexFont, HorizDir, 3);
  const int w = TextWidth("Continue"), h = TextHeight("Continue");
  const pc::Rect placed = Draw(320, 240, "Continue", 3);
  struct Case {
    uint16_t horiz, vert;
    int dx, dy;
  };
  const Case cases[] = {
      {LeftText, TopText, 0, 0},
      {CenterText, TopText, -(w / 2), 0},
      {RightText, TopText, -w, 0},
      {LeftText, CenterText, 0, -(h / 2)},
      {CenterText, CenterText, -(w / 2), -(h / 2)},
      {RightText, CenterText, -w, -(h / 2)},
      {LeftText, BottomText, 0, -h},  // the baseline on the point
      {CenterText, BottomText, -(w / 2), -h},
      {RightText, BottomText, -w, -h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "justify " << c.horiz << ", " << c.vert);
    const pc::Rect ink = Draw(320, 240, "Continue", 3, HorizDir, c.horiz, c.vert);
    EXPECT_EQ(CornersOf(ink), Moved(placed, c.dx, c.dy));
  }
}

TEST_F(StrokeFontTest, DescendersHangBelowTheBaseline) {
  SetTextStyle(TriplexFont, HorizDir, 4);
  const int h = TextHeight("gy");
  const pc::Rect ink = Draw(100, 100, "Hgy", 4, HorizDir, LeftText, BottomText);
  // The capitals' top on the box's top; g and y reach 7 units below the baseline.
  EXPECT_EQ(ink.y0, 100 - h);
  EXPECT_EQ(ink.y1, 100 + 7);
}

TEST_F(StrokeFontTest, VerticalTextIsTheHorizontalTurnedAQuarterLeft) {
  SetTextStyle(TriplexFont, HorizDir, 3);
  const int w = TextWidth("Jig"), h = TextHeight("Jig");
  Draw(100, 100, "Jig", 3);
  std::vector<std::pair<int, int>> turned;  // the horizontal ink turned about the box
  const auto& plane = pc::TheMachine().plane;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x)
      if (plane.Get(x, y) == 15) turned.emplace_back(100 + (y - 100), 100 + w - (x - 100));
  ASSERT_FALSE(turned.empty());

  const pc::Rect ink = Draw(100, 100, "Jig", 3, VertDir);
  pc::Rect expected;
  for (auto [x, y] : turned) expected.Add(x, y, x, y);
  EXPECT_EQ(CornersOf(ink), CornersOf(expected));
  // The same strokes; a line's steps may fall a pixel apart once turned.
  int far = 0;
  for (int y = ink.y0; y <= ink.y1; ++y)
    for (int x = ink.x0; x <= ink.x1; ++x) {
      if (plane.Get(x, y) != 15) continue;
      bool near = false;
      for (auto [tx, ty] : turned) near = near || (std::abs(tx - x) <= 1 && std::abs(ty - y) <= 1);
      far += !near;
    }
  EXPECT_EQ(far, 0);

  // Centred, the turned box (h wide, w tall) has its middle on the point.
  const pc::Rect centred = Draw(320, 240, "Jig", 3, VertDir, CenterText, CenterText);
  EXPECT_EQ(centred.x0, ink.x0 + 220 - h / 2);
  EXPECT_EQ(centred.y0, ink.y0 + 140 - w / 2);
}

TEST_F(StrokeFontTest, TextPastTheScreensEdgeIsClipped) {
  SetTextStyle(TriplexFont, HorizDir, 10);
  const pc::Rect right = Draw(560, 460, "Continue", 10);
  EXPECT_EQ(right.x1, 639);
  EXPECT_EQ(right.y1, 479);
  const pc::Rect left = Draw(-300, -20, "Continue", 10);
  EXPECT_EQ(left.x0, 0);
  EXPECT_EQ(left.y0, 0);
  EXPECT_GT(InkCount(15), 0);
}

}  // namespace
