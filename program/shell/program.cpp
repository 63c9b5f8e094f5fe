// The program's sequence from the main menu to the saved car file, and the graphics start.
#include "program/shell/program.h"

#include "pc/console.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "pc/start_values.h"
#include "program/carfile/car_file.h"
#include "program/carfile/kept_drawing.h"
#include "program/editing/edit_loop.h"
#include "program/mouse/mouse.h"
#include "program/mouse/push_button.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "program/shell/main_menu.h"

PushButton* continueButton = nullptr;
PC_START_VALUES(continueButton);

namespace {

// Closing the window before editing begins ends the program as the menu's Exit does.
[[noreturn]] void EndWithoutSaving() {
  Halt(0);
}

// The end of editing, by EXIT or by closing the window: the car is saved, nothing is lost.
[[noreturn]] void FinishEditing() {
  MouseHide();
  KeepDrawingUntilSaved();
  SavePictures();
  CloseGraph();
  Halt(0);
}

}  // namespace

void StartGraphics() {
  int16_t graphDriver = Detect, graphMode = 0;
  DetectGraph(graphDriver, graphMode);
  InitGraph(graphDriver, graphMode, "");
  if (!MouseReset()) {
    SetTextJustify(CenterText, CenterText);
    SetTextStyle(DefaultFont, HorizDir, 5);
    OutTextXY(Round(GetMaxX() / 2.0), Round(GetMaxY() / 2.0), "You need a mouse driver !");
    while (!KeyPressed()) {
    }
    Halt(0);
  }
  MouseSetCursorShape(arrowShape);
  continueButton =
      New<PushButton>(Init(Round(GetMaxX() / 2.0), Round(GetMaxY() / 20.0 * 15), 0, 0, 9, 3, 1));
  continueButton->SetCaption(TriplexFont, HorizDir, 3, "Continue");
}

void ProgramMain() {
  InitRuntime();
  InitConsole();
  InitGraphLibrary();
  SetCloseHandler(EndWithoutSaving);
  MainMenu();
  StartGraphics();
  MouseSetRange(1, 1, 638, 478);
  // After the start's own ends (no mouse: 0, no graphics: 1), before any drawing can be lost.
  RequireCarFolder();
  exitRequested = false;
  DrawEditorScreen();
  LoadPictures();
  SetCloseHandler(FinishEditing);
  LetHostKeepDrawing();
  EditLoop();
  FinishEditing();
}
