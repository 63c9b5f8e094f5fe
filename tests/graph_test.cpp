// The graphics library: its start state, its guard, and the primitives the editor relies on.
#include "pc/graph.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "tests/editor_checks.h"
#include "tests/test_support.h"

namespace {

class GraphTest : public test::MachineTest {
 protected:
  uint8_t At(int x, int y) { return pc::TheMachine().plane.Get(x, y); }
  // Pixels of the plane that are not black.
  int CountLit() {
    int n = 0;
    for (uint8_t p : pc::TheMachine().plane.pixels) n += p != 0;
    return n;
  }
};

TEST_F(GraphTest, StartLeavesTheDefaultState) {
  pc::TheMachine().plane.pixels.fill(9);  // whatever was on the screen before
  int16_t driver = Detect, mode = 0;
  DetectGraph(driver, mode);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(pc::TheMachine().mode, pc::VideoMode::kGraphics);
  EXPECT_EQ(CountLit(), 0);
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(GetColor(), 15);
  EXPECT_EQ(GetBkColor(), 0);
  FillPatternType pattern;
  GetFillPattern(pattern);
  for (uint8_t row : pattern) EXPECT_EQ(row, 0xFF);
  FillSettingsType fill;
  GetFillSettings(fill);
  EXPECT_EQ(fill.pattern, SolidFill);
  EXPECT_EQ(fill.colour, 15);
  TextSettingsType text;
  GetTextSettings(text);
  EXPECT_EQ(text, (TextSettingsType{DefaultFont, HorizDir, 1, LeftText, TopText}));
  // Lines overwrite what lies under them.
  SetColor(4);
  Line(0, 0, 5, 0);
  SetColor(2);
  Line(0, 0, 5, 0);
  EXPECT_EQ(At(3, 0), 2);
}

TEST_F(GraphTest, GuardEndsEveryDrawingWithoutAnOpenMode) {
  const std::function<void()> calls[] = {
      [] { Line(0, 0, 1, 1); },     [] { PutPixel(1, 1, 1); }, [] { (void)GetPixel(1, 1); },
      [] { SetColor(3); },          [] { (void)GetMaxX(); },   [] { SetTextJustify(1, 1); },
      [] { OutTextXY(0, 0, "A"); }, [] { Bar(0, 0, 3, 3); },   [] { FloodFill(1, 1, 15); },
      [] { (void)TextWidth("A"); }, [] { CloseGraph(); },
  };
  for (const auto& call : calls) {
    host.output.clear();
    EXPECT_EQ(EndCode(call), 1);
    EXPECT_EQ(host.output, "BGI Error: Graphics not initialized (use InitGraph)\r\n");
  }
}

TEST_F(GraphTest, GuardAlsoAfterAFailedStart) {
  pc::TheMachine().hasGraphicsAdapter = false;
  int16_t driver = Detect, mode = 0;
  DetectGraph(driver, mode);
  EXPECT_EQ(driver, grNotDetected);
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grNotDetected);
  EXPECT_EQ(pc::TheMachine().mode, pc::VideoMode::kText);
  EXPECT_EQ(EndCode([] { Line(0, 0, 10, 10); }), 1);
  EXPECT_EQ(host.output, "BGI Error: Graphics not initialized (use InitGraph)\r\n");
}

