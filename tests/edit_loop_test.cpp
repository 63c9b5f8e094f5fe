// The editing loop: where a click lands and what it does, RESET, and whole editing sessions
// driven by a mouse script.
#include "program/editing/edit_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/graph.h"
#include "pc/mouse_driver.h"
#include "program/mouse/mouse.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "tests/editor_checks.h"

namespace {

using test::Pictures;

enum class Act { kNothing, kLeft, kRight, kPick, kExit, kReset, kCopyRight, kCopyLeft, kMirror };

// One click and what it must do: a and b are the column and row of a painted cell, or a is the
// colour picked.
struct ClickCase {
  int16_t x, y;
  Act act;
  int a = 0, b = 0;
};

// A coordinate in a test's name, "m" for the minus sign (built by appending: GCC 12 at -O3
// warns falsely about a string inserted before another).
std::string Coordinate(int v) {
  std::string name = v < 0 ? "m" : "";
  name += std::to_string(v < 0 ? -v : v);
  return name;
}

std::string Describe(const ClickCase& c) {
  static const char* const kNames[] = {"nothing", "left",  "right", "pick",  "exit",
                                       "reset",   "copyR", "copyL", "mirror"};
  std::string s = std::string(kNames[static_cast<int>(c.act)]) + "_at_" + Coordinate(c.x) + "_" +
                  Coordinate(c.y);
  if (c.act == Act::kLeft || c.act == Act::kRight)
    s += "_cell_" + std::to_string(c.a) + "_" + std::to_string(c.b);
  if (c.act == Act::kPick) s += "_colour_" + std::to_string(c.a);
  return s;
}

void PrintTo(const ClickCase& c, std::ostream* out) {
  *out << Describe(c);
}

std::vector<ClickCase> ClickCases() {
  std::vector<ClickCase> cases = {
      // Columns and rows at the edges of the left grid and of its first cell.
      {1, 150, Act::kLeft, 1, 8},
      {19, 150, Act::kLeft, 1, 8},
      {20, 150, Act::kLeft, 2, 8},
      {299, 150, Act::kLeft, 15, 8},
      {150, 1, Act::kLeft, 8, 1},
      {150, 19, Act::kLeft, 8, 1},
      {150, 299, Act::kLeft, 8, 15},
      {1, 1, Act::kLeft, 1, 1},
      {299, 299, Act::kLeft, 15, 15},
      // The same in the right grid, whose first line is x 339.
      {340, 150, Act::kRight, 1, 8},
      {358, 150, Act::kRight, 1, 8},
      {359, 150, Act::kRight, 2, 8},
      {638, 150, Act::kRight, 15, 8},
      {340, 1, Act::kRight, 1, 1},
      {638, 299, Act::kRight, 15, 15},
      {500, 20, Act::kRight, 9, 2},
      {500, 280, Act::kRight, 9, 15},
      // Outer lines of the grids, the strip between them, the band below them.
      {0, 150, Act::kNothing},
      {300, 150, Act::kNothing},
      {339, 150, Act::kNothing},
      {639, 150, Act::kNothing},
      {150, 0, Act::kNothing},
      {500, 0, Act::kNothing},
      {150, 300, Act::kNothing},
      {500, 300, Act::kNothing},
      {301, 150, Act::kNothing},
      {320, 1, Act::kNothing},
      {338, 299, Act::kNothing},
      {150, 301, Act::kNothing},
      {151, 351, Act::kNothing},  // a preview pixel
      {10, 400, Act::kNothing},
      {630, 400, Act::kNothing},
      {10, 458, Act::kNothing},
      {620, 458, Act::kNothing},
      // The palette: its lines pick the colour to their right; its outer lines nothing.
      {1, 470, Act::kPick, 0},
      {10, 470, Act::kPick, 0},
      {19, 470, Act::kPick, 0},
      {300, 470, Act::kPick, 15},
      {319, 470, Act::kPick, 15},
      {1, 460, Act::kPick, 0},
      {319, 478, Act::kPick, 15},
      {0, 470, Act::kNothing},
      {320, 470, Act::kNothing},
      {10, 459, Act::kNothing},
      {10, 479, Act::kNothing},
      // Between the palette and the swatch, and the swatch with its frame.
      {321, 470, Act::kNothing},
      {339, 470, Act::kNothing},
      {340, 470, Act::kNothing},
      {341, 460, Act::kNothing},
      {350, 470, Act::kNothing},
      {359, 478, Act::kNothing},
      {360, 470, Act::kNothing},
      // Gaps between the swatch and the buttons, and between the buttons.
      {361, 470, Act::kNothing},
      {380, 470, Act::kNothing},
      {398, 470, Act::kNothing},
      {440, 470, Act::kNothing},
      {448, 470, Act::kNothing},
      {490, 470, Act::kNothing},
      {498, 470, Act::kNothing},
      {540, 470, Act::kNothing},
      {548, 470, Act::kNothing},
      {590, 470, Act::kNothing},
      {598, 470, Act::kNothing},
      // Far outside the screen: the tests are signed, nothing wraps into a region.
      {-1, -1, Act::kNothing},
      {-19, 150, Act::kNothing},
      {150, -19, Act::kNothing},
      {-32768, -32768, Act::kNothing},
      {32767, 32767, Act::kNothing},
      {32767, 150, Act::kNothing},
      {150, 32767, Act::kNothing},
      {650, 470, Act::kNothing},
  };
  for (int k = 1; k <= 14; ++k) {
    // Inner lines go to the cell to their right or below.
    cases.push_back({static_cast<int16_t>(20 * k), 10, Act::kLeft, k + 1, 1});
    cases.push_back({10, static_cast<int16_t>(20 * k), Act::kLeft, 1, k + 1});
    cases.push_back({static_cast<int16_t>(339 + 20 * k), 290, Act::kRight, k + 1, 15});
  }
  for (int k = 1; k <= 15; ++k) cases.push_back({static_cast<int16_t>(20 * k), 470, Act::kPick, k});
  // Each button: its interior corners act, its frame lines do not.
  struct Button {
    int16_t left, right;
    Act act;
  };
  for (const Button& b : {Button{599, 639, Act::kExit}, Button{549, 589, Act::kReset},
                          Button{499, 539, Act::kCopyRight}, Button{449, 489, Act::kCopyLeft},
                          Button{399, 439, Act::kMirror}}) {
    cases.push_back({static_cast<int16_t>(b.left + 1), 460, b.act});
    cases.push_back({static_cast<int16_t>(b.right - 1), 478, b.act});
    cases.push_back({b.left, 470, Act::kNothing});
    cases.push_back({b.right, 470, Act::kNothing});
    cases.push_back({static_cast<int16_t>(b.left + 20), 459, Act::kNothing});
    cases.push_back({static_cast<int16_t>(b.left + 20), 479, Act::kNothing});
  }
  return cases;
}

// The colour in hand during a click; no seeded cell has it, so every paint shows.
constexpr uint8_t kHand = 9;

class ClickTest : public test::EditorTest, public ::testing::WithParamInterface<ClickCase> {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    test::PaintPictures(seed);
    // As a palette pick of kHand would have left it.
    SetFillPattern(fillPattern, kHand);
    Bar(341, 460, 359, 478);
    currentPanel = test::kUntouchedPanel;
    currentColumn = test::kUntouchedColumn;
    currentRow = test::kUntouchedRow;
    currentColour = kHand;
  }

