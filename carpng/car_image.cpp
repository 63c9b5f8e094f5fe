// Drawing cars into images and reading them back, cell by cell in the car file's layout.
#include "carpng/car_image.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "pc/font_data.h"

namespace carpng {

namespace {

using car_format::CellIndex;

// The first byte of each picture in a car file, and its name in messages.
struct PictureInFile {
  size_t offset;
  // Counted in cells from 1: the left picture covers image columns 1 to 15, column 16 is the gap,
  // and the right picture starts at 17.
  int firstImageColumn;
  const char* name;
};
// The order matters: CarFromImage walks this table and stops at the first bad cell, so the left
// picture's faults are reported before the right one's.
constexpr PictureInFile kPictures[] = {
    {car_format::kLeftOffset, kLeftFirstColumn, "left picture"},
    {car_format::kRightOffset, kRightFirstColumn, "right picture"},
};

// Does no clipping, so the caller must keep the rectangle inside the image. Each pixel is one
// palette index, stored row by row; y is widened to size_t before multiplying so that the product
// cannot wrap at 32 bits.
void FillRect(os::IndexedImage& image, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
              uint8_t colour) {
  for (uint32_t y = y0; y < y0 + h; ++y)
    std::fill_n(image.pixels.begin() + static_cast<ptrdiff_t>(size_t{y} * image.width + x0), w,
                colour);
}

// Draws a car image's cells with their top left pixel at (x0, y0): one picture, with its
// first column at x0, or both.
void DrawCar(os::IndexedImage& image, const CarBytes& car, int scale, uint32_t x0, uint32_t y0,
             Pictures pictures = Pictures::kBoth) {
  const auto s = static_cast<uint32_t>(scale);
  for (const auto& picture : kPictures) {
    // The offset doubles as the picture's identity, since the left picture alone starts at byte 0.
    const bool left = picture.offset == car_format::kLeftOffset;
    if ((pictures == Pictures::kLeft && !left) || (pictures == Pictures::kRight && left)) continue;
    // A picture drawn alone starts at the image's first column.
    const int firstColumn = pictures == Pictures::kBoth ? picture.firstImageColumn : 1;
    for (int column = 1; column <= kCells; ++column)
      for (int row = 1; row <= kCells; ++row) {
        // Keeps the index within the 16 palette entries: a byte of 23 is drawn as colour 7.
        const uint8_t colour = car[picture.offset + CellIndex(column, row)] % 16;
        const auto imageColumn = static_cast<uint32_t>(firstColumn + column - 1);
        // Both indices count from 1, hence the subtractions. With cells of 8 pixels and x0 at 0,
        // the right picture's first column is image column 17 and starts at pixel 128.
        FillRect(image, x0 + (imageColumn - 1) * s, y0 + static_cast<uint32_t>(row - 1) * s, s, s,
                 colour);
      }
  }
}

// Draws text in the 8 x 8 font, each font pixel `magnify` x `magnify`, ink only.
void DrawText(os::IndexedImage& image, const std::string& text, uint32_t x0, uint32_t y0,
              int magnify, uint8_t colour) {
  const auto f = static_cast<uint32_t>(magnify);
  for (size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed, so without the cast a character above 127 could index before the
    // font table.
    const auto& glyph = pc::kFont8x8[static_cast<unsigned char>(text[i])];
    const uint32_t gx = x0 + static_cast<uint32_t>(i) * 8 * f;
    // Text stops at the first glyph that would cross the image's edge; no glyph is cut in half.
    // The test is against the whole image, not the tile the text belongs to.
    if (gx + 8 * f > image.width || y0 + 8 * f > image.height) break;
    // Each glyph row is one byte with its highest bit as the leftmost pixel. Clear bits paint
    // nothing, so the background stays.
    for (uint32_t row = 0; row < 8; ++row)
      for (uint32_t bit = 0; bit < 8; ++bit)
        if (glyph[row] & (0x80u >> bit)) FillRect(image, gx + bit * f, y0 + row * f, f, f, colour);
  }
}

std::vector<os::PaletteColour> SixteenColours() {
  return {kPalette.begin(), kPalette.end()};
}

std::string Hex(uint8_t r, uint8_t g, uint8_t b) {
  // Exactly enough for the hash sign, six hex digits and the terminating null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
  return text;
}

}  // namespace

NearestColour Nearest(uint8_t r, uint8_t g, uint8_t b) {
  // Starting at INT_MAX makes entry 0 win the first comparison. The largest possible sum, 3 x 255
  // x 255 = 195075, fits easily in an int.
  NearestColour nearest{0, INT_MAX};
  for (size_t n = 0; n < kPalette.size(); ++n) {
    const int dr = r - kPalette[n].r, dg = g - kPalette[n].g, db = b - kPalette[n].b;
    const int squared = dr * dr + dg * dg + db * db;
    // The strict comparison leaves a tie with the lower colour number.
    if (squared < nearest.squaredDistance) nearest = {static_cast<uint8_t>(n), squared};
  }
  return nearest;
}

bool HasForeignColours(const CarBytes& car) {
  return std::any_of(car.begin(), car.end(), [](uint8_t b) { return b > 15; });
}

os::IndexedImage CarImage(const CarBytes& car, int scale, Pictures pictures) {
  os::IndexedImage image;
  image.width =
      static_cast<uint32_t>((pictures == Pictures::kBoth ? kImageColumns : kCells) * scale);
  image.height = static_cast<uint32_t>(kImageRows * scale);
  image.palette = SixteenColours();
  // This fill is what colours the gap, because DrawCar paints no cell in image column 16.
  image.pixels.assign(size_t{image.width} * image.height, kBlack);
  DrawCar(image, car, scale, 0, 0, pictures);
  return image;
}

os::IndexedImage CentreOnSquare(const os::IndexedImage& image, uint32_t side) {
  os::IndexedImage square;
  square.width = side;
  square.height = side;
  square.palette = image.palette;
  // Taken before the push, so it is the index the new transparent entry gets: 16 after a palette
  // of 16.
  const auto clear = static_cast<uint8_t>(square.palette.size());
  square.palette.push_back({0, 0, 0, 0});
  square.pixels.assign(size_t{side} * side, clear);
  // The subtraction is unsigned and would wrap if the side were smaller than the image. A 248 x
  // 120 image on a side of 256 lands at (4, 68); an odd pixel left over goes to the right or
  // bottom.
  const uint32_t x0 = (side - image.width) / 2;
  const uint32_t y0 = (side - image.height) / 2;
  for (uint32_t y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.begin() + static_cast<ptrdiff_t>(size_t{y} * image.width), image.width,
                square.pixels.begin() + static_cast<ptrdiff_t>(size_t{y0 + y} * side + x0));
  return square;
}

bool CarFromImage(const os::RgbaImage& image, CarBytes& car, std::string& error,
                  ColourMapping* mapping) {
  // The division rounds down, so the next test multiplies back: a width of 250 gives scale 8, but
  // 8 x 31 is 248 and the image is refused. A width below 31 gives scale 0.
  const uint32_t scale = image.width / kImageColumns;
  if (scale == 0 || image.width != scale * kImageColumns || image.height != scale * kImageRows) {
    error = "wrong size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            ": a car image is 31s x 15s pixels for a whole cell size s";
    return false;
  }
  for (const auto& picture : kPictures)
    for (int column = 1; column <= kCells; ++column)
      for (int row = 1; row <= kCells; ++row) {
        // Two is subtracted because both column numbers count from 1: the right picture's first
        // column gives 17 + 1 - 2 = 16 cells to its left.
        const uint32_t x0 = static_cast<uint32_t>(picture.firstImageColumn + column - 2) * scale;
        const uint32_t y0 = static_cast<uint32_t>(row - 1) * scale;
        // The cell's top left pixel, four bytes per pixel, is the reference its other pixels must
        // match.
        const uint8_t* first = &image.rgba[(size_t{y0} * image.width + x0) * 4];
        for (uint32_t y = y0; y < y0 + scale; ++y)
          for (uint32_t x = x0; x < x0 + scale; ++x) {
            const uint8_t* p = &image.rgba[(size_t{y} * image.width + x) * 4];
            // A lambda, so the position text is built only when a pixel is refused.
            const auto where = [&] {
              return std::string(picture.name) + ", column " + std::to_string(column) + ", row " +
                     std::to_string(row) + " (pixel " + std::to_string(x) + ", " +
                     std::to_string(y) + "): ";
            };
            // An index beyond the palette has no colour at all (decoders make it black).
            if (!image.indices.empty() &&
                image.indices[size_t{y} * image.width + x] >= image.paletteEntries) {
              error = where() + "palette index " +
                      std::to_string(image.indices[size_t{y} * image.width + x]) +
                      " is beyond the palette's " + std::to_string(image.paletteEntries) +
                      (image.paletteEntries == 1 ? " entry" : " entries");
              return false;
            }
            if (p[3] != 255) {
              error = where() + "alpha " + std::to_string(p[3]) + ", not opaque";
              return false;
            }
            // Comes before the one-colour test, so a stray shade inside a cell is reported as
            // outside the palette rather than as a mixed cell.
            if (mapping == nullptr && Nearest(p[0], p[1], p[2]).squaredDistance != 0) {
              error = where() + "colour " + Hex(p[0], p[1], p[2]) + " is not one of the 16 colours";
              return false;
            }
            // Three bytes are enough, as alpha has already been found to be 255.
            if (!std::equal(p, p + 3, first)) {
              error = where() + "colour " + Hex(p[0], p[1], p[2]) + " in a cell of " +
                      Hex(first[0], first[1], first[2]) + ": a cell must be one colour";
              return false;
            }
          }
        // Without a mapping every pixel was one of the 16: the distance is 0.
        const NearestColour nearest = Nearest(first[0], first[1], first[2]);
        if (nearest.squaredDistance != 0) {
          // Counts are added to what the mapping already holds; nothing here resets them.
          ++mapping->cells;
          mapping->largestSquaredDistance =
              std::max(mapping->largestSquaredDistance, nearest.squaredDistance);
        }
        // Cells are stored as they pass, so after a failure the car may already hold the cells
        // read before the bad one.
        car[picture.offset + CellIndex(column, row)] = nearest.number;
      }
  return true;
}

// At scale 8 the margin is 8 and a tile 248 wide, so tile 5, second in its row, starts at 8 + 256
// = 264.
uint32_t SheetLayout::TileX(size_t i) const {
  return static_cast<uint32_t>(margin) +
         static_cast<uint32_t>(i % kSheetColumns) * (tileWidth + static_cast<uint32_t>(margin));
}

uint32_t SheetLayout::TileY(size_t i) const {
  return static_cast<uint32_t>(margin) +
         static_cast<uint32_t>(i / kSheetColumns) * (tileHeight + static_cast<uint32_t>(margin));
}

uint32_t SheetLayout::NameY(size_t i) const {
  return TileY(i) + static_cast<uint32_t>(kImageRows * scale + 4 * glyphScale);
}

SheetLayout LayOutSheet(size_t cars, int scale) {
  SheetLayout layout;
  layout.scale = scale;
  // Set first, since the margin and tile sizes below derive from it. Integer division gives 0
  // below scale 8, which the maximum lifts to 1.
  layout.glyphScale = std::max(1, scale / 8);
  layout.margin = 8 * layout.glyphScale;
  // The name decides the width only at small scales: at scale 2 the car needs 62 pixels but eight
  // characters need 64.
  layout.tileWidth = static_cast<uint32_t>(std::max(kImageColumns * scale, 64 * layout.glyphScale));
  // The 12 is the gap of 4 above the name plus the glyph height of 8, matching the offset in
  // NameY.
  layout.tileHeight = static_cast<uint32_t>(kImageRows * scale + 12 * layout.glyphScale);
  layout.columns = static_cast<uint32_t>(std::min<size_t>(cars, kSheetColumns));
  // Rounds up, so a part-filled row counts: 5 cars give (5 + 3) / 4 = 2 rows.
  layout.rows = static_cast<uint32_t>((cars + kSheetColumns - 1) / kSheetColumns);
  const auto m = static_cast<uint32_t>(layout.margin);
  // One leading margin, then each tile with the margin after it: four tiles at scale 8 make 8 + 4
  // x 256 = 1032 pixels.
  layout.width = m + layout.columns * (layout.tileWidth + m);
  layout.height = m + layout.rows * (layout.tileHeight + m);
  return layout;
}

os::IndexedImage ContactSheet(const std::vector<SheetCar>& cars, int scale) {
  const SheetLayout layout = LayOutSheet(cars.size(), scale);
  os::IndexedImage sheet;
  sheet.width = layout.width;
  sheet.height = layout.height;
  sheet.palette = SixteenColours();
  sheet.pixels.assign(size_t{sheet.width} * sheet.height, kBlack);
  for (size_t i = 0; i < cars.size(); ++i) {
    DrawCar(sheet, cars[i].car, scale, layout.TileX(i), layout.TileY(i));
    DrawText(sheet, cars[i].name, layout.TileX(i), layout.NameY(i), layout.glyphScale, kWhite);
  }
  return sheet;
}

}  // namespace carpng
