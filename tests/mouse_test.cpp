// The mouse unit against the driver's call log, the pointer shapes, and the pointer's image.
#include "program/mouse/mouse.h"

#include <gtest/gtest.h>

#include "hosts/script/script_host.h"
#include "pc/graph.h"
#include "pc/mouse_driver.h"
#include "tests/test_support.h"

namespace {

// Exercises the mouse unit on a simulated machine and checks it from both sides: what its calls
// return, and what reached the driver. Input arrives either as events pushed straight into the
// machine or as steps scripted on the host, and the unit picks it up when it polls or waits. The
// driver call log, the driver state and the unit's own globals are shared, so a test resets the
// mouse first and clears the log just before the calls it wants to count. The later tests compare
// shape masks and the pixels of a composed frame.
class MouseTest : public test::MachineTest {
 protected:
  // The functions called since the log was cleared, polls of function 3 counted once a run.
  std::vector<uint16_t> Functions() {
    std::vector<uint16_t> f;
    for (const auto& call : pc::DriverCallLog()) f.push_back(call.in.ax);
    return f;
  }
  const pc::MouseDriverState& Driver() { return pc::TheMachine().mouse; }
};

TEST_F(MouseTest, ResetReportsTheDriverAndHidesThePointer) {
  // Set by hand so that the reset has something to clear; otherwise the check below could pass on
  // a flag that was false already.
  mouseVisible = true;
  EXPECT_TRUE(MouseReset());
  EXPECT_FALSE(mouseVisible);
  EXPECT_EQ(mouseButtonCount, 3);
  EXPECT_FALSE(Driver().Visible());
  // With no driver the reset reports false, yet it must still clear the flag.
  pc::TheMachine().mouse.installed = false;
  mouseVisible = true;
  EXPECT_FALSE(MouseReset());
  EXPECT_FALSE(mouseVisible);
}

TEST_F(MouseTest, ShowAndHideCallTheDriverOnlyWhenTheStateChanges) {
  ASSERT_TRUE(MouseReset());
  pc::ClearDriverCallLog();
  MouseHide();  // right after a reset: already hidden
  EXPECT_TRUE(Functions().empty());
  MouseShow();
  // The second show must add no call, so the log holds a single function 1.
  MouseShow();
  EXPECT_EQ(Functions(), std::vector<uint16_t>{1});
  EXPECT_TRUE(Driver().Visible());
  MouseHide();
  EXPECT_EQ(Functions(), (std::vector<uint16_t>{1, 2}));
  EXPECT_FALSE(Driver().Visible());
  EXPECT_FALSE(mouseVisible);
}

TEST_F(MouseTest, RangeIsPutInOrderBeforeTheDriverSeesIt) {
  ASSERT_TRUE(MouseReset());
  // Clearing the log first leaves only the calls of one MouseSetRange. Each entry is the function,
  // the low bound and the high bound, held as unsigned words, so -3 reads back as 0xFFFD.
  auto callsFor = [&](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    pc::ClearDriverCallLog();
    MouseSetRange(x1, y1, x2, y2);
    std::vector<std::array<uint16_t, 3>> calls;
    for (const auto& c : pc::DriverCallLog()) calls.push_back({c.in.ax, c.in.cx, c.in.dx});
    return calls;
  };
  const auto ordered = callsFor(1, 1, 638, 478);
  EXPECT_EQ(ordered, (std::vector<std::array<uint16_t, 3>>{{7, 1, 638}, {8, 1, 478}}));
  EXPECT_EQ(callsFor(638, 478, 1, 1), ordered);
  // Signed: a negative corner is the smaller one.
  EXPECT_EQ(callsFor(5, 5, -3, -2),
            (std::vector<std::array<uint16_t, 3>>{{7, 0xFFFD, 5}, {8, 0xFFFE, 5}}));
}

TEST_F(MouseTest, ThePointerCannotLeaveItsRange) {
  ASSERT_TRUE(MouseReset());
  MouseSetRange(1, 1, 638, 478);
  // Each axis is clamped on its own: (-50, 700) is too low in x and too high in y, and comes back
  // as (1, 478).
  const std::pair<int, int> tries[] = {{0, 0}, {639, 479}, {-50, 700}, {320, 240}};
  const std::pair<int, int> seen[] = {{1, 1}, {638, 478}, {1, 478}, {320, 240}};
  for (size_t i = 0; i < std::size(tries); ++i) {
    pc::PushMouseEvent(pc::TheMachine(), {tries[i].first, tries[i].second, 0});
    int16_t x, y;
    uint16_t buttons;
    MouseGetState(x, y, buttons);
    EXPECT_EQ(x, seen[i].first);
    EXPECT_EQ(y, seen[i].second);
  }
}

TEST_F(MouseTest, WaitClickNeedsARelease) {
  ASSERT_TRUE(MouseReset());
  // The press at (10, 10) and the moves after it keep button 1 down, so none of them may end the
  // wait. Only after the release at (35, 35) does a press count, which makes (50, 60) with buttons
  // 2 the answer.
  host.Press(10, 10, 1).Move(20, 20).Move(30, 30).Release(35, 35).Move(40, 40).Press(50, 60, 2);
  pc::PushMouseEvent(pc::TheMachine(), {5, 5, 1});  // held already when the wait begins
  int16_t x, y;
  uint16_t buttons;
  MouseWaitClick(x, y, buttons);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(buttons, 2);
}

TEST_F(MouseTest, AQuickClickBetweenTwoPollsIsSeen) {
  ASSERT_TRUE(MouseReset());
  host.Click(100, 200, 4);
  int16_t x, y;
  uint16_t buttons;
  MouseWaitClick(x, y, buttons);
  EXPECT_EQ(std::tie(x, y, buttons), std::make_tuple(int16_t{100}, int16_t{200}, uint16_t{4}));
  // The release waits in the queue for the next poll.
  host.Move(0, 0);
  // One poll takes the release but not the move behind it: buttons falls to 0 while x is still
  // 100.
  MouseGetState(x, y, buttons);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 100);
}

