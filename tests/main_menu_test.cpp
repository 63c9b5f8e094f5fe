// The main menu and the naming of the car file, checked on the cells of the 80 x 25 text screen.
#include "program/shell/main_menu.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "program/carfile/car_names.h"
#include "program/carfile/catalogue.h"
#include "tests/test_support.h"

namespace {

// Plays scripted keys into the main menu and its name field, then compares captured text screens
// with screens built from short lists of texts. A test queues its keys, captures and calls on a
// script host first; RunMenu then starts the libraries and the menu, which consumes that script.
// The results are read afterwards from the frames, from saveName and loadName, and from
// `returned`, which stays false when the script runs out or the program exits inside the menu. The
// catalogue is a global list shared with the program, so the fixture owns its entries and unlinks
// them at the end.
constexpr uint8_t kBlackOnGrey = 0x70;
// The same colours with the blink bit of a text attribute set: 0x70 | 0x80 = 0xF0.
constexpr uint8_t kBlinkingBlackOnGrey = 0xF0;

// A text expected on the screen, at a column and row counted from 1.
struct Text {
  int column;
  int row;
  std::string text;
};

// Rows first..last of the frame hold exactly these texts (later ones written over earlier
// ones) and spaces everywhere else.
void ExpectRows(const pc::Frame& frame, int first, int last, const std::vector<Text>& texts) {
  // The extra row 0 is never compared; it lets the rows be indexed as they are counted, from 1.
  std::vector<std::string> expected(pc::kTextRows + 1, std::string(pc::kTextColumns, ' '));
  // Column 28 becomes offset 27. As many characters are replaced as are put in, so a row keeps its
  // width provided the text ends by the last column; the row number is not checked and must be on
  // the screen.
  for (const Text& t : texts) expected[t.row].replace(t.column - 1, t.text.size(), t.text);
  // Texts outside first..last are placed but not compared, so a test can pass the whole menu
  // screen and check just its top 12 rows.
  for (int row = first; row <= last; ++row)
    EXPECT_EQ(frame.TextAt(1, row, pc::kTextColumns), expected[row]) << "row " << row;
}

void ExpectScreen(const pc::Frame& frame, const std::vector<Text>& texts) {
  ExpectRows(frame, 1, pc::kTextRows, texts);
}

// Columns first..last of a row have the attribute.
void ExpectAttr(const pc::Frame& frame, int first, int last, int row, uint8_t attr) {
  // The cells count from 0 here, while TextAt counts columns and rows from 1; hence the two
  // subtractions.
  for (int column = first; column <= last; ++column)
    EXPECT_EQ(frame.text.At(column - 1, row - 1).attr, attr)
        << "column " << column << " row " << row;
}

// The title and the menu with the cursor on an option (1..3).
std::vector<Text> MenuScreen(int choice) {
  // The options stand on rows 7 to 9, so the cursor's row is 6 + choice: choice 3 puts it on row
  // 9, beside Exit.
  return {{28, 2, "QUARDOVIN"},
          {70, 2, "Ver. 1.0"},
          {34, 5, "MAIN MENU"},
          {25, 7, "Draw new cars"},
          {25, 8, "Modify existing cars"},
          {25, 9, "Exit"},
          {23, 6 + choice, ">"}};
}

// The order matters: the texts of `b` come last, so ExpectRows writes them over those of `a` where
// they overlap.
std::vector<Text> operator+(std::vector<Text> a, const std::vector<Text>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The list's bar, "none" on a row (0: not shown), and the entries first..last of the names
// CAR1, CAR2, ... from a row down.
std::vector<Text> List(int noneRow, int first, int last, int firstRow) {
  // The bar comes first so that "none" or a name on row 18 is written over the spaces between its
  // marks. The marks stand in columns 28 and 39, and a name of eight characters from column 30
  // ends at 37.
  std::vector<Text> texts = {{28, 18, ">          <"}};
  if (noneRow != 0) texts.push_back({30, noneRow, "none"});
  // The first entry shown gets firstRow: List(0, 7, 12, 13) puts CAR7 on row 13 and CAR12 on row
  // 18, in the bar.
  for (int k = first; k <= last; ++k)
    texts.push_back({30, firstRow + k - first, "CAR" + std::to_string(k)});
  return texts;
}

std::vector<std::string> CarNames(int count) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) names.push_back("CAR" + std::to_string(k));
  return names;
}

