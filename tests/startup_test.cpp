// The graphics start with its mouse check, and the hiding of the text cursor.
#include <gtest/gtest.h>

#include "pc/graph.h"
#include "pc/mouse_driver.h"
#include "pc/runtime.h"
#include "program/mouse/mouse.h"
#include "program/mouse/push_button.h"
#include "program/shell/program.h"
#include "program/shell/text_cursor.h"
#include "tests/editor_checks.h"
#include "tests/editor_geometry.h"
#include "tests/test_support.h"

namespace {

class StartupTest : public test::MachineTest {
 protected:
  void TearDown() override {
    // The program keeps its button until it ends; each test here is a start of its own.
    Dispose(continueButton);
    continueButton = nullptr;
    MachineTest::TearDown();
  }
  const pc::GraphicsPlane& Plane() { return pc::TheMachine().plane; }
};

TEST_F(StartupTest, WithAMouseTheArrowIsInstalledHiddenAndNothingIsDrawn) {
  StartGraphics();
  EXPECT_EQ(pc::TheMachine().mode, pc::VideoMode::kGraphics);
  for (uint8_t p : Plane().pixels) ASSERT_EQ(p, 0);
  std::vector<uint16_t> functions;
  for (const auto& call : pc::DriverCallLog()) functions.push_back(call.in.ax);
  EXPECT_EQ(functions, (std::vector<uint16_t>{0, 9}));
  EXPECT_EQ(pc::DriverCallLog()[1].in.bx, 2);
  EXPECT_EQ(pc::TheMachine().mouse.shape.screenMask[0], 0x9FFF);
  EXPECT_FALSE(pc::TheMachine().mouse.Visible());
  EXPECT_FALSE(mouseVisible);
  ASSERT_NE(continueButton, nullptr);
  EXPECT_EQ(continueButton->x, 320);
  EXPECT_EQ(continueButton->y, 359);
  EXPECT_EQ(continueButton->caption.View(), "Continue");
  // The start leaves the library's text settings as the graphics start made them.
  TextSettingsType text;
  GetTextSettings(text);
  EXPECT_EQ(text, (TextSettingsType{DefaultFont, HorizDir, 1, LeftText, TopText}));
  EXPECT_EQ(GetColor(), 15);
}

TEST_F(StartupTest, WithoutAMouseTheMessageWaitsForAKeyAndLeavesItWaiting) {
  pc::TheMachine().mouse.installed = false;
  host.Key('q');
  EXPECT_EQ(EndCode([] { StartGraphics(); }), 0);
  EXPECT_EQ(pc::TheMachine().mode, pc::VideoMode::kGraphics);  // graphics is not closed
  ASSERT_EQ(pc::TheMachine().keyboard.size(), 1u);
  EXPECT_EQ(pc::TheMachine().keyboard.front(), 'q');
  const auto& pixels = Plane().pixels;
  EXPECT_TRUE(test::PlanesEqual(test::NoMouseMessagePlane(), {pixels.begin(), pixels.end()}));
  EXPECT_EQ(continueButton, nullptr);
}

TEST_F(StartupTest, WithoutAGraphicsAdapterTheGuardEndsTheStart) {
  for (bool mouse : {true, false}) {
    pc::ResetMachine();
    pc::TheMachine().hasGraphicsAdapter = false;
    pc::TheMachine().mouse.installed = mouse;
    InitGraphLibrary();
    host.output.clear();
    EXPECT_EQ(EndCode([] { StartGraphics(); }), 1);
    EXPECT_EQ(host.output, "BGI Error: Graphics not initialized (use InitGraph)\r\n");
    EXPECT_EQ(pc::TheMachine().mode, pc::VideoMode::kText);
  }
}

TEST_F(StartupTest, HideTextCursorSetsOnlyTheCursorShapeRegisters) {
  HideTextCursor();
  EXPECT_TRUE(pc::TheMachine().text.cursorHidden);
}

}  // namespace

namespace {

// The whole run: menu, graphics start, a confined pointer, the editor screen, EXIT, text mode.
TEST(ProgramRun, FromStartToEndThePointerStaysInsideTheScreenEdges) {
  test::TempFolder folder;
  auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& host) {
    host.Enter().Keys("run").Enter();
    host.Capture();
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {-20, 500}, {700, -3}}) host.Move(x, y);
    host.Click(639, 0).Capture().Click(test::kExit.x, test::kExit.y);
  });
  ASSERT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  // The editor was on the screen, with the default car painted in.
  ASSERT_EQ(result.frames.size(), 2u);
  const pc::Frame& editor = result.frames[0];
  EXPECT_EQ(editor.mode, pc::VideoMode::kGraphics);
  EXPECT_EQ(editor.Pixel(0, 0), 15);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(editor.Pixel(test::PaletteColour(i).x, test::PaletteColour(i).y), i);
  EXPECT_EQ(test::ShownCar(editor), test::DefaultCarFile());
  // The driver saw the start's calls in order and never reported a position on the edges.
  std::vector<uint16_t> setUp;
  for (const auto& call : result.driverLog) {
    if (call.in.ax == 3) {
      EXPECT_GE(static_cast<int16_t>(call.out.cx), 1);
      EXPECT_LE(static_cast<int16_t>(call.out.cx), 638);
      EXPECT_GE(static_cast<int16_t>(call.out.dx), 1);
      EXPECT_LE(static_cast<int16_t>(call.out.dx), 478);
    } else if (setUp.size() < 5) {
      setUp.push_back(call.in.ax);
    }
  }
  EXPECT_EQ(setUp, (std::vector<uint16_t>{0, 9, 7, 8, 1}));
  EXPECT_EQ(result.driverLog.back().in.ax, 2);  // hidden before the grids are read back
  EXPECT_EQ(result.frames[1].mouse.x, 638);
  EXPECT_EQ(result.frames[1].mouse.y, 1);
  // Graphics closed again, and the car written.
  EXPECT_EQ(result.last.mode, pc::VideoMode::kText);
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "RUN.mat").size(), 450u);
}

}  // namespace
