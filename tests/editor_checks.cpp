// Checks and fixtures shared by the editor's tests.
#include "tests/editor_checks.h"

#include <sstream>

#include "pc/graph.h"
#include "pc/machine.h"
#include "program/carfile/car_file.h"
#include "program/carfile/car_names.h"
#include "program/mouse/mouse.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "tests/editor_geometry.h"

namespace test {
namespace {

// Pixels lie row by row, so with 640 pixels a row (2, 1) is entry 642. Nothing is range-checked: x
// must stay below the width, or the index lands in the next row.
size_t Index(int x, int y) {
  return static_cast<size_t>(y) * pc::kScreenWidth + x;
}

}  // namespace

// The modulo gives 0 to 14, and values from 9 up move one higher, so colour 9 never occurs and a
// test can paint with it and see every change. Panel 1, column 1, row 1 gives 14 and becomes 15;
// column 2 gives 17 % 15 = 2. A cell always differs from its twin in the other panel, and rows 1
// to 7 from their mirror rows, so a copy or mirror that does nothing shows up.
Pictures SeedPictures() {
  Pictures p;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        int v = (3 * c + 4 * r + 7 * panel) % 15;
        p.At(panel, c, r) = static_cast<uint8_t>(v >= 9 ? v + 1 : v);
      }
  return p;
}

// Hexadecimal keeps each colour from 0 to 15 one digit wide, so the columns line up. The stream
// goes back to decimal after each panel, because std::hex would otherwise stick to later output.
void PrintTo(const Pictures& pictures, std::ostream* out) {
  for (int r = 1; r <= 15; ++r) {
    *out << "\n";
    for (int panel = 1; panel <= 2; ++panel) {
      for (int c = 1; c <= 15; ++c) *out << ' ' << std::hex << int(pictures.At(panel, c, r));
      *out << std::dec << (panel == 1 ? "   |" : "");
    }
  }
}

Pictures CopiedToRight(Pictures p) {
  p.cells[1] = p.cells[0];
  return p;
}

Pictures CopiedToLeft(Pictures p) {
  p.cells[0] = p.cells[1];
  return p;
}

// Row 1 takes row 15 and row 7 takes row 9; row 8 is its own mirror image. Only rows 1 to 7 are
// written and only rows 9 to 15 read, so working in place is sound.
Pictures Mirrored(Pictures p) {
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 7; ++r) p.At(panel, c, r) = p.At(panel, c, 16 - r);
  return p;
}

std::vector<uint8_t> PlaneCopy() {
  const auto& pixels = pc::TheMachine().plane.pixels;
  return {pixels.begin(), pixels.end()};
}

// Samples one pixel a cell, its centre, so a partly painted cell goes unnoticed here;
// GridsMatchPreviews checks the whole interior.
Pictures ReadPictures() {
  const pc::GraphicsPlane& plane = pc::TheMachine().plane;
  Pictures p;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const Point centre = CellCentre(panel, c, r);
        p.At(panel, c, r) = plane.Get(centre.x, centre.y);
      }
  return p;
}

Pictures PicturesOf(const pc::Frame& frame) {
  Pictures p;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const Point centre = CellCentre(panel, c, r);
        p.At(panel, c, r) = frame.Pixel(centre.x, centre.y);
      }
  return p;
}

::testing::AssertionResult PicturesEqual(const Pictures& expected, const Pictures& actual) {
  std::ostringstream cells;
  int differ = 0;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r)
        if (expected.At(panel, c, r) != actual.At(panel, c, r) && ++differ <= 8)
          cells << " panel " << panel << " column " << c << " row " << r << ": "
                << int(actual.At(panel, c, r)) << " for " << int(expected.At(panel, c, r)) << ";";
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " cells differ:" << cells.str();
}

void OpenEditorScreen() {
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  MouseReset();
  MouseSetRange(1, 1, 638, 478);
  exitRequested = false;
  DrawEditorScreen();
}

// Paints through the program's own PaintCell, so the screen must be open. It leaves the current
// cell at panel 2, column 15, row 15 with that cell's colour in hand; a test that checks these
// variables must set them afterwards.
void PaintPictures(const Pictures& pictures) {
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        currentPanel = static_cast<uint8_t>(panel);
        currentColumn = static_cast<uint8_t>(c);
        currentRow = static_cast<uint8_t>(r);
        currentColour = pictures.At(panel, c, r);
        PaintCell();
      }
}

