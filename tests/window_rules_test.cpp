// The hosts' shared decisions as tables: the blink's phase, when a poll wakes by itself, when a
// held-back frame is due, the system's pointer, the editor's undo and redo, what the screen
// shows, and what the title tells of typed text.
#include "hosts/window/window_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "pc/runtime.h"
#include "tests/test_support.h"

namespace {

using pc::Machine;
using pc::PresentPace;
using pc::VideoMode;
using pc::WindowCommand;

TEST(WindowRules, BlinkShowsInTheFirstHalfOfEachCycle) {
  const struct {
    uint64_t now;
    bool on;
  } cases[] = {{0, true},   {249, true},  {250, false}, {499, false},
               {500, true}, {750, false}, {1000, true}, {123456750, false}};
  for (const auto& c : cases) EXPECT_EQ(pc::BlinkOn(c.now), c.on) << c.now;
}

TEST(WindowRules, AHeldBackFrameIsDueARefreshAfterTheLast) {
  const struct {
    uint64_t now;
    PresentPace pace;
    bool due;
  } cases[] = {
      {0, {0, 0, 16}, true},         // the first frame at once
      {5, {0, 900, 16}, true},       // whatever the last time says
      {1015, {3, 1000, 16}, false},  // inside the interval
      {1016, {3, 1000, 16}, true},   // at its end
      {1000, {3, 1000, 0}, true},    // no pace: every frame at once
  };
  for (const auto& c : cases) EXPECT_EQ(pc::PresentDue(c.now, c.pace), c.due) << c.now;
}

TEST(WindowRules, APollWakesForTheHeldFrameOrTheNextBlinkWhicheverIsFirst) {
  Machine blinking;  // text mode with its cursor shown: it blinks
  Machine still;     // text mode, cursor hidden and nothing blinking
  still.text.cursorHidden = true;
  Machine blinkingCell = still;  // a character with the blink bit blinks
  blinkingCell.text.At(3, 4).attr = 0x87;
  Machine graphics;  // the plane never blinks
  graphics.mode = VideoMode::kGraphics;
  const PresentPace pace{2, 1000, 16};
  const struct {
    const Machine* machine;
    uint64_t now;
    bool frameWaiting;
    PresentPace pace;
    bool minimised;
    uint64_t deadline;
  } cases[] = {
      {&still, 1005, false, pace, false, 0},  // nothing can change: sleep for events
      {&graphics, 1005, false, pace, false, 0},
      {&blinking, 1005, false, pace, false, 1250},      // the next half cycle
      {&blinkingCell, 1250, false, pace, false, 1500},  // at a change, the one after it
      {&blinkingCell, 1249, false, pace, false, 1250},
      {&graphics, 1005, true, pace, false, 1016},                      // the held frame
      {&graphics, 1005, true, PresentPace{}, false, 1005},             // a first frame: now
      {&blinking, 1240, true, pace, false, 1016},                      // the frame is first
      {&blinking, 1240, true, PresentPace{2, 1240, 16}, false, 1250},  // the blink is first
      {&blinking, 1005, true, pace, true, 0},                          // minimised: nothing shows
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(pc::NextDeadline(*c.machine, c.now, c.frameWaiting, c.pace, c.minimised), c.deadline)
        << "case " << i;
  }
}

TEST(WindowRules, APollWaitsUntilItsDeadlineABusyOneAMomentAndOneWithInputNotAtAll) {
  const struct {
    uint64_t now, deadline;
    bool busy, fed;
    int wait;
  } cases[] = {
      {1000, 0, false, false, -1},      // waiting for input, nothing due: until an event
      {1000, 1250, false, false, 251},  // until the blink, and a millisecond past it
      {1000, 1000, false, false, 0},    // due now: no wait
      {1000, 990, false, false, 0},     // overdue: no wait
      {1000, 0, true, false, 6},        // busy: a moment
      {1000, 1250, true, false, 6},     // busy, with a later deadline: still a moment
      {1000, 1003, true, false, 4},     // busy, with a sooner deadline: that one
      {1000, 0, false, true, 0},        // input to take: none
      {1000, 1250, true, true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::PollWaitMs(c.now, c.deadline, c.busy, c.fed), c.wait)
        << c.now << " " << c.deadline << " busy " << c.busy << " fed " << c.fed;
}

TEST(WindowRules, TheSystemPointerHidesOnlyWhileTheDriverDrawsItsOwn) {
  const struct {
    VideoMode mode;
    int hideLevel;
    bool shown;
  } cases[] = {
      {VideoMode::kText, -1, true},     {VideoMode::kText, 0, true},  // text mode draws none
      {VideoMode::kGraphics, -1, true}, {VideoMode::kGraphics, -3, true},
      {VideoMode::kGraphics, 0, false},
  };
  for (const auto& c : cases) {
    Machine machine;
    machine.mode = c.mode;
    machine.mouse.hideLevel = c.hideLevel;
    EXPECT_EQ(pc::SystemPointerShown(machine), c.shown) << int(c.mode) << " " << c.hideLevel;
  }
}

std::vector<EditCommand> taken;  // what the editor's handler was given
void Editor(EditCommand command) {
  taken.push_back(command);
}

TEST(WindowRules, UndoAndRedoGoToTheEditorOnlyWhileItTakesThem) {
  const WindowCommand commands[] = {WindowCommand::kNone, WindowCommand::kScreenshot,
                                    WindowCommand::kUndo, WindowCommand::kRedo};
  taken.clear();
  SetEditCommandHandler(nullptr);  // outside the editor: every key is the program's
  for (WindowCommand command : commands) EXPECT_FALSE(pc::EditorTakes(command));
  EXPECT_TRUE(taken.empty());

  SetEditCommandHandler(Editor);
  const bool want[] = {false, false, true, true};
  for (size_t i = 0; i < std::size(commands); ++i)
    EXPECT_EQ(pc::EditorTakes(commands[i]), want[i]) << i;
  SetEditCommandHandler(nullptr);
  EXPECT_EQ(taken, (std::vector<EditCommand>{EditCommand::kUndo, EditCommand::kRedo}));
}

TEST(WindowRules, TheScreensStateIsReadFromWhatTheProgramShows) {
  using pc::ScreenShows;
  test::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "cars");
  test::WriteFileBytes(folder.path() / "cars" / "RED1.mat", test::DefaultCarFile());
  // Each capture is one screen of the program's, as a person meets it.
  const test::ScenarioResult run = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Capture()  // the menu
        .Enter()
        .Capture()  // the new car's name
        .Keys("red1")
        .Enter()
        .Capture()  // a name the catalogue holds
        .Key('x')
        .Key(8)
        .Key(8)
        .Key(8)
        .Key(8)
        .Keys("blue")
        .Enter()
        .Capture()  // the editor
        .Close();
  });
  const test::ScenarioResult list = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Down().Enter().Capture().Enter().Capture().Close();  // the list, then the copy's name
  });
  test::TempFolder empty;
  const test::ScenarioResult none = test::RunScenario(empty.path(), [](pc::ScriptHost& s) {
    s.Down().Enter().Capture().Close();  // no car files to pick from
  });
  std::vector<const pc::Frame*> frames;
  for (const test::ScenarioResult* result : {&run, &list, &none})
    for (const pc::Frame& frame : result->frames) frames.push_back(&frame);
  const ScreenShows expected[] = {ScreenShows::kMenu,   ScreenShows::kName, ScreenShows::kWarning,
                                  ScreenShows::kEditor, ScreenShows::kList, ScreenShows::kCopy,
                                  ScreenShows::kWarning};
  ASSERT_EQ(frames.size(), std::size(expected));
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(pc::WhatTheScreenShows(frames[i]->mode, frames[i]->text), expected[i]) << i;

  pc::TextScreen blank;  // the title screen's blank start, or any text the rules do not know
  EXPECT_EQ(pc::WhatTheScreenShows(pc::VideoMode::kText, blank), ScreenShows::kText);
  const struct {
    ScreenShows shows;
    const char* name;
  } names[] = {{ScreenShows::kText, "text"},       {ScreenShows::kMenu, "menu"},
               {ScreenShows::kName, "name"},       {ScreenShows::kCopy, "copy"},
               {ScreenShows::kWarning, "warning"}, {ScreenShows::kList, "list"},
               {ScreenShows::kEditor, "editor"}};
  for (const auto& c : names) EXPECT_EQ(pc::ScreenShowsName(c.shows), c.name);
}

