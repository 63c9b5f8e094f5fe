// The editor screen pixel for pixel, and the painting of single cells.
#include "program/screen/editor_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/font_data.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "program/screen/cell_state.h"
#include "tests/editor_checks.h"
#include "tests/test_support.h"

namespace {

// The screen the editor must show, built here from its geometry rather than by the editor's code.
class ExpectedScreen {
 public:
  // Everything starts as colour 0, so a pixel no builder call sets is expected black and stray
  // drawing is caught too.
  ExpectedScreen() : pixels_(640 * 480, 0) {}
  // No bounds check: callers must stay within 640 x 480. A later Set replaces an earlier one, so
  // the order of calls decides the colour where strokes meet.
  void Set(int x, int y, uint8_t c) { pixels_[y * 640 + x] = c; }
  uint8_t Get(int x, int y) const { return pixels_[y * 640 + x]; }
  void HLine(int x1, int x2, int y, uint8_t c) {
    // The ends may come in either order and both are included: 515 to 523 sets 9 pixels.
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Set(x, y, c);
  }
  void VLine(int x, int y1, int y2, uint8_t c) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) Set(x, y, c);
  }
  void Box(int x1, int y1, int x2, int y2, uint8_t c) {
    HLine(x1, x2, y1, c), HLine(x1, x2, y2, c), VLine(x1, y1, y2, c), VLine(x2, y1, y2, c);
  }
  void Frame(int left, int right) { Box(left, 459, right, 479, 15); }
  void Text(int left, int top, const char* text) {
    // Bit 7 of a font row is its leftmost pixel, hence 7 - col. Clear bits leave what is already
    // there.
    for (int i = 0; text[i]; ++i)
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
          if ((pc::kFont8x8[static_cast<unsigned char>(text[i])][row] >> (7 - col)) & 1)
            Set(left + 8 * i + col, top + row, 15);
  }
  // A sloped arrow stroke: any rasterisation is fine that sets one pixel a step of the
  // longer axis, within half a pixel of the ideal line, both end points included.
  void Diagonal(int x1, int y1, int x2, int y2) { diagonals_.push_back({x1, y1, x2, y2}); }

  // The strokes go first, because they mark the pixels that the exact comparison below must skip.
  // A lit pixel too far from its stroke stays unmarked and is compared like the rest.
  void Check(const pc::GraphicsPlane& plane) const {
    std::vector<bool> onDiagonal(640 * 480, false);
    for (const auto& d : diagonals_) CheckDiagonal(plane, d, onDiagonal);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (onDiagonal[y * 640 + x]) continue;
        // The count goes up for each mismatch, but only the first ten are described.
        if (plane.Get(x, y) != Get(x, y) && ++wrong <= 10)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(plane.Get(x, y))
                        << ", expected " << int(Get(x, y));
      }
    EXPECT_EQ(wrong, 0);
  }

 private:
  struct Segment {
    int x1, y1, x2, y2;
  };
  static void CheckDiagonal(const pc::GraphicsPlane& plane, const Segment& d,
                            std::vector<bool>& onDiagonal) {
    // One step per pixel of the longer axis: (523,469) to (519,466) gives 4. The two ends must
    // differ, or t below would be 0 / 0.
    const int steps = std::max(std::abs(d.x2 - d.x1), std::abs(d.y2 - d.y1));
    EXPECT_EQ(plane.Get(d.x1, d.y1), 15);
    EXPECT_EQ(plane.Get(d.x2, d.y2), 15);
    const bool alongX = std::abs(d.x2 - d.x1) >= std::abs(d.y2 - d.y1);
    for (int i = 0; i <= steps; ++i) {
      const double t = double(i) / steps;
      const double ix = d.x1 + t * (d.x2 - d.x1), iy = d.y1 + t * (d.y2 - d.y1);
      int lit = 0;
      // Tries three neighbours across the stroke. At step 2 of that stroke iy is 467.5, so rows
      // 466 to 468 are tried, and 467 and 468 both lie exactly half a pixel away; the 1e-9 keeps
      // such ties accepted despite rounding.
      for (int k = -1; k <= 1; ++k) {
        const int x = alongX ? int(std::lround(ix)) : int(std::floor(ix)) + k;
        const int y = alongX ? int(std::floor(iy)) + k : int(std::lround(iy));
        if (plane.Get(x, y) == 15 && std::abs((alongX ? y - iy : x - ix)) <= 0.5 + 1e-9) {
          ++lit;
          onDiagonal[y * 640 + x] = true;
        }
      }
      EXPECT_GE(lit, 1) << "stroke " << d.x1 << "," << d.y1 << " step " << i;
    }
  }
  std::vector<uint8_t> pixels_;
  // Kept apart from pixels_, since their exact pixels are left open.
  std::vector<Segment> diagonals_;
};

