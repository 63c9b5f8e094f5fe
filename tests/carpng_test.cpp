// carpng, the companion tool: export and import against pictures drawn and read here with
// libpng's own simple API, contact sheets by their pixels, and the command line run as a process.
#include "carpng/carpng.h"

#include <gtest/gtest.h>
#include <png.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/file_faults.h"
#include "pc/font_data.h"
#include "program/carfile/car_picture.h"
#include "program/carfile/default_pictures.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The 16 colours as the display shows them, 0xRRGGBB by colour number.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Makes a 450-byte car, two pictures of 15 x 15 cells, with a colour number 0..15 in each byte.
// The engine's output is fixed by the C++ standard and is reduced here with a plain remainder, not
// a library distribution, so one seed gives the same car on every platform. Tests rely on that
// when they call it twice with one seed instead of keeping a copy.
Bytes RandomCar(unsigned seed) {
  std::mt19937 random(seed);
  Bytes car(450);
  for (auto& b : car) b = static_cast<uint8_t>(random() % 16);
  return car;
}

// The editor's default car, as it saves it: the left picture, then the right one.
Bytes DefaultCar() {
  return test::DefaultCarFile();
}

// The colour number a car image shows at pixel (x, y) for a cell size: the left picture in
// image columns 0..14, the gap in 15, the right picture in 16..30; -1 in the gap.
int ColourAt(const Bytes& car, int scale, uint32_t x, uint32_t y) {
  // Whole-number division takes every pixel of a cell to the same cell. At scale 4, pixel (77, 34)
  // is column 19, row 8. The caller must keep x below 31 * scale and y below 15 * scale, since
  // nothing here checks the range.
  const int column = static_cast<int>(x) / scale;
  const int row = static_cast<int>(y) / scale;
  if (column == 15) return -1;
  // A car file runs down each column before it goes to the next, so the column is what is
  // multiplied by 15. Image column 19, row 8 is column 3 of the right picture, byte 225 + 3 * 15 +
  // 8 = 278. The gap has to be returned before this, or column 15 would read car[217 + row] by way
  // of a negative column.
  return column < 15 ? car[column * 15 + row] : car[225 + (column - 16) * 15 + row];
}

// A decoded picture, 0xRRGGBBAA a pixel.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
  // The height and width are widened to size_t before the product is taken. There is no bounds
  // check, so a test must assert the picture's size before it asks for pixels; a failed
  // ReadPicture gives a picture with none.
  uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

// Where two pictures first differ, as "x, y" for a test's message; empty when they are the same.
std::string FirstDifference(const Picture& got, const Picture& want) {
  // The sizes are compared first because std::mismatch below is given no end for the second
  // picture and would run past it if it were shorter. A picture that could not be read shows up
  // here as "0 x 0, not ...".
  if (got.width != want.width || got.height != want.height)
    return std::to_string(got.width) + " x " + std::to_string(got.height) + ", not " +
           std::to_string(want.width) + " x " + std::to_string(want.height);
  const size_t at = static_cast<size_t>(
      std::mismatch(got.pixels.begin(), got.pixels.end(), want.pixels.begin()).first -
      got.pixels.begin());
  // Reaching the end means no pixel differs. It also covers two empty pictures, which would
  // otherwise divide by a width of 0 on the next line.
  if (at == got.pixels.size()) return "";
  // The position is turned back into x and y: in a picture 62 wide, index 70 is given as "8, 1".
  return std::to_string(at % got.width) + ", " + std::to_string(at / got.width);
}

// Moves 0xRRGGBB up by one byte and sets alpha to 255, so 0x0000AA becomes 0x0000AAFF. Tests
// subtract from the result to lower the alpha alone: Opaque(c) - 127 has alpha 128.
uint32_t Opaque(uint32_t rgb) {
  return rgb << 8 | 0xFF;
}

// Reads a PNG with libpng's simple API, independent of the tool's reader.
Picture ReadPicture(const fs::path& path) {
  // The simple API needs the structure zeroed and its version set before the first call; it
  // refuses one whose version does not match.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    // The empty picture goes back to the caller, and the test runs on after ADD_FAILURE. The
    // callers' checks of width and height are what stop them before they index pixels that are not
    // there.
    return picture;
  }
  // Setting the format between the two calls asks libpng to convert whatever the file holds to
  // 8-bit RGBA, so an indexed export and a drawing can be compared pixel by pixel. It must come
  // before PNG_IMAGE_SIZE, which works out the buffer from the format.
  image.format = PNG_FORMAT_RGBA;
  Bytes rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which the loop below counts on when it
  // steps through the buffer four bytes at a time. No background colour is needed, because alpha
  // is kept.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  for (size_t i = 0; i < rgba.size(); i += 4)
    picture.pixels.push_back(uint32_t{rgba[i]} << 24 | uint32_t{rgba[i + 1]} << 16 |
                             uint32_t{rgba[i + 2]} << 8 | rgba[i + 3]);
  return picture;
}

// Writes a PNG with libpng's simple API: `format` PNG_FORMAT_RGB, _RGBA, _GRAY or _LINEAR_Y.
void WritePicture(const fs::path& path, uint32_t width, uint32_t height, uint32_t format,
                  const void* pixels) {
  // The caller's pixels must be packed rows in the given format: bytes for the 8-bit formats,
  // uint16_t for PNG_FORMAT_LINEAR_Y.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  // The 0 after the path tells libpng not to reduce 16-bit data to 8 bits, so linear grey really
  // ends up as a 16-bit file. ASSERT_TRUE leaves only this function, so a test goes on after a
  // failed write and fails again when the picture is read.
  ASSERT_TRUE(png_image_write_to_file(&image, path.string().c_str(), 0, pixels, 0, nullptr))
      << image.message;
}

// A car drawn as 0xRRGGBBAA pixels in the export layout, the gap in `gap`.
Picture DrawCar(const Bytes& car, int scale, uint32_t gap = 0x000000FF) {
  // 31 cells across are the 15 of the left picture, 1 of gap and 15 of the right one. At scale 4
  // the drawing is 124 x 60 pixels.
  Picture picture{static_cast<uint32_t>(31 * scale), static_cast<uint32_t>(15 * scale), {}};
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x) {
      const int colour = ColourAt(car, scale, x, y);
      // The gap is tested before the palette is looked up, since ColourAt answers -1 for it. `gap`
      // is used as given, alpha included, so a caller can draw one that is translucent or off the
      // palette.
      picture.pixels.push_back(colour < 0 ? gap : Opaque(kVga[colour]));
    }
  return picture;
}

// Writes a picture as RGBA, RGB or 8-bit grey (from its red channel), or as 16-bit grey.
enum class Form { kRgba, kRgb, kGrey, kGrey16 };
// Splits each 0xRRGGBBAA pixel into the samples the form needs and hands them to WritePicture. RGB
// drops alpha, and the two grey forms keep red alone, so a picture survives them unchanged only if
// it is opaque and, for grey, has equal channels.
void WriteAs(const fs::path& path, const Picture& picture, Form form) {
  Bytes bytes;
  std::vector<uint16_t> words;
  for (uint32_t p : picture.pixels) {
    const auto r = static_cast<uint8_t>(p >> 24), g = static_cast<uint8_t>(p >> 16),
               b = static_cast<uint8_t>(p >> 8), a = static_cast<uint8_t>(p);
    switch (form) {
      case Form::kRgba:
        bytes.insert(bytes.end(), {r, g, b, a});
        break;
      case Form::kRgb:
        bytes.insert(bytes.end(), {r, g, b});
        break;
      case Form::kGrey:
        bytes.push_back(r);
        break;
      case Form::kGrey16:
        // Multiplying by 257 repeats the byte in both halves of the word: 0xAA (170) becomes
        // 43690, which is 0xAAAA. The full range is kept, 0 staying 0 and 255 becoming 65535.
        words.push_back(static_cast<uint16_t>(r * 257));
        break;
    }
  }
  // Indexed by the value of Form, so the order here has to follow the order of the enumerators. A
  // new form needs an entry at the same place in both.
  const uint32_t formats[] = {PNG_FORMAT_RGBA, PNG_FORMAT_RGB, PNG_FORMAT_GRAY,
                              PNG_FORMAT_LINEAR_Y};
  // Only kGrey16 fills `words`; the other forms fill `bytes`. The one that is passed has to match
  // the format picked above, because libpng takes the sample size from that.
  WritePicture(path, picture.width, picture.height, formats[static_cast<int>(form)],
               form == Form::kGrey16 ? static_cast<const void*>(words.data()) : bytes.data());
}

