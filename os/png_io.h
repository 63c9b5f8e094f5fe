// A small wrapper over libpng for carpng and the window: any PNG into 8-bit RGBA, and indexed
// PNGs out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace os {

// A decoded picture: R, G, B, A bytes a pixel, row by row from the top.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;  // the file held palette indices
  std::vector<uint8_t> rgba;
  // An indexed file's palette index of each pixel, and the number of the palette's entries: a
  // pixel whose index is beyond them has no colour (opaque black in rgba). Empty and 0 for
  // other files.
  std::vector<uint8_t> indices;
  uint32_t paletteEntries = 0;
};

// One entry of a palette.
struct PaletteColour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const PaletteColour&) const = default;
};

// A picture of palette indices, one byte a pixel, row by row from the top.
struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<PaletteColour> palette;  // 1 to 256 entries
  std::vector<uint8_t> pixels;         // width * height indices into the palette
};

// Decodes a whole PNG file held in memory: palette, grey and 16-bit images are expanded to
// 8-bit RGBA (16-bit samples rounded), with no gamma correction; a picture wider than
// maxWidth or higher than maxHeight is refused before its pixels are decoded. False with a
// short reason in `error`: not a PNG, truncated, damaged, too large.
bool DecodePng(std::span<const uint8_t> file, uint32_t maxWidth, uint32_t maxHeight,
               RgbaImage& image, std::string& error);

// Encodes an indexed PNG: 4 bits a pixel for up to 16 palette entries, 8 bits beyond; the
// entries' alpha goes into a tRNS chunk when any is below 255. False with a reason in `error`.
bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& file, std::string& error);

}  // namespace os