void Repeat(int times, const std::function<void()>& step) {
  for (int i = 0; i < times; ++i) step();
}

class MainMenuTest : public test::MachineTest {
 protected:
  void TearDown() override {
    // The global head points into `entries`, which is destroyed with the fixture; left set, it
    // would dangle into whatever runs next.
    catalogueHead = nullptr;
    catalogueCount = 0;
    MachineTest::TearDown();
  }

  // The script's first step links entries of the test's own into the catalogue; it runs at
  // the menu's first key read, after the menu has scanned the (empty) folder.
  void WithCatalogue(pc::ScriptHost& script, std::vector<std::string> names) {
    // The names are captured by value because the step runs later, inside RunMenu, when the
    // caller's list may be gone. Call this before queueing keys, or the menu would take those keys
    // with the catalogue still empty.
    script.Call([this, names] { UseCatalogue(names); });
  }

  // Makes the catalogue a list of entries the test owns.
  void UseCatalogue(const std::vector<std::string>& names) {
    entries.clear();
    for (const std::string& name : names) entries.push_back({PString<8>(name), nullptr});
    // Linking waits until the entries are all in place. The last one keeps its null `next`, which
    // ends the list. Writing i + 1 < size() rather than i < size() - 1 matters for an empty list,
    // where the unsigned subtraction would wrap.
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].next = &entries[i + 1];
    // An empty catalogue is a null head; front() of an empty deque would be undefined.
    catalogueHead = entries.empty() ? nullptr : &entries.front();
    catalogueCount = static_cast<int>(entries.size());
  }

  // Runs the menu alone on a fresh machine; `returned` tells whether MainMenu came back.
  void RunMenu(pc::ScriptHost& script) {
    // Tests that loop over cases run the menu several times on one fixture, so a true left by an
    // earlier run must not carry over.
    returned = false;
    script.Run([this] {
      InitRuntime();
      InitConsole();
      InitGraphLibrary();
      MainMenu();
      returned = true;
    });
  }
  void RunMenu() { RunMenu(host); }

  // An empty current folder, so that the menu's own scan finds no car files.
  test::TempFolder folder;
  // Declared after `folder` because it is built from its path; members are destroyed in reverse
  // order, so this one goes before the folder does.
  test::InFolder inFolder{folder.path()};
  std::deque<CatalogueEntry> entries;
  bool returned = false;
};

TEST_F(MainMenuTest, TitleAndMenuStandAtTheirPlacesInBlackOnLightGrey) {
  host.Capture();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 1u);
  const pc::Frame& frame = host.frames[0];
  ExpectScreen(frame, MenuScreen(1));
  for (int row = 1; row <= 25; ++row) ExpectAttr(frame, 1, 80, row, kBlackOnGrey);
  EXPECT_TRUE(frame.text.cursorHidden);
  // Nothing in the script leaves the menu, so the run ends because the script has no more to give.
  EXPECT_TRUE(host.scriptExhausted);
}

