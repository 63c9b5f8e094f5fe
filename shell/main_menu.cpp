// The main menu. (Stand-in until the menu lands.)
#include "shell/main_menu.h"

#include "shell/car_names.h"
#include "shell/program.h"

PString<8> loadName;
PString<8> saveName;

void MainMenu() {
  HideTextCursor();
  loadName = " ";
  saveName = "NEWCAR";
}

PString<255> ReadFileName(int, int, int) { return {}; }
bool NameInCatalogue(std::string_view) { return false; }