// Writes the expected pixels directly, without PaintCell, so that a painting error cannot hide in
// the expectation. Only cell interiors and preview pixels change; grid lines and the rest keep
// what the plane held.
void RenderPictures(std::vector<uint8_t>& plane, const Pictures& pictures) {
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const uint8_t colour = pictures.At(panel, c, r);
        for (int y = CellTop(r); y < CellTop(r) + kCellInside; ++y)
          for (int x = CellLeft(panel, c); x < CellLeft(panel, c) + kCellInside; ++x)
            plane[Index(x, y)] = colour;
        const Point preview = PreviewPixel(panel, c, r);
        plane[Index(preview.x, preview.y)] = colour;
      }
}

void RenderSwatch(std::vector<uint8_t>& plane, uint8_t colour) {
  for (int y = kBarTop; y <= kBarBottom; ++y)
    for (int x = kSwatchLeft; x <= kSwatchRight; ++x) plane[Index(x, y)] = colour;
}

::testing::AssertionResult PlanesEqual(const std::vector<uint8_t>& expected,
                                       const std::vector<uint8_t>& actual) {
  // Both vectors must hold a full screen: this compares only their sizes with each other, and the
  // loop then indexes every screen pixel.
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure() << "plane sizes differ";
  std::ostringstream first;
  size_t differences = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const uint8_t want = expected[Index(x, y)], got = actual[Index(x, y)];
      if (want == got) continue;
      if (++differences <= 8)
        first << " (" << x << ", " << y << ") " << int(got) << " for " << int(want) << ";";
    }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ:" << first.str();
}

::testing::AssertionResult GridsMatchPreviews() {
  const pc::GraphicsPlane& plane = pc::TheMachine().plane;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const int left = CellLeft(panel, c), top = CellTop(r);
        // The top left pixel stands for the cell, and the others and the preview are compared with
        // it. This proves consistency, not the right colour, which needs PlanesEqual or
        // PicturesEqual.
        const uint8_t colour = plane.Get(left, top);
        for (int y = top; y < top + kCellInside; ++y)
          for (int x = left; x < left + kCellInside; ++x)
            if (plane.Get(x, y) != colour)
              return ::testing::AssertionFailure()
                     << "panel " << panel << " cell (" << c << ", " << r << ") is not uniform at ("
                     << x << ", " << y << ")";
        const Point at = PreviewPixel(panel, c, r);
        const uint8_t preview = plane.Get(at.x, at.y);
        if (preview != colour)
          return ::testing::AssertionFailure()
                 << "panel " << panel << " cell (" << c << ", " << r << ") shows " << int(colour)
                 << " but its preview " << int(preview);
      }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SwatchIs(uint8_t colour) {
  const pc::GraphicsPlane& plane = pc::TheMachine().plane;
  for (int y = kBarTop; y <= kBarBottom; ++y)
    for (int x = kSwatchLeft; x <= kSwatchRight; ++x)
      if (plane.Get(x, y) != colour)
        return ::testing::AssertionFailure() << "swatch pixel (" << x << ", " << y << ") is "
                                             << int(plane.Get(x, y)) << ", not " << int(colour);
  return ::testing::AssertionSuccess();
}

LoadOutcome DirectLoadOutcome() {
  // A full copy of the machine, so the trial load can draw on the real plane and be undone.
  const pc::Machine saved = pc::TheMachine();
  const uint8_t panel = currentPanel, column = currentColumn, row = currentRow,
                colour = currentColour;
  LoadPictures();
  // Must be taken before the restore below, which wipes out what LoadPictures left behind.
  LoadOutcome outcome{PlaneCopy(), currentPanel, currentColumn, currentRow};
  pc::TheMachine() = saved;
  currentPanel = panel, currentColumn = column, currentRow = row, currentColour = colour;
  return outcome;
}

void EditorTest::SetUp() {
  MachineTest::SetUp();
  inFolder_.emplace(folder_.path());
  OpenGraphics();
  loadName = " ";
  exitRequested = false;
  DrawEditorScreen();
  // Set after the screen is drawn, so a test that still finds these markers knows its action did
  // not touch the current cell.
  currentPanel = kUntouchedPanel;
  currentColumn = kUntouchedColumn;
  currentRow = kUntouchedRow;
  currentColour = 0;
}

void EditorTest::TearDown() {
  // Undoes SetUp in reverse: the folder entered after the base set-up is left before the base
  // tears down.
  inFolder_.reset();
  MachineTest::TearDown();
}

}  // namespace test