  const Pictures seed = test::SeedPictures();
};

TEST_P(ClickTest, ActsOnlyInItsRegion) {
  const ClickCase& c = GetParam();
  const std::vector<uint8_t> before = test::PlaneCopy();
  std::vector<uint8_t> expected = before;
  uint8_t panel = test::kUntouchedPanel, column = test::kUntouchedColumn, row = test::kUntouchedRow,
          colour = kHand;
  bool exit = false;
  Pictures after = seed;
  switch (c.act) {
    case Act::kNothing:
      break;
    case Act::kLeft:
    case Act::kRight:
      panel = c.act == Act::kLeft ? 1 : 2;
      column = static_cast<uint8_t>(c.a);
      row = static_cast<uint8_t>(c.b);
      after.At(panel, c.a, c.b) = kHand;
      test::RenderPictures(expected, after);
      break;
    case Act::kPick:
      panel = 3;
      colour = static_cast<uint8_t>(c.a);
      test::RenderSwatch(expected, colour);
      break;
    case Act::kExit:
      exit = true;
      break;
    case Act::kReset: {
      const test::LoadOutcome load = test::DirectLoadOutcome();
      expected = load.plane;
      test::RenderSwatch(expected, kHand);  // RESET never touches the swatch
      panel = load.panel, column = load.column, row = load.row;
      break;
    }
    case Act::kCopyRight:
      test::RenderPictures(expected, test::CopiedToRight(seed));
      panel = 2, column = 15, row = 15;
      break;
    case Act::kCopyLeft:
      test::RenderPictures(expected, test::CopiedToLeft(seed));
      panel = 1, column = 15, row = 15;
      break;
    case Act::kMirror:
      test::RenderPictures(expected, test::Mirrored(seed));
      panel = 2, column = 15, row = 7;
      break;
  }

  HandleClick(c.x, c.y);

  EXPECT_TRUE(test::PlanesEqual(expected, test::PlaneCopy()));
  EXPECT_EQ(currentPanel, panel);
  EXPECT_EQ(currentColumn, column);
  EXPECT_EQ(currentRow, row);
  EXPECT_EQ(currentColour, colour);
  EXPECT_EQ(exitRequested, exit);
  EXPECT_TRUE(test::GridsMatchPreviews());
}

