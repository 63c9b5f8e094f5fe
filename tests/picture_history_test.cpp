// The pictures' history: undo and redo of what one click changed, its bound, and a whole session
// that never asks for either, in which the history must only watch.
#include "program/editing/picture_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/mouse_driver.h"
#include "pc/runtime.h"
#include "program/carfile/car_file.h"
#include "program/carfile/car_names.h"
#include "program/editing/edit_loop.h"
#include "program/mouse/mouse.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "tests/editor_checks.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

using test::CellCentre;
using test::kCopyToLeft;
using test::kCopyToRight;
using test::kExit;
using test::kMirror;
using test::kReset;
using test::kSwatch;
using test::PaletteColour;
using test::Point;
constexpr Point kBetweenGrids{320, 150};

// A car whose neighbouring cells differ and whose halves and pictures differ.
std::vector<uint8_t> PatternCar() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 450; ++i) bytes.push_back(static_cast<uint8_t>((i * 7 + i / 15) % 16));
  return bytes;
}

// A history step of its own: cell `index` from colour 0 to `colour`.
bool RecordOne(PictureHistory& history, uint16_t index, uint8_t colour) {
  ShownPictures before{}, after{};
  after[index] = colour;
  return history.Record(before, after);
}

TEST(PictureHistory, AStepHoldsTheCellsThatChangedWithBothColours) {
  PictureHistory history;
  ShownPictures before{}, after{};
  after[0] = 4, after[224] = 9, after[449] = 15;
  EXPECT_TRUE(history.Record(before, after));
  EXPECT_FALSE(history.Record(after, after));  // nothing changed: no step
  EXPECT_EQ(history.UndoSteps(), 1u);
  const auto* step = history.Undo();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(*step, (std::vector<CellChange>{{0, 0, 4}, {224, 0, 9}, {449, 0, 15}}));
  EXPECT_EQ(history.Redo(), step);  // the same step, done again
}

TEST(PictureHistory, UndoPastTheFirstAndRedoPastTheLastDoNothing) {
  PictureHistory history;
  EXPECT_EQ(history.Undo(), nullptr);
  EXPECT_EQ(history.Redo(), nullptr);
  RecordOne(history, 1, 1);
  RecordOne(history, 2, 2);
  ASSERT_NE(history.Undo(), nullptr);
  ASSERT_NE(history.Undo(), nullptr);
  EXPECT_EQ(history.Undo(), nullptr);
  EXPECT_EQ(history.RedoSteps(), 2u);
  EXPECT_EQ(history.Redo()->front().index, 1);  // oldest first again
  EXPECT_EQ(history.Redo()->front().index, 2);
  EXPECT_EQ(history.Redo(), nullptr);
  EXPECT_EQ(history.UndoSteps(), 2u);
}

TEST(PictureHistory, ANewChangeAfterUndoDropsTheStepsUndone) {
  PictureHistory history;
  for (uint16_t i = 1; i <= 3; ++i) RecordOne(history, i, 5);
  history.Undo();
  history.Undo();
  RecordOne(history, 7, 5);
  EXPECT_EQ(history.RedoSteps(), 0u);
  EXPECT_EQ(history.Redo(), nullptr);
  EXPECT_EQ(history.Undo()->front().index, 7);
  EXPECT_EQ(history.Undo()->front().index, 1);
  EXPECT_EQ(history.Undo(), nullptr);
}

