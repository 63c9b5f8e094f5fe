// Checks and fixtures shared by the editor's tests: both pictures as a model, read from and
// rendered onto the plane by the tests' geometry of the screen (tests/editor_geometry.h), and a
// freshly drawn editor screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "tests/editor_geometry.h"
#include "tests/test_support.h"

namespace test {

// The colour numbers of both pictures.
struct Pictures {
  std::array<std::array<std::array<uint8_t, 15>, 15>, 2> cells{};  // [panel - 1][c - 1][r - 1]

  uint8_t& At(int panel, int column, int row) { return cells[panel - 1][column - 1][row - 1]; }
  uint8_t At(int panel, int column, int row) const { return cells[panel - 1][column - 1][row - 1]; }
  bool operator==(const Pictures&) const = default;
};
// Both pictures row by row, for failure messages.
void PrintTo(const Pictures& pictures, std::ostream* out);

// A picture pair with no cell in colour 9, no row symmetry and different left and right.
Pictures SeedPictures();

// What each tool should make of a picture pair.
Pictures CopiedToRight(Pictures p);
Pictures CopiedToLeft(Pictures p);
Pictures Mirrored(Pictures p);

// The plane's pixels, row by row.
std::vector<uint8_t> PlaneCopy();
// Reads both pictures back from the cell centres of the plane, or of a frame the script captured.
Pictures ReadPictures();
Pictures PicturesOf(const pc::Frame& frame);
// The same pictures; otherwise each cell that differs, by panel, column and row.
::testing::AssertionResult PicturesEqual(const Pictures& expected, const Pictures& actual);
// The editor screen as the program opens it, without the graphics start's checks and pointer
// shape: graphics open, the mouse reset and confined, exitRequested cleared, the screen drawn.
void OpenEditorScreen();
// Paints every cell of both pictures through PaintCell.
void PaintPictures(const Pictures& pictures);
// Writes every cell interior and preview pixel of both pictures into a copy of the plane.
void RenderPictures(std::vector<uint8_t>& plane, const Pictures& pictures);
// Fills the swatch interior of a copy of the plane.
void RenderSwatch(std::vector<uint8_t>& plane, uint8_t colour);

// Every pixel equal; otherwise the count and the first few differences.
::testing::AssertionResult PlanesEqual(const std::vector<uint8_t>& expected,
                                       const std::vector<uint8_t>& actual);
// Every cell's 19 x 19 interior is one colour, and its preview pixel shows that colour.
::testing::AssertionResult GridsMatchPreviews();
// Every pixel of the swatch interior has the colour.
::testing::AssertionResult SwatchIs(uint8_t colour);

// What LoadPictures leaves, found by running it on a copy of the machine; the machine and the
// cell state are put back afterwards.
struct LoadOutcome {
  std::vector<uint8_t> plane;
  uint8_t panel, column, row;
};
LoadOutcome DirectLoadOutcome();

// A machine in graphics mode with the editor screen drawn, a new car to load (in a temporary
// folder of its own) and the cell state set to values no action leaves behind.
class EditorTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempFolder folder_;
  std::optional<InFolder> inFolder_;
};

// Values of the cell state that no action sets, to see what an action leaves alone.
constexpr uint8_t kUntouchedPanel = 0;
constexpr uint8_t kUntouchedColumn = 0;
constexpr uint8_t kUntouchedRow = 0;

}  // namespace test