INSTANTIATE_TEST_SUITE_P(Regions, ClickTest, ::testing::ValuesIn(ClickCases()),
                         [](const ::testing::TestParamInfo<ClickCase>& row) {
                           return std::to_string(row.index) + "_" + Describe(row.param);
                         });

using ResetTest = test::EditorTest;

// RESET is LoadPictures with the colour in hand kept; whichever colour LoadPictures leaves in
// currentColour, all but one of these colours differ from it.
TEST_F(ResetTest, IsLoadPicturesKeepingColourAndSwatch) {
  test::PaintPictures(test::SeedPictures());
  for (int16_t k = 0; k <= 15; ++k) {
    SCOPED_TRACE("colour in hand " + std::to_string(k));
    HandleClick(static_cast<int16_t>(20 * k + 10), 470);
    ASSERT_EQ(currentColour, k);
    currentColumn = test::kUntouchedColumn;
    currentRow = test::kUntouchedRow;
    const test::LoadOutcome load = test::DirectLoadOutcome();
    std::vector<uint8_t> expected = load.plane;
    test::RenderSwatch(expected, static_cast<uint8_t>(k));

    HandleClick(570, 470);

    EXPECT_TRUE(test::PlanesEqual(expected, test::PlaneCopy()));
    EXPECT_EQ(currentColour, k);
    EXPECT_TRUE(test::SwatchIs(static_cast<uint8_t>(k)));
    EXPECT_EQ(currentPanel, load.panel);
    EXPECT_EQ(currentColumn, load.column);
    EXPECT_EQ(currentRow, load.row);
    EXPECT_FALSE(exitRequested);
    EXPECT_TRUE(test::GridsMatchPreviews());
  }
}

// A point inside a cell of the left or right picture, off its centre.
struct Point {
  int x, y;
};
Point LeftCell(int c, int r) {
  return {20 * c - 15, 20 * r - 4};
}
Point RightCell(int c, int r) {
  return {20 * c + 336, 20 * r - 17};
}
Point PaletteCell(int colour) {
  return {20 * colour + 7, 466};
}
constexpr Point kCopyRightButton{520, 470}, kCopyLeftButton{470, 471}, kMirrorButton{420, 465},
    kResetButton{570, 470}, kExitButton{620, 475};

// A loaded cell of each picture, as LoadPictures would leave one, and a colour that is not black.
constexpr uint8_t kLoadedColour = 7;

