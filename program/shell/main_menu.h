// The text-mode main menu: new car, existing car, exit; and the naming of the car file.
#pragma once

#include <string_view>

#include "pc/pascal_string.h"

// Runs the menu until loadName and saveName are settled; Exit ends the program.
void MainMenu();
// A one-line field at column x, row y of the window: capital letters and digits, at most
// maxLength of them, ended by Enter.
PString<255> ReadFileName(int x, int y, int maxLength);
// True when a catalogue entry has exactly this name.
bool NameInCatalogue(std::string_view name);
