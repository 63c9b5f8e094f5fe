// One car picture: 15 x 15 colour numbers, stored column by column, and the buffer every picture
// passes through between a car file, the default pictures and the screen.
#pragma once

#include <array>
#include <cstdint>

// Cell (c, r), both from 1, is byte (c - 1) * 15 + (r - 1).
using CarPicture = std::array<uint8_t, 225>;

constexpr int PictureIndex(int column, int row) { return (column - 1) * 15 + (row - 1); }

// The one picture in transit.
extern CarPicture pictureBuffer;
