// The editor screen's geometry as the tests and fuzz targets aim at it and read it back, written
// out here rather than taken from the editor's constants (program/screen/editor_layout.h) so
// that a wrong constant shows. Free of GoogleTest, so that the fuzz targets and the scenario
// program share it.
#pragma once

namespace test {

// A point of the 640 x 480 screen.
struct Point {
  int x, y;
};

// The cells: panel 1 is the left grid, 2 the right one, 339 pixels further right; columns and
// rows 1..15, each cell 19 x 19 pixels inside grid lines 20 apart.
constexpr int kCellInside = 19;
constexpr int CellLeft(int panel, int column) {  // its first pixel inside the lines
  return (panel == 2 ? 339 : 0) + 20 * column - 19;
}
constexpr int CellTop(int row) {
  return 20 * row - 19;
}
// The cell's middle pixel, where the pictures are read back from the screen.
constexpr Point CellCentre(int panel, int column, int row) {
  return {CellLeft(panel, column) + 9, CellTop(row) + 9};
}
// The preview pixel that shows a cell at its real size.
constexpr Point PreviewPixel(int panel, int column, int row) {
  return {(panel == 2 ? 489 : 150) + column, 350 + row};
}

// The bar along the bottom: the palette, the swatch and the buttons, y 460..478 inside their
// frames; kBarY is the middle row, where the tests click.
constexpr int kBarTop = 460, kBarBottom = 478, kBarY = 469;
constexpr Point PaletteColour(int colour) {
  return {20 * colour + 10, kBarY};
}
// The swatch shows the colour in hand, x 341..359 inside its frame.
constexpr int kSwatchLeft = 341, kSwatchRight = 359;
constexpr Point kSwatch{350, kBarY};
// The buttons' middles.
constexpr Point kMirror{419, kBarY}, kCopyToLeft{469, kBarY}, kCopyToRight{519, kBarY},
    kReset{569, kBarY}, kExit{619, kBarY};

}  // namespace test