TEST(PictureHistory, KeepsTheNewestThousandSteps) {
  PictureHistory history;
  constexpr size_t kRecorded = PictureHistory::kStepLimit + 25;
  static_assert(PictureHistory::kStepLimit >= 1000);
  for (size_t i = 0; i < kRecorded; ++i)
    RecordOne(history, static_cast<uint16_t>(i % 450), 1 + i % 15);
  EXPECT_EQ(history.UndoSteps(), PictureHistory::kStepLimit);
  size_t undone = 0;
  const std::vector<CellChange>* oldest = nullptr;
  while (const auto* step = history.Undo()) oldest = step, ++undone;
  EXPECT_EQ(undone, PictureHistory::kStepLimit);
  ASSERT_NE(oldest, nullptr);
  const size_t firstKept = kRecorded - PictureHistory::kStepLimit;
  EXPECT_EQ(oldest->front(), (CellChange{static_cast<uint16_t>(firstKept % 450), 0,
                                         static_cast<uint8_t>(1 + firstKept % 15)}));
}

// What the editor shows and holds between two clicks.
struct EditorState {
  ShownPictures pictures;
  uint8_t colourInHand, swatch, panel, column, row;
  bool gridsMatchPreviews;
  bool operator==(const EditorState&) const = default;
};

EditorState StateNow() {
  return {ReadShownPictures(),
          currentColour,
          static_cast<uint8_t>(GetPixel(kSwatch.x, kSwatch.y)),
          currentPanel,
          currentColumn,
          currentRow,
          static_cast<bool>(test::GridsMatchPreviews())};
}

// The editor on the car PATTERN, as the program opens it, until EXIT.
void EditPattern() {
  InitRuntime();
  InitGraphLibrary();
  test::OpenEditorScreen();
  loadName = "PATTERN";
  LoadPictures();
  EditLoop();
}

class EditorHistory : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    fs::create_directory(folder / "cars");
    test::WriteFileBytes(folder / "cars" / "PATTERN.MAT", PatternCar());
    host.Move(200, 400);
  }
  void Click(Point p) { host.Click(p.x, p.y); }
  void Command(EditCommand command) {
    host.Call([command] { EXPECT_TRUE(RequestEditCommand(command)); });
  }
  void Note(EditorState& state) {
    host.Call([&state] { state = StateNow(); });
  }
  void Run() {
    Click(kExit);
    host.Run(EditPattern);
    ASSERT_TRUE(host.ended);
  }
  test::TempFolder folder;
  test::InFolder inFolder{folder.path()};
};

struct StepCase {
  const char* name;
  std::vector<Point> before;  // clicks that set the scene
  Point click;                // the click that is one step
};

// Every kind of step is undone and redone whole, repainting cells and previews as they were,
// with the colour in hand, the swatch and the cell state as the click left them.
TEST_F(EditorHistory, EveryKindOfStepIsUndoneAndRedoneWhole) {
  const StepCase cases[] = {
      {"a cell of the left picture", {PaletteColour(3)}, CellCentre(1, 3, 4)},
      {"a cell of the right picture", {PaletteColour(12)}, CellCentre(2, 15, 1)},
      {"copy to the right", {PaletteColour(9), CellCentre(1, 1, 1)}, kCopyToRight},
      {"copy to the left", {PaletteColour(9), CellCentre(2, 1, 1)}, kCopyToLeft},
      {"mirror", {PaletteColour(9), CellCentre(1, 2, 14)}, kMirror},
      {"RESET", {PaletteColour(9), CellCentre(1, 2, 2), CellCentre(2, 3, 3), kCopyToLeft}, kReset},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.Move(200, 400);
    for (Point p : c.before) Click(p);
    EditorState start, clicked, undone, redone, undoneAgain;
    size_t stepsBefore = 0;
    Note(start);
    host.Call([&] { stepsBefore = pictureHistory.UndoSteps(); });
    Click(c.click);
    Note(clicked);
    host.Call([&] { EXPECT_EQ(pictureHistory.UndoSteps(), stepsBefore + 1); });
    Command(EditCommand::kUndo);
    Note(undone);
    Command(EditCommand::kRedo);
    Note(redone);
    Command(EditCommand::kUndo);
    Note(undoneAgain);
    Run();
    EXPECT_NE(clicked.pictures, start.pictures);
    EditorState want = clicked;
    want.pictures = start.pictures;
    EXPECT_EQ(undone, want);
    EXPECT_EQ(redone, clicked);
    EXPECT_EQ(undoneAgain, want);
    EXPECT_TRUE(clicked.gridsMatchPreviews);
  }
}

