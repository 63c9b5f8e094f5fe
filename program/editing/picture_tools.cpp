// The picture tools. The screen holds the pictures, so every colour is read back from a cell
// centre and every change goes through PaintCell; no copy of a picture is kept.
#include "program/editing/picture_tools.h"

#include "program/screen/cell_state.h"
#include "program/screen/editor_layout.h"
#include "program/screen/editor_screen.h"

using namespace layout;

namespace {

// Paints every cell of the target picture from the same cell of the source picture.
void CopyPicture(uint8_t source, uint8_t target) {
  currentPanel = target;
  for (currentColumn = 1; currentColumn <= kCells; ++currentColumn)
    for (currentRow = 1; currentRow <= kCells; ++currentRow) {
      currentColour = CellColour(source, currentColumn, currentRow);
      PaintCell();
    }
  // The loops run one past; the cell state names the last cell painted.
  currentColumn = kCells;
  currentRow = kCells;
}

// Row r from row 16 - r, for the top seven rows: only rows 9..15 are read and only rows 1..7
// painted, so no cell is read after it has been painted.
void MirrorPicture(uint8_t panel) {
  constexpr int kHalf = kCells / 2;
  currentPanel = panel;
  for (currentColumn = 1; currentColumn <= kCells; ++currentColumn)
    for (currentRow = 1; currentRow <= kHalf; ++currentRow) {
      currentColour = CellColour(panel, currentColumn, kCells + 1 - currentRow);
      PaintCell();
    }
  currentColumn = kCells;
  currentRow = kHalf;
}

}  // namespace

void CopyToRightPicture() {
  CopyPicture(1, 2);
}

void CopyToLeftPicture() {
  CopyPicture(2, 1);
}

void MirrorHalves() {
  MirrorPicture(1);
  MirrorPicture(2);
}
