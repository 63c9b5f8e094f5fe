// One car picture: 15 x 15 colour numbers, stored column by column, and the buffer every picture
// passes through between a car file, the default pictures and the screen.
#pragma once

#include <array>
#include <cstdint>

#include "program/carfile/car_format.h"

// Cell (c, r), both from 1, is byte (c - 1) * 15 + (r - 1).
using CarPicture = std::array<uint8_t, car_format::kRecordSize>;

constexpr int PictureIndex(int column, int row) {
  return static_cast<int>(car_format::CellIndex(column, row));
}

// The one picture in transit.
extern CarPicture pictureBuffer;
