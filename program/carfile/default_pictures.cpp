// The default car's two pictures, a top view of a racing car in two colourings.
#include "program/carfile/default_pictures.h"

#include "program/carfile/car_picture.h"

namespace {

using DefaultPicture = std::array<DefaultRow, kCells>;

// The default left picture, row 1 at the top.
constexpr DefaultPicture kLeftPicture = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 3, 3, 0, 0, 7, 7, 7, 0, 0},
    {6, 14, 7, 7, 7, 7, 3, 3, 3, 0, 7, 7, 7, 14, 0},
    {6, 14, 14, 0, 3, 3, 3, 3, 3, 3, 0, 3, 0, 14, 6},
    {6, 14, 14, 3, 3, 3, 3, 10, 2, 14, 3, 3, 3, 3, 6},
    {6, 14, 14, 3, 10, 10, 10, 10, 2, 2, 14, 3, 3, 3, 6},
    {6, 14, 14, 3, 3, 3, 3, 10, 2, 14, 3, 3, 3, 3, 6},
    {6, 14, 14, 0, 3, 3, 3, 3, 3, 3, 0, 3, 0, 14, 6},
    {6, 14, 7, 7, 7, 7, 3, 3, 3, 0, 7, 7, 7, 14, 0},
    {0, 0, 7, 7, 7, 7, 3, 3, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// The default right picture, row 1 at the top.
constexpr DefaultPicture kRightPicture = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 15, 15, 0, 0, 7, 7, 7, 0, 0},
    {14, 3, 7, 7, 7, 7, 15, 15, 15, 0, 7, 7, 7, 3, 0},
    {14, 3, 3, 0, 15, 15, 15, 15, 15, 15, 0, 15, 0, 3, 14},
    {14, 3, 3, 15, 15, 15, 15, 10, 6, 11, 15, 15, 15, 3, 14},
    {14, 3, 3, 15, 10, 10, 10, 10, 6, 6, 11, 15, 15, 15, 14},
    {14, 3, 3, 15, 15, 15, 15, 10, 6, 11, 15, 15, 15, 3, 14},
    {14, 3, 3, 0, 15, 15, 15, 15, 15, 15, 0, 15, 0, 3, 14},
    {14, 3, 7, 7, 7, 7, 15, 15, 15, 0, 7, 7, 7, 3, 0},
    {0, 0, 7, 7, 7, 7, 15, 15, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 0, 0},
    {0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// Each row from the top is followed by its mirror row from the bottom; the middle row comes last.
constexpr std::array<uint8_t, 15> kRowOrder = {1, 15, 2, 14, 3, 13, 4, 12, 5, 11, 6, 10, 7, 9, 8};

void StoreDefaultPicture(const DefaultPicture& picture) {
  for (uint8_t row : kRowOrder) StoreDefaultRow(row, picture[row - 1]);
}

}  // namespace

void StoreDefaultRow(uint8_t row, const DefaultRow& colours) {
  for (int column = 1; column <= kCells; ++column)
    pictureBuffer[PictureIndex(column, row)] = colours[column - 1];
}

void SetDefaultLeftPicture() {
  StoreDefaultPicture(kLeftPicture);
}

void SetDefaultRightPicture() {
  StoreDefaultPicture(kRightPicture);
}
