// The picture tools: what they make of the pictures, which cells they read and repaint, the cell
// state they leave, and that a tool button keeps the colour in hand.
#include "program/editing/picture_tools.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/machine.h"
#include "program/editing/edit_loop.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "tests/editor_checks.h"

namespace {

using test::Pictures;

struct Cell {
  uint8_t panel, column, row;
};
// The cells a tool paints: rows 1..rows of the panels firstPanel..lastPanel.
struct Targets {
  int firstPanel, lastPanel, rows;
};

struct ToolCase {
  const char* name;
  void (*tool)();
  Pictures (*result)(Pictures);
  Cell leaves;       // the cell state it leaves
  Cell lastRead;     // the source of the last cell painted
  int paints;        // cells painted
  pc::Rect painted;  // the pixels painted, cells and previews together
  Targets targets;
  int16_t buttonX;  // a point on its button, y 470
};

// clang-format off
const ToolCase kTools[] = {
    {"CopyToRight", CopyToRightPicture, test::CopiedToRight, {2, 15, 15}, {1, 15, 15}, 225,
                    {340, 1, 638, 365}, {2, 2, 15}, 520},
    {"CopyToLeft",  CopyToLeftPicture,  test::CopiedToLeft,  {1, 15, 15}, {2, 15, 15}, 225,
                    {1, 1, 299, 365},   {1, 1, 15}, 470},
    {"Mirror",      MirrorHalves,       test::Mirrored,      {2, 15, 7},  {2, 15, 9},  210,
                    {1, 1, 638, 357},   {1, 2, 7},  420},
};
// clang-format on

void PrintTo(const ToolCase& t, std::ostream* out) {
  *out << t.name;
}

// Plane writes of one PaintCell, found by repainting a cell in the colour it has.
uint64_t WritesPerPaint() {
  currentPanel = 1, currentColumn = 1, currentRow = 1;
  currentColour = static_cast<uint8_t>(GetPixel(10, 10));
  const uint64_t before = pc::TheMachine().plane.version;
  PaintCell();
  return pc::TheMachine().plane.version - before;
}

class ToolTest : public test::EditorTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolTest, PaintsTargetFromSourceAndLeavesLastCell) {
  const ToolCase& t = GetParam();
  const Pictures seed = test::SeedPictures();
  test::PaintPictures(seed);
  const uint64_t perPaint = WritesPerPaint();
  std::vector<uint8_t> expected = test::PlaneCopy();
  test::RenderPictures(expected, t.result(seed));
  pc::GraphicsPlane& plane = pc::TheMachine().plane;
  plane.dirty = pc::Rect{};
  const uint64_t before = plane.version;

  t.tool();

  EXPECT_TRUE(test::PlanesEqual(expected, test::PlaneCopy()));
  EXPECT_TRUE(test::GridsMatchPreviews());
  EXPECT_EQ(plane.version - before, t.paints * perPaint);
  EXPECT_EQ(plane.dirty.x0, t.painted.x0);
  EXPECT_EQ(plane.dirty.y0, t.painted.y0);
  EXPECT_EQ(plane.dirty.x1, t.painted.x1);
  EXPECT_EQ(plane.dirty.y1, t.painted.y1);
  EXPECT_EQ(currentPanel, t.leaves.panel);
  EXPECT_EQ(currentColumn, t.leaves.column);
  EXPECT_EQ(currentRow, t.leaves.row);
  EXPECT_EQ(currentColour, seed.At(t.lastRead.panel, t.lastRead.column, t.lastRead.row));
}

// Cells never painted read as black, and black is what the tool paints from them.
TEST_P(ToolTest, CopiesUnpaintedCellsAsBlack) {
  const ToolCase& t = GetParam();
  const std::vector<uint8_t> fresh = test::PlaneCopy();
  for (int panel = t.targets.firstPanel; panel <= t.targets.lastPanel; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= t.targets.rows; ++r) {
        currentPanel = static_cast<uint8_t>(panel);
        currentColumn = static_cast<uint8_t>(c);
        currentRow = static_cast<uint8_t>(r);
        currentColour = 13;
        PaintCell();
      }

  t.tool();

  EXPECT_TRUE(test::PlanesEqual(fresh, test::PlaneCopy()));
}