TEST_F(GraphTest, LinesAndRectanglesIncludeBothEnds) {
  OpenGraphics();
  struct Case {
    int16_t x1, y1, x2, y2;
    int pixels;
  } cases[] = {{10, 10, 20, 10, 11}, {20, 10, 10, 10, 11}, {5, 5, 5, 30, 26},
               {0, 0, 4, 4, 5},      {7, 7, 7, 7, 1},      {630, 470, 639, 479, 10}};
  for (const auto& c : cases) {
    pc::TheMachine().plane.pixels.fill(0);
    Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(At(c.x1, c.y1), 15);
    EXPECT_EQ(At(c.x2, c.y2), 15);
    EXPECT_EQ(CountLit(), c.pixels) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
  pc::TheMachine().plane.pixels.fill(0);
  Rectangle(504, 464, 514, 474);
  EXPECT_EQ(CountLit(), 40);
  for (auto [x, y] : {std::pair{504, 464}, {514, 464}, {504, 474}, {514, 474}})
    EXPECT_EQ(At(x, y), 15);
  EXPECT_EQ(At(509, 469), 0);
}

TEST_F(GraphTest, BarsIncludeBothCornersAndFollowThePattern) {
  OpenGraphics();
  SetFillStyle(SolidFill, 5);
  Bar(10, 20, 28, 38);
  EXPECT_EQ(CountLit(), 19 * 19);
  EXPECT_EQ(At(10, 20), 5);
  EXPECT_EQ(At(28, 38), 5);
  EXPECT_EQ(At(29, 38), 0);
  EXPECT_EQ(At(10, 39), 0);
  // A user pattern: set bits in the fill colour, clear bits in the background.
  const FillPatternType stripes = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  SetFillPattern(stripes, 3);
  Bar(0, 100, 15, 100);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(At(x, 100), (x % 8) < 4 ? 3 : 0) << x;
  // Reversed corners and corners off the screen.
  SetFillStyle(SolidFill, 6);
  Bar(639, 479, 630, 470);
  EXPECT_EQ(At(630, 470), 6);
  Bar(-5, -5, 1, 1);
  EXPECT_EQ(At(0, 0), 6);
}

// Rows of one colour are filled as runs: every width and start (words and a tail), the
// background of the clear rows, the empty fill, and nothing beside the bar.
TEST_F(GraphTest, BarRowsOfOneColourCoverExactlyTheirSpan) {
  OpenGraphics();
  SetBkColor(2);
  const FillPatternType rows = {0xFF, 0x00, 0xFF, 0x00, 0xAA, 0xFF, 0x00, 0xFF};
  for (int left = 0; left < 9; ++left)
    for (int width = 1; width <= 25; ++width) {
      pc::TheMachine().plane.pixels.fill(9);
      SetFillPattern(rows, 4);
      Bar(left, 8, left + width - 1, 15);
      for (int y = 7; y <= 16; ++y)
        for (int x = 0; x < 40; ++x) {
          uint8_t want = 9;
          if (y >= 8 && y <= 15 && x >= left && x < left + width)
            want = ((rows[y & 7] >> (7 - (x & 7))) & 1) ? 4 : 2;
          ASSERT_EQ(At(x, y), want)
              << "left " << left << " width " << width << " at " << x << "," << y;
        }
    }
  SetFillStyle(EmptyFill, 4);
  Bar(3, 30, 20, 31);
  for (int x = 3; x <= 20; ++x) EXPECT_EQ(At(x, 31), 2) << x;
  EXPECT_EQ(At(2, 31), 9);
  EXPECT_EQ(At(21, 31), 9);
}

TEST_F(GraphTest, FloodFillOfBlackOnBlackCoversExactlyTheCell) {
  OpenGraphics();
  Rectangle(0, 459, 20, 479);
  Rectangle(20, 459, 40, 479);
  FillPatternType solid;
  GetFillPattern(solid);
  SetFillPattern(solid, 0);
  FloodFill(10, 460, 15);  // must terminate although it paints the colour it starts on
  SetFillPattern(solid, 7);
  FloodFill(30, 460, 15);
  int grey = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (At(x, y) == 7) {
        ++grey;
        EXPECT_TRUE(x >= 21 && x <= 39 && y >= 460 && y <= 478) << x << "," << y;
      }
  EXPECT_EQ(grey, 19 * 19);
  EXPECT_EQ(At(10, 470), 0);
  EXPECT_EQ(At(20, 470), 15);
  // A seed on the border colour paints nothing.
  const auto version = pc::TheMachine().plane.version;
  FloodFill(20, 470, 15);
  EXPECT_EQ(pc::TheMachine().plane.version, version);
}

TEST_F(GraphTest, BitmapTextIsPlacedByItsTopLeftCornerAndScales) {
  OpenGraphics();
  for (uint16_t size : {1, 2, 5}) {
    pc::TheMachine().plane.pixels.fill(0);
    SetTextStyle(DefaultFont, HorizDir, size);
    EXPECT_EQ(TextWidth("EXIT"), 32 * size);
    EXPECT_EQ(TextHeight("EXIT"), 8 * size);
    OutTextXY(100, 50, "EXIT");
    int minX = 640, minY = 480, maxX = -1, maxY = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (At(x, y)) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    // The font's ink of "EXIT": E's bars start at its cell's left edge, T's bar ends in its
    // cell's seventh column, the glyphs fill rows 0..6 of 8.
    EXPECT_EQ(minX, 100);
    EXPECT_EQ(minY, 50);
    EXPECT_EQ(maxX, 100 + 31 * size - 1);
    EXPECT_EQ(maxY, 50 + 7 * size - 1);
    // Each font pixel becomes a size x size block.
    if (size > 1) {
      EXPECT_EQ(At(minX, minY), At(minX + size - 1, minY + size - 1));
    }
  }
}

TEST_F(GraphTest, CentredTextAndClipping) {
  OpenGraphics();
  SetTextJustify(CenterText, CenterText);
  SetTextStyle(DefaultFont, HorizDir, 5);
  OutTextXY(320, 240, "You need a mouse driver !");  // 1000 pixels: wider than the screen
  const auto& pixels = pc::TheMachine().plane.pixels;
  EXPECT_TRUE(test::PlanesEqual(test::NoMouseMessagePlane(), {pixels.begin(), pixels.end()}));
}

TEST_F(GraphTest, ColoursAboveFifteenAreMasked) {
  OpenGraphics();
  SetColor(0x1F);
  EXPECT_EQ(GetColor(), 15);
  PutPixel(3, 3, 0xFFF4);
  EXPECT_EQ(GetPixel(3, 3), 4);
  SetFillStyle(SolidFill, 300);
  Bar(0, 0, 1, 1);
  EXPECT_EQ(At(0, 0), 300 & 15);
  for (uint8_t p : pc::TheMachine().plane.pixels) EXPECT_LT(p, 16);
  // Pixels off the screen read 0 and write nothing.
  EXPECT_EQ(GetPixel(-1, 5), 0);
  EXPECT_EQ(GetPixel(640, 5), 0);
  PutPixel(640, 480, 7);
}

TEST_F(GraphTest, CloseGraphReturnsToTextMode) {
  OpenGraphics();
  CloseGraph();
  EXPECT_EQ(pc::TheMachine().mode, pc::VideoMode::kText);
  EXPECT_EQ(EndCode([] { PutPixel(0, 0, 1); }), 1);
}

}  // namespace