// A text screen with these texts at their places: {column, row, text}, counted from 1.
pc::TextScreen Screen(std::initializer_list<std::tuple<int, int, std::string_view>> texts) {
  pc::TextScreen screen;
  for (pc::TextCell& cell : screen.cells) cell.ch = ' ';
  for (const auto& [column, row, text] : texts)
    for (size_t i = 0; i < text.size(); ++i)
      screen.At(column - 1 + static_cast<int>(i), row - 1).ch = static_cast<uint8_t>(text[i]);
  return screen;
}

TEST(WindowRules, ATapOnAMenuLineOrAListNameGivesTheKeysThatChooseIt) {
  using pc::ScreenShows;
  using Codes = std::vector<uint8_t>;
  const Codes enter{13}, down{0, 80}, up{0, 72}, twoDown{0, 80, 0, 80}, twoUp{0, 72, 0, 72};
  // The menu with its choice on each of its lines in turn.
  const auto menu = [](int chosenRow) {
    return Screen({{34, 5, "MAIN MENU"},
                   {25, 7, "Draw new cars"},
                   {25, 8, "Modify existing cars"},
                   {25, 9, "Exit"},
                   {23, chosenRow, ">"}});
  };
  const struct {
    int chosenRow, tappedRow;  // counted from 1
    Codes keys;
  } menuTaps[] = {
      {7, 7, enter}, {7, 8, down},  {7, 9, twoDown}, {8, 7, up},    {8, 8, enter},
      {8, 9, down},  {9, 7, twoUp}, {9, 8, up},      {9, 9, enter}, {7, 5, {}},
      {7, 6, {}},    {7, 10, {}},   {7, 1, {}},      {7, 25, {}},
  };
  for (const auto& tap : menuTaps)
    EXPECT_EQ(pc::TapKeys(menu(tap.chosenRow), ScreenShows::kMenu, tap.tappedRow - 1), tap.keys)
        << "choice on row " << tap.chosenRow << ", tap on row " << tap.tappedRow;

  // The list with its bar on the second car: "none" on row 16, cars on rows 17 to 20.
  const pc::TextScreen list = Screen({{28, 18, ">          <"},
                                      {30, 16, "none"},
                                      {30, 17, "A"},
                                      {30, 18, "CAR0"},
                                      {30, 19, "EIGHT8CH"},
                                      {30, 20, "Z9"}});
  const struct {
    int tappedRow;
    Codes keys;
  } listTaps[] = {{18, enter}, {17, up}, {16, twoUp}, {19, down}, {20, twoDown},
                  {21, {}},    {15, {}}, {13, {}},    {23, {}},   {24, {}}};
  for (const auto& tap : listTaps)
    EXPECT_EQ(pc::TapKeys(list, ScreenShows::kList, tap.tappedRow - 1), tap.keys)
        << "tap on row " << tap.tappedRow;

  // Nowhere else: a name asked, a warning, the editor, other text.
  for (const ScreenShows shows : {ScreenShows::kName, ScreenShows::kCopy, ScreenShows::kWarning,
                                  ScreenShows::kEditor, ScreenShows::kText})
    for (int row = 0; row < 25; ++row)
      EXPECT_EQ(pc::TapKeys(menu(7), shows, row), Codes{}) << pc::ScreenShowsName(shows) << row;
}