TEST_F(EditorHistory, APickAndAClickThatChangesNothingAreNoSteps) {
  EditorState start, end;
  Note(start);
  for (Point p : {PaletteColour(4), CellCentre(1, 8, 8), CellCentre(1, 8, 8), kBetweenGrids,
                  kSwatch, PaletteColour(5)})
    Click(p);
  // One step: the first paint. The second paint and the rest changed nothing.
  host.Call([] { EXPECT_EQ(pictureHistory.UndoSteps(), 1u); });
  Command(EditCommand::kUndo);
  Command(EditCommand::kUndo);  // past the first step: nothing
  Note(end);
  Run();
  EXPECT_EQ(end.pictures, start.pictures);
  EXPECT_EQ(end.colourInHand, 5);
  EXPECT_EQ(end.swatch, 5);
}

TEST_F(EditorHistory, TheKeysReachTheHistoryOnlyWhileEditing) {
  InitRuntime();
  EXPECT_FALSE(RequestEditCommand(EditCommand::kUndo));
  Click(CellCentre(1, 1, 1));
  Run();
  EXPECT_FALSE(RequestEditCommand(EditCommand::kUndo));
  EXPECT_FALSE(RequestEditCommand(EditCommand::kRedo));
}

// The car EXIT saves is what the screen shows after undoing and redoing: three cells painted,
// two undone, one redone.
TEST(PictureHistory, TheSavedCarIsWhatTheScreenShowsAfterUndo) {
  test::TempFolder folder;
  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Enter().Keys("undone").Enter().Click(PaletteColour(4).x, PaletteColour(4).y);
    for (int column : {1, 2, 3}) s.Click(CellCentre(1, column, 1).x, CellCentre(1, column, 1).y);
    s.Call([] { RequestEditCommand(EditCommand::kUndo); });
    s.Call([] { RequestEditCommand(EditCommand::kUndo); });
    s.Call([] { RequestEditCommand(EditCommand::kRedo); });
    s.Click(kExit.x, kExit.y);
  });
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  // The default car with columns 1 and 2 of row 1 painted red; column 3 is as it was.
  std::vector<uint8_t> expected = test::DefaultCarFile();
  expected[0] = expected[15] = 4;
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "UNDONE.mat"), expected);
}

// A click of a session, and what the editor does with it.
struct SessionClick {
  Point at;
  uint16_t buttons;
  enum What { kPick, kPaint, kNothing, kReset, kMirror, kCopyToLeft, kCopyToRight } what;
  int colour = 0;                      // kPick
  int panel = 0, column = 0, row = 0;  // kPaint
};
SessionClick Pick(int colour) {
  return {PaletteColour(colour), 1, SessionClick::kPick, colour};
}
SessionClick Paint(int panel, int column, int row, Point at, uint16_t buttons = 1) {
  return {at, buttons, SessionClick::kPaint, 0, panel, column, row};
}
SessionClick Nothing(Point at, uint16_t buttons = 1) {
  return {at, buttons, SessionClick::kNothing};
}