// The chunks of a PNG file by type (the last of each type).
std::map<std::string, Bytes> Chunks(const Bytes& file) {
  std::map<std::string, Bytes> chunks;
  // The first chunk begins after the 8-byte signature. Each chunk takes 12 bytes besides its data:
  // 4 of length, 4 of type and 4 of CRC. With an IHDR of 13 bytes at offset 8, its data starts at
  // 16 and the next chunk at 33.
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 |
                          size_t{file[at + 2]} << 8 | file[at + 3];
    const std::string type(file.begin() + static_cast<long>(at) + 4,
                           file.begin() + static_cast<long>(at) + 8);
    // A chunk that claims more bytes than the file has ends the walk, so the copy below never goes
    // past the end. The chunks found before it are kept.
    if (at + 12 + length > file.size()) break;
    chunks[type] = Bytes(file.begin() + static_cast<long>(at) + 8,
                         file.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  return chunks;
}

// The CRC that PNG uses, worked out bit by bit without a table. It returns the running value
// before the final inversion, so the caller applies ~ itself; the last parameter lets a sum be
// carried on over several pieces.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFF) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial is
    // applied only when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

// Appends one whole chunk: the length big-endian, the type, the data and the CRC. The length
// counts the data alone, while the CRC covers the type and the data, which is why those two are
// joined in `typed` first.
void AppendChunk(Bytes& file, const std::string& type, const Bytes& data) {
  const auto length = static_cast<uint32_t>(data.size());
  file.insert(file.end(), {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  file.insert(file.end(), typed.begin(), typed.end());
  const uint32_t crc = ~Crc32(typed.data(), typed.size());
  file.insert(file.end(), {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                           static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
}

// A PNG that claims a size in its header and holds no real image data.
Bytes PngClaiming(uint32_t width, uint32_t height) {
  // The chunks are built with correct CRCs by AppendChunk, so a reader gets through the header and
  // has only the claimed size to object to.
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (uint32_t v : {width, height})
    header.insert(header.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                 static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey
  AppendChunk(file, "IHDR", header);
  AppendChunk(file, "IDAT", {0x78, 0x9C, 0x03, 0x00});
  AppendChunk(file, "IEND", {});
  return file;
}

// An indexed PNG written here byte by byte, so that it may hold what no encoder writes: pixels
// of `depth` bits (8 or 4) with any index, a palette of the first `entries` of the 16 colours,
// and the first alpha values in a tRNS chunk. The image data is stored uncompressed.
Bytes IndexedPng(uint32_t width, uint32_t height, int depth, const Bytes& indices, int entries,
                 const Bytes& alpha = {}) {
  // The indices are row by row, width * height of them. At depth 4 an index must be below 16,
  // because the packing below doesn't mask it and a larger one would spill into its neighbour.
  // `entries` can be at most 16, the length of kVga.
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (uint32_t v : {width, height})
    header.insert(header.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                 static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  header.insert(header.end(), {static_cast<uint8_t>(depth), 3, 0, 0, 0});
  AppendChunk(file, "IHDR", header);
  Bytes palette;
  for (int i = 0; i < entries; ++i)
    palette.insert(palette.end(),
                   {static_cast<uint8_t>(kVga[i] >> 16), static_cast<uint8_t>(kVga[i] >> 8),
                    static_cast<uint8_t>(kVga[i])});
  AppendChunk(file, "PLTE", palette);
  // The PNG standard wants tRNS after PLTE and before IDAT, so the order of these calls matters.
  // If it holds fewer values than the palette has entries, the remaining entries are opaque.
  if (!alpha.empty()) AppendChunk(file, "tRNS", alpha);
  Bytes raw;  // each row: filter type 0, then the pixels packed to the depth
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    // One step for each packed byte: one pixel at depth 8, two at depth 4. The left pixel goes
    // into the high bits, so indices 12 and 3 at depth 4 pack as 0xC3. When the width is odd, the
    // check against it leaves the last low half 0 instead of taking a pixel of the next row.
    for (uint32_t x = 0; x < width; x += 8 / depth) {
      uint8_t packed = 0;
      for (int k = 0; k < 8 / depth; ++k)
        if (x + k < width) packed |= indices[y * width + x + k] << (8 - depth * (k + 1));
      raw.push_back(packed);
    }
  }
  Bytes zlib = {0x78, 0x01};
  // A stored deflate block holds at most 65535 bytes, as its length has 16 bits, so longer data is
  // cut into several. The test for `at == 0` lets an empty image still get one block, as the
  // stream needs a last block to end it.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    zlib.push_back(at + length == raw.size() ? 1 : 0);  // a stored block, the last one or not
    // The block's length goes in low byte first, followed by its complement, which a decoder
    // checks. This is the opposite byte order to the PNG fields and to the checksum at the end of
    // the stream.
    zlib.insert(zlib.end(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)});
    zlib.insert(zlib.end(), raw.begin() + static_cast<long>(at),
                raw.begin() + static_cast<long>(at + length));
    if (at + length == raw.size()) break;
  }
  // The Adler-32 sum that closes a zlib stream. It is taken over the raw rows, filter bytes
  // included, not over the stored blocks, and `b` has to add the `a` already updated in the same
  // step.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  const uint32_t adler = b << 16 | a;
  zlib.insert(zlib.end(), {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)});
  AppendChunk(file, "IDAT", zlib);
  AppendChunk(file, "IEND", {});
  return file;
}

// The car's image as palette indices (its colour numbers), the gap 0.
Bytes CarIndices(const Bytes& car, int scale) {
  // The order is row by row as in the image, unlike the car's own order by columns. The -1 of the
  // gap becomes 0, so the gap has the same index as black and every index stays within a palette
  // of 16.
  Bytes indices;
  for (uint32_t y = 0; y < 15u * scale; ++y)
    for (uint32_t x = 0; x < 31u * scale; ++x)
      indices.push_back(static_cast<uint8_t>(std::max(0, ColourAt(car, scale, x, y))));
  return indices;
}

// What a run of carpng gave.
struct ToolRun {
  // Stays -1 when the process could not be started or was ended by a signal. No test expects that
  // value, so such a run can't pass for an ordinary exit.
  int code = -1;
  std::string out;
  std::string err;
};

// Every file under a folder with its bytes, to tell that nothing was written.
std::map<std::string, Bytes> Snapshot(const fs::path& folder) {
  // Maps each path relative to the folder to its bytes. Folders, links and FIFOs are listed with
  // no bytes, so their coming and going is noticed, and a FIFO is never opened, which could wait
  // for ever. Links need their own test because is_regular_file looks at what a link leads to.
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() && !entry.is_symlink() ? test::ReadFileBytes(entry.path())
                                                       : Bytes{};
  return files;
}

// Text a process wrote, its lines ended as here: the C library's text mode on Windows ends them
// with CR LF.
std::string TextOf(std::string text) {
#ifdef _WIN32
  // Each pass removes one CR that stands before an LF, so a lone CR is kept and the loop ends when
  // no pair is left. It is meant for text only: done to a PNG, it would change the picture's
  // bytes.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
#endif
  return text;
}

#ifdef _WIN32
// A command line as Windows' C library parts it again: each word quoted, its quotes and the
// backslashes before them escaped.
std::wstring CommandLine(const std::vector<std::string>& words) {
  // Backslashes are held back in `slashes` until the next character shows what they mean. Windows
  // takes them literally unless a quote follows, and only then do they have to be doubled.
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '"';
    size_t slashes = 0;
    for (const char c : word) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // Before a quote, the waiting backslashes are doubled and one more is added to escape the
      // quote: two backslashes and a quote come out as five backslashes and a quote. Before any
      // other character they are written as they are.
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    // The closing quote comes straight after, so backslashes at the end of a word are doubled.
    // Without this, a word ending in a backslash would escape the closing quote and swallow the
    // next word.
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return fs::path(line).wstring();
}

// A file to hand a child as a standard stream.
HANDLE Inheritable(const fs::path& path, bool write) {
  // The TRUE makes the handle inheritable; without it the child would get a handle number that
  // means nothing in its own process. The caller owns the handle and closes it once the child has
  // been started.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

// Counts line ends, so a last line without one is not counted. A result of 1 for an error message
// therefore also shows that the message was ended properly.
size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each test gets an empty folder of its own and runs carpng in one of two ways. InProcess calls
// the tool's entry function here, so faults set through os::faults act on it. AsProcess starts the
// built program, which has real standard streams and exit codes but is out of reach of those
// faults.
class CarpngTest : public ::testing::Test {
 protected:
  // The fault settings belong to the whole process, not to the fixture. They are cleared on both
  // sides of a test, so one that fails midway leaves nothing armed for the next.
  void SetUp() override { os::faults::Reset(); }
  void TearDown() override { os::faults::Reset(); }

  // carpng run in this process, in the test's folder.
  static ToolRun InProcess(const std::vector<std::string>& args) {
    // Both output streams are kept apart and whole, so tests can compare messages exactly. The
    // temporary strings of the result are copies, and nothing refers to the streams after the
    // return.
    std::ostringstream out, err;
    const int code = carpng::RunCarpng(args, out, err);
    return {code, out.str(), err.str()};
  }

  // The built carpng run as a process in the test's folder, standard input from a file (none:
  // empty), standard output to a descriptor (none: captured).
  ToolRun AsProcess(const std::vector<std::string>& args, const fs::path& input = {},
                    int outputFd = -1) {
    // The captured streams go to files in `logs`, not in the test's folder. Tests compare
    // snapshots of that folder before and after a run, and the captures would show up there as new
    // files.
    const std::string outPath = (logs / "stdout").string(), errPath = (logs / "stderr").string();
    const std::string inPath = input.empty() ? (logs / "stdin").string() : input.string();
    // An empty file as standard input gives the child an immediate end of input. Otherwise it
    // could inherit the test runner's own input and wait on it.
    if (input.empty()) test::WriteFileBytes(inPath, {});
    // The capture file is made and emptied even if standard output goes to the caller's
    // descriptor, because it is read after the run in either case. `out` is then empty, not left
    // over from an earlier run of the same test.
    test::WriteFileBytes(outPath, {});
#ifdef _WIN32
    std::vector<std::string> words = {CARPNG_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    // CreateProcessW may write into the command line it is given, so this is a string that can be
    // changed and not a constant.
    std::wstring line = CommandLine(words);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    STARTUPINFOW start{};
    start.cb = sizeof start;
    // The three handles below are ignored unless this flag is set. They also need to be
    // inheritable and the process has to be started with inheritance on, which is the TRUE passed
    // to CreateProcessW.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Inheritable(inPath, false);
    start.hStdOutput = Inheritable(outPath, true);
    start.hStdError = Inheritable(errPath, true);
    if (outputFd >= 0) {
      // The capture handle opened above is closed before it is replaced, or it would leak. The
      // child gets an inheritable duplicate of the caller's descriptor, so closing
      // start.hStdOutput later leaves the caller's own descriptor open.
      CloseHandle(start.hStdOutput);
      DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(outputFd)),
                      GetCurrentProcess(), &start.hStdOutput, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }
    (void)inherit;
    PROCESS_INFORMATION process{};
    ToolRun run;
    // No console of its own (CREATE_NO_WINDOW): under wine a console's host process outlives the
    // tool at times, holding the test's own output open, and ctest waits for it.
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       folder.path().wstring().c_str(), &start, &process);
    // The child has its own copies by now, so this process gives up its handles whether the start
    // worked or not. They would otherwise stay open for the rest of the test run, and later tests
    // work with the same files and terminals.
    for (HANDLE stream : {start.hStdInput, start.hStdOutput, start.hStdError}) CloseHandle(stream);
    if (!started) {
      ADD_FAILURE() << "cannot start " << CARPNG_BINARY << ": error " << GetLastError();
      return run;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.code = static_cast<int>(code);
#else
    // The actions are carried out in the child in the order they are added. The stream files are
    // thus opened before the change of folder, and relative names in `args` are resolved by the
    // tool after it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    if (outputFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    std::vector<std::string> words = {CARPNG_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of `words`, so `words` must not grow or go away until the
    // spawn has returned. The list ends with a null pointer, as the exec family requires.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid;
    ToolRun run;
    // posix_spawn gives the error number as its result and does not promise to set errno, which is
    // why the message below is made from `spawned`.
    const int spawned = posix_spawn(&pid, CARPNG_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << CARPNG_BINARY << ": " << std::strerror(spawned);
      return run;
    }
    int status = 0;
    // A signal to the test can interrupt the wait with EINTR. It is then waited for again, because
    // reading the capture files before the child has ended could give half of its output.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    // Standard output is passed on byte for byte since it may be a PNG or a car. Only the errors
    // are known to be text and have their line ends evened out; a test that expects text on
    // standard output calls TextOf itself.
    const Bytes out = test::ReadFileBytes(outPath), err = test::ReadFileBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err = TextOf(std::string(err.begin(), err.end()));
    return run;
  }

  void WriteCar(const std::string& name, const Bytes& car) {
    test::WriteFileBytes(folder / name, car);
  }
  Bytes ReadBytes(const std::string& name) { return test::ReadFileBytes(folder / name); }

  test::TempFolder folder;
  // This is built from the path of `folder`, so it has to be declared after it. Members are
  // destroyed in reverse order, which ends this one while the folder still exists.
  test::InFolder inFolder{folder.path()};
  // A second folder, so the captured output of a run is never part of a snapshot of the first.
  test::TempFolder logs;
};

// --- export and import ----------------------------------------------------------------------

TEST_F(CarpngTest, ExportDrawsBothPicturesSideBySideWithTheSixteenColours) {
  // The cases cover the default cell size of 8, both ways of giving a value (a separate word and
  // after =), and the limits 1 and 64. The pixels are checked first through libpng's reading, then
  // the file's own chunks, since a picture with the right pixels could still be stored in another
  // form.
  const struct {
    std::vector<std::string> scaleArgs;
    int scale;
  } cases[] = {{{}, 8}, {{"--scale", "1"}, 1}, {{"--scale=3"}, 3}, {{"--scale", "64"}, 64}};
  const Bytes car = RandomCar(7);
  WriteCar("CAR.MAT", car);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    std::vector<std::string> args = {"export", "CAR.MAT", "car.png"};
    args.insert(args.end(), c.scaleArgs.begin(), c.scaleArgs.end());
    const ToolRun run = InProcess(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Picture picture = ReadPicture(folder / "car.png");
    ASSERT_EQ(picture.width, 31u * c.scale);
    ASSERT_EQ(picture.height, 15u * c.scale);
    EXPECT_EQ(FirstDifference(picture, DrawCar(car, c.scale)), "");
    // An indexed 4-bit file whose palette is the 16 colours in order.
    const auto chunks = Chunks(ReadBytes("car.png"));
    // The first 8 bytes of IHDR are the width and the height, so the bit depth is byte 8 and the
    // colour type byte 9. The size is asserted first because the lines below index it unchecked.
    ASSERT_EQ(chunks.at("IHDR").size(), 13u);
    EXPECT_EQ(chunks.at("IHDR")[8], 4) << "bit depth";
    EXPECT_EQ(chunks.at("IHDR")[9], 3) << "colour type: palette";
    Bytes palette;
    for (uint32_t rgb : kVga)
      palette.insert(palette.end(), {static_cast<uint8_t>(rgb >> 16),
                                     static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    EXPECT_EQ(chunks.at("PLTE"), palette);
    // An export without --square has no transparent pixel, so no tRNS chunk should be there.
    EXPECT_EQ(chunks.count("tRNS"), 0u);
  }
}

TEST_F(CarpngTest, ExportThenImportGivesTheSameBytes) {
  const struct {
    const char* what;
    Bytes car;
    std::vector<int> scales;
  } cases[] = {
      {"default car", DefaultCar(), {1, 8, 64}},
      {"random car 1", RandomCar(1), {1, 2, 5}},
      {"random car 2", RandomCar(2), {8, 13}},
      {"random car 3", RandomCar(3), {3, 64}},
  };
  for (const auto& c : cases)
    for (int scale : c.scales) {
      SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
      // An import without --force refuses a name that is taken, so the result of the round before
      // has to go first. The PNG needs no such step: export replaces it.
      fs::remove("BACK.MAT");
      WriteCar("CAR.MAT", c.car);
      ASSERT_EQ(InProcess({"export", "CAR.MAT", "car.png", "--scale", std::to_string(scale)}).code,
                0);
      const ToolRun run = InProcess({"import", "car.png", "BACK.MAT"});
      ASSERT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(ReadBytes("BACK.MAT"), c.car);
    }
}

TEST_F(CarpngTest, ImportReadsDrawingsInOtherFormsAtAnyScale) {
  // Grey can only hold the four grey colours: black, dark grey, light grey and white.
  Bytes greyCar = RandomCar(4);
  // The four numbers are the colours whose red, green and blue are equal: 000000, AAAAAA, 555555
  // and FFFFFF. WriteAs keeps red alone for grey, so any other colour would come back as a
  // different one. A 6 in the random car, for example, has remainder 2 and becomes 8.
  for (auto& b : greyCar) b = std::array<uint8_t, 4>{0, 7, 8, 15}[b % 4];
  const struct {
    const char* what;
    Form form;
    int scale;
    Bytes car;
    uint32_t gap;
  } cases[] = {
      {"RGB at scale 5", Form::kRgb, 5, RandomCar(5), 0x000000FF},
      {"RGBA at scale 3", Form::kRgba, 3, RandomCar(6), 0x000000FF},
      {"grey at scale 2", Form::kGrey, 2, greyCar, 0x000000FF},
      {"16-bit grey at scale 4", Form::kGrey16, 4, greyCar, 0x000000FF},
      {"a gap of any colour", Form::kRgba, 2, RandomCar(8), 0x12345680},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("CAR.MAT");
    // The gap is drawn from the table, too. In the last case it is 0x12345680, both off the
    // palette and half transparent, and the import must still succeed, which shows that the gap's
    // pixels are not judged.
    WriteAs(folder / "drawn.png", DrawCar(c.car, c.scale, c.gap), c.form);
    const ToolRun run = InProcess({"import", "drawn.png", "CAR.MAT"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadBytes("CAR.MAT"), c.car);
  }
}

TEST_F(CarpngTest, ImportNamesTheFirstOffendingCellInCarFileOrder) {
  const Bytes car = RandomCar(9);
  struct Spot {
    uint32_t x, y, colour;  // a pixel of the scale-4 drawing and its new 0xRRGGBBAA
  };
  // Messages count columns and rows from 1 and pixels from 0. Pixel (77, 34) at scale 4 is image
  // column 19, row 8, and so column 4, row 9 of the right picture. In the case of two colours in a
  // cell, the new colour is 4, or 5 if the cell already is 4, so it differs from the rest of the
  // cell whatever the random car holds there.
  const struct {
    const char* what;
    std::vector<Spot> spots;
    const char* message;
  } cases[] = {
      {"off the palette",
       {{4 * 19 + 1, 4 * 8 + 2, 0x123456FF}},
       "right picture, column 4, row 9 (pixel 77, 34): colour #123456 is not one of the 16 "
       "colours"},
      {"one step from a colour",
       {{0, 0, 0xAAAAABFF}},
       "left picture, column 1, row 1 (pixel 0, 0): colour #AAAAAB is not one of the 16 colours"},
      {"translucent",
       {{4 * 14 + 3, 4 * 14 + 3, Opaque(kVga[3]) - 127}},
       "left picture, column 15, row 15 (pixel 59, 59): alpha 128, not opaque"},
      {"two colours in a cell",
       {{4 * 2 + 1, 4 * 6 + 0, Opaque(car[2 * 15 + 6] == 4 ? kVga[5] : kVga[4])}},
       "left picture, column 3, row 7 (pixel 9, 24): colour #"},
      // The right picture's top row comes first on the image, the left picture first in the file.
      {"the left picture before the right",
       {{4 * 16, 0, 0x010101FF}, {4 * 14, 4 * 14, 0x020202FF}},
       "left picture, column 15, row 15 (pixel 56, 56): colour #020202"},
      {"columns before rows",
       {{4 * 1, 0, 0x010101FF}, {0, 4 * 14, 0x020202FF}},
       "left picture, column 1, row 15 (pixel 0, 56): colour #020202"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture = DrawCar(car, 4);
    // A single pixel is changed, not its whole 4 x 4 cell, so the import has to look at every
    // pixel of a cell and not just at one sample. Where there are two spots, the one that comes
    // first in the image is the one that must not be reported.
    for (const Spot& spot : c.spots) picture.pixels[spot.y * picture.width + spot.x] = spot.colour;
    WriteAs(folder / "bad.png", picture, Form::kRgba);
    const ToolRun run = InProcess({"import", "bad.png", "CAR.MAT"});
    EXPECT_EQ(run.code, 1);
    // A search that may only match at position 0 is a test for a prefix. Some expected messages
    // stop early, because the colour that follows depends on the random car.
    EXPECT_EQ(run.err.rfind(std::string("carpng: bad.png: ") + c.message, 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_FALSE(fs::exists(folder / "CAR.MAT"));
  }
}

// A palette index beyond the file's palette has no colour: decoders make it black, and it was
// taken for colour 0 without a word. It is refused as a colour off the 16 is, naming the cell,
// with --nearest too; indices within the palette import to the car, alpha and all.
TEST_F(CarpngTest, ImportRefusesAPaletteIndexBeyondThePalette) {
  const Bytes car = RandomCar(21);
  const int scale = 2;
  const uint32_t width = 31 * scale, height = 15 * scale;
  const Bytes good = CarIndices(car, scale);
  Bytes bad = good;
  // With scale 2 this is pixel row 17 and pixel column 38. Row 17 / 2 = 8 and column 38 / 2 = 19,
  // so the message names row 9 and column 4 of the right picture.
  bad[(4 * scale * 2 + 1) * width + (16 + 3) * scale] = 20;  // right picture, column 4, row 9
  const Bytes badFour = [&] {
    Bytes four = good;
    // The car's own cells may also hold indices from 10 to 15, which are just as far beyond a
    // palette of 10. This pixel is in the first cell in the car file's order, so it is the one the
    // message has to name.
    four[0] = 12;  // left picture, column 1, row 1, in a palette of 10
    return four;
  }();
  // The first index past the end, the palette's own length, in a drawing of the indices before
  // it.
  const auto atIndex = [&](uint8_t index) {
    Bytes at = good;
    // Brings every other pixel below `index`, which leaves the one set next as the only index
    // outside the palette. It lies in the very last cell, so the whole drawing has to be looked
    // through. The limit itself is tried because an off-by-one check would let it pass.
    for (uint8_t& i : at) i = static_cast<uint8_t>(i % index);
    at[(14 * scale) * width + 30 * scale] = index;  // right picture, column 15, row 15
    return at;
  };
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::string> options;
    const char* message;  // null: imports to the car
  } cases[] = {
      {"an index of 20 in 16",
       IndexedPng(width, height, 8, bad, 16),
       {},
       "right picture, column 4, row 9 (pixel 38, 17): palette index 20 is beyond the palette's "
       "16 entries"},
      {"the same with --nearest",
       IndexedPng(width, height, 8, bad, 16),
       {"--nearest"},
       "right picture, column 4, row 9 (pixel 38, 17): palette index 20 is beyond the palette's "
       "16 entries"},
      {"4 bits, an index of 12 in 10",
       IndexedPng(width, height, 4, badFour, 10),
       {},
       "left picture, column 1, row 1 (pixel 0, 0): palette index 12 is beyond the palette's 10 "
       "entries"},
      {"an index of 16 in 16",
       IndexedPng(width, height, 8, atIndex(16), 16),
       {},
       "right picture, column 15, row 15 (pixel 60, 28): palette index 16 is beyond the "
       "palette's 16 entries"},
      {"4 bits, an index of 10 in 10",
       IndexedPng(width, height, 4, atIndex(10), 10),
       {},
       "right picture, column 15, row 15 (pixel 60, 28): palette index 10 is beyond the "
       "palette's 10 entries"},
      {"every index in the palette", IndexedPng(width, height, 8, good, 16), {}, nullptr},
      {"4 bits, every index in the palette", IndexedPng(width, height, 4, good, 16), {}, nullptr},
      {"an opaque tRNS", IndexedPng(width, height, 8, good, 16, Bytes(16, 255)), {}, nullptr},
      {"a translucent entry",
       IndexedPng(width, height, 8, good, 16,
                  {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 9}),
       {},
       "alpha 9, not opaque"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder / "CAR.MAT");
    test::WriteFileBytes(folder / "drawn.png", c.file);
    std::vector<std::string> args = {"import", "drawn.png", "CAR.MAT"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = InProcess(args);
    // A null message marks a case that must import. There the bytes are compared with the car
    // itself, since an index within the palette is also the colour number.
    if (c.message == nullptr) {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(ReadBytes("CAR.MAT"), car);
      continue;
    }
    EXPECT_EQ(run.code, 1);
    // The text is looked for anywhere in the message because the translucent case gives only its
    // end; which cell comes first there depends on the random car. The next check ties the start
    // of the line to the file's name.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("carpng: drawn.png: ", 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_FALSE(fs::exists(folder / "CAR.MAT"));
  }
}

TEST_F(CarpngTest, ExportCentresOnATransparentSquare) {
  const Bytes car = DefaultCar();
  WriteCar("CAR.MAT", car);
  const ToolRun run =
      InProcess({"export", "CAR.MAT", "icon.png", "--scale", "4", "--square", "128"});
  ASSERT_EQ(run.code, 0) << run.err;
  const Picture picture = ReadPicture(folder / "icon.png");
  ASSERT_EQ(picture.width, 128u);
  ASSERT_EQ(picture.height, 128u);
  // 124 x 60 centred: 2 columns left and right, 34 rows above and below.
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      // The drawing is 31 * 4 = 124 wide and 15 * 4 = 60 high, so it fills columns 2..125 and rows
      // 34..93 of the square.
      const bool inside = x >= 2 && x < 126 && y >= 34 && y < 94;
      const uint32_t expected =
          inside ? Opaque(kVga[std::max(0, ColourAt(car, 4, x - 2, y - 34))]) : 0u;
      // Outside the drawing only the alpha byte is compared, as the colour stored under a fully
      // transparent pixel is never seen. Inside, all four bytes count, and the gap between the
      // pictures has to be opaque black, not transparent.
      ASSERT_EQ(picture.At(x, y) & (inside ? 0xFFFFFFFFu : 0xFFu), expected) << x << ", " << y;
    }
}

// The icons the build installs: the default car at cell sizes 4 and 16 on squares.
TEST_F(CarpngTest, TheBuiltIconsAreTheDefaultCar) {
  const Bytes car = DefaultCar();
  for (const auto& [side, scale] : {std::pair{128u, 4}, std::pair{512u, 16}}) {
    SCOPED_TRACE(side);
    const Picture icon =
        ReadPicture(fs::path(CARPNG_ICON_DIR) / ("quardovin-" + std::to_string(side) + ".png"));
    ASSERT_EQ(icon.width, side);
    ASSERT_EQ(icon.height, side);
    // For 128 with cells of 4 the drawing starts at (2, 34); for 512 with cells of 16 it starts at
    // (8, 136). The differences are even in both, so the margins are equal on opposite sides.
    const uint32_t x0 = (side - 31 * scale) / 2, y0 = (side - 15 * scale) / 2;
    EXPECT_EQ(icon.At(0, 0) & 0xFF, 0u);
    // The last column before the drawing, at half height. If the car were drawn one pixel too far
    // left, this pixel would be opaque.
    EXPECT_EQ(icon.At(x0 - 1, side / 2) & 0xFF, 0u);
    for (uint32_t y = 0; y < 15u * scale; ++y)
      for (uint32_t x = 0; x < 31u * scale; ++x)
        ASSERT_EQ(icon.At(x0 + x, y0 + y), Opaque(kVga[std::max(0, ColourAt(car, scale, x, y))]))
            << x << ", " << y;
  }
}

TEST_F(CarpngTest, ExportOfUnusualCarFiles) {
  Bytes high = RandomCar(10);
  // 0x13 is 19, and 19 modulo 16 is 3. The other changed byte is the last of the file, where 0xFF
  // shows as 15, so both ends of the car are covered.
  high[0] = 0x13;  // shows as 3
  high[449] = 0xFF;
  Bytes expected = high;
  expected[0] = 3;
  expected[449] = 15;
  Bytes longer = RandomCar(11);
  // Taken before the resize, so it keeps the 450 bytes that count. The 50 bytes added afterwards
  // must neither show in the picture nor cause a warning.
  const Bytes first450 = longer;
  longer.resize(500, 0xEE);
  const struct {
    const char* what;
    Bytes file;
    Bytes shows;  // empty: refused
    const char* message;
  } cases[] = {
      {"colours above 15", high, expected,
       "carpng: warning: CAR.MAT: bytes above 15 drawn as their colour modulo 16, as the editor "
       "shows them\n"},
      {"a longer file", longer, first450, ""},
      {"449 bytes",
       Bytes(449, 1),
       {},
       "carpng: CAR.MAT: 449 bytes, shorter than a car file (450 bytes)\n"},
      {"empty", {}, {}, "carpng: CAR.MAT: 0 bytes, shorter than a car file (450 bytes)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("car.png");
    WriteCar("CAR.MAT", c.file);
    const ToolRun run = InProcess({"export", "CAR.MAT", "car.png", "--scale", "2"});
    EXPECT_EQ(run.err, c.message);
    // Empty bytes in the table mean a refusal. The old PNG was removed at the start of the round,
    // so finding none now proves that this run wrote nothing.
    if (c.shows.empty()) {
      EXPECT_EQ(run.code, 1);
      EXPECT_FALSE(fs::exists(folder / "car.png"));
    } else {
      ASSERT_EQ(run.code, 0);
      EXPECT_EQ(FirstDifference(ReadPicture(folder / "car.png"), DrawCar(c.shows, 2)), "");
    }
  }
}

// --- writing the car file -------------------------------------------------------------------

TEST_F(CarpngTest, ImportReplacesAnExistingFileOnlyWithForce) {
  const Bytes car = RandomCar(12), old = RandomCar(13);
  WriteAs(folder / "car.png", DrawCar(car, 2), Form::kRgb);
  WriteCar("OLD.MAT", old);
  // The refusal is tried first and the old bytes are read back before --force is used. A version
  // that refused but had already emptied the file would be caught here.
  ToolRun run = InProcess({"import", "car.png", "OLD.MAT"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "carpng: OLD.MAT: already exists (use --force to replace it)\n");
  EXPECT_EQ(ReadBytes("OLD.MAT"), old);
  run = InProcess({"import", "car.png", "OLD.MAT", "--force"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadBytes("OLD.MAT"), car);
}

TEST_F(CarpngTest, ImportReplacesASymbolicLinkAndNeverWritesThroughIt) {
  const Bytes car = RandomCar(14), other = RandomCar(15);
  WriteAs(folder / "car.png", DrawCar(car, 1), Form::kRgb);
  WriteCar("OTHER.MAT", other);
  fs::create_symlink("OTHER.MAT", folder / "LINK.MAT");
  // A link that leads nowhere looks like a free name to a check that follows links. The import has
  // to look at the link itself and treat the name as taken.
  fs::create_symlink("NOWHERE.MAT", folder / "DANGLING.MAT");
  for (const char* link : {"LINK.MAT", "DANGLING.MAT"}) {
    SCOPED_TRACE(link);
    const ToolRun run = InProcess({"import", "car.png", link});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder / link));
  }
  EXPECT_FALSE(fs::exists(folder / "NOWHERE.MAT"));
  const ToolRun run = InProcess({"import", "car.png", "LINK.MAT", "--force"});
  ASSERT_EQ(run.code, 0) << run.err;
  // With --force the new file takes the place of the link. The link's old target must keep its
  // bytes, which the last check of this test confirms.
  EXPECT_FALSE(fs::is_symlink(folder / "LINK.MAT"));
  EXPECT_EQ(ReadBytes("LINK.MAT"), car);
  EXPECT_EQ(ReadBytes("OTHER.MAT"), other);
}

// `carpng export CAR CAR` replaced the car with its PNG: an output that is the command's input
// (the same name, or a plain file the names lead to) is refused, --force or not, and nothing
// changes. A device named twice is no file to lose.
TEST_F(CarpngTest, NoCommandWritesOverItsOwnInput) {
  const Bytes car = RandomCar(31);
  WriteCar("CAR.MAT", car);
  fs::create_directory(folder / "cars");
  WriteCar("cars/CAR1.MAT", car);
  WriteCar("cars/CAR2.MAT", RandomCar(32));
#ifndef _WIN32  // no links under wine (tests/README.md)
  fs::create_symlink("CAR.MAT", folder / "link.mat");
#endif
  // A hard link is the same file under a second name, with no link to follow. Comparing resolved
  // paths would not find it; the files themselves have to be compared.
  fs::create_hard_link(folder / "CAR.MAT", folder / "hard.mat");
  ASSERT_EQ(InProcess({"export", "CAR.MAT", "car.png"}).code, 0);
#ifndef _WIN32
  fs::create_symlink("car.png", folder / "link.png");
#endif
  // A null `input` marks the case that must succeed. A null `output` means that the message shows
  // the third argument, used where the path holds the temporary folder's name and can't be a
  // constant in this table.
  const struct {
    std::vector<std::string> args;
    const char* input;
    const char* output;
  } cases[] = {
      {{"export", "CAR.MAT", "CAR.MAT"}, "CAR.MAT", "CAR.MAT"},
      {{"export", "CAR.MAT", "./CAR.MAT"}, "CAR.MAT", "./CAR.MAT"},
#ifndef _WIN32
      {{"export", "CAR.MAT", "link.mat"}, "CAR.MAT", "link.mat"},
      {{"export", "link.mat", "hard.mat", "--scale", "2"}, "link.mat", "hard.mat"},
#else
      // Windows' own ways to the same file: another case, the other slash.
      {{"export", "CAR.MAT", "car.mat"}, "CAR.MAT", "car.mat"},
      {{"export", "CAR.MAT", ".\\CAR.MAT"}, "CAR.MAT", ".\\CAR.MAT"},
      {{"export", "CAR.MAT", "hard.mat", "--scale", "2"}, "CAR.MAT", "hard.mat"},
#endif
      {{"import", "car.png", "car.png"}, "car.png", "car.png"},
      {{"import", "car.png", "car.png", "--force"}, "car.png", "car.png"},
#ifndef _WIN32
      {{"import", "--force", "car.png", "link.png"}, "car.png", "link.png"},
      {{"import", "link.png", (folder / "car.png").string(), "--force", "--nearest"},
       "link.png",
       nullptr},
#else
      {{"import", "car.png", (folder / "car.png").string(), "--force", "--nearest"},
       "car.png",
       nullptr},
#endif
      {{"sheet", "cars", "cars/CAR2.MAT"}, "cars/CAR2.MAT", "cars/CAR2.MAT"},
      {{"sheet", "cars/", "hard.mat"}, nullptr, "hard.mat"},  // no car of the folder: written
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& word : c.args) shown += " " + word;
    SCOPED_TRACE(shown);
    const auto before = Snapshot(folder.path());
    const ToolRun run = InProcess(c.args);
    if (c.input == nullptr) {
      EXPECT_EQ(run.code, 0) << run.err;
      fs::remove(folder / "hard.mat");
      // The sheet replaced hard.mat with a picture of its own, which ended the hard link and left
      // CAR.MAT alone. The link is made again so the folder is as it was for any case that
      // follows.
      fs::create_hard_link(folder / "CAR.MAT", folder / "hard.mat");
      continue;
    }
    EXPECT_EQ(run.code, 1);
    const std::string output = c.output != nullptr ? c.output : c.args[2];
    EXPECT_EQ(run.err, "carpng: " + std::string(c.input) + " is also the output " + output +
                           "; it is not written over\n");
    EXPECT_EQ(Snapshot(folder.path()), before);
  }
  EXPECT_EQ(ReadBytes("CAR.MAT"), car);

  // Standard input and output on the same file; and on /dev/null (Windows' NUL), which is no
  // file to lose.
#ifdef _WIN32
  const int same =
      _wopen((folder / "CAR.MAT").wstring().c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
#else
  // Opened without O_TRUNC, since emptying the file here would destroy the car before the tool
  // could refuse. The child gets this descriptor as its output and a separate one as its input, so
  // only the file behind them tells that they are the same.
  const int same = open((folder / "CAR.MAT").c_str(), O_WRONLY | O_APPEND);
#endif
  ASSERT_GE(same, 0);
  ToolRun run = AsProcess({"export", "-", "-"}, folder / "CAR.MAT", same);
#ifdef _WIN32
  _close(same);
#else
  close(same);
#endif
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "carpng: standard input is also the output standard output; it is not written over\n");
  EXPECT_EQ(ReadBytes("CAR.MAT"), car);
#ifdef _WIN32
  const int null = _open("NUL", _O_WRONLY | _O_BINARY);
#else
  const int null = open("/dev/null", O_WRONLY);
#endif
  run = AsProcess({"export", "-", "-"}, folder / "CAR.MAT", null);
#ifdef _WIN32
  _close(null);
#else
  close(null);
#endif
  EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(CarpngTest, AFileThatAppearsWhileTheCarIsWrittenIsNotReplaced) {
  const Bytes car = RandomCar(18), theirs = RandomCar(19);
  WriteAs(folder / "car.png", DrawCar(car, 1), Form::kRgb);
  // The host calls of a whole import; the last two are the flush and close of the new file.
  ASSERT_EQ(InProcess({"import", "car.png", "FIRST.MAT"}).code, 0);
  // The count of calls in one import tells where to step into the next. The second import takes
  // the same arguments apart from the output's name, so its calls come in the same order, and the
  // reset sets the counting back before the hook is armed.
  const int calls = os::faults::CallCount();
  os::faults::Reset();
  // The other car appears under the target's name near the end of the import, after any early look
  // at whether the name is free. Only a final step that itself refuses a taken name can still
  // notice it.
  os::faults::BeforeCall(calls - 1, [&] { WriteCar("NEW.MAT", theirs); });
  const ToolRun run = InProcess({"import", "car.png", "NEW.MAT"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "carpng: NEW.MAT: already exists (use --force to replace it)\n");
  EXPECT_EQ(ReadBytes("NEW.MAT"), theirs);
  // The three files are car.png, FIRST.MAT and NEW.MAT.
  EXPECT_EQ(Snapshot(folder.path()).size(), 3u) << "a temporary file left behind";
}

// Without --force on a file system whose rename cannot refuse a taken name (renameat2 answers
// ENOSYS), the car still lands through a link, and a name taken meanwhile is still refused.
TEST_F(CarpngTest, ImportWithoutForceWorksWhereTheRenameCannotRefuseATakenName) {
  const Bytes car = RandomCar(20), theirs = RandomCar(21);
  WriteAs(folder / "car.png", DrawCar(car, 1), Form::kRgb);
  // The watcher sees each host call with its path before the call is made. It arms ENOSYS whenever
  // a rename that refuses taken names is about to run, which forces the way through a link, and it
  // puts the other car at TAKEN.MAT just before that link is made. Earlier checks of the name have
  // then already found it free.
  os::faults::WatchPaths([this, &theirs](os::Call call, std::string_view path) {
    if (call == os::Call::kRenameNoReplace) os::faults::FailNextCall(call, ENOSYS);
    if (call == os::Call::kLink && path.ends_with("TAKEN.MAT")) WriteCar("TAKEN.MAT", theirs);
  });
  ToolRun run = InProcess({"import", "car.png", "NEW.MAT"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadBytes("NEW.MAT"), car);
  // Shows that the fault really struck. Without this check, the test would also pass if the import
  // had never tried that rename.
  EXPECT_EQ(os::faults::FailedCall(), os::Call::kRenameNoReplace);
  run = InProcess({"import", "car.png", "TAKEN.MAT"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "carpng: TAKEN.MAT: already exists (use --force to replace it)\n");
  EXPECT_EQ(ReadBytes("TAKEN.MAT"), theirs);
  // The watcher holds references to this test's variables, so it is taken away before they go out
  // of scope.
  os::faults::WatchPaths(nullptr);
  EXPECT_EQ(Snapshot(folder.path()).size(), 3u) << "a temporary file left behind";
}

TEST_F(CarpngTest, AFailedWriteLeavesTheTargetAsItWas) {
  const Bytes car = RandomCar(16), old = RandomCar(17);
  WriteAs(folder / "car.png", DrawCar(car, 1), Form::kRgb);
  fs::create_directory(folder / "FOLDER.MAT");
  const struct {
    const char* what;
    std::vector<std::string> args;
    os::Call call;  // the call made to fail; kMkdir (never made): none
    int error;
    const char* message;
  } cases[] = {
      {"disk full",
       {"import", "car.png", "OLD.MAT", "--force"},
       os::Call::kWrite,
       ENOSPC,
       "carpng: OLD.MAT: cannot write: No space left on device\n"},
      {"flush fails",
       {"import", "car.png", "OLD.MAT", "--force"},
       os::Call::kFlush,
       EIO,
       "carpng: OLD.MAT: cannot write: Input/output error\n"},
      {"rename refused",
       {"import", "car.png", "OLD.MAT", "--force"},
       os::Call::kRename,
       EACCES,
       "carpng: OLD.MAT: cannot write: Permission denied\n"},
      {"no such folder",
       {"import", "car.png", "NONE/NEW.MAT"},
       os::Call::kMakeFolder,
       0,
       "carpng: NONE/NEW.MAT: cannot write: No such file or directory\n"},
      {"a folder at the target",
       {"import", "car.png", "FOLDER.MAT", "--force"},
       os::Call::kMakeFolder,
       0,
       "carpng: FOLDER.MAT: is a folder\n"},
      {"a PNG that cannot be written",
       {"export", "OLD.MAT", "car.png"},
       os::Call::kFlush,
       EIO,
       "carpng: car.png: cannot write: Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round starts with the same old car, whatever the round before did, and the snapshot is
    // taken after it.
    WriteCar("OLD.MAT", old);
    const auto before = Snapshot(folder.path());
    os::faults::Reset();
    // An error of 0 means that nothing is made to fail: a missing folder or a folder in the way is
    // failure enough. The reset above drops a fault that an earlier case armed but did not use up.
    if (c.error != 0) os::faults::FailNextCall(c.call, c.error);
    const ToolRun run = InProcess(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    // Comparing the whole folder covers the target's bytes and any temporary file at once.
    EXPECT_EQ(Snapshot(folder.path()), before) << "files changed or left behind";
  }
}

// --- what holds the output's name ------------------------------------------------------------

#ifndef _WIN32  // FIFOs, sockets, terminals and /dev are POSIX's; Windows' devices follow below
// Reads what a descriptor holds now, without waiting: until its end or until it has nothing more.
Bytes ReadAvailable(int fd) {
  Bytes bytes;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is the end of the data, and a negative one usually means that a non-blocking
    // descriptor has nothing more for now. The descriptor must be non-blocking, or its writer must
    // have closed its end; otherwise the read would wait.
    if (n <= 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

// A terminal of the test's own: a pseudo-terminal in raw mode, whose far end the test reads.
class Terminal {
 public:
  Terminal() {
    // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. O_NONBLOCK is
    // what lets ReadAvailable stop when all that was shown has been read. The calls to grantpt and
    // unlockpt have to come before the other end can be opened.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    path_ = ::ptsname(master_);
    // Held open for the life of the object, so the terminal keeps an open end while tools come and
    // go, and the descriptor can be given to a child as its standard output.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
      ADD_FAILURE() << path_ << ": " << std::strerror(errno);
      return;
    }
    ::cfmakeraw(&raw);  // bytes as written: no CR before each LF
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  ~Terminal() {
    // The constructor returns normally even when a step fails, so this runs with either descriptor
    // possibly still -1.
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  // A copy would close the same descriptors a second time, perhaps after the numbers had been
  // given to other files.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& Path() const { return path_; }
  int Slave() const { return slave_; }
  // What was written to the terminal so far.
  Bytes Shown() const { return ReadAvailable(master_); }

 private:
  // Reading takes the bytes out of the terminal, so a second call of Shown gives only what was
  // written since the first.
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// What the test reads a stream target through: a FIFO's reading end, a socket's listener.
struct StreamReader {
  int fd = -1;
  bool listening = false;
  // Declaring the copy constructor, even as deleted, stops the compiler from supplying a default
  // one, so it is asked for here.
  StreamReader() = default;
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  ~StreamReader() {
    if (fd >= 0) ::close(fd);
  }
  // Everything the tool sent, once it has closed its end.
  Bytes Received() const {
    if (!listening) return ReadAvailable(fd);
    const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);  // never waits
    if (connection < 0) {
      ADD_FAILURE() << "nothing connected: " << std::strerror(errno);
      return {};
    }
    // The accepted connection is a blocking one, unlike its listener. The read still comes to an
    // end because the tool has already closed its side by the time this is called.
    Bytes bytes = ReadAvailable(connection);
    ::close(connection);
    return bytes;
  }
};

// The hidden files of a folder (entries whose names start with a dot).
std::vector<std::string> HiddenFiles(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().front() == '.')
      hidden.push_back(entry.path().filename().string());
  return hidden;
}

// Runs every writing command against every kind of thing that can hold the output's name. What a
// command writes to a plain file is taken first and serves as the expected bytes for all its
// targets, so this test checks where the bytes go and leaves their content to the others.
TEST_F(CarpngTest, EveryCommandWritesByWhatHoldsTheTargetsName) {
  WriteCar("CAR.MAT", RandomCar(70));
  WriteAs(folder / "car.png", DrawCar(RandomCar(71), 2), Form::kRgb);
  fs::create_directory("cars");
  WriteCar("cars/ONE.MAT", RandomCar(72));
  const Bytes old = {'o', 'l', 'd'};
  // Each writing command, OUT its target; --force where a file may be replaced.
  const std::vector<std::vector<std::string>> commands = {
      {"export", "CAR.MAT", "OUT", "--scale", "2"},
      {"import", "car.png", "OUT", "--force"},
      {"sheet", "cars", "OUT", "--scale", "1"},
      {"palette", "gpl", "OUT"},
      {"default-car", "OUT", "--force"},
  };
  enum class Outcome {
    kReplaced,  // OUT is a plain file holding the bytes
    kStream,    // the bytes went into what OUT leads to, which stays
    kNull,      // into /dev/null: OUT stays a link to it
    kFolder,    // refused: exit 1, nothing changed
    kTerminal,  // binary refused: exit 2, nothing shown; text shown
  };
  const struct {
    const char* what;
    std::function<void(StreamReader&, const Terminal&)> make;  // makes OUT
    Outcome outcome;
  } targets[] = {
      {"nothing", [](StreamReader&, const Terminal&) {}, Outcome::kReplaced},
      {"a plain file", [&](StreamReader&, const Terminal&) { test::WriteFileBytes("OUT", old); },
       Outcome::kReplaced},
      {"a link to a plain file",
       [&](StreamReader&, const Terminal&) {
         test::WriteFileBytes("OTHER", old);
         fs::create_symlink("OTHER", "OUT");
       },
       Outcome::kReplaced},
      {"a dangling link",
       [](StreamReader&, const Terminal&) { fs::create_symlink("NOWHERE", "OUT"); },
       Outcome::kReplaced},
      {"a link to a character device",
       [](StreamReader&, const Terminal&) { fs::create_symlink("/dev/null", "OUT"); },
       Outcome::kNull},
      {"a FIFO",
       [](StreamReader& reader, const Terminal&) {
         ASSERT_EQ(::mkfifo("OUT", 0644), 0);
         // The reading end has to be open before the tool runs, since opening a FIFO for writing
         // waits for a reader. Nothing empties the FIFO while the tool writes in this same thread,
         // so the output must fit the pipe's buffer; the small scales in the commands keep it
         // short.
         reader.fd = ::open("OUT", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       Outcome::kStream},
      {"a link to a FIFO",
       [](StreamReader& reader, const Terminal&) {
         ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
         fs::create_symlink("PIPE", "OUT");
         reader.fd = ::open("PIPE", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       Outcome::kStream},
      {"a listening socket",
       [](StreamReader& reader, const Terminal&) {
         reader.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
         reader.listening = true;
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The name is relative to the test's folder, as sun_path has room for only about a
         // hundred bytes and a full temporary path could be longer.
         std::strcpy(address.sun_path, "OUT");
         ASSERT_EQ(::bind(reader.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         // With a backlog of 1, the tool's connection is completed and its bytes are kept before
         // anyone accepts it. That is needed here, because Received accepts only after the tool
         // has returned.
         ASSERT_EQ(::listen(reader.fd, 1), 0);
       },
       Outcome::kStream},
      {"a link to a terminal",
       [](StreamReader&, const Terminal& terminal) { fs::create_symlink(terminal.Path(), "OUT"); },
       Outcome::kTerminal},
      {"a folder", [](StreamReader&, const Terminal&) { fs::create_directory("OUT"); },
       Outcome::kFolder},
      {"a link to a folder",
       [](StreamReader&, const Terminal&) {
         fs::create_directory("DIR");
         fs::create_symlink("DIR", "OUT");
       },
       Outcome::kFolder},
  };
  for (const auto& command : commands) {
    // What the command writes to a plain file.
    std::vector<std::string> args = command;
    std::replace(args.begin(), args.end(), std::string("OUT"), std::string("expected"));
    ASSERT_EQ(InProcess(args).code, 0) << command[0];
    const Bytes expected = ReadBytes("expected");
    // Removed so the folder holds only the commands' inputs when the first target is set up.
    fs::remove("expected");
    const bool text = command[0] == "palette";
    for (const auto& target : targets) {
      SCOPED_TRACE(command[0] + " to " + target.what);
      // Clears what the target before left behind. On a link, remove_all removes the link and not
      // what it leads to, so neither /dev/null nor the terminal is touched.
      for (const char* name : {"OUT", "OTHER", "NOWHERE", "PIPE", "DIR"}) fs::remove_all(name);
      StreamReader reader;
      Terminal terminal;
      target.make(reader, terminal);
      // symlink_status does not follow a link, so this records whether OUT is itself a link, a
      // FIFO or a socket. The same question after the run shows whether it was replaced.
      const auto type = fs::symlink_status("OUT").type();
      const ToolRun run = InProcess(command);
      switch (target.outcome) {
        case Outcome::kReplaced:
          EXPECT_EQ(run.code, 0) << run.err;
          EXPECT_EQ(run.err, "");
          EXPECT_FALSE(fs::is_symlink("OUT"));
          EXPECT_EQ(ReadBytes("OUT"), expected);
          // OTHER exists only for the link to a plain file. The link was replaced, so the file it
          // led to must be unchanged, just as NOWHERE must not have been created through the
          // dangling link.
          if (fs::exists("OTHER")) {
            EXPECT_EQ(ReadBytes("OTHER"), old);
          }
          EXPECT_FALSE(fs::exists("NOWHERE"));
          break;
        case Outcome::kStream:
          EXPECT_EQ(run.code, 0) << run.err;
          EXPECT_EQ(run.err, "");
          EXPECT_EQ(fs::symlink_status("OUT").type(), type);
          EXPECT_EQ(reader.Received(), expected);
          break;
        case Outcome::kNull:
          EXPECT_EQ(run.code, 0) << run.err;
          EXPECT_EQ(run.err, "");
          EXPECT_EQ(fs::read_symlink("OUT"), "/dev/null");
          EXPECT_TRUE(fs::is_character_file("/dev/null"));
          break;
        case Outcome::kFolder:
          EXPECT_EQ(run.code, 1);
          EXPECT_EQ(run.err, "carpng: OUT: is a folder\n");
          EXPECT_EQ(fs::symlink_status("OUT").type(), type);
          EXPECT_TRUE(fs::is_empty("OUT"));
          break;
        case Outcome::kTerminal:
          // Binary output to a terminal counts as a usage error, 2, and not as a file error, 1.
          // The palette is text and is shown.
          EXPECT_EQ(run.code, text ? 0 : 2) << run.err;
          EXPECT_EQ(run.err, text ? ""
                                  : std::string("carpng: OUT: a terminal; ") +
                                        (command[0] == "import" || command[0] == "default-car"
                                             ? "a car file"
                                             : "a PNG picture") +
                                        " is not written to one (redirect it or name a file) "
                                        "(see carpng --help)\n");
          // The terminal is in raw mode, so the text can be compared byte for byte with what went
          // into the file.
          EXPECT_EQ(terminal.Shown(), text ? expected : Bytes{});
          EXPECT_TRUE(fs::is_symlink("OUT"));
          break;
      }
      EXPECT_TRUE(HiddenFiles(folder.path()).empty()) << "a temporary file left behind";
    }
  }
}

TEST_F(CarpngTest, ImportWritesIntoAStreamWithoutForce) {
  const Bytes car = RandomCar(73);
  WriteAs(folder / "car.png", DrawCar(car, 1), Form::kRgb);
  ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
  StreamReader reader;
  reader.fd = ::open("PIPE", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The name is taken, but a FIFO loses nothing by being written into, so the import asks for no
  // --force as it would for a plain file.
  const ToolRun run = InProcess({"import", "car.png", "PIPE"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(reader.Received(), car);
}
#endif

#ifdef _WIN32
// Windows' devices: a bare NUL in any folder is the null device, written into and never replaced;
// any other device's name, and any with an extension (NUL.png is NUL too), is refused as the
// editor refuses it for a car, before any device is opened; a named pipe is a stream; a folder is
// refused.
TEST_F(CarpngTest, EveryCommandWritesIntoNulOrAPipeAndRefusesOtherDevicesAndFolders) {
  WriteCar("CAR.MAT", RandomCar(74));
  WriteAs(folder / "car.png", DrawCar(RandomCar(75), 2), Form::kRgb);
  fs::create_directory("cars");
  WriteCar("cars/ONE.MAT", RandomCar(76));
  fs::create_directory("DIR");
  const std::vector<std::vector<std::string>> commands = {
      {"export", "CAR.MAT", "OUT", "--scale", "2"},
      {"import", "car.png", "OUT", "--force"},
      {"sheet", "cars", "OUT", "--scale", "1"},
      {"palette", "gpl", "OUT"},
      {"default-car", "OUT", "--force"},
      {"import", "car.png", "OUT"},
  };
  // The process number keeps test runs that go on at the same time from meeting on one pipe name.
  const std::string pipe = "\\\\.\\pipe\\quardovin-carpng-" + std::to_string(GetCurrentProcessId());
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = command;
    std::replace(args.begin(), args.end(), std::string("OUT"), std::string("expected"));
    fs::remove("expected");
    ASSERT_EQ(InProcess(args).code, 0);
    const Bytes expected = ReadBytes("expected");
    fs::remove("expected");
    // One snapshot serves the whole round: no device, pipe or folder tried below may change
    // anything in the test's folder.
    const auto before = Snapshot(folder.path());
    for (const char* device : {"NUL", "nul", "DIR\\Nul", "cars/NUL"}) {
      SCOPED_TRACE(device);
      // Each target is put into a fresh copy of the command's words, because `args` no longer
      // holds OUT after the first replacement.
      std::replace_copy(command.begin(), command.end(), args.begin(), std::string("OUT"),
                        std::string(device));
      const ToolRun run = InProcess(args);
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Snapshot(folder.path()), before) << "a file made or changed";
    }
    for (const char* device : {"nul.png", "cars\\NUL.MAT", "con.mat", "CON", "COM1", "lpt1.png",
                               "PRN", "AUX.txt", "DIR/com9.mat"}) {
      SCOPED_TRACE(device);
      std::replace_copy(command.begin(), command.end(), args.begin(), std::string("OUT"),
                        std::string(device));
      const ToolRun run = InProcess(args);
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.err, "carpng: " + std::string(device) +
                             ": a name Windows keeps for a device (CON, NUL, COM1 ...), with any "
                             "extension, not a file; name another file (NUL alone writes "
                             "nothing)\n");
      EXPECT_TRUE(Snapshot(folder.path()) == before) << "a file made or changed";
    }
    // A pipe's reading end, read on a thread of its own while the tool writes.
    const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    Bytes received;
    // The pipe is made with buffers of size 0, so the tool's writes depend on someone reading at
    // the same time. That needs a thread, as the tool itself runs in this one.
    std::thread reader([&] {
      // The result is not looked at: the call fails if the tool connected before it was made, and
      // reading works just the same then.
      ConnectNamedPipe(server, nullptr);
      uint8_t buffer[4096];
      DWORD n = 0;
      // ReadFile fails once the tool has closed its end, and that is what ends the thread.
      while (ReadFile(server, buffer, sizeof buffer, &n, nullptr) && n > 0)
        received.insert(received.end(), buffer, buffer + n);
    });
    std::replace_copy(command.begin(), command.end(), args.begin(), std::string("OUT"), pipe);
    const ToolRun run = InProcess(args);
    // The thread writes to `received` and uses `server`, so it must be finished before the handle
    // is closed and the bytes are compared.
    reader.join();
    CloseHandle(server);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(received, expected);
    // A folder is refused.
    std::replace_copy(command.begin(), command.end(), args.begin(), std::string("OUT"),
                      std::string("DIR"));
    const ToolRun refused = InProcess(args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "carpng: DIR: is a folder\n");
    EXPECT_EQ(Snapshot(folder.path()), before);
  }
}
#endif

// --- standard input and output ---------------------------------------------------------------

TEST_F(CarpngTest, DashIsStandardInputAndOutput) {
  const Bytes car = RandomCar(80);
  WriteCar("CAR.MAT", car);
  fs::create_directory("cars");
  WriteCar("cars/ONE.MAT", car);
  // Each command with a file, then with "-": standard output must hold the file's bytes.
  const struct {
    std::vector<std::string> toFile;
    std::vector<std::string> toStdout;
    const char* input;  // standard input of the second run; none: empty
  } cases[] = {
      {{"export", "CAR.MAT", "x.png", "--scale", "3"},
       {"export", "CAR.MAT", "-", "--scale", "3"},
       nullptr},
      {{"export", "CAR.MAT", "x.png"}, {"export", "-", "-"}, "CAR.MAT"},
      {{"sheet", "cars", "x.png"}, {"sheet", "cars", "-"}, nullptr},
      {{"palette", "pal", "x.png"}, {"palette", "pal"}, nullptr},
      {{"palette", "txt", "x.png"}, {"palette", "txt", "-"}, nullptr},
      {{"import", "p.png", "x.png", "--force"}, {"import", "p.png", "-"}, nullptr},
#ifndef _WIN32
      // As /dev/stdout is, when standard output is a file: written into, not replaced.
      {{"export", "CAR.MAT", "x.png"}, {"export", "CAR.MAT", "STDOUT"}, nullptr},
#endif
  };
#ifndef _WIN32
  // The link is resolved by whoever opens it, so in the child it leads to the child's own standard
  // output, which AsProcess has sent to the capture file.
  fs::create_symlink("/proc/self/fd/1", "STDOUT");
#endif
  // The import case reads p.png, so it has to exist before the loop begins.
  ASSERT_EQ(AsProcess({"export", "CAR.MAT", "p.png"}).code, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toStdout[0] + " " + c.toStdout[1]);
    // Each round writes x.png again. The import case needs --force for that, because x.png is
    // already there from the rounds before it.
    ASSERT_EQ(AsProcess(c.toFile).code, 0);
    const ToolRun run = AsProcess(c.toStdout, c.input != nullptr ? folder / c.input : fs::path());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Compared as raw bytes, so a text mode that changed line ends on standard output would show
    // up as a damaged picture.
    EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), ReadBytes("x.png"));
  }
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink("STDOUT")) << "the link to standard output was replaced";
#endif
  // import - CAR2.MAT < x.png, as the import of the file.
  ASSERT_EQ(AsProcess({"export", "CAR.MAT", "x.png", "--scale", "5"}).code, 0);
  ASSERT_EQ(AsProcess({"import", "x.png", "CAR1.MAT"}).code, 0);
  const ToolRun run = AsProcess({"import", "-", "CAR2.MAT"}, folder / "x.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadBytes("CAR2.MAT"), ReadBytes("CAR1.MAT"));
  EXPECT_EQ(ReadBytes("CAR2.MAT"), car);
  // A dash taken for an ordinary name would have left a file called "-" behind.
  EXPECT_FALSE(fs::exists(folder / "-"));
}

#ifndef _WIN32  // a pseudo-terminal; windows_test.cpp gives carpng a console
TEST_F(CarpngTest, ATerminalGetsNoPngAndGivesNone) {
  WriteCar("CAR.MAT", RandomCar(81));
  fs::create_directory("cars");
  WriteCar("cars/ONE.MAT", RandomCar(82));
  Terminal terminal;
  const struct {
    std::vector<std::string> args;
    bool terminalIn;  // standard input is the terminal, not standard output
    const char* message;
  } cases[] = {
      {{"export", "CAR.MAT", "-"},
       false,
       "carpng: standard output: a terminal; a PNG picture is not written to one (redirect it "
       "or name a file) (see carpng --help)\n"},
      {{"sheet", "cars", "-", "--scale", "2"},
       false,
       "carpng: standard output: a terminal; a PNG picture is not written to one (redirect it "
       "or name a file) (see carpng --help)\n"},
      {{"import", "-", "NEW.MAT"},
       true,
       "carpng: standard input: a terminal; give a PNG picture through a pipe or name a file "
       "(see carpng --help)\n"},
      {{"export", "-", "x.png"},
       true,
       "carpng: standard input: a terminal; give a car file through a pipe or name a file "
       "(see carpng --help)\n"},
  };
  const auto before = Snapshot(folder.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // As input the terminal is opened by its path; as output the open descriptor is passed on.
    // Errors go to the capture file in either case, so anything the terminal shows must have come
    // from standard output.
    const ToolRun run =
        c.terminalIn ? AsProcess(c.args, terminal.Path()) : AsProcess(c.args, {}, terminal.Slave());
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(terminal.Shown(), Bytes{});
    EXPECT_EQ(Snapshot(folder.path()), before) << "files changed or left behind";
  }
  // A palette is text: it may be shown.
  const ToolRun run = AsProcess({"palette", "hex"}, {}, terminal.Slave());
  EXPECT_EQ(run.code, 0) << run.err;
  const Bytes shown = terminal.Shown();
  // 14 characters are the first two lines, each of six digits and a line end.
  EXPECT_EQ(std::string(shown.begin(), shown.end()).substr(0, 14), "000000\n0000aa\n");
}
#endif

// --- palettes ---------------------------------------------------------------------------------

TEST_F(CarpngTest, PalettesForPixelEditorsAreTheirFormatsByteForByte) {
  for (const char* format : {"gpl", "pal", "hex", "txt"}) {
    SCOPED_TRACE(format);
    const std::string name = std::string("quardovin.") + format;
    const ToolRun run = InProcess({"palette", format, name});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes written = ReadBytes(name);
    const Bytes fixture = test::ReadFileBytes(fs::path(CARPNG_PALETTES) / name);
    // Guards the comparison below, which would also hold between two empty files.
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(std::string(written.begin(), written.end()),
              std::string(fixture.begin(), fixture.end()));
  }
  // The fixtures themselves hold the 16 colours in order: the hex one, read back.
  const Bytes hex = test::ReadFileBytes(fs::path(CARPNG_PALETTES) / "quardovin.hex");
  std::istringstream lines(std::string(hex.begin(), hex.end()));
  std::string line;
  // The files written are compared only with the fixtures, so a wrong colour in both would go
  // unseen. Reading the hex fixture against the table in this test ties them to the display's
  // colours.
  for (uint32_t rgb : kVga) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(std::stoul(line, nullptr, 16), rgb);
  }
}

// --- nearest colours --------------------------------------------------------------------------

TEST_F(CarpngTest, ImportNearestMapsEachCellToTheNearestOfTheSixteen) {
  const Bytes car = RandomCar(90);
  // The 16 colours as a 6-bit DAC gives them (0xAA is 0xA8, 0x55 0x54, 0xFF 0xFC).
  Picture drawn = DrawCar(car, 3);
  // Drops alpha and clears the two low bits of each channel, which leaves six: 0xAA becomes 0xA8,
  // 0x55 becomes 0x54 and 0xFF becomes 0xFC.
  for (uint32_t& p : drawn.pixels) p = Opaque((p >> 8) & 0xFCFCFC);
  WriteAs(folder / "dac.png", drawn, Form::kRgb);
  // Black is 0 before and after the masking, so its cells are exact and are not counted as mapped.
  // Every other colour has at least one channel that changed.
  const int coloured =
      static_cast<int>(std::count_if(car.begin(), car.end(), [](uint8_t b) { return b != 0; }));
  const bool hasWhite = std::count(car.begin(), car.end(), 15) > 0;
  // The largest distance in the message below belongs to white: three channels off by 3 give the
  // square root of 27, about 5.196, shown as 5.2. Without a white cell the car would give a
  // smaller number and the message would not match.
  ASSERT_TRUE(hasWhite);
  ToolRun run = InProcess({"import", "dac.png", "DAC.MAT", "--nearest"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadBytes("DAC.MAT"), car);
  // White is the farthest: FCFCFC is sqrt(27) from FFFFFF.
  EXPECT_EQ(run.err, "carpng: dac.png: " + std::to_string(coloured) +
                         " of 450 cells mapped to the nearest of the 16 colours, the largest "
                         "distance 5.2\n");
  // Without it, import stays exact.
  run = InProcess({"import", "dac.png", "EXACT.MAT"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("is not one of the 16 colours"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("EXACT.MAT"));

  // The far-off case is close on purpose: 808080 is 42 a channel from AAAAAA and 43 from 555555,
  // so the distances are 72.7 and 74.5, and colour 7 wins. The last case shows that --nearest
  // excuses a wrong colour but not a pixel that is not opaque.
  const struct {
    const char* what;
    uint32_t colour;  // the first cell's new 0xRRGGBBAA
    int becomes;      // its colour number; -1: refused
    const char* err;  // the message's end
  } cases[] = {
      // 000055 is 85 from black (0) and from blue (1): the lower number.
      {"a tie", 0x000055FF, 0,
       "1 of 450 cells mapped to the nearest of the 16 colours, the largest distance 85.0\n"},
      {"exact colours", Opaque(kVga[9]), 9,
       "0 of 450 cells mapped to the nearest of the 16 colours, the largest distance 0.0\n"},
      {"far off", 0x808080FF, 7,
       "1 of 450 cells mapped to the nearest of the 16 colours, the largest distance 72.7\n"},
      {"translucent", Opaque(kVga[4]) - 1, -1,
       "left picture, column 1, row 1 (pixel 0, 0): alpha 254, not opaque\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes expected(450, 0);
    Picture picture = DrawCar(expected, 1);
    // At scale 1 a cell is one pixel, so this changes the whole first cell. The other 449 are
    // exact black, and the count in the message concerns this cell alone.
    picture.pixels[0] = c.colour;
    WriteAs(folder / "one.png", picture, Form::kRgba);
    fs::remove("ONE.MAT");
    run = InProcess({"import", "one.png", "ONE.MAT", "--nearest"});
    EXPECT_EQ(run.err, std::string("carpng: one.png: ") + c.err);
    if (c.becomes < 0) {
      EXPECT_EQ(run.code, 1);
      EXPECT_FALSE(fs::exists("ONE.MAT"));
      continue;
    }
    ASSERT_EQ(run.code, 0);
    expected[0] = static_cast<uint8_t>(c.becomes);
    EXPECT_EQ(ReadBytes("ONE.MAT"), expected);
  }
}

// --- one picture ------------------------------------------------------------------------------

TEST_F(CarpngTest, ExportDrawsOnePictureAloneForSmallIcons) {
  const Bytes car = RandomCar(95);
  WriteCar("CAR.MAT", car);
  // The offset is where the chosen picture begins in the car file: byte 0 for the left one, and 15
  // * 15 = 225 for the right one.
  for (const auto& [which, offset] : {std::pair{"left", 0}, std::pair{"right", 225}}) {
    SCOPED_TRACE(which);
    ToolRun run = InProcess({"export", "CAR.MAT", "one.png", "--picture", which, "--scale", "2"});
    ASSERT_EQ(run.code, 0) << run.err;
    Picture picture = ReadPicture(folder / "one.png");
    ASSERT_EQ(picture.width, 30u);
    ASSERT_EQ(picture.height, 30u);
    // Halving x and y gives the cell, and the column is multiplied by 15 as the file runs by
    // columns. Pixel (5, 3) is column 2, row 1: byte 31 for the left picture and 256 for the right
    // one.
    for (uint32_t y = 0; y < 30; ++y)
      for (uint32_t x = 0; x < 30; ++x)
        ASSERT_EQ(picture.At(x, y), Opaque(kVga[car[offset + (x / 2) * 15 + y / 2]]))
            << x << ", " << y;
    // 15 x 15 cells of 2 on a square of 32: one transparent pixel all round.
    run = InProcess({"export", "CAR.MAT", "icon.png", "--picture=" + std::string(which),
                     "--scale=2", "--square=32"});
    ASSERT_EQ(run.code, 0) << run.err;
    picture = ReadPicture(folder / "icon.png");
    ASSERT_EQ(picture.width, 32u);
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x) {
        // The picture is 30 pixels each way in a square of 32, so it covers 1..30 and leaves a
        // border of one pixel.
        const bool inside = x >= 1 && x < 31 && y >= 1 && y < 31;
        ASSERT_EQ(picture.At(x, y) & (inside ? 0xFFFFFFFFu : 0xFFu),
                  inside ? Opaque(kVga[car[offset + ((x - 1) / 2) * 15 + (y - 1) / 2]]) : 0u)
            << x << ", " << y;
      }
  }
}

// --- the command line's rules -----------------------------------------------------------------

TEST_F(CarpngTest, OptionsFollowGnuRules) {
  WriteCar("--odd.MAT", RandomCar(96));
  // A file name that begins with two dashes is read as an option and refused. The runs after it
  // show that -- is the way to name such a file, and that options have to stand before it.
  ASSERT_EQ(InProcess({"export", "--odd.MAT", "x.png", "--scale", "3"}).code, 2);
  ASSERT_EQ(InProcess({"export", "--", "--odd.MAT", "expected.png", "--scale", "3"}).code, 2)
      << "after --, --scale is a file name";
  ASSERT_EQ(InProcess({"export", "--scale", "3", "--", "--odd.MAT", "expected.png"}).code, 0);
  const Bytes expected = ReadBytes("expected.png");
  // --sc is the shortest form that can mean only --scale, since --square shares its first letter.
  // All three runs must give the same bytes as the option written in full.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"export", "--scale=3", "--", "--odd.MAT", "x.png"},
           {"export", "--sc", "3", "--", "--odd.MAT", "x.png"},
           {"export", "--scal=3", "--", "--odd.MAT", "x.png"},
       }) {
    SCOPED_TRACE(args[1]);
    fs::remove("x.png");
    const ToolRun run = InProcess(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadBytes("x.png"), expected);
  }
  // Options after the operands, abbreviated.
  WriteAs(folder / "car.png", DrawCar(RandomCar(97), 1), Form::kRgb);
  // The file exists, though empty, so an import without --force would be refused. Success
  // therefore proves that --fo was understood as --force.
  WriteCar("OLD.MAT", {});
  EXPECT_EQ(InProcess({"import", "car.png", "OLD.MAT", "--fo"}).code, 0);
  EXPECT_EQ(ReadBytes("OLD.MAT"), RandomCar(97));
}

// --- the contact sheet ----------------------------------------------------------------------

class SheetTest : public CarpngTest {
 protected:
  // Checks one tile: the car at (x0, y0) and the name below it in the 8 x 8 font.
  static void ExpectTile(const Picture& sheet, const Bytes& car, const std::string& name, int scale,
                         uint32_t x0, uint32_t y0, uint32_t nameY, int magnify) {
    // The assertions leave only this function when they fail, so the calling test goes on to its
    // next tile. The sheet's size has to be asserted before the call, because the pixels are read
    // without a bounds check.
    for (uint32_t y = 0; y < 15u * scale; ++y)
      for (uint32_t x = 0; x < 31u * scale; ++x)
        ASSERT_EQ(sheet.At(x0 + x, y0 + y), Opaque(kVga[std::max(0, ColourAt(car, scale, x, y))]))
            << name << " at " << x << ", " << y;
    int ink = 0;
    for (size_t i = 0; i < name.size(); ++i)
      for (uint32_t y = 0; y < 8u * magnify; ++y)
        for (uint32_t x = 0; x < 8u * magnify; ++x) {
          // Each font byte is a row of eight dots with the leftmost in the highest bit. Dividing
          // by `magnify` makes each dot a square: at 2, pixels 0 and 1 both test bit 0x80.
          const bool set =
              pc::kFont8x8[static_cast<uint8_t>(name[i])][y / magnify] & (0x80 >> (x / magnify));
          ink += set;
          ASSERT_EQ(sheet.At(x0 + static_cast<uint32_t>(i) * 8 * magnify + x, nameY + y),
                    Opaque(set ? 0xFFFFFF : 0x000000))
              << name << "[" << i << "] at " << x << ", " << y;
        }
    // A name whose glyphs were all blank would match a sheet with no name on it. At least one dot
    // must be set for the comparison to mean something.
    EXPECT_GT(ink, 0) << name;
  }
};

// A sheet under a car file's name in the folder it reads would be listed, and loaded, as a car:
// refused however the path names that folder, in any case; anywhere else, or under another name,
// it is written.
TEST_F(SheetTest, ASheetIsNeverWrittenUnderACarFilesNameInTheFolderItReads) {
  fs::create_directory("cars");
  fs::create_directory("other");
  WriteCar("cars/A.MAT", RandomCar(31));
  WriteCar("cars/B.MAT", RandomCar(32));
#ifndef _WIN32
  fs::create_directory_symlink("cars", "link");
#endif
  // The sheet of the two, as it is written where it may be.
  ASSERT_EQ(InProcess({"sheet", "cars", "other/sheet.png"}).code, 0);
  // The sheet as written outside the folder it reads. The permitted cases must give the same
  // bytes, which also shows that a file written among the cars has not been listed as one.
  const Bytes sheet = ReadBytes("other/sheet.png");
  const struct {
    const char* folder;
    const char* output;
    bool refused;
  } cases[] = {
      {"cars", "cars/c.mat", true},
      {"cars", "cars/C.MAT", true},
      {"cars", "cars/sheet.Mat", true},
      {"cars/", "cars/./c.mat", true},
      {"./cars", "other/../cars/c.mat", true},
#ifndef _WIN32
      {"cars", "link/c.mat", true},
      {"link", "cars/c.mat", true},
#endif
      {"cars", "cars/sheet.png", false},
      {"cars", "cars/LONGNAME9.mat", false},  // no DOS name: never listed
      {"cars", "cars/c.mat.png", false},
      {"cars", "other/c.mat", false},
      {"cars", "c.mat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.output);
    const auto before = Snapshot(folder.path());
    const ToolRun run = InProcess({"sheet", c.folder, c.output});
    if (c.refused) {
      // The names are refused in upper, lower and mixed case, and through a longer path or a link
      // to the folder. What counts is the folder a path leads to, not how it is spelled.
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.err, "carpng: " + std::string(c.output) + ": a car file's name in " + c.folder +
                             ", the folder read; the sheet is not written there\n");
      EXPECT_EQ(Snapshot(folder.path()), before);
      continue;
    }
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadBytes(c.output), sheet);
    // A permitted output may lie inside cars, so it is removed to give the next case the same
    // folder with the same two cars.
    fs::remove(folder / c.output);
  }
}

TEST_F(SheetTest, ThreeCarsInCatalogueOrderWithTheirNames) {
  fs::create_directory("cars");
  const Bytes a = RandomCar(21), b = RandomCar(22), zed = RandomCar(23);
  // The cars are written in an order other than the one they should appear in, so a sheet that
  // followed the order of creation would not pass.
  WriteCar("cars/ZED.MAT", zed);
  WriteCar("cars/b.mat", b);  // listed as B, as DOS reports it
  WriteCar("cars/A.MAT", a);
  // Not car files to the catalogue: a long name, another extension, a hidden file, a folder.
  for (const char* other : {"cars/LONGNAME9.MAT", "cars/A.BAK", "cars/.HIDDEN.MAT"})
    WriteCar(other, RandomCar(24));
  // A folder with a car file's name: the name alone would fit the catalogue, so the kind of entry
  // has to be looked at as well.
  fs::create_directory("cars/D.MAT");
  const fs::path before = fs::current_path();

  const ToolRun run = InProcess({"sheet", "cars", "sheet.png", "--scale", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The tool runs inside the test's process, so a change of folder that it didn't undo would
  // mislead every relative path used after it.
  EXPECT_EQ(fs::current_path(), before);
  const Picture sheet = ReadPicture(folder / "sheet.png");
  // Cells of 3: tiles 93 x 57 (car 93 x 45, 4 pixels, a name of 8), 8 apart and 8 from the edge.
  ASSERT_EQ(sheet.width, 8u + 3 * (93 + 8));
  ASSERT_EQ(sheet.height, 8u + 57 + 8);
  // The tiles start 93 + 8 = 101 pixels apart, at 8, 109 and 210. The names start at 8 + 45 + 4 =
  // 57, the top margin, the car and the space below it added up.
  ExpectTile(sheet, a, "A", 3, 8, 8, 57, 1);
  ExpectTile(sheet, b, "B", 3, 109, 8, 57, 1);
  ExpectTile(sheet, zed, "ZED", 3, 210, 8, 57, 1);
  // Between the tiles and around them: black.
  for (uint32_t y = 0; y < sheet.height; ++y)
    for (uint32_t x : {0u, 7u, 101u, 108u, 202u, 209u, 303u, 310u})
      ASSERT_EQ(sheet.At(x, y), Opaque(0)) << x << ", " << y;
}

TEST_F(SheetTest, RowsOfFourAndScaledNames) {
  // The sizes are written as sums so their parts can be seen. With five cars at scale 1 a tile is
  // 64 wide, as the name needs more room than the 31 pixels of the car, and the fifth car begins a
  // second row at x = 8. With fewer than four cars the sheet is only as wide as its tiles need.
  const struct {
    int cars;
    int scale;
    uint32_t width, height;  // of the sheet
    uint32_t lastX, lastY;   // the last tile's car
    uint32_t nameY;          // the last tile's name
    int magnify;             // of the font
  } cases[] = {
      // Cell 1: tiles as wide as eight characters (64), 15 + 12 high.
      {5, 1, 8 + 4 * 72, 8 + 2 * 35, 8, 8 + 35, 8 + 35 + 15 + 4, 1},
      // Cell 16: glyphs of 16 pixels, margins of 16, tiles of 496 x (240 + 24).
      {2, 16, 16 + 2 * 512, 16 + 264 + 16, 16 + 512, 16, 16 + 240 + 8, 2},
      {4, 8, 8 + 4 * 256, 8 + 140, 8 + 3 * 256, 8, 8 + 120 + 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cars) + " cars at scale " + std::to_string(c.scale));
    // The folder is emptied between cases, since cars left from a larger case would be added to
    // the next sheet.
    fs::remove_all("cars");
    fs::create_directory("cars");
    std::vector<Bytes> cars;
    for (int i = 0; i < c.cars; ++i) {
      cars.push_back(RandomCar(30 + i));
      WriteCar("cars/CAR" + std::to_string(i + 1) + ".MAT", cars.back());
    }
    const ToolRun run =
        InProcess({"sheet", "cars", "sheet.png", "--scale", std::to_string(c.scale)});
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture sheet = ReadPicture(folder / "sheet.png");
    ASSERT_EQ(sheet.width, c.width);
    ASSERT_EQ(sheet.height, c.height);
    // Only the last tile is checked. Its place depends on the number of tiles before it, on the
    // width of a tile and on the row break, so an error in any of these would move it.
    ExpectTile(sheet, cars.back(), "CAR" + std::to_string(c.cars), c.scale, c.lastX, c.lastY,
               c.nameY, c.magnify);
  }
}

TEST_F(SheetTest, ShortCarFilesAreLeftOutWithAWarning) {
  fs::create_directory("cars");
  const Bytes a = RandomCar(41), c = RandomCar(42);
  WriteCar("cars/A.MAT", a);
  WriteCar("cars/B.MAT", Bytes(449, 2));
  WriteCar("cars/C.MAT", c);
  WriteCar("cars/EMPTY.MAT", {});
  const ToolRun run = InProcess({"sheet", "cars", "sheet.png", "--scale", "2"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err,
            "carpng: warning: cars/B.MAT: 449 bytes, shorter than a car file; left out\n"
            "carpng: warning: cars/EMPTY.MAT: 0 bytes, shorter than a car file; left out\n");
  const Picture sheet = ReadPicture(folder / "sheet.png");
  // Two tiles of 64 + 8 and the left margin: the short files take no place on the sheet, and C
  // follows A directly.
  ASSERT_EQ(sheet.width, 8u + 2 * 72);
  ExpectTile(sheet, a, "A", 2, 8, 8, 8 + 30 + 4, 1);
  ExpectTile(sheet, c, "C", 2, 80, 8, 8 + 30 + 4, 1);
}

TEST_F(SheetTest, WarningsNameTheHostFile) {
  fs::create_directory("cars");
  Bytes foreign = RandomCar(43);
  // 0x42 is 66, and 66 modulo 16 is 2, so the car can be drawn and gets only a warning.
  foreign[7] = 0x42;
  WriteCar("cars/Foreign.mat", foreign);
  WriteCar("cars/short.Mat", Bytes(10, 1));
  const ToolRun run = InProcess({"sheet", "cars", "sheet.png"});
  ASSERT_EQ(run.code, 0) << run.err;
  // The catalogue shows names in upper case, but a warning has to give the name as it is spelled
  // in the folder, or the file would be hard to find where case matters.
  EXPECT_EQ(run.err,
            "carpng: warning: cars/Foreign.mat: bytes above 15 drawn as their colour modulo 16, as "
            "the editor shows them\n"
            "carpng: warning: cars/short.Mat: 10 bytes, shorter than a car file; left out\n");
}

// --- the command line as a process -----------------------------------------------------------

TEST_F(CarpngTest, HelpAndVersion) {
  ToolRun run = AsProcess({"--version"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(TextOf(run.out), std::string("carpng ") + CARPNG_VERSION + "\n");
  EXPECT_EQ(run.err, "");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> shows;  // lines the help holds
    std::vector<std::string> hides;  // lines it must not hold
  } cases[] = {
      {{"--help"},
       {"Usage: carpng COMMAND ARGUMENTS...",
        "  carpng export CAR.MAT OUT.png [--scale N] [--square SIZE]",
        "                [--picture left|right]",
        "  carpng import IN.png OUT.MAT [--force] [--nearest]",
        "  carpng sheet FOLDER OUT.png [--scale N]", "  carpng palette FORMAT [OUT]",
        "  carpng default-car OUT.MAT [--force]", "  carpng --help | --version | COMMAND --help"},
       {}},
      {{"export", "--help"},
       {"Usage:", "  carpng export CAR.MAT OUT.png [--scale N] [--square SIZE]",
        "                [--picture left|right]"},
       {"  carpng import IN.png OUT.MAT [--force] [--nearest]"}},
      {{"default-car", "--help"},
       {"  carpng default-car OUT.MAT [--force]"},
       {"  carpng sheet FOLDER OUT.png [--scale N]"}},
      // After operands, abbreviated, or as -h: GNU rules.
      {{"import", "a.png", "B.MAT", "--he"},
       {"  carpng import IN.png OUT.MAT [--force] [--nearest]"},
       {"  carpng sheet FOLDER OUT.png [--scale N]"}},
      {{"palette", "-h"},
       {"  carpng palette FORMAT [OUT]"},
       {"  carpng sheet FOLDER OUT.png [--scale N]"}},
      {{"sheet", "--help"},
       {"  carpng sheet FOLDER OUT.png [--scale N]"},
       {"  carpng palette FORMAT [OUT]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
    run = AsProcess(c.args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    // The line end put in front lets the first line be found in the same way as the others.
    // Looking for a line between two line ends matches whole lines only, so a longer line that
    // contains the text doesn't count.
    const std::string lines = "\n" + TextOf(run.out);
    for (const auto& line : c.shows)
      EXPECT_NE(lines.find("\n" + line + "\n"), std::string::npos) << line;
    for (const auto& line : c.hides)
      EXPECT_EQ(lines.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_NE(run.out.find("Exit status: 0 done, 1 a file error, 2 a usage error"),
              std::string::npos);
    // Every line fits a terminal of 80 columns.
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST_F(CarpngTest, ErrorsAreOneLineWithTheirExitCodeAndWriteNothing) {
  const Bytes car = RandomCar(50), old = RandomCar(51);
  WriteCar("CAR.MAT", car);
  WriteCar("OLD.MAT", old);
  WriteCar("SHORT.MAT", Bytes(100, 1));
  WriteAs(folder / "good.png", DrawCar(car, 2), Form::kRgb);
  {
    Picture wrong = DrawCar(car, 2);
    // The width is lowered first, and the loop then copies 61 pixels of each row while still
    // stepping through the old rows of 62. The result is a proper picture whose size fits no whole
    // cell size.
    wrong.width = 31 * 2 - 1;  // drop the last column, row by row
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < wrong.height; ++y)
      for (uint32_t x = 0; x < wrong.width; ++x) pixels.push_back(wrong.pixels[y * 62 + x]);
    wrong.pixels = pixels;
    WriteAs(folder / "wide.png", wrong, Form::kRgb);
    Picture offPalette = DrawCar(car, 2);
    // Pixel 5 of the top row is at scale 2 in column 3, row 1 of the left picture. 0x808080 has no
    // exact match among the 16 colours.
    offPalette.pixels[5] = 0x808080FF;
    WriteAs(folder / "grey80.png", offPalette, Form::kRgb);
    Picture translucent = DrawCar(car, 2);
    // The last pixel of the 62 x 30 drawing, (61, 29). Taking away 0xFF and adding 0x10 leaves the
    // colour as it is and sets alpha to 16.
    translucent.pixels[30 * 62 - 1] = Opaque(kVga[car[449]]) - 0xFF + 0x10;
    WriteAs(folder / "glass.png", translucent, Form::kRgba);
  }
  Bytes png = test::ReadFileBytes(folder / "good.png");
  test::WriteFileBytes(folder / "cut.png",
                       Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
  // An IEND chunk has no data and is 12 bytes long, so this removes exactly that chunk. All the
  // image data is still there, yet the file must count as truncated.
  test::WriteFileBytes(folder / "noend.png", Bytes(png.begin(), png.end() - 12));
  // Five of the signature's eight bytes: too short to be a PNG, but a correct beginning of one, so
  // it is called truncated and not something else.
  test::WriteFileBytes(folder / "sig.png", Bytes(png.begin(), png.begin() + 5));
  Bytes damaged = png;
  // Byte 20 is the first byte of the height: 8 of signature, 4 of length, 4 of type and 4 of width
  // come before it. The message must be about the CRC and not about the odd height.
  damaged[20] ^= 0x01;  // inside IHDR: its CRC no longer matches
  test::WriteFileBytes(folder / "damaged.png", damaged);
  // 7967 x 3855 has the right proportions for a car, with cells of 257, so the size itself is the
  // only thing wrong with the header.
  test::WriteFileBytes(folder / "huge.png", PngClaiming(31 * 257, 15 * 257));
  fs::create_directory("empty");
#ifndef _WIN32
  // Nothing ever writes to this FIFO, so a tool that opened it and waited for data would hang. It
  // has to be recognised as no plain file beforehand.
  ASSERT_EQ(mkfifo((folder / "pipe.mat").c_str(), 0644), 0);
#endif
  // Enough cars that a sheet of cells of 64 would pass 2^28 pixels: 29 rows of 4.
  fs::create_directory("many");
  // The cars alone would make 7936 x 27840 pixels, about 221 million, which is still below the 268
  // million of 2^28. The names and the spaces around the tiles are needed to pass it, so the
  // number of cars can't be lowered much.
  for (int i = 0; i < 29 * 4; ++i) WriteCar("many/C" + std::to_string(i) + ".MAT", car);

  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      // Usage errors.
      {{}, 2, "carpng: no command given (see carpng --help)"},
      {{"draw", "a", "b"}, 2, "carpng: unknown command 'draw' (see carpng --help)"},
      {{"--frobnicate"}, 2, "carpng: unknown option '--frobnicate' (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--force"},
       2,
       "carpng: unknown option '--force' for export (see carpng --help)"},
      {{"import", "good.png", "NEW.MAT", "--scale", "2"},
       2,
       "carpng: unknown option '--scale' for import (see carpng --help)"},
      {{"export", "CAR.MAT"},
       2,
       "carpng: export takes CAR.MAT OUT.png, got 1 file name (see carpng --help)"},
      {{"sheet", "a", "b", "c"},
       2,
       "carpng: sheet takes FOLDER OUT.png, got 3 file names (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--scale"},
       2,
       "carpng: --scale needs a value (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--scale", "0"},
       2,
       "carpng: bad scale '0': N must be 1..64 (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--scale", "65"},
       2,
       "carpng: bad scale '65': N must be 1..64 (see carpng --help)"},
      {{"sheet", "empty", "out.png", "--scale=x2"},
       2,
       "carpng: bad scale 'x2': N must be 1..64 (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--scale", "-3"},
       2,
       "carpng: bad scale '-3': N must be 1..64 (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--square", "123"},
       2,
       "carpng: --square 123 is smaller than the picture's width 248 (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--picture", "left", "--square", "100", "--scale", "7"},
       2,
       "carpng: --square 100 is smaller than the picture's width 105 (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--picture=both"},
       2,
       "carpng: bad picture 'both': left or right (see carpng --help)"},
      {{"export", "CAR.MAT", "out.png", "--s", "3"},
       2,
       "carpng: ambiguous option '--s': --scale, --square (see carpng --help)"},
      {{"import", "good.png", "NEW.MAT", "--force=yes"},
       2,
       "carpng: --force takes no value (see carpng --help)"},
      {{"import", "good.png", "NEW.MAT", "--ne=1"},
       2,
       "carpng: --nearest takes no value (see carpng --help)"},
      {{"import", "-q", "good.png", "NEW.MAT"},
       2,
       "carpng: unknown option '-q' for import (see carpng --help)"},
      {{"palette", "act"},
       2,
       "carpng: unknown palette format 'act': gpl, pal, hex or txt (see carpng --help)"},
      {{"palette", "gpl", "a", "b"},
       2,
       "carpng: palette takes FORMAT [OUT], got 3 file names (see carpng --help)"},
      // File errors.
      {{"import", "missing.png", "NEW.MAT"}, 1, "carpng: missing.png: No such file or directory"},
      {{"import", "empty", "NEW.MAT"}, 1, "carpng: empty: is a folder"},
      {{"import", "CAR.MAT", "NEW.MAT"}, 1, "carpng: CAR.MAT: not a PNG file"},
      {{"import", "cut.png", "NEW.MAT"}, 1, "carpng: cut.png: truncated PNG file"},
      {{"import", "noend.png", "NEW.MAT"}, 1, "carpng: noend.png: truncated PNG file"},
      {{"import", "sig.png", "NEW.MAT"}, 1, "carpng: sig.png: truncated PNG file"},
      {{"import", "damaged.png", "NEW.MAT"},
       1,
       "carpng: damaged.png: damaged PNG file (IHDR: CRC error)"},
      {{"import", "huge.png", "NEW.MAT"}, 1, "carpng: huge.png: 7967 x 3855 pixels is too large"},
      {{"import", "wide.png", "NEW.MAT"},
       1,
       "carpng: wide.png: wrong size 61 x 30: a car image is 31s x 15s pixels for a whole cell "
       "size s"},
      {{"import", "grey80.png", "NEW.MAT"},
       1,
       "carpng: grey80.png: left picture, column 3, row 1 (pixel 5, 0): colour #808080 is not one "
       "of the 16 colours"},
      {{"import", "glass.png", "NEW.MAT"},
       1,
       "carpng: glass.png: right picture, column 15, row 15 (pixel 61, 29): alpha 16, not opaque"},
      {{"import", "good.png", "OLD.MAT"},
       1,
       "carpng: OLD.MAT: already exists (use --force to replace it)"},
      {{"export", "missing.mat", "out.png"}, 1, "carpng: missing.mat: No such file or directory"},
      {{"export", "SHORT.MAT", "out.png"},
       1,
       "carpng: SHORT.MAT: 100 bytes, shorter than a car file (450 bytes)"},
      {{"export", "good.png", "OLD.MAT"},
       1,
       "carpng: good.png: a PNG picture, not a car file (import reads it)"},
      {{"sheet", "nowhere", "out.png"}, 1, "carpng: nowhere: No such file or directory"},
      {{"sheet", "CAR.MAT", "out.png"}, 1, "carpng: CAR.MAT: Not a directory"},
      {{"export", "CAR.MAT", "empty"}, 1, "carpng: empty: is a folder"},
      {{"palette", "hex", "empty"}, 1, "carpng: empty: is a folder"},
      {{"import", "-", "NEW.MAT"}, 1, "carpng: standard input: not a PNG file"},
      {{"export", "-", "out.png"},
       1,
       "carpng: standard input: 0 bytes, shorter than a car file (450 bytes)"},
      {{"sheet", "empty", "out.png"}, 1, "carpng: empty: no car files"},
#ifdef _WIN32
      {{"export", "nul.mat", "out.png"}, 1, "carpng: nul.mat: not a plain file"},
#else
      {{"export", "pipe.mat", "out.png"}, 1, "carpng: pipe.mat: not a plain file"},
#endif
      {{"sheet", "many/", "out.png", "--scale", "64"},
       2,
       "carpng: a sheet of 116 cars at --scale 64 is too large; use a smaller scale (see carpng "
       "--help)"},
  };
  // Taken once for all cases, as none of them may change the folder. A case that did would make
  // the ones after it fail as well, so the first failure is the one to look at.
  const auto before = Snapshot(folder.path());
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += " " + a;
    SCOPED_TRACE("carpng" + line);
    const ToolRun run = AsProcess(c.args);
    EXPECT_EQ(run.code, c.code);
    // The whole of standard error is compared, so a second line, a missing line end or an added
    // warning fails the case.
    EXPECT_EQ(run.err, std::string(c.message) + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(folder.path()), before) << "files changed or left behind";
  }
}

TEST_F(CarpngTest, TheProcessWritesWhatItWasAskedFor) {
  const Bytes car = RandomCar(60);
  WriteCar("CAR.MAT", car);
  const struct {
    std::vector<std::string> args;
  } steps[] = {
      {{"export", "CAR.MAT", "car.png", "--scale", "5"}},
      {{"import", "car.png", "BACK.MAT"}},
      {{"default-car", "DEFAULT.MAT"}},
  };
  // The steps depend on their order: the import reads the picture that the export wrote just
  // before.
  for (const auto& step : steps) {
    const ToolRun run = AsProcess(step.args);
    EXPECT_EQ(run.code, 0) << step.args[0] << ": " << run.err;
    EXPECT_EQ(run.err, "");
  }
  // 31 cells of 5 pixels are 155, which shows that the --scale given on a real command line was
  // used and not the default of 8.
  EXPECT_EQ(ReadPicture(folder / "car.png").width, 155u);
  EXPECT_EQ(ReadBytes("BACK.MAT"), car);
  EXPECT_EQ(ReadBytes("DEFAULT.MAT"), DefaultCar());
}

}  // namespace