TEST_F(MouseTest, PowerOfTwo) {
  // Zero and negative exponents both give 1. The top case, 32768, fits uint16_t but not int16_t.
  const std::pair<int16_t, uint16_t> cases[] = {{0, 1}, {-3, 1}, {1, 2}, {10, 1024}, {15, 32768}};
  for (auto [n, want] : cases) EXPECT_EQ(PowerOfTwo(n), want) << n;
}

// The masks function 9 received for a shape.
pc::PointerShape Installed(const CursorShape& shape) {
  MouseSetCursorShape(shape);
  return pc::TheMachine().mouse.shape;
}

TEST_F(MouseTest, ArrowShapeMasks) {
  ASSERT_TRUE(MouseReset());
  pc::ClearDriverCallLog();
  const auto shape = Installed(arrowShape);
  ASSERT_EQ(pc::DriverCallLog().size(), 1u);
  const auto& call = pc::DriverCallLog()[0].in;
  EXPECT_EQ(call.ax, 9);
  // For function 9, bx and cx carry the hot spot, the same (2, 1) that the stored shape shows
  // below.
  EXPECT_EQ(call.bx, 2);
  EXPECT_EQ(call.cx, 1);
  EXPECT_EQ(call.es, mouseBufferSegment);
  // Rows count from 1 here, hence the r.row - 1 below. In row 2, 0xAFFF with 0x2000 reads from the
  // left as transparent, black, inverted, black, then transparent to the end.
  struct Row {
    int row;
    uint16_t screen, cursor;
  } rows[] = {{1, 0x9FFF, 0x0000},
              {2, 0xAFFF, 0x2000},
              {11, 0xBF1F, 0x3F00},
              {13, 0xDB7F, 0x0300},
              {16, 0xFE7F, 0x0000}};
  for (const auto& r : rows) {
    EXPECT_EQ(shape.screenMask[r.row - 1], r.screen) << "row " << r.row;
    EXPECT_EQ(shape.cursorMask[r.row - 1], r.cursor) << "row " << r.row;
  }
  EXPECT_EQ(shape.hotX, 2);
  EXPECT_EQ(shape.hotY, 1);
}

TEST_F(MouseTest, PictureCharactersGiveTheirMaskBits) {
  ASSERT_TRUE(MouseReset());
  // The leftmost character is bit 15. In "1 2" the '1' clears its screen bit and sets its cursor
  // bit, and the '2' sets both, giving 0x7FFF and 0xA000. Characters other than space, '1' and '2'
  // act like '0'.
  struct Case {
    const char* row;
    uint16_t screen, cursor;
  } cases[] = {
      {"                ", 0xFFFF, 0x0000}, {"0000000000000000", 0x0000, 0x0000},
      {"1111111111111111", 0x0000, 0xFFFF}, {"2222222222222222", 0xFFFF, 0xFFFF},
      {"xX.9-0000000000 ", 0x0001, 0x0000}, {"1 2             ", 0x7FFF, 0xA000},
  };
  for (const auto& c : cases) {
    CursorShape shape{0, 0, {}};
    for (auto& row : shape.rows) row = c.row;
    const auto masks = Installed(shape);
    for (int r = 0; r < 16; ++r) {
      EXPECT_EQ(masks.screenMask[r], c.screen) << c.row;
      EXPECT_EQ(masks.cursorMask[r], c.cursor) << c.row;
    }
  }
}