// Every kind of click: both grids with either button, anywhere in a cell and on the lines between
// cells, palette picks, a repaint in the same colour, each tool, RESET, clicks on nothing. EXIT
// follows.
const SessionClick kSession[] = {
    Pick(4),
    Paint(1, 6, 3, {110, 55}),
    Paint(2, 2, 13, {369, 240}, 2),
    Pick(9),
    Paint(1, 11, 6, {210, 105}),
    Paint(2, 7, 10, {469, 190}, 2),
    Pick(14),
    Nothing({310, 155}),  // just right of the left grid
    Paint(2, 12, 8, {569, 140}, 2),
    Paint(1, 8, 3, {150, 50}),
    Paint(1, 8, 3, {150, 50}),  // the same again
    {kReset, 1, SessionClick::kReset},
    Pick(2),
    Paint(1, 4, 2, {70, 35}),
    Nothing({329, 260}, 2),  // just left of the right grid
    Pick(7),
    Paint(1, 9, 5, {170, 85}),
    Paint(2, 5, 11, {429, 210}, 2),
    Pick(12),
    Paint(1, 14, 7, {270, 135}),
    Paint(2, 10, 9, {529, 160}, 2),
    {kMirror, 1, SessionClick::kMirror},
    {kCopyToLeft, 1, SessionClick::kCopyToLeft},
    Paint(1, 8, 13, {150, 250}),
    {kCopyToRight, 1, SessionClick::kCopyToRight},
    Nothing(kBetweenGrids),
    Nothing({380, test::kBarY}),  // the bar between the swatch and the tools
};

// What a session shows: both pictures and the colour in hand, click by click.
struct SessionModel {
  test::Pictures pictures;
  int colour = 0;
  void Apply(const SessionClick& click, const test::Pictures& start) {
    switch (click.what) {
      case SessionClick::kPick:
        colour = click.colour;
        break;
      case SessionClick::kPaint:
        pictures.At(click.panel, click.column, click.row) = static_cast<uint8_t>(colour);
        break;
      case SessionClick::kNothing:
        break;
      case SessionClick::kReset:
        pictures = start;  // a new car: the default pictures again
        break;
      case SessionClick::kMirror:
        pictures = test::Mirrored(pictures);
        break;
      case SessionClick::kCopyToLeft:
        pictures = test::CopiedToLeft(pictures);
        break;
      case SessionClick::kCopyToRight:
        pictures = test::CopiedToRight(pictures);
        break;
    }
  }
};

test::Pictures PicturesOfCar(const std::vector<uint8_t>& car) {
  test::Pictures p;
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r)
        p.At(panel, c, r) = car[(panel - 1) * 225 + (c - 1) * 15 + r - 1];
  return p;
}

// One driver call as the log keeps it: the function and registers in, the registers out, and how
// many identical polls it stands for.
struct Call {
  uint16_t ax, bx, cx, dx;
  uint16_t outAx, outBx, outCx, outDx;
  uint32_t repeats = 1;
  bool operator==(const Call&) const = default;
};
void PrintTo(const Call& c, std::ostream* out) {
  *out << "function " << c.ax << " (" << c.bx << ", " << c.cx << ", " << c.dx << ") gives ("
       << c.outAx << ", " << c.outBx << ", " << c.outCx << ", " << c.outDx << ") x" << c.repeats;
}
Call Function(uint16_t ax) {
  return {ax, 0, 0, 0, ax, 0, 0, 0};
}
Call Poll(uint16_t buttons, Point at, uint32_t repeats) {
  return {3,      0, 0, 0, 3, buttons, static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y),
          repeats};
}

// The driver calls of the editor alone: its start (reset, the arrow pointer with its hot spot at
// (2, 1), the range 1..638 x 1..478, shown at the screen's middle), then for each click the poll
// that finds the press, the pointer hidden while the click is handled and shown again, and the
// polls that find the release and start the next wait; after EXIT the pointer is hidden for good.
std::vector<Call> EditorCalls(const std::vector<std::pair<Point, uint16_t>>& clicks) {
  std::vector<Call> calls = {{0, 0, 0, 0, 0xFFFF, 3, 0, 0},
                             {9, 2, 1, 0, 9, 2, 1, 0},
                             {7, 0, 1, 638, 7, 0, 1, 638},
                             {8, 0, 1, 478, 8, 0, 1, 478},
                             Function(1),
                             Poll(0, {320, 240}, 1)};
  for (size_t i = 0; i < clicks.size(); ++i) {
    const auto [at, buttons] = clicks[i];
    calls.insert(calls.end(), {Poll(buttons, at, 1), Function(2), Function(1)});
    calls.push_back(i + 1 < clicks.size() ? Poll(0, at, 2) : Function(2));
  }
  return calls;
}