// Through its button a tool keeps the colour in hand and the swatch, whatever colours it reads.
TEST_P(ToolTest, ButtonKeepsColourInHandAndSwatch) {
  const ToolCase& t = GetParam();
  Pictures seed = test::SeedPictures();
  test::PaintPictures(seed);
  for (int16_t k = 0; k <= 15; ++k) {
    SCOPED_TRACE("colour in hand " + std::to_string(k));
    HandleClick(static_cast<int16_t>(test::PaletteColour(k).x),
                static_cast<int16_t>(test::PaletteColour(k).y));
    seed = t.result(seed);
    std::vector<uint8_t> expected = test::PlaneCopy();
    test::RenderPictures(expected, seed);

    HandleClick(t.buttonX, 470);

    EXPECT_EQ(currentColour, k);
    EXPECT_TRUE(test::SwatchIs(static_cast<uint8_t>(k)));
    EXPECT_TRUE(test::PlanesEqual(expected, test::PlaneCopy()));
    EXPECT_EQ(currentPanel, t.leaves.panel);
    EXPECT_EQ(currentRow, t.leaves.row);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolTest, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<ToolCase>& row) {
                           return std::string(row.param.name);
                         });

using PictureToolsTest = test::EditorTest;

// Each tool reads a cell's colour at its centre pixel: give one source cell a centre of another
// colour than the rest of it, and the target cell takes the centre's colour.
TEST_F(PictureToolsTest, ReadsTheCellCentre) {
  struct Case {
    const char* name;
    void (*tool)();
    int sourcePanel, sourceColumn, sourceRow;
    int16_t centreX, centreY;
    int targetPanel, targetColumn, targetRow;
  };
  const Case cases[] = {
      {"copy to right", CopyToRightPicture, 1, 4, 6, 70, 110, 2, 4, 6},
      {"copy to left", CopyToLeftPicture, 2, 4, 6, 409, 110, 1, 4, 6},
      {"mirror left", MirrorHalves, 1, 4, 12, 70, 230, 1, 4, 4},
      {"mirror right", MirrorHalves, 2, 11, 15, 549, 290, 2, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::TheMachine().plane.pixels.fill(0);
    DrawEditorScreen();
    currentPanel = static_cast<uint8_t>(c.sourcePanel);
    currentColumn = static_cast<uint8_t>(c.sourceColumn);
    currentRow = static_cast<uint8_t>(c.sourceRow);
    currentColour = 2;
    PaintCell();
    PutPixel(c.centreX, c.centreY, 5);

    c.tool();

    Pictures expected;
    expected.At(c.sourcePanel, c.sourceColumn, c.sourceRow) = 2;
    expected.At(c.targetPanel, c.targetColumn, c.targetRow) = 5;
    Pictures shown = test::ReadPictures();
    shown.At(c.sourcePanel, c.sourceColumn, c.sourceRow) =
        pc::TheMachine().plane.Get(c.centreX - 1, c.centreY);  // beside the odd centre
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(pc::TheMachine().plane.Get(c.centreX, c.centreY), 5);
  }
}

TEST_F(PictureToolsTest, CopyRightThenLeftGivesTwoCopiesOfTheLeft) {
  const Pictures seed = test::SeedPictures();
  test::PaintPictures(seed);
  CopyToRightPicture();
  CopyToLeftPicture();
  Pictures expected;
  expected.cells = {seed.cells[0], seed.cells[0]};
  EXPECT_EQ(test::ReadPictures(), expected);
  EXPECT_TRUE(test::GridsMatchPreviews());
}

TEST_F(PictureToolsTest, MirrorKeepsRowsEightToFifteenAndIsIdempotent) {
  const Pictures seed = test::SeedPictures();
  test::PaintPictures(seed);
  MirrorHalves();
  const std::vector<uint8_t> once = test::PlaneCopy();
  const Pictures mirrored = test::ReadPictures();
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c) {
      for (int r = 8; r <= 15; ++r) EXPECT_EQ(mirrored.At(panel, c, r), seed.At(panel, c, r));
      for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(mirrored.At(panel, c, r), mirrored.At(panel, c, 16 - r))
            << "panel " << panel << " cell (" << c << ", " << r << ")";
    }

  MirrorHalves();

  EXPECT_TRUE(test::PlanesEqual(once, test::PlaneCopy()));
}

// A picture symmetric about row 8 looks the same afterwards, though rows 1..7 of both grids and
// their previews were written again.
TEST_F(PictureToolsTest, MirrorRepaintsASymmetricPictureUnchanged) {
  const Pictures symmetric = test::Mirrored(test::SeedPictures());
  test::PaintPictures(symmetric);
  const uint64_t perPaint = WritesPerPaint();
  const std::vector<uint8_t> before = test::PlaneCopy();
  pc::GraphicsPlane& plane = pc::TheMachine().plane;
  plane.dirty = pc::Rect{};
  const uint64_t version = plane.version;

  MirrorHalves();

  EXPECT_TRUE(test::PlanesEqual(before, test::PlaneCopy()));
  EXPECT_EQ(plane.version - version, 210 * perPaint);
  EXPECT_EQ(plane.dirty.x0, 1);
  EXPECT_EQ(plane.dirty.y0, 1);
  EXPECT_EQ(plane.dirty.x1, 638);
  EXPECT_EQ(plane.dirty.y1, 357);
}

}  // namespace
