// The pictures' history: undo and redo of what one click changed, its bound, and a whole session
// that never asks for either, which must run exactly as the program ran before the history.
#include "editing/picture_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "carfile/car_file.h"
#include "carfile/car_names.h"
#include "editing/edit_loop.h"
#include "mouse/mouse.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "screen/cell_state.h"
#include "screen/editor_screen.h"
#include "tests/editor_checks.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBarY = 469;

struct Point {
  int x, y;
};
Point Cell(int panel, int column, int row) {
  return {(panel == 2 ? 339 : 0) + 20 * column - 10, 20 * row - 10};
}
Point Palette(int colour) {
  return {20 * colour + 10, kBarY};
}
constexpr Point kMirror{419, kBarY}, kCopyToLeft{469, kBarY}, kCopyToRight{519, kBarY},
    kReset{569, kBarY}, kExit{620, kBarY}, kSwatch{350, kBarY}, kBetweenGrids{320, 150};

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
      {"a cell of the left picture", {Palette(3)}, Cell(1, 3, 4)},
      {"a cell of the right picture", {Palette(12)}, Cell(2, 15, 1)},
      {"copy to the right", {Palette(9), Cell(1, 1, 1)}, kCopyToRight},
      {"copy to the left", {Palette(9), Cell(2, 1, 1)}, kCopyToLeft},
      {"mirror", {Palette(9), Cell(1, 2, 14)}, kMirror},
      {"RESET", {Palette(9), Cell(1, 2, 2), Cell(2, 3, 3), kCopyToLeft}, kReset},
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
  for (Point p : {Palette(4), Cell(1, 8, 8), Cell(1, 8, 8), kBetweenGrids, kSwatch, Palette(5)})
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
  Click(Cell(1, 1, 1));
  Run();
  EXPECT_FALSE(RequestEditCommand(EditCommand::kUndo));
  EXPECT_FALSE(RequestEditCommand(EditCommand::kRedo));
}

// The car EXIT saves is what the screen shows after undoing and redoing: three cells painted,
// two undone, one redone.
TEST(PictureHistory, TheSavedCarIsWhatTheScreenShowsAfterUndo) {
  test::TempFolder folder;
  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Enter().Keys("undone").Enter().Click(Palette(4).x, kBarY);
    for (int column : {1, 2, 3}) s.Click(Cell(1, column, 1).x, Cell(1, column, 1).y);
    s.Call([] { RequestEditCommand(EditCommand::kUndo); });
    s.Call([] { RequestEditCommand(EditCommand::kUndo); });
    s.Call([] { RequestEditCommand(EditCommand::kRedo); });
    s.Click(kExit.x, kExit.y);
  });
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  const auto car = test::ReadFileBytes(folder / "cars" / "UNDONE.mat");
  ASSERT_EQ(car.size(), 450u);
  // Row 1 of the default car is black: columns 1 and 2 painted red, column 3 black again.
  EXPECT_EQ(car[0], 4);
  EXPECT_EQ(car[15], 4);
  EXPECT_EQ(car[30], 0);
}

// FNV-1a, 64 bits: a digest to hold a whole session's output in a line.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void AddValue(const T& value) {
    Add(&value, sizeof value);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325ull;
};

uint64_t FramesDigest(const std::vector<pc::Frame>& frames) {
  Digest d;
  for (const pc::Frame& frame : frames) {
    d.AddValue(frame.mode);
    for (const pc::TextCell& cell : frame.text.cells) d.AddValue(cell);
    d.Add(frame.pixels.data(), frame.pixels.size());
  }
  return d.value();
}

uint64_t CallLogDigest(const std::vector<pc::DriverCall>& log) {
  Digest d;
  for (const pc::DriverCall& call : log)
    for (const Registers* regs : {&call.in, &call.out}) {
      for (uint16_t word : {regs->ax, regs->bx, regs->cx, regs->dx, regs->es}) d.AddValue(word);
      d.AddValue(call.repeats);
    }
  return d.value();
}

// A session of every kind of click: painting both grids, palette picks, a repaint in the same
// colour, each tool, RESET, clicks on nothing, EXIT. A frame after each click.
void EveryKindOfClick(pc::ScriptHost& s) {
  s.Enter().Keys("session").Enter().Capture();
  auto paintInThree = [&s](int first) {
    for (int colour : {first, first + 5, first + 10}) {
      s.Click(20 * colour + 10, kBarY).Capture();
      s.Click(20 * colour + 30, 10 * colour + 15).Capture();
      s.Click(339 + 20 * colour - 50, 280 - 10 * colour, 2).Capture();
    }
  };
  paintInThree(4);
  s.Click(150, 50).Capture().Click(150, 50).Capture();  // a cell, then the same again
  s.Click(569, kBarY).Capture();                        // RESET
  paintInThree(2);
  s.Click(419, kBarY).Capture().Click(469, kBarY).Capture();  // mirror, copy to left
  s.Click(150, 250).Capture().Click(519, kBarY).Capture();    // a cell, copy to right
  s.Click(320, 150).Capture().Click(380, kBarY).Capture();    // between the grids, the swatch
  s.Click(620, kBarY);                                        // EXIT
}

// Recorded from the program before it had a history: the frames, the driver's call log and the
// car file of that session must stay exactly these.
TEST(PictureHistory, ASessionThatNeverUndoesRunsAsBeforeTheHistory) {
  test::TempFolder folder;
  const auto result = test::RunScenario(folder.path(), EveryKindOfClick);
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.frames.size(), 28u);
  const auto car = test::ReadFileBytes(folder / "cars" / "SESSION.mat");
  ASSERT_EQ(car.size(), 450u);
  Digest file;
  file.Add(car.data(), car.size());
  EXPECT_EQ(FramesDigest(result.frames), 0xDA8A483B03E5B128ull);
  EXPECT_EQ(CallLogDigest(result.driverLog), 0xFEA13D63A3D9E103ull);
  EXPECT_EQ(result.driverLog.size(), 118u);
  EXPECT_EQ(file.value(), 0x8E4565BAD3984BB3ull);
}

}  // namespace
