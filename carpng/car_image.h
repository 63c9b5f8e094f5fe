// Car pictures as images for carpng: the screen's 16 colours, a car file's two pictures as one
// image and back, and the contact sheet of many cars.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/png_io.h"
#include "pc/palette.h"
#include "program/carfile/car_format.h"

namespace carpng {

// The 16 colours of the editor's screen, by colour number, fully opaque.
inline constexpr std::array<os::PaletteColour, 16> kPalette = [] {
  std::array<os::PaletteColour, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t rgb = pc::kPaletteRgb[i];
    colours[i] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                  static_cast<uint8_t>(rgb), 255};
  }
  return colours;
}();
constexpr uint8_t kBlack = 0;   // the gap between the pictures and the sheet's background
constexpr uint8_t kWhite = 15;  // the names on the sheet

// A car file's bytes: the left picture, then the right one, in the car file's layout.
using CarBytes = std::array<uint8_t, car_format::kFileSize>;

// A car image in cells: the left picture, a gap of one cell, the right picture.
constexpr int kImageColumns = 2 * kCells + 1;  // 31
constexpr int kImageRows = kCells;             // 15
// The first image column (from 1) of each picture.
constexpr int kLeftFirstColumn = 1;
constexpr int kRightFirstColumn = kCells + 2;

// The cell sizes, in pixels, that --scale accepts.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 64;

// Whether a car holds a byte that is no colour number (above 15).
bool HasForeignColours(const CarBytes& car);

// Which pictures of a car an image shows.
enum class Pictures : uint8_t { kBoth, kLeft, kRight };

// The car as an indexed image with the 16 colours, each cell `scale` x `scale` pixels: both
// pictures with the gap (colour 0) between them, or one picture alone (15 x 15 cells). Bytes
// above 15 are drawn modulo 16, as the editor shows them.
os::IndexedImage CarImage(const CarBytes& car, int scale, Pictures pictures = Pictures::kBoth);

// The image centred on a square of `side` pixels (at least its width and height), the rest
// transparent: a 17th palette entry of alpha 0.
os::IndexedImage CentreOnSquare(const os::IndexedImage& image, uint32_t side);

// The colour number nearest to an RGB colour (Euclidean distance; of equals the lower number),
// and the square of its distance.
struct NearestColour {
  uint8_t number = 0;
  int squaredDistance = 0;
};
NearestColour Nearest(uint8_t r, uint8_t g, uint8_t b);

// What reading a car with the nearest colours did: the cells whose colour was not one of the 16,
// and the largest squared distance of such a cell to the colour it was given.
struct ColourMapping {
  int cells = 0;
  int largestSquaredDistance = 0;
};

// Reads a car from an image in CarImage's both-pictures layout at any whole scale: every cell
// of one colour at full opacity (the gap is not looked at), one of the 16 colours, or, with
// `mapping`, any colour, given the nearest of the 16 and counted there; a palette index beyond
// the file's palette is no colour, with or without `mapping`. False with the reason in
// `error`: the size, or the first offending cell in car file order (left picture first, column
// by column, each column top to bottom) with its pixel and its colour or index.
bool CarFromImage(const os::RgbaImage& image, CarBytes& car, std::string& error,
                  ColourMapping* mapping = nullptr);

// A car of a contact sheet and the name shown under it.
struct SheetCar {
  std::string name;
  CarBytes car{};
};

// Where things go on a contact sheet of cell scale N, with the glyph scale f = max(1, N / 8)
// and the margin m = 8f:
// - the cars in the order given, kSheetColumns to a row, left to right, then top to bottom;
//   the sheet is as wide as its first row of tiles;
// - a tile is max(31N, 64f) pixels wide (a car image, or a name of eight characters) and
//   15N + 12f high: the car image at its top left, and 4f below it the name in the 8 x 8 font
//   magnified f times, white (15) on the black (0) background;
// - tiles are m apart, and the sheet has a border of m all round.
struct SheetLayout {
  int scale = 0;       // N
  int glyphScale = 0;  // f
  int margin = 0;      // m
  uint32_t tileWidth = 0;
  uint32_t tileHeight = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The top left pixel of tile i's car image, and of its name's first glyph.
  uint32_t TileX(size_t i) const;
  uint32_t TileY(size_t i) const;
  uint32_t NameY(size_t i) const;
};
// The tiles in a row of a contact sheet.
constexpr uint32_t kSheetColumns = 4;

// The layout of a sheet of `cars` cars (at least one).
SheetLayout LayOutSheet(size_t cars, int scale);

// The contact sheet of the cars, laid out by LayOutSheet, with the 16 colours.
os::IndexedImage ContactSheet(const std::vector<SheetCar>& cars, int scale);

}  // namespace carpng