TEST_F(MouseTest, TheOtherShapesUseOnlyTheirCharactersAndHotSpots) {
  const std::tuple<const CursorShape*, int, int> shapes[] = {
      {&handShape, 4, 4}, {&starShape, 7, 7}, {&questionShape, 7, 7}};
  for (auto [shape, hx, hy] : shapes) {
    EXPECT_EQ(shape->hotX, hx);
    EXPECT_EQ(shape->hotY, hy);
    for (const auto& row : shape->rows) {
      ASSERT_EQ(row.Length(), 16u);
      EXPECT_EQ(std::string(row.View()).find_first_not_of(" 01"), std::string::npos)
          << '"' << std::string(row.View()) << '"';
    }
  }
  // The star is symmetric about its white centre pixel; its last row is empty.
  EXPECT_EQ(starShape.rows[7][7], '1');
  // Row and column 15 stay out of the loops because a centre pixel needs an odd size: (0, 0) pairs
  // with (14, 14) around (7, 7).
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < 15; ++c) EXPECT_EQ(starShape.rows[r][c], starShape.rows[14 - r][14 - c]);
  EXPECT_EQ(starShape.rows[15].View(), "                ");
}

TEST_F(MouseTest, ThePointerIsDrawnOverTheFrameAndNeverIntoThePlane) {
  OpenGraphics();
  ASSERT_TRUE(MouseReset());
  MouseSetCursorShape(arrowShape);
  SetFillStyle(SolidFill, 6);
  Bar(0, 0, 639, 479);
  pc::PushMouseEvent(pc::TheMachine(), {100, 100, 0});
  int16_t x, y;
  uint16_t b;
  // This poll takes the pushed event, so the pointer stands at (100, 100) before it is shown.
  MouseGetState(x, y, b);
  MouseShow();
  // A copy, so that the comparison after composing the frame would reveal any pixel written into
  // the plane.
  const auto plane = pc::TheMachine().plane.pixels;
  const pc::Frame frame = pc::ScriptHost::CurrentFrame(pc::TheMachine());
  // Pixel (col, row) of the picture sits at (100 - 2 + col, 100 - 1 + row).
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      const char ch = arrowShape.rows[row][col];
      // A space keeps the fill colour 6, '0' is black, '1' is white, and the remaining character
      // inverts what lies beneath: 6 ^ 15 = 9.
      const uint8_t want = ch == ' ' ? 6 : ch == '0' ? 0 : ch == '1' ? 15 : 6 ^ 15;
      EXPECT_EQ(frame.Pixel(98 + col, 99 + row), want) << col << "," << row;
    }
  EXPECT_EQ(pc::TheMachine().plane.pixels, plane);
  EXPECT_EQ(GetPixel(100, 100), 6);  // reading the screen never sees the pointer
  MouseHide();
  const pc::Frame hidden = pc::ScriptHost::CurrentFrame(pc::TheMachine());
  EXPECT_EQ(hidden.Pixel(100, 100), 6);
}

}  // namespace

namespace {

// Presses made before the driver is reset (on the text screen, say) are no clicks for the
// program that resets it.
TEST_F(MouseTest, ResetDropsInputFromBeforeIt) {
  // A complete click, press and release; if it outlived the reset, the wait below would return
  // (10, 10) with buttons 1.
  pc::PushMouseEvent(pc::TheMachine(), {10, 10, 1});
  pc::PushMouseEvent(pc::TheMachine(), {10, 10, 0});
  ASSERT_TRUE(MouseReset());
  host.Click(100, 200, 2);
  int16_t x, y;
  uint16_t buttons;
  MouseWaitClick(x, y, buttons);
  EXPECT_EQ(std::tie(x, y, buttons), std::make_tuple(int16_t{100}, int16_t{200}, uint16_t{2}));
}

}  // namespace
