// The program's sequence, the graphics start and the hiding of the text cursor.
#include "shell/program.h"

#include "carfile/car_file.h"
#include "editor/cell_state.h"
#include "editor/edit_loop.h"
#include "editor/editor_screen.h"
#include "mouse/mouse.h"
#include "mouse/push_button.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/interrupts.h"
#include "platform/runtime.h"
#include "shell/main_menu.h"

PushButton* continueButton = nullptr;

namespace {

// Closing the window before editing begins ends the program as the menu's Exit does.
void EndWithoutSaving() { Halt(0); }

// The end of editing, by EXIT or by closing the window: the car is saved, nothing is lost.
void FinishEditing() {
  MouseHide();
  SavePictures();
  CloseGraph();
  Halt(0);
}

}  // namespace

void HideTextCursor() {
  Registers regs;
  regs.ax = 0x0100;
  regs.cx = 0x2020;
  Intr(0x10, regs);
}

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
  continueButton = New<PushButton>(Round(GetMaxX() / 2.0), Round(GetMaxY() / 20.0 * 15), 0, 0, 9, 3, 1);
  continueButton->SetCaption(TriplexFont, HorizDir, 3, "Continue");
}

void ProgramMain() {
  InitRuntime();
  InitConsole();
  InitGraphLibrary();
  SetCloseHandler(EndWithoutSaving);
  MainMenu();
  RequireCarFolder();
  StartGraphics();
  MouseSetRange(1, 1, 638, 478);
  exitRequested = false;
  DrawEditorScreen();
  LoadPictures();
  SetCloseHandler(FinishEditing);
  EditLoop();
  FinishEditing();
}