TEST_F(MainMenuTest, CursorMovesWithUpAndDownAndWrapsAround) {
  struct Case {
    const char* name;
    std::function<void(pc::ScriptHost&)> keys;
    int choice;
  };
  // The choice starts at 1 and goes round 1, 2, 3: Up twice gives 3, then 2. Capitals H and P have
  // the codes 72 and 80, which are also the scan codes of the Up and Down arrows, so "PP" moves 1
  // to 2 to 3.
  const std::vector<Case> cases = {
      {"no key", [](pc::ScriptHost&) {}, 1},
      {"Down", [](pc::ScriptHost& s) { s.Down(); }, 2},
      {"Up on the first option wraps to Exit", [](pc::ScriptHost& s) { s.Up(); }, 3},
      {"Down on Exit wraps to the first option", [](pc::ScriptHost& s) { s.Up().Down(); }, 1},
      {"Down three times", [](pc::ScriptHost& s) { s.Down().Down().Down(); }, 1},
      {"Up twice", [](pc::ScriptHost& s) { s.Up().Up(); }, 2},
      {"capital H moves up", [](pc::ScriptHost& s) { s.Key('H'); }, 3},
      {"capital P moves down", [](pc::ScriptHost& s) { s.Keys("PP"); }, 3},
      {"small h and p do not move", [](pc::ScriptHost& s) { s.Keys("hp"); }, 1},
      {"Left, Right and Escape do not move",
       [](pc::ScriptHost& s) { s.Extended(75).Extended(77).Key(27); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A host for each case, so that no keys or frames are left from the one before.
    pc::ScriptHost script;
    c.keys(script);
    script.Capture();
    RunMenu(script);
    ASSERT_EQ(script.frames.size(), 1u);
    ExpectScreen(script.frames[0], MenuScreen(c.choice));
  }
}

TEST_F(MainMenuTest, EmptyNameGoesBackToTheMenuWithTheCursorKept) {
  // The first Enter chooses "Draw new cars" and the second ends the name field while it is still
  // empty.
  host.Enter().Capture().Enter().Capture();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 2u);
  ExpectScreen(host.frames[0], MenuScreen(1) + std::vector<Text>{{10, 13, "Name of the file:"}});
  ExpectScreen(host.frames[1], MenuScreen(1));
  EXPECT_FALSE(returned);
}

TEST_F(MainMenuTest, NewNameIsTakenInCapitals) {
  host.Enter().Keys("aBc1").Capture().Enter();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 1u);
  ExpectRows(host.frames[0], 13, 25, {{10, 13, "Name of the file:"}, {30, 13, "AC1"}});
  EXPECT_TRUE(returned);
  EXPECT_EQ(saveName, "AC1");
  // A new car has no file to start from, and loadName then holds one space rather than an empty
  // string.
  EXPECT_EQ(loadName, " ");
}

