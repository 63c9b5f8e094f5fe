// The text-mode main menu: the title, the three options, the list of existing cars and the
// naming of the new car file, which refuses every name the catalogue holds.
#include "program/shell/main_menu.h"

#include "pc/console.h"
#include "pc/runtime.h"
#include "pc/start_values.h"
#include "program/carfile/car_names.h"
#include "program/carfile/catalogue.h"
#include "program/shell/text_cursor.h"

namespace {

// The highlighted option: 1 "Draw new cars", 2 "Modify existing cars", 3 "Exit".
int menuChoice = 1;
// The place in the list of existing cars: 0 the "none" row, k the k-th catalogue entry.
int listPosition = 1;
// True once a name has been accepted; the menu is shown again until then.
bool menuDone = false;
PC_START_VALUES(menuChoice, listPosition, menuDone);

// The console keeps only the three low bits of the background: 15 gives light grey.
constexpr uint8_t kBackground = 15;
constexpr uint8_t kInk = 0;
// Above 15 the console sets the blink bit: blinking black.
constexpr uint8_t kBlinkingInk = 16;

// The menu writes inside the window of rows 5..25, the naming screens inside rows 13..25;
// these turn a screen row into a row of that window.
constexpr int kMenuTop = 5;
constexpr int kNamingTop = 13;
constexpr int MenuRow(int screenRow) {
  return screenRow - kMenuTop + 1;
}
constexpr int NamingRow(int screenRow) {
  return screenRow - kNamingTop + 1;
}

// The rows the list may use, the row of its bar, and how many rows above the bar there are.
constexpr int kListFirstRow = 13;
constexpr int kListLastRow = 23;
constexpr int kBarRow = 18;
constexpr int kRowsAboveBar = 5;

constexpr int kNameLength = 8;
constexpr uint8_t kUp = 72;
constexpr uint8_t kDown = 80;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;

void WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  Write(text);
}

void WaitForKey() {
  while (!KeyPressed()) {
  }
}

// The blinking warning, in black again right after it.
void Warn(int column, int row, std::string_view text) {
  TextColor(kBlinkingInk);
  WriteAt(column, row, text);
  TextColor(kInk);
}

// Waits for a key and discards one code of it, then blanks the warning. Of an extended key
// only the leading 0 goes; its scan code is left for the field.
void AcknowledgeExistingFile(int column, int row) {
  WaitForKey();
  ReadKey();
  WriteAt(column, row, "              ");
}

void DrawNewCars() {
  for (;;) {
    WriteAt(10, NamingRow(13), "Name of the file:");
    const PString<255> name = ReadFileName(30, NamingRow(13), kNameLength);
    if (name.Empty()) return;
    if (!NameInCatalogue(name)) {
      menuDone = true;
      loadName = " ";
      saveName = name;
      return;
    }
    Warn(15, NamingRow(15), "EXISTING FILE");
    AcknowledgeExistingFile(15, NamingRow(15));
  }
}

void ShowList() {
  ClrScr();
  WriteAt(28, NamingRow(kBarRow), ">          <");
  if (listPosition <= kRowsAboveBar) WriteAt(30, NamingRow(kBarRow - listPosition), "none");
  int k = 1;
  for (CatalogueEntry* entry = catalogueHead; entry != nullptr; entry = entry->next, ++k) {
    const int row = kBarRow + k - listPosition;
    if (row < kListFirstRow || row > kListLastRow) continue;
    WriteAt(30, NamingRow(row), entry->name);
    if (row == kBarRow) loadName = entry->name;
  }
}

// Asks for the name of the copy; false when it comes back empty.
bool AskNewName() {
  for (;;) {
    WriteAt(50, NamingRow(14), "New name of the file:");
    const PString<255> name = ReadFileName(55, NamingRow(15), kNameLength);
    if (name.Empty()) return false;
    if (!NameInCatalogue(name)) {
      menuDone = true;
      saveName = name;
      return true;
    }
    Warn(50, NamingRow(17), "EXISTING FILE");
    AcknowledgeExistingFile(50, NamingRow(17));
  }
}

void ModifyExistingCars() {
  if (catalogueCount == 0) {
    Warn(15, NamingRow(15), "THERE AREN'T FILES");
    // The key stays waiting: it is the menu's next key code.
    WaitForKey();
    return;
  }
  listPosition = 1;
  for (;;) {
    ShowList();
    const uint8_t code = ReadKey();
    if (code == kUp && listPosition > 0) --listPosition;
    if (code == kDown && listPosition < catalogueCount) ++listPosition;
    if (code != kEnter) continue;
    if (listPosition == 0) return;
    if (AskNewName()) return;
  }
}

void MenuPass() {
  loadName = " ";
  saveName = " ";
  menuDone = false;
  Window(1, kNamingTop, 80, 25);
  ClrScr();
  Window(1, kMenuTop, 80, 25);
  WriteAt(34, MenuRow(5), "MAIN MENU");
  WriteAt(25, MenuRow(7), "Draw new cars");
  WriteAt(25, MenuRow(8), "Modify existing cars");
  WriteAt(25, MenuRow(9), "Exit");
  uint8_t code;
  do {
    for (int row = 7; row <= 9; ++row) WriteAt(23, MenuRow(row), " ");
    WriteAt(23, MenuRow(6 + menuChoice), ">");
    code = ReadKey();
    if (code == kUp) --menuChoice;
    if (code == kDown) ++menuChoice;
    if (menuChoice > 3) menuChoice -= 3;
    if (menuChoice < 1) menuChoice += 3;
  } while (code != kEnter);
  Window(1, kNamingTop, 80, 25);
  switch (menuChoice) {
    case 1:
      DrawNewCars();
      break;
    case 2:
      ModifyExistingCars();
      break;
    default:
      Halt(0);
  }
}

}  // namespace

void MainMenu() {
  HideTextCursor();
  TextBackground(kBackground);
  TextColor(kInk);
  ClrScr();
  WriteAt(28, 2, "QUARDOVIN");
  WriteAt(70, 2, "Ver. 1.0");
  ScanCatalogue();
  menuChoice = 1;
  do {
    MenuPass();
  } while (!menuDone);
}

PString<255> ReadFileName(int x, int y, int maxLength) {
  PString<255> text;
  for (;;) {
    GotoXY(x, y);
    Write(text);
    for (int i = static_cast<int>(text.Length()); i < maxLength; ++i) Write(' ');
    GotoXY(x, y);
    uint8_t code = ReadKey();
    bool extended = false;
    if (code == 0) {
      code = ReadKey();
      extended = true;
    }
    if (extended) continue;
    const bool letter = code >= 'a' && code <= 'z';
    const bool digit = code >= '0' && code <= '9';
    if (static_cast<int>(text.Length()) < maxLength && (letter || digit))
      text.Append(static_cast<char>(letter ? code - 'a' + 'A' : code));
    if (code == kBackspace && !text.Empty()) text.DropLast();
    if (code == kEnter) return text;
  }
}

bool NameInCatalogue(std::string_view name) {
  bool found = false;
  for (CatalogueEntry* entry = catalogueHead; entry != nullptr; entry = entry->next)
    if (entry->name == name) found = true;
  return found;
}
