// Fixed geometry of the editor screen, in pixels of the 640 x 480 plane.
#pragma once

#include <cstdint>

#include "program/screen/picture_cells.h"

namespace layout {

constexpr int16_t kCellPitch = 20;      // grid line to grid line
constexpr int16_t kGridSpan = 300;      // last line of a grid, from its first
constexpr int16_t kGridTopY = 0;        // both grids' first horizontal line
constexpr int16_t kLeftGridX = 0;       // left grid's first vertical line
constexpr int16_t kRightGridX = 339;    // right grid's first vertical line
constexpr int16_t kLeftPreviewX = 150;  // preview pixel of column c is at x + c
constexpr int16_t kRightPreviewX = 489;
constexpr int16_t kPreviewY = 350;   // preview pixel of row r is at y + r
constexpr int16_t kCentreBack = 10;  // a cell's centre lies this far before its far lines

// The pixel at the centre of cell (column, row) of the left (panel 1) or right (panel 2) grid:
// (20c - 10, 20r - 10) and 339 further right. The pictures are read back from it.
constexpr int16_t CellCentreX(int panel, int column) {
  return static_cast<int16_t>((panel == 2 ? kRightGridX : kLeftGridX) + kCellPitch * column -
                              kCentreBack);
}
constexpr int16_t CellCentreY(int row) {
  return static_cast<int16_t>(kGridTopY + kCellPitch * row - kCentreBack);
}

constexpr int16_t kBarTop = 459;  // the palette, swatch and buttons span y 459..479
constexpr int16_t kBarBottom = 479;
constexpr int16_t kPaletteLeft = 0;  // palette lines x = 0, 20, ..., 320
constexpr int16_t kPaletteRight = 320;

constexpr int16_t kSwatchLeft = 340, kSwatchRight = 360;
constexpr int16_t kMirrorLeft = 399, kMirrorRight = 439;
constexpr int16_t kCopyLeftLeft = 449, kCopyLeftRight = 489;
constexpr int16_t kCopyRightLeft = 499, kCopyRightRight = 539;
constexpr int16_t kResetLeft = 549, kResetRight = 589;
constexpr int16_t kExitLeft = 599, kExitRight = 639;

constexpr int16_t kLabelY = 466;  // top of the RESET and EXIT labels
constexpr int16_t kResetLabelX = 551;
constexpr int16_t kExitLabelX = 604;

constexpr uint16_t kLineColour = 15;  // every line, frame and label
constexpr uint16_t kIconColour = 12;  // the light-red parts of the icons

}  // namespace layout