// What the program does for the editor, without the graphics start's checks and pointer shape.
void EditorProgram() {
  InitGraphLibrary();
  test::OpenEditorScreen();
  currentColour = kLoadedColour;
  for (uint8_t panel = 1; panel <= 2; ++panel) {
    currentPanel = panel;
    currentColumn = 2;
    currentRow = 3;
    PaintCell();
  }
  EditLoop();
}

class SessionTest : public test::MachineTest {
 protected:
  // Script steps. Each press must become one action; its effect on the model is applied when
  // the script reaches the step after it, which is when the action has been handled.
  void Click(Point p, uint16_t buttons, std::function<void()> effect) {
    host.Click(p.x, p.y, buttons);
    ++actions;
    host.Call(std::move(effect));
  }
  void Paint(int panel, int c, int r, uint16_t buttons = 1) {
    Click(panel == 1 ? LeftCell(c, r) : RightCell(c, r), buttons,
          [this, panel, c, r] { model.At(panel, c, r) = hand; });
  }
  void Pick(uint8_t colour, uint16_t buttons = 1) {
    Click(PaletteCell(colour), buttons, [this, colour] { hand = colour; });
  }
  void Tool(Point button, uint16_t buttons, Pictures (*result)(Pictures)) {
    Click(button, buttons, [this, result] { model = result(model); });
  }
  // Between two clicks: the screen shows the model and the colour in hand, the pointer is shown.
  void Check(const std::string& what) {
    host.Call([this, what] {
      SCOPED_TRACE(what);
      std::vector<uint8_t> expected = blank;
      test::RenderPictures(expected, model);
      test::RenderSwatch(expected, hand);
      EXPECT_TRUE(test::PlanesEqual(expected, test::PlaneCopy()));
      EXPECT_TRUE(test::GridsMatchPreviews());
      EXPECT_EQ(currentColour, hand);
      EXPECT_TRUE(mouseVisible);
      EXPECT_TRUE(pc::TheMachine().mouse.Visible());
    });
  }

  Pictures model;              // what both pictures must show
  uint8_t hand = 0;            // the colour in hand
  std::vector<uint8_t> blank;  // the editor screen with every cell black and a black swatch
  int actions = 0;             // presses that must have been handled
};