class FaithfulSession : public test::MachineTest {};

// The history only watches: a session that never undoes shows, asks the driver and saves exactly
// what its clicks make. Each frame is the editor screen as drawn with the model's pictures and
// colour in hand, the pointer where the click was; the driver's calls are the editor's own; the
// car file holds the model's pictures.
TEST_F(FaithfulSession, ASessionThatNeverUndoesShowsCallsAndSavesOnlyWhatItsClicksMake) {
  const test::Pictures start = PicturesOfCar(test::DefaultCarFile());
  test::OpenEditorScreen();
  test::PaintPictures(start);
  const std::vector<uint8_t> screen = test::PlaneCopy();  // the editor on a new car

  test::TempFolder folder;
  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Enter().Keys("session").Enter().Capture();
    for (const SessionClick& click : kSession)
      s.Click(click.at.x, click.at.y, click.buttons).Capture();
    s.Click(kExit.x, kExit.y);
  });
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.frames.size(), std::size(kSession) + 1);

  SessionModel model{start};
  // The pointer as the editor shows it, shaped by its start, then at each click's point.
  pc::MouseDriverState pointer = result.frames[0].mouse;
  pointer.hideLevel = 0;
  std::vector<std::pair<Point, uint16_t>> clicks;
  for (size_t i = 0; i < result.frames.size(); ++i) {
    if (i > 0) {
      const SessionClick& click = kSession[i - 1];
      model.Apply(click, start);
      clicks.emplace_back(click.at, click.buttons);
    }
    SCOPED_TRACE(i == 0 ? std::string("the editor's first frame")
                        : "after click " + std::to_string(i));
    const pc::Frame& frame = result.frames[i];
    ASSERT_EQ(frame.mode, pc::VideoMode::kGraphics);
    pc::Frame expected = frame;
    expected.pixels = screen;
    test::RenderPictures(expected.pixels, model.pictures);
    test::RenderSwatch(expected.pixels, static_cast<uint8_t>(model.colour));
    pointer.x = i == 0 ? 320 : kSession[i - 1].at.x;
    pointer.y = i == 0 ? 240 : kSession[i - 1].at.y;
    pc::DrawPointer(pointer, expected.pixels.data());
    // The cells first, by name; then every pixel, the pointer's too.
    EXPECT_TRUE(test::PicturesEqual(test::PicturesOf(expected), test::PicturesOf(frame)));
    EXPECT_TRUE(test::PlanesEqual(expected.pixels, frame.pixels));
    EXPECT_TRUE(frame.mouse.Visible());
    EXPECT_EQ(frame.mouse.x, pointer.x);
    EXPECT_EQ(frame.mouse.y, pointer.y);
  }
  clicks.emplace_back(kExit, 1);

  std::vector<Call> calls;
  for (const pc::DriverCall& c : result.driverLog)
    calls.push_back(
        {c.in.ax, c.in.bx, c.in.cx, c.in.dx, c.out.ax, c.out.bx, c.out.cx, c.out.dx, c.repeats});
  const std::vector<Call> expectedCalls = EditorCalls(clicks);
  EXPECT_EQ(calls.size(), expectedCalls.size());
  for (size_t i = 0; i < std::min(calls.size(), expectedCalls.size()); ++i)
    ASSERT_EQ(calls[i], expectedCalls[i]) << "driver call " << i;

  const auto car = test::ReadFileBytes(folder / "cars" / "SESSION.mat");
  ASSERT_EQ(car.size(), 450u);
  EXPECT_TRUE(test::PicturesEqual(model.pictures, PicturesOfCar(car)));
}

}  // namespace