TEST(WindowRules, ACapitalIsPassedOverOnlyWhereANameIsAsked) {
  using pc::ScreenShows;
  using Codes = std::vector<uint8_t>;
  const struct {
    ScreenShows shows;
    Codes codes;
    bool passedOver;
  } cases[] = {
      {ScreenShows::kName, {'A'}, true},
      {ScreenShows::kName, {'Z'}, true},
      {ScreenShows::kCopy, {'Q'}, true},
      {ScreenShows::kName, {'a'}, false},
      {ScreenShows::kName, {'0'}, false},
      {ScreenShows::kName, {'9'}, false},
      {ScreenShows::kName, {'@'}, false},     // before A
      {ScreenShows::kName, {'['}, false},     // after Z
      {ScreenShows::kName, {0, 'H'}, false},  // Up: its scan code is no letter
      {ScreenShows::kName, {0, 'P', 'B'}, true},
      {ScreenShows::kName, {}, false},
      {ScreenShows::kMenu, {'H'}, false},  // the menu takes H and P as Up and Down
      {ScreenShows::kList, {'P'}, false},
      {ScreenShows::kWarning, {'A'}, false},  // any key goes on
      {ScreenShows::kEditor, {'A'}, false},
      {ScreenShows::kText, {'A'}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::PassesOverCapital(c.shows, c.codes), c.passedOver)
        << pc::ScreenShowsName(c.shows) << " " << c.codes.size() << " codes";
}

// Capitals type nothing in a name, which the title tells; anywhere else, and for any other text,
// it tells nothing.
TEST(WindowRules, TheTitleTellsOfCapitalsTypedIntoANameOnly) {
  using pc::ScreenShows;
  const ScreenShows all[] = {ScreenShows::kText,  ScreenShows::kMenu,    ScreenShows::kName,
                             ScreenShows::kCopy,  ScreenShows::kWarning, ScreenShows::kList,
                             ScreenShows::kEditor};
  const struct {
    std::vector<uint8_t> codes;
    bool capital;
  } texts[] = {
      {{'a'}, false},     {{'z', '0', '9'}, false},
      {{'A'}, true},      {{'Z'}, true},
      {{'a', 'B'}, true}, {{'@'}, false},
      {{'['}, false},     {{142}, false},  // Ä
      {{'H'}, true},      {{}, false},
  };
  for (const ScreenShows shows : all) {
    const bool field = shows == ScreenShows::kName || shows == ScreenShows::kCopy;
    for (const auto& text : texts) {
      const std::string_view notice = pc::TypedTextNotice(shows, text.codes);
      EXPECT_EQ(!notice.empty(), field && text.capital)
          << pc::ScreenShowsName(shows) << " " << text.codes.size();
      if (!notice.empty()) {
        EXPECT_NE(notice.find("capital letters type nothing"), notice.npos);
      }
    }
  }
}

}  // namespace
