// The window's icon, drawn from the default car's pictures at start.
#include "app/window_icon.h"

#include <cstddef>

#include "program/carfile/car_picture.h"
#include "program/carfile/default_pictures.h"

namespace {

constexpr int kIconSide = 64;  // what window managers most often ask for and scale from
constexpr int kIconCell = 4;   // pixels a cell: 15 cells fill 60 of the 64
constexpr uint8_t kTransparent = 0xFF;

}  // namespace

pc::WindowIcon DefaultCarIcon() {
  // The picture passes through the program's buffer: put back what the program finds there.
  const CarPicture kept = pictureBuffer;
  SetDefaultLeftPicture();
  pc::WindowIcon icon{kIconSide, std::vector<uint8_t>(size_t{kIconSide} * kIconSide, kTransparent)};
  constexpr int kMargin = (kIconSide - kCells * kIconCell) / 2;
  for (int y = 0; y < kCells * kIconCell; ++y)
    for (int x = 0; x < kCells * kIconCell; ++x)
      icon.pixels[static_cast<size_t>(kMargin + y) * kIconSide + kMargin + x] =
          pictureBuffer[PictureIndex(x / kIconCell + 1, y / kIconCell + 1)];
  pictureBuffer = kept;
  return icon;
}