TEST_F(SessionTest, ClicksPaintPickAndRunTools) {
  model.At(1, 2, 3) = model.At(2, 2, 3) = kLoadedColour;
  host.Move(200, 400);  // the first wait must see every button up
  host.Call([this] {
    blank = test::PlaneCopy();
    test::RenderPictures(blank, Pictures{});
    test::RenderSwatch(blank, 0);
  });
  Check("at the start: black in hand, black swatch");

  // Black in hand before any pick: the loaded cell turns black.
  Paint(1, 2, 3);
  host.Call([] {
    EXPECT_EQ(currentPanel, 1);
    EXPECT_EQ(currentColumn, 2);
    EXPECT_EQ(currentRow, 3);
  });
  Check("black painted before any pick");

  // Left, right and middle buttons pick and paint alike, in both pictures.
  Pick(4, 1);
  Check("picked 4 with the left button");
  Paint(2, 15, 15, 2);
  Paint(1, 1, 1, 4);
  Check("painted with the right and middle buttons");
  Pick(14, 4);
  Paint(1, 5, 12, 1);
  Pick(10, 2);
  Paint(2, 3, 9, 4);
  Paint(2, 2, 3, 2);
  Check("picked with the middle and right buttons");

  // A held button dragged over other cells and the palette paints only where it was pressed.
  host.Press(LeftCell(7, 2).x, LeftCell(7, 2).y, 1);
  ++actions;
  host.Call([this] { model.At(1, 7, 2) = hand; });
  host.Move(LeftCell(8, 2).x, LeftCell(8, 2).y);
  host.Move(RightCell(9, 3).x, RightCell(9, 3).y);
  host.Move(PaletteCell(3).x, PaletteCell(3).y);
  host.Release(PaletteCell(3).x, PaletteCell(3).y);
  Check("after a drag");

  // A second button pressed while the first is held, then the first let go: nothing, until both
  // are up and a new press comes.
  host.Press(LeftCell(10, 14).x, LeftCell(10, 14).y, 1);
  ++actions;
  host.Call([this] { model.At(1, 10, 14) = hand; });
  host.Press(RightCell(4, 4).x, RightCell(4, 4).y, 2);
  host.Call([] {
    pc::PushMouseEvent(pc::TheMachine(), {RightCell(5, 5).x, RightCell(5, 5).y, 2});
  });
  host.Release(RightCell(6, 6).x, RightCell(6, 6).y);
  Check("after a second button");
  Paint(2, 7, 7);
  Check("after both buttons were up");

  // Cells in the bottom halves for the mirror, then each tool; the colour in hand stays.
  Pick(9);
  Paint(1, 3, 13);
  Paint(2, 6, 11);
  Tool(kCopyRightButton, 1, test::CopiedToRight);
  Check("copied to the right");
  Pick(2);
  Paint(2, 1, 15);
  Paint(2, 12, 10);
  Tool(kCopyLeftButton, 2, test::CopiedToLeft);
  Check("copied to the left");
  Pick(12);
  Paint(1, 4, 14);
  Tool(kMirrorButton, 4, test::Mirrored);
  Check("mirrored");

  // RESET repaints only the grids, with whatever loading paints; from there the model follows
  // the screen.
  std::vector<uint8_t> beforeReset;
  host.Call([&] { beforeReset = test::PlaneCopy(); });
  Click(kResetButton, 1, [&] {
    SCOPED_TRACE("after RESET");
    EXPECT_EQ(currentColour, 12);
    EXPECT_TRUE(test::SwatchIs(12));
    EXPECT_TRUE(test::GridsMatchPreviews());
    model = test::ReadPictures();
    std::vector<uint8_t> expected = beforeReset;
    test::RenderPictures(expected, model);
    EXPECT_TRUE(test::PlanesEqual(expected, test::PlaneCopy()));
  });
  Paint(1, 15, 1);
  Check("painted after RESET");

  std::vector<uint8_t> beforeExit;
  host.Call([&] { beforeExit = test::PlaneCopy(); });
  host.Click(kExitButton.x, kExitButton.y, 2);
  ++actions;

  host.Run(EditorProgram);

  EXPECT_TRUE(host.ended);
  EXPECT_FALSE(host.scriptExhausted);
  EXPECT_EQ(host.exitCode, 0);
  EXPECT_TRUE(exitRequested);
  EXPECT_TRUE(mouseVisible);
  EXPECT_TRUE(pc::TheMachine().mouse.Visible());
  EXPECT_TRUE(test::PlanesEqual(beforeExit, test::PlaneCopy()));
  EXPECT_TRUE(test::GridsMatchPreviews());
  EXPECT_TRUE(test::SwatchIs(12));
  EXPECT_EQ(currentColour, 12);

  // Driver calls: reset, range, the first show, then per press a hide right after the poll that
  // saw it and a show right after the hide; nothing else.
  const auto& log = pc::DriverCallLog();
  std::vector<uint16_t> functions;
  for (const pc::DriverCall& call : log) functions.push_back(call.in.ax);
  ASSERT_GE(functions.size(), 4u);
  EXPECT_EQ(functions[0], 0);
  EXPECT_EQ(functions[1], 7);
  EXPECT_EQ(functions[2], 8);
  EXPECT_EQ(functions[3], 1);
  int hides = 0;
  for (size_t i = 4; i < log.size(); ++i) {
    const uint16_t f = functions[i];
    if (f == 3) continue;
    ASSERT_EQ(f, 2) << "call " << i;
    ++hides;
    EXPECT_EQ(functions[i - 1], 3) << "call " << i;
    EXPECT_NE(log[i - 1].out.bx, 0) << "hide without a press, call " << i;
    ASSERT_LT(i + 1, log.size());
    EXPECT_EQ(functions[i + 1], 1) << "call " << i + 1;
    ++i;
  }
  EXPECT_EQ(hides, actions);
  EXPECT_EQ(functions.back(), 1);
}

}  // namespace