ExpectedScreen EditorScreen() {
  ExpectedScreen e;
  for (int i = 0; i <= 15; ++i) {
    // Lines at 0, 20 to 300; the right grid's run from 339 to 639, the screen's last column.
    e.VLine(20 * i, 0, 300, 15);
    e.HLine(0, 300, 20 * i, 15);
    e.VLine(339 + 20 * i, 0, 300, 15);
    e.HLine(339, 639, 20 * i, 15);
  }
  for (int i = 0; i <= 16; ++i) e.VLine(20 * i, 459, 479, 15);
  e.HLine(0, 320, 459, 15);
  e.HLine(0, 320, 479, 15);
  for (int i = 0; i <= 15; ++i)
    for (int y = 460; y <= 478; ++y) e.HLine(20 * i + 1, 20 * i + 19, y, static_cast<uint8_t>(i));
  // The swatch's frame spans 20 pixels, 340 to 360; the buttons' span 40, the last ending at 639.
  for (int left : {340, 399, 449, 499, 549, 599}) e.Frame(left, left == 340 ? 360 : left + 40);
  e.Text(604, 466, "EXIT");
  e.Text(551, 466, "RESET");
  // Copy to right: light-red box left, white box right, arrow to the right.
  e.Box(504, 464, 514, 474, 12);
  e.Box(524, 464, 534, 474, 15);
  e.HLine(515, 523, 469, 15);
  e.Diagonal(523, 469, 519, 466);
  e.Diagonal(523, 469, 519, 472);
  // Copy to left: white box left, light-red box right, arrow to the left.
  e.Box(454, 464, 464, 474, 15);
  e.Box(474, 464, 484, 474, 12);
  e.HLine(465, 473, 469, 15);
  e.Diagonal(465, 469, 469, 466);
  e.Diagonal(465, 469, 469, 472);
  // Mirror: white upper half, light-red lower half, dashed white middle, arrow up.
  e.HLine(409, 419, 464, 15);
  e.VLine(409, 464, 469, 15);
  e.VLine(419, 464, 469, 15);
  e.HLine(409, 419, 474, 12);
  // Starts on row 469, over the last white pixel of the side; the dashes drawn next turn both ends
  // of that row white again, so they must come after.
  e.VLine(409, 469, 474, 12);
  e.VLine(419, 469, 474, 12);
  e.HLine(409, 411, 469, 15);
  e.HLine(413, 415, 469, 15);
  e.HLine(417, 419, 469, 15);
  e.VLine(429, 464, 474, 15);
  // Steeper than it is wide (2 across, 3 down), so this stroke is checked row by row.
  e.Diagonal(429, 464, 427, 467);
  e.Diagonal(429, 464, 431, 467);
  return e;
}

// Gives each test a freshly drawn screen; graphics must be open before anything is drawn.
class EditorScreenTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    OpenGraphics();
    DrawEditorScreen();
  }
  const pc::GraphicsPlane& Plane() { return pc::TheMachine().plane; }
};

TEST_F(EditorScreenTest, EveryPixelIsWhereTheLayoutPutsIt) {
  EditorScreen().Check(Plane());
  EXPECT_EQ(GetColor(), 15);
  for (uint8_t row : fillPattern) EXPECT_EQ(row, 0xFF);
}

TEST_F(EditorScreenTest, CellsPreviewsAndSwatchStartBlackAndPaletteReadsBack) {
  EXPECT_TRUE(test::PicturesEqual(test::Pictures{}, test::ReadPictures()));
  EXPECT_TRUE(test::GridsMatchPreviews());
  EXPECT_TRUE(test::SwatchIs(0));
  for (int i = 0; i <= 15; ++i)
    EXPECT_EQ(GetPixel(test::PaletteColour(i).x, test::PaletteColour(i).y), i);
}

// The cell's first interior pixel and its preview pixel are written as literals, not computed, so
// they also check the layout's arithmetic: panel 2, column 8 starts at 339 + 160 - 19 = 480.
struct PaintCase {
  uint8_t panel, column, row;
  int left, top, previewX, previewY;
};

TEST_F(EditorScreenTest, PaintCellChangesExactlyTheInteriorAndThePreviewPixel) {
  const PaintCase cases[] = {
      {1, 1, 1, 1, 1, 151, 351},      {1, 15, 1, 281, 1, 165, 351},
      {1, 1, 15, 1, 281, 151, 365},   {1, 15, 15, 281, 281, 165, 365},
      {2, 1, 1, 340, 1, 490, 351},    {2, 15, 1, 620, 1, 504, 351},
      {2, 1, 15, 340, 281, 490, 365}, {2, 15, 15, 620, 281, 504, 365},
      {2, 8, 8, 480, 141, 497, 358},
  };
  // Black comes last, so each cell ends as it began and the final check of the whole screen can
  // hold.
  for (const auto& c : cases)
    for (uint8_t colour : {15, 9, 4, 0}) {
      // A copy, taken anew before each paint, to show that pixels outside the cell keep their
      // colour.
      auto before = Plane().pixels;
      // PaintCell takes no arguments: the cell and colour reach it through these globals.
      currentPanel = c.panel, currentColumn = c.column, currentRow = c.row, currentColour = colour;
      PaintCell();
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          const bool inCell = x >= c.left && x <= c.left + 18 && y >= c.top && y <= c.top + 18;
          const bool preview = x == c.previewX && y == c.previewY;
          const uint8_t want = inCell || preview ? colour : before[y * 640 + x];
          if (Plane().Get(x, y) != want) {
            ADD_FAILURE() << "panel " << int(c.panel) << " cell " << int(c.column) << ","
                          << int(c.row) << " colour " << int(colour) << ": pixel " << x << "," << y;
            // Stops at the first wrong pixel, as one misplaced cell would otherwise report
            // hundreds.
            return;
          }
        }
      EXPECT_EQ(currentPanel, c.panel);  // PaintCell changes none of the cell state
      EXPECT_EQ(currentColour, colour);
    }
  // Painting everything black again gives back the fresh screen: the grid lines were never hit.
  EditorScreen().Check(Plane());
}

}  // namespace
