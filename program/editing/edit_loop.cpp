// The editing loop: one mouse press, one action, with the pointer hidden while it runs.
#include "program/editing/edit_loop.h"

#include "pc/graph.h"
#include "program/carfile/car_file.h"
#include "program/editing/picture_history.h"
#include "program/editing/picture_tools.h"
#include "program/mouse/mouse.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_layout.h"
#include "program/screen/editor_screen.h"

using namespace layout;

namespace {

// Strictly between two lines of a frame: the lines themselves belong to no region.
bool Between(int16_t v, int16_t lowLine, int16_t highLine) {
  return lowLine < v && v < highLine;
}

// Inside the frame of a button (or the palette) of the bottom row.
bool InBarFrame(int16_t x, int16_t y, int16_t leftEdge, int16_t rightEdge) {
  return Between(x, leftEdge, rightEdge) && Between(y, kBarTop, kBarBottom);
}

// RESET and the tools paint with currentColour as they go; the colour in hand must survive them.
void KeepingColour(void (*action)()) {
  const uint8_t savedColour = currentColour;
  action();
  currentColour = savedColour;
}

}  // namespace

void EditLoop() {
  int16_t clickX = 0, clickY = 0;
  uint16_t clickButtons = 0;  // never examined: every button and combination counts
  MouseShow();
  currentColour = 0;
  StartPictureHistory();
  do {
    MouseWaitClick(clickX, clickY, clickButtons);
    MouseHide();
    // What the click changes on the screen is one step of the history.
    const ShownPictures before = ReadShownPictures();
    HandleClick(clickX, clickY);
    pictureHistory.Record(before, ReadShownPictures());
    MouseShow();
  } while (!exitRequested);
  StopPictureHistory();
}

void HandleClick(int16_t x, int16_t y) {
  if (Between(x, kLeftGridX, kLeftGridX + kGridSpan) &&
      Between(y, kGridTopY, kGridTopY + kGridSpan)) {
    currentPanel = 1;
    currentColumn = static_cast<uint8_t>(x / kCellPitch + 1);
    currentRow = static_cast<uint8_t>(y / kCellPitch + 1);
    PaintCell();
  } else if (Between(x, kRightGridX, kRightGridX + kGridSpan) &&
             Between(y, kGridTopY, kGridTopY + kGridSpan)) {
    currentPanel = 2;
    currentColumn = static_cast<uint8_t>((x - kRightGridX) / kCellPitch + 1);
    currentRow = static_cast<uint8_t>(y / kCellPitch + 1);
    PaintCell();
  } else if (InBarFrame(x, y, kPaletteLeft, kPaletteRight)) {
    currentPanel = 3;
    currentColour = static_cast<uint8_t>(x / kCellPitch);
    SetFillPattern(fillPattern, currentColour);
    Bar(kSwatchLeft + 1, kBarTop + 1, kSwatchRight - 1, kBarBottom - 1);
  } else if (InBarFrame(x, y, kExitLeft, kExitRight)) {
    exitRequested = true;
  } else if (InBarFrame(x, y, kResetLeft, kResetRight)) {
    KeepingColour(LoadPictures);
  } else if (InBarFrame(x, y, kCopyRightLeft, kCopyRightRight)) {
    KeepingColour(CopyToRightPicture);
  } else if (InBarFrame(x, y, kCopyLeftLeft, kCopyLeftRight)) {
    KeepingColour(CopyToLeftPicture);
  } else if (InBarFrame(x, y, kMirrorLeft, kMirrorRight)) {
    KeepingColour(MirrorHalves);
  }
}
