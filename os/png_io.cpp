// The libpng wrapper. libpng reports errors by longjmp, so every function that calls into it
// with a setjmp holds only plain data, and all C++ objects live in its callers.
#include "os/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace os {

namespace {

// What a libpng error callback leaves behind: plain data, since it is left by longjmp.
struct ErrorState {
  char message[160];
};

// The file a decoder reads from, and whether it ran out.
struct ReadState {
  ErrorState error;
  const uint8_t* data;
  size_t size;
  size_t position;
  bool truncated;
};

// Where an encoder's bytes go, and whether storing them failed.
struct WriteState {
  ErrorState error;
  std::vector<uint8_t>* out;
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// libpng's warnings (unknown chunks, a bad CRC in an ancillary chunk) change nothing we use.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (state->size - state->position < length) {
    state->truncated = true;
    png_error(png, "truncated");
  }
  std::memcpy(out, state->data + state->position, length);
  state->position += length;
}

void OnWrite(png_structp png, png_bytep data, size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    state->out->insert(state->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  // Only after the handler is left: png_error does not return.
  if (!stored) png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

// The header as the decoder found it, before and after the transformations, with an indexed
// file's palette.
struct Header {
  uint32_t width;
  uint32_t height;
  bool indexed;
  size_t rowBytes;  // after the transformations: 4 * width for RGBA8, width for indices
  int paletteEntries;
  png_color palette[256];
  int alphaEntries;  // the first entries' alpha (tRNS); the others are opaque
  png_byte alpha[256];
};

// Reads up to the image data and asks libpng for 8-bit RGBA rows, or for an indexed file one
// palette index a byte (expanded here, so that an index beyond the palette is seen). False
// after a libpng error, or when the picture is larger than allowed (`tooLarge`).
bool ReadHeader(png_structp png, png_infop info, uint32_t maxWidth, uint32_t maxHeight,
                Header& header, bool& tooLarge) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  if (header.width > maxWidth || header.height > maxHeight) {
    tooLarge = true;
    return false;
  }
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  header.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if (header.indexed) {
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &header.paletteEntries) == 0) header.paletteEntries = 0;
    for (int i = 0; i < header.paletteEntries && i < 256; ++i) header.palette[i] = palette[i];
    png_bytep alpha = nullptr;
    if (png_get_tRNS(png, info, &alpha, &header.alphaEntries, nullptr) == 0)
      header.alphaEntries = 0;
    for (int i = 0; i < header.alphaEntries && i < 256; ++i) header.alpha[i] = alpha[i];
    png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return true;
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header.rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Decodes every row, then reads on to the end of the file so that a cut file is noticed.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool WriteAll(png_structp png, png_infop info, const IndexedImage& image, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int entries = static_cast<int>(image.palette.size());
  const int bitDepth = entries <= 16 ? 4 : 8;
  png_set_IHDR(png, info, image.width, image.height, bitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  png_byte alpha[256];
  int lastTranslucent = -1;
  for (int i = 0; i < entries; ++i) {
    colours[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b};
    alpha[i] = image.palette[i].a;
    if (alpha[i] != 255) lastTranslucent = i;
  }
  png_set_PLTE(png, info, colours, entries);
  if (lastTranslucent >= 0) png_set_tRNS(png, info, alpha, lastTranslucent + 1, nullptr);
  png_write_info(png, info);
  png_set_packing(png);  // rows hold one index a byte; libpng packs them to the bit depth
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Frees a decoder's or encoder's libpng state however its caller is left.
class PngReadGuard {
 public:
  PngReadGuard(png_structp& png, png_infop& info) : png_(png), info_(info) {}
  ~PngReadGuard() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
  PngReadGuard(const PngReadGuard&) = delete;
  PngReadGuard& operator=(const PngReadGuard&) = delete;

 private:
  png_structp& png_;
  png_infop& info_;
};

class PngWriteGuard {
 public:
  PngWriteGuard(png_structp& png, png_infop& info) : png_(png), info_(info) {}
  ~PngWriteGuard() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
  PngWriteGuard(const PngWriteGuard&) = delete;
  PngWriteGuard& operator=(const PngWriteGuard&) = delete;

 private:
  png_structp& png_;
  png_infop& info_;
};

// The length of the signature every PNG file starts with.
constexpr size_t kSignatureSize = 8;

}  // namespace

bool DecodePng(std::span<const uint8_t> file, uint32_t maxWidth, uint32_t maxHeight,
               RgbaImage& image, std::string& error) {
  const size_t head = file.size() < kSignatureSize ? file.size() : kSignatureSize;
  if (head == 0 || png_sig_cmp(file.data(), 0, head) != 0) {
    error = "not a PNG file";
    return false;
  }
  if (file.size() < kSignatureSize) {
    error = "truncated PNG file";
    return false;
  }
  ReadState state{};
  state.data = file.data();
  state.size = file.size();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.error, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  PngReadGuard guard(png, info);
  if (info == nullptr) {
    error = "out of memory";
    return false;
  }
  png_set_read_fn(png, &state, OnRead);

  Header header{};
  bool tooLarge = false;
  bool ok = ReadHeader(png, info, maxWidth, maxHeight, header, tooLarge);
  if (ok && header.rowBytes != size_t{header.indexed ? 1u : 4u} * header.width) {
    error = "unsupported PNG layout";
    return false;
  }
  if (ok) {
    image.width = header.width;
    image.height = header.height;
    image.indexed = header.indexed;
    image.paletteEntries = header.indexed ? static_cast<uint32_t>(header.paletteEntries) : 0;
    std::vector<uint8_t>& decoded = header.indexed ? image.indices : image.rgba;
    decoded.assign(header.rowBytes * header.height, 0);
    std::vector<png_bytep> rows(header.height);
    for (uint32_t y = 0; y < header.height; ++y) rows[y] = decoded.data() + y * header.rowBytes;
    ok = ReadRows(png, info, rows.data());
  }
  if (ok && header.indexed) {
    // As libpng's own expansion does, but an index beyond the palette stays known.
    image.rgba.assign(image.indices.size() * 4, 0);
    for (size_t i = 0; i < image.indices.size(); ++i) {
      const int index = image.indices[i];
      uint8_t* rgba = &image.rgba[i * 4];
      if (index < header.paletteEntries) {
        rgba[0] = header.palette[index].red;
        rgba[1] = header.palette[index].green;
        rgba[2] = header.palette[index].blue;
      }
      rgba[3] = index < header.alphaEntries ? header.alpha[index] : 255;
    }
  }
  if (ok) return true;
  image = {};
  if (tooLarge)
    error = std::to_string(header.width) + " x " + std::to_string(header.height) +
            " pixels is too large";
  else if (state.truncated)
    error = "truncated PNG file";
  else
    error = std::string("damaged PNG file (") + state.error.message + ")";
  return false;
}

bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& file, std::string& error) {
  if (image.palette.empty() || image.palette.size() > 256 || image.width == 0 ||
      image.height == 0 || image.pixels.size() != size_t{image.width} * image.height) {
    error = "no picture to encode";
    return false;
  }
  for (uint8_t index : image.pixels)
    if (index >= image.palette.size()) {
      error = "a pixel outside the palette";
      return false;
    }
  WriteState state{};
  state.out = &file;
  file.clear();
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state.error, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  PngWriteGuard guard(png, info);
  if (info == nullptr) {
    error = "out of memory";
    return false;
  }
  png_set_write_fn(png, &state, OnWrite, OnFlush);
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.pixels.data() + size_t{y} * image.width);
  if (WriteAll(png, info, image, rows.data())) return true;
  file.clear();
  error = std::string("cannot encode the PNG (") + state.error.message + ")";
  return false;
}

}  // namespace os
