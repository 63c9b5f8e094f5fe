// The program's fixed sequence from the main menu to the saved car file.
#pragma once

class PushButton;

// The start-up's push button; made once and kept for the whole run.
extern PushButton* continueButton;

// The whole program. It never returns: every end, the normal one too, is a Halt or RunError.
[[noreturn]] void ProgramMain();
// Opens graphics, checks for the mouse driver, installs the pointer and makes the button.
void StartGraphics();
