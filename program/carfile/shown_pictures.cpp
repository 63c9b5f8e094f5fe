// The grids read back into a car file's bytes.
#include "program/carfile/shown_pictures.h"

#include "program/screen/editor_screen.h"

ShownPictures ReadShownPictures() {
  ShownPictures pictures;
  size_t i = 0;
  for (int panel = 1; panel <= 2; ++panel)
    for (int column = 1; column <= kCells; ++column)
      for (int row = 1; row <= kCells; ++row) pictures[i++] = CellColour(panel, column, row);
  return pictures;
}
