// Both grids read back from the screen into the bytes of a car file, for the rescue of a save.
#include "carfile/kept_drawing.h"

#include <array>
#include <cstdint>

#include "carfile/car_format.h"
#include "carfile/car_names.h"
#include "platform/rescue.h"
#include "screen/editor_screen.h"

void KeepDrawingUntilSaved() {
  std::array<uint8_t, car_format::kFileSize> drawing;
  for (int column = 1; column <= kCells; ++column)
    for (int row = 1; row <= kCells; ++row) {
      drawing[car_format::kLeftOffset + car_format::CellIndex(column, row)] =
          CellColour(1, column, row);
      drawing[car_format::kRightOffset + car_format::CellIndex(column, row)] =
          CellColour(2, column, row);
    }
  pc::KeepUntilSaved(saveName.View(), drawing.data(), drawing.size());
}
