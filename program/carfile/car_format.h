// The layout of a car file "cars\NAME.mat": two pictures of 15 x 15 colour bytes, column by
// column, with nothing else in the file. It needs only the cells a side, so other tools take it
// alone.
#pragma once

#include <cstddef>

#include "program/screen/picture_cells.h"

namespace car_format {

constexpr size_t kRecordSize = kCells * kCells;  // one picture: 225 bytes
constexpr size_t kLeftOffset = 0;                // the left picture's first byte
constexpr size_t kRightOffset = kRecordSize;     // the right picture's first byte
constexpr size_t kFileSize = 2 * kRecordSize;    // what a saved car file holds: 450 bytes

// The byte of cell (column, row) within a picture, both counted from 1: pictures run column by
// column, each column top to bottom.
constexpr size_t CellIndex(int column, int row) {
  return static_cast<size_t>((column - 1) * kCells + (row - 1));
}

}  // namespace car_format