TEST_F(MainMenuTest, NameFieldTakesSmallLettersAndDigitsOnly) {
  struct Case {
    const char* name;
    std::function<void(pc::ScriptHost&)> keys;
    int maxLength;
    std::string result;
  };
  // The backspace after a ninth character tells whether it was stored: a hidden "I" would be what
  // it removed, leaving ABCDEFGH instead of ABCDEFG. The neighbouring codes are those just outside
  // a-z, 0-9 and A-Z.
  const std::vector<Case> cases = {
      {"small letters become capitals, capitals are ignored",
       [](pc::ScriptHost& s) { s.Keys("aBc1\r"); }, 8, "AC1"},
      {"every letter and digit", [](pc::ScriptHost& s) { s.Keys("az09my\r"); }, 8, "AZ09MY"},
      {"a ninth character is ignored", [](pc::ScriptHost& s) { s.Keys("abcdefghi\r"); }, 8,
       "ABCDEFGH"},
      {"a ninth character is not kept behind the eighth",
       [](pc::ScriptHost& s) { s.Keys("abcdefghi\b\r"); }, 8, "ABCDEFG"},
      {"Backspace on an empty field does nothing", [](pc::ScriptHost& s) { s.Keys("\b\ba\r"); }, 8,
       "A"},
      {"Backspace removes the last character", [](pc::ScriptHost& s) { s.Keys("abc\b\bd\r"); }, 8,
       "AD"},
      {"Escape, space, Tab and punctuation are ignored",
       [](pc::ScriptHost& s) {
         // The literal is split after \x1b because a hex escape takes every hex digit that
         // follows, and the "a" would become part of it.
         s.Keys(
             "\x1b"
             "a \t.-_z\r");
       },
       8, "AZ"},
      {"codes next to the accepted ranges are ignored",
       [](pc::ScriptHost& s) { s.Keys("`{/:@[\r"); }, 8, ""},
      {"extended keys are ignored, whatever their scan code",
       [](pc::ScriptHost& s) {
         // Each scan code would do something if read as a character: 8 is Backspace, '1' and 'q'
         // are accepted in names, and 13 is Enter.
         s.Keys("ab").Extended(8).Extended('1').Extended('q').Extended(13).Keys("c\r");
       },
       8, "ABC"},
      {"Ctrl+2 (NUL: 0 and 03h, as an extended key) and Ctrl+6 (1Eh) are ignored",
       [](pc::ScriptHost& s) { s.Keys("a").Extended(0x03).Key(0x1E).Keys("b\r"); }, 8, "AB"},
      {"Enter at once gives an empty name", [](pc::ScriptHost& s) { s.Enter(); }, 8, ""},
      {"a shorter field takes fewer characters", [](pc::ScriptHost& s) { s.Keys("abcd\r"); }, 3,
       "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ScriptHost script;
    c.keys(script);
    // A value no name can have, so that a field that never returned is not mistaken for an empty
    // name.
    std::string result = "(not returned)";
    script.Run([&] {
      InitConsole();
      result = ReadFileName(30, 13, c.maxLength).Str();
    });
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(MainMenuTest, NameFieldIsRedrawnPaddedToItsWidth) {
  // Marks around and under the field show which cells each redraw writes.
  host.Capture().Keys("abc").Capture().Key('\b').Capture().Enter();
  // Ten marks from column 29 reach column 38, and the field covers 30 to 37. The outer two must
  // survive each redraw, while the inner eight must give way to the name and its padding.
  host.Run([] {
    InitConsole();
    GotoXY(29, 13);
    Write("##########");
    ReadFileName(30, 13, 8);
  });
  ASSERT_EQ(host.frames.size(), 3u);
  EXPECT_EQ(host.frames[0].TextAt(29, 13, 10), "#        #");
  EXPECT_EQ(host.frames[1].TextAt(29, 13, 10), "#ABC     #");
  EXPECT_EQ(host.frames[2].TextAt(29, 13, 10), "#AB      #");
}

TEST_F(MainMenuTest, NameInCatalogueNeedsAnExactMatchAnywhereInTheList) {
  struct Case {
    const char* name;
    std::vector<std::string> catalogue;
    std::string typed;
    bool found;
  };
  const std::vector<std::string> three = {"CAR1", "A", "XYZ12345"};
  const std::vector<Case> cases = {
      {"first entry", three, "CAR1", true},
      {"middle entry", three, "A", true},
      {"last entry", three, "XYZ12345", true},
      {"small letters differ", three, "car1", false},
      {"a prefix of an entry", three, "CAR", false},
      {"an entry is a prefix", three, "CAR12", false},
      {"an entry cut short", three, "XYZ1234", false},
      {"the empty name", three, "", false},
      {"a name not there", three, "B", false},
      {"an empty catalogue", {}, "CAR1", false},
      {"the same name twice", {"B", "B"}, "B", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The search reads the global list directly, so the entries are linked at once, with no script
    // or menu running.
    UseCatalogue(c.catalogue);
    EXPECT_EQ(NameInCatalogue(c.typed), c.found);
  }
}

TEST_F(MainMenuTest, NewCarNameInTheCatalogueIsRefusedWithABlinkingWarning) {
  WithCatalogue(host, {"CAR1"});
  // Enter chooses the new car, CAR1 is refused, 'x' answers the warning and CAR2 is accepted.
  host.Enter().Keys("car1").Enter().Capture().Key('x').Capture().Keys("car2").Enter();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 2u);
  const pc::Frame& warned = host.frames[0];
  ExpectScreen(warned, MenuScreen(1) + std::vector<Text>{{10, 13, "Name of the file:"},
                                                         {30, 13, "CAR1"},
                                                         {15, 15, "EXISTING FILE"}});
  // The 13 characters from column 15 end at column 27; the cells on both sides, 14 and 28, must
  // not blink.
  ExpectAttr(warned, 15, 27, 15, kBlinkingBlackOnGrey);
  ExpectAttr(warned, 14, 14, 15, kBlackOnGrey);
  ExpectAttr(warned, 28, 28, 15, kBlackOnGrey);
  // After one key the warning is blanked in plain black and the field starts empty again.
  const pc::Frame& again = host.frames[1];
  ExpectScreen(again, MenuScreen(1) + std::vector<Text>{{10, 13, "Name of the file:"}});
  ExpectAttr(again, 15, 28, 15, kBlackOnGrey);
  ExpectAttr(again, 30, 37, 13, kBlackOnGrey);
  // The key that cleared the warning was not typed into the field.
  EXPECT_TRUE(returned);
  EXPECT_EQ(saveName, "CAR2");
  EXPECT_EQ(loadName, " ");
}

TEST_F(MainMenuTest, ExtendedKeyAfterTheWarningLeavesItsScanCodeToTheField) {
  // Alt+B gives 0 and then 30h, the code of the digit 0.
  WithCatalogue(host, {"CAR1"});
  // The wait after the warning takes one code, the 0, so 30h arrives in the field as a typed digit
  // ahead of "k". Inside the field itself an extended key loses both codes.
  host.Enter().Keys("car1").Enter().Extended(0x30).Keys("k").Enter();
  RunMenu();
  EXPECT_TRUE(returned);
  EXPECT_EQ(saveName, "0K");
}

TEST_F(MainMenuTest, EmptyCatalogueShowsThereArentFilesUntilAKeyIsWaiting) {
  WithCatalogue(host, {});
  host.Down().Enter().Capture().Enter().Capture().Down().Capture();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 3u);
  const auto warned = MenuScreen(2) + std::vector<Text>{{15, 15, "THERE AREN'T FILES"}};
  ExpectScreen(host.frames[0], warned);
  // The 18 characters from column 15 end at column 32, so column 33 is the first that must stay
  // plain.
  ExpectAttr(host.frames[0], 15, 32, 15, kBlinkingBlackOnGrey);
  ExpectAttr(host.frames[0], 33, 33, 15, kBlackOnGrey);
  // Enter is left waiting: the menu takes it and chooses the same option again.
  ExpectScreen(host.frames[1], warned);
  // Down is taken by the menu, which has cleared the warning.
  ExpectScreen(host.frames[2], MenuScreen(3));
  EXPECT_FALSE(returned);
}

TEST_F(MainMenuTest, ListScrollsUnderTheBar) {
  struct Case {
    const char* name;
    std::function<void(pc::ScriptHost&)> keys;
    std::vector<Text> list;
    std::optional<std::string> inBar;
  };
  auto down = [](int times) {
    // `times` is captured by value because the returned function is called after `down` has ended.
    return [times](pc::ScriptHost& s) { Repeat(times, [&] { s.Down(); }); };
  };
  // The bar stays on row 18 and the list moves through rows 13 to 23. At position p, "none" is on
  // row 18 - p and CARk on row 18 + k - p: position 5 puts "none" on 13 and CAR10 on 23, and
  // position 6 pushes "none" off the top. "PPPH" goes from 1 to 4 and back to 3, so "none" is on
  // row 15.
  const std::vector<Case> cases = {
      {"position 1 as the list opens", down(0), List(17, 1, 6, 18), "CAR1"},
      {"position 0: none in the bar", [](pc::ScriptHost& s) { s.Up(); }, List(18, 1, 5, 19),
       std::nullopt},
      {"Up on none does nothing", [](pc::ScriptHost& s) { s.Up().Up(); }, List(18, 1, 5, 19),
       std::nullopt},
      {"position 5: none on the top row", down(4), List(13, 1, 10, 14), "CAR5"},
      {"position 6: none gone", down(5), List(0, 1, 11, 13), "CAR6"},
      {"position 12: the last entry", down(11), List(0, 7, 12, 13), "CAR12"},
      {"Down on the last entry does nothing", down(13), List(0, 7, 12, 13), "CAR12"},
      {"capital H and P move too", [](pc::ScriptHost& s) { s.Keys("PPPH"); }, List(15, 1, 8, 16),
       "CAR3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ScriptHost script;
    WithCatalogue(script, CarNames(12));
    script.Down().Enter();
    c.keys(script);
    std::string inBar;
    // Read while the list is still open: loadName already follows the entry in the bar before
    // Enter picks it. The cases with "none" in the bar leave its value unchecked.
    script.Capture().Call([&] { inBar = loadName.Str(); });
    RunMenu(script);
    ASSERT_EQ(script.frames.size(), 1u);
    ExpectRows(script.frames[0], 1, 12, MenuScreen(2));
    ExpectRows(script.frames[0], 13, 25, c.list);
    if (c.inBar) {
      EXPECT_EQ(inBar, *c.inBar);
    }
  }
}

TEST_F(MainMenuTest, EnterOnNoneGoesBackToTheMenuAndTheListOpensAtTheFirstEntry) {
  WithCatalogue(host, {"CAR1", "CAR2"});
  std::string nameAfterNone = "(not reached)";
  // The list opens at position 1; Down, Up, Up goes to 2, 1 and 0, which is "none". The later
  // Enter needs no Down before it, as the menu's cursor is still on the second option.
  host.Down().Enter().Down().Up().Up().Enter().Capture();
  host.Call([&] { nameAfterNone = loadName.Str(); });
  host.Enter().Capture();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 2u);
  ExpectScreen(host.frames[0], MenuScreen(2));
  EXPECT_EQ(nameAfterNone, " ");
  ExpectRows(host.frames[1], 13, 25, List(17, 1, 2, 18));
}

TEST_F(MainMenuTest, EmptyNewNameShowsTheListAgainAtTheSamePlace) {
  WithCatalogue(host, {"CAR1", "CAR2", "CAR3"});
  // Down moves to position 2 and Enter picks CAR2, so "none" stands on row 18 - 2 = 16. Unlike
  // Enter on "none", an empty new name keeps that position.
  host.Down().Enter().Down().Enter().Capture().Enter().Capture();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 2u);
  ExpectRows(host.frames[0], 13, 25,
             List(16, 1, 3, 17) + std::vector<Text>{{50, 14, "New name of the file:"}});
  ExpectRows(host.frames[1], 13, 25, List(16, 1, 3, 17));
  EXPECT_FALSE(returned);
}

TEST_F(MainMenuTest, PickedEntryIsTheStartAndItsOwnNameIsRefused) {
  WithCatalogue(host, {"CAR1", "CAR2"});
  // The first name typed is that of the picked entry itself; the next, CAR1, is another entry's.
  // Both are refused, and 'q' answers each warning before "new" is accepted.
  host.Down().Enter().Down().Enter().Keys("car2").Enter().Capture().Key('q').Capture();
  host.Keys("car1").Enter().Key('q').Keys("new").Enter();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 2u);
  const auto prompt = List(16, 1, 2, 17) + std::vector<Text>{{50, 14, "New name of the file:"}};
  const pc::Frame& warned = host.frames[0];
  ExpectRows(warned, 1, 12, MenuScreen(2));
  ExpectRows(warned, 13, 25,
             prompt + std::vector<Text>{{55, 15, "CAR2"}, {50, 17, "EXISTING FILE"}});
  ExpectAttr(warned, 50, 62, 17, kBlinkingBlackOnGrey);
  ExpectAttr(warned, 63, 63, 17, kBlackOnGrey);
  ExpectRows(host.frames[1], 13, 25, prompt);
  ExpectAttr(host.frames[1], 50, 63, 17, kBlackOnGrey);
  EXPECT_TRUE(returned);
  // The refused names leave the picked entry alone: the car is loaded from CAR2 and will be saved
  // as NEW.
  EXPECT_EQ(loadName, "CAR2");
  EXPECT_EQ(saveName, "NEW");
}

TEST_F(MainMenuTest, ExitEndsTheProgramLeavingTheScreenAsItWas) {
  host.Up().Capture().Enter();
  RunMenu();
  ASSERT_EQ(host.frames.size(), 1u);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.exitCode, 0);
  // Exit ends the program from inside MainMenu, so the statement after the call in RunMenu is not
  // reached.
  EXPECT_FALSE(returned);
  // Taken from the machine after the program has ended, to compare with the frame captured just
  // before Enter.
  const pc::Frame now = pc::ScriptHost::CurrentFrame(pc::TheMachine());
  ExpectScreen(now, MenuScreen(3));
  EXPECT_TRUE(test::TextCellsEqual(host.frames[0].text, now.text));
  EXPECT_TRUE(now.text.cursorHidden);
}

}  // namespace
