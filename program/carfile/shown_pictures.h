// Both pictures as the editor's grids show them, read back from the cell centres into the bytes
// a car file holds.
#pragma once

#include <array>
#include <cstdint>

#include "program/carfile/car_format.h"

// The left picture first, each column by column, as in a car file.
using ShownPictures = std::array<uint8_t, car_format::kFileSize>;

// Both pictures read back from the grids' cell centres; the cell state is left alone.
ShownPictures ReadShownPictures();
