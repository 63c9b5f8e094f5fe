// The default car built into the program: its left and right picture, put into pictureBuffer
// where a new car starts or a car file is missing.
#pragma once

#include <array>
#include <cstdint>

#include "program/screen/picture_cells.h"

// The colours of one picture row, for columns 1 to 15.
using DefaultRow = std::array<uint8_t, kCells>;

// Stores a row's colours (row 1..15) into pictureBuffer, column by column.
void StoreDefaultRow(uint8_t row, const DefaultRow& colours);
// Fills all of pictureBuffer with the default left picture.
void SetDefaultLeftPicture();
// Fills all of pictureBuffer with the default right picture.
void SetDefaultRightPicture();
