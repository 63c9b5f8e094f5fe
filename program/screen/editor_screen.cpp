// The editor screen's fixed parts and cell painting.
#include "program/screen/editor_screen.h"

#include "pc/start_values.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_layout.h"

using namespace layout;

// Draws the editor's lines, icons and palette, then lets the grids themselves serve as picture
// storage: PaintCell fills a cell's interior and CellColour reads its centre pixel back. The fill
// pattern is shared state fetched by DrawEditorScreen, so that must run before any cell is
// painted.
FillPatternType fillPattern = {};
PC_START_VALUES(fillPattern);

namespace {

// A swatch or button frame: left edge, right edge, top line, bottom line.
void DrawFrame(int16_t left, int16_t right) {
  Line(left, kBarTop, left, kBarBottom);
  Line(right, kBarTop, right, kBarBottom);
  Line(left, kBarTop, right, kBarTop);
  Line(left, kBarBottom, right, kBarBottom);
}

void DrawGrid(int16_t left) {
  // The bound is inclusive because 15 cells need 16 lines; the right grid's run from x = 339 to
  // 639.
  for (int16_t i = 0; i <= kCells; ++i)
    Line(left + kCellPitch * i, 0, left + kCellPitch * i, kGridSpan);
  for (int16_t i = 0; i <= kCells; ++i)
    Line(left, kCellPitch * i, left + kGridSpan, kCellPitch * i);
}

// The red square is the source and the white one the target, with the arrow's tip at x = 523
// beside the target.
void DrawCopyToRightIcon() {
  SetColor(kIconColour);
  Rectangle(504, 464, 514, 474);
  SetColor(kLineColour);
  Rectangle(524, 464, 534, 474);
  Line(515, 469, 523, 469);
  Line(523, 469, 519, 466);
  Line(523, 469, 519, 472);
}

void DrawCopyToLeftIcon() {
  SetColor(kLineColour);
  Rectangle(454, 464, 464, 474);
  SetColor(kIconColour);
  Rectangle(474, 464, 484, 474);
  SetColor(kLineColour);
  Line(465, 469, 473, 469);
  Line(465, 469, 469, 466);
  Line(465, 469, 469, 472);
}

// The red lower half is the one copied, the white upper half the one overwritten; dashes mark the
// fold and the arrow points up.
void DrawMirrorIcon() {
  SetColor(kLineColour);
  Line(409, 464, 419, 464);
  Line(409, 464, 409, 469);
  Line(419, 464, 419, 469);
  SetColor(kIconColour);
  Line(409, 474, 419, 474);
  Line(409, 474, 409, 469);
  Line(419, 474, 419, 469);
  SetColor(kLineColour);
  Line(409, 469, 411, 469);
  Line(413, 469, 415, 469);
  Line(417, 469, 419, 469);
  Line(429, 464, 429, 474);
  Line(429, 464, 427, 467);
  Line(429, 464, 431, 467);
}

}  // namespace

void DrawEditorScreen() {
  SetColor(kLineColour);
  DrawGrid(kLeftGridX);
  DrawGrid(kRightGridX);
  for (int16_t i = 0; i <= 16; ++i) Line(kCellPitch * i, kBarTop, kCellPitch * i, kBarBottom);
  Line(0, kBarTop, kPaletteRight, kBarTop);
  Line(0, kBarBottom, kPaletteRight, kBarBottom);
  DrawFrame(kSwatchLeft, kSwatchRight);
  DrawFrame(kExitLeft, kExitRight);
  OutTextXY(kExitLabelX, kLabelY, "EXIT");
  DrawFrame(kResetLeft, kResetRight);
  OutTextXY(kResetLabelX, kLabelY, "RESET");
  DrawFrame(kCopyRightLeft, kCopyRightRight);
  DrawCopyToRightIcon();
  DrawFrame(kCopyLeftLeft, kCopyLeftRight);
  DrawCopyToLeftIcon();
  DrawFrame(kMirrorLeft, kMirrorRight);
  DrawMirrorIcon();
  GetFillPattern(fillPattern);
  for (uint16_t i = 0; i <= 15; ++i) {
    SetFillPattern(fillPattern, i);
    // The fill spreads until it meets the line colour, so the palette's lines must already be
    // closed around each cell. Colour 3 starts at (70, 460), between the lines at x = 60 and 80.
    FloodFill(static_cast<int16_t>(kCellPitch * i + 10), kBarTop + 1, kLineColour);
  }
}

uint8_t CellColour(int panel, int column, int row) {
  // Panel 2, column 1, row 1 is read at (349, 10), well inside the area PaintCell fills.
  return static_cast<uint8_t>(GetPixel(CellCentreX(panel, column), CellCentreY(row)));
}

void PaintCell() {
  // The fill stays between the grid lines: column 3 covers x = 41..59, leaving the lines at 40 and
  // 60 intact.
  int16_t x0 = static_cast<int16_t>(kCellPitch * currentColumn - 19);
  const int16_t y0 = static_cast<int16_t>(kCellPitch * currentRow - 19);
  if (currentPanel == 2) x0 = static_cast<int16_t>(x0 + kRightGridX);
  SetFillPattern(fillPattern, currentColour);
  Bar(x0, y0, x0 + 18, y0 + 18);
  // The panel offset is 0 or 339, so panel 2, column 3, row 4 puts its preview pixel at (492,
  // 354).
  PutPixel(static_cast<int16_t>((currentPanel - 1) * kRightGridX + currentColumn + kLeftPreviewX),
           static_cast<int16_t>(currentRow + kPreviewY), currentColour);
}
