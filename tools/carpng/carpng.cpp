// The commands of carpng: their arguments, the files they read and write, and their messages.
#include "tools/carpng/carpng.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>

#include "carfile/car_format.h"
#include "carfile/car_picture.h"
#include "carfile/default_pictures.h"
#include "platform/png_io.h"
#include "tools/carpng/car_folder.h"
#include "tools/carpng/car_image.h"
#include "tools/carpng/file_io.h"

#ifndef CARPNG_VERSION
#error "CARPNG_VERSION comes from the project's version"
#endif

namespace carpng {

namespace {

// The cell size without --scale.
constexpr int kDefaultScale = 8;
// The largest cell size import takes: a car image of 7936 x 3840 pixels.
constexpr uint32_t kMaxImportScale = 256;
// The largest PNG file import reads.
constexpr size_t kMaxPngBytes = size_t{256} << 20;
// The largest square --square makes.
constexpr uint32_t kMaxSquare = 4096;
// The most pixels a contact sheet may have (one byte each while it is drawn).
constexpr uint64_t kMaxSheetPixels = uint64_t{1} << 28;

// The first bytes of every PNG file.
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What --help prints.
constexpr std::string_view kHelp =
    "Usage: carpng COMMAND ARGUMENTS...\n"
    "Quardovin car files to and from PNG pictures.\n"
    "\n"
    "  carpng export CAR.MAT OUT.png [--scale N] [--square SIZE]\n"
    "      Writes both pictures of the car side by side (left, a gap of one cell, right)\n"
    "      as a 16-colour indexed PNG, each cell N x N pixels (default 8): 31N x 15N.\n"
    "      --square SIZE centres them on a transparent SIZE x SIZE square (for icons).\n"
    "  carpng import IN.png OUT.MAT [--force]\n"
    "      Reads a picture of that layout at any whole cell size up to 256 (indexed, RGB,\n"
    "      RGBA or grey), every cell one of the 16 colours and opaque, and writes the\n"
    "      450-byte car file. An existing OUT.MAT is replaced only with --force.\n"
    "  carpng sheet FOLDER OUT.png [--scale N]\n"
    "      Draws every car file of FOLDER, in the order of the editor's list of cars,\n"
    "      4 cars a row, each with its name below; files shorter than a car are left out.\n"
    "  carpng --help | --version\n"
    "\n"
    "N is 1 to 64. Exit status: 0 done, 1 a file error, 2 a usage error.\n";

// What a command's command line gave.
struct Options {
  // The names in the order typed. Commands index this list without checking its size, relying on
  // ParseArguments having matched it to the command's fileCount.
  std::vector<std::string> files;
  int scale = kDefaultScale;
  bool force = false;
  // Unset means no square at all; a parsed size is at least 1, so there is no zero to treat
  // specially.
  std::optional<uint32_t> square;
};

// A command: its name, the files it takes and the options it knows.
struct Command {
  std::string_view name;
  std::string_view files;  // for messages: "CAR.MAT OUT.png"
  // The exact number of names, neither a minimum nor a maximum. Raising an index used in a run
  // function means raising this too.
  size_t fileCount;
  // An option whose flag is false here is reported as unknown for that command rather than
  // ignored.
  bool takesScale;
  bool takesForce;
  bool takesSquare;
  // Returns the process's exit status, and has already written its own message to `err` when that
  // is not success.
  int (*run)(const Options&, std::ostream& err);
};

// The text with control characters (a file name's newline) shown as '?', to stay on one line.
std::string OneLine(std::string text) {
  // The test c >= 0 matters where char is signed: the bytes of a UTF-8 name above 0x7F are
  // negative there, and without it they would all turn into '?'.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }, '?');
  return text;
}

// Reports an error: one line on `err`.
int Fail(std::ostream& err, int code, const std::string& message) {
  // OneLine runs over the whole message, so a file name or option quoted in it can't break the
  // line; the newline is added after that.
  err << "carpng: " << OneLine(message) << "\n";
  return code;
}

// For a command line that can't be carried out as given. Export and Sheet also use it once they
// know the picture's size, so a usage error can follow a successful read.
int UsageError(std::ostream& err, const std::string& message) {
  return Fail(err, kExitUsage, message + " (see carpng --help)");
}

// Leaves the exit status alone: a command that only warned still returns success.
void Warn(std::ostream& err, const std::string& message) {
  err << "carpng: warning: " << OneLine(message) << "\n";
}

// A whole number from min to max, written in plain digits.
bool ParseNumber(std::string_view text, uint32_t min, uint32_t max, uint32_t& value) {
  // Nine digits at most keeps the sum below within 32 bits: 999999999 fits, while a ten-digit
  // number could wrap round into the allowed range. Signs, spaces and an empty text are refused;
  // leading zeros are accepted.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = 0;
  for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
  // `value` has been set even when the range check fails, so callers use it only after true. With
  // a maximum of 64, "640" leaves 640 behind and returns false.
  return value >= min && value <= max;
}

bool StartsWithPngSignature(const std::vector<uint8_t>& bytes) {
  // The size is compared first so that memcmp doesn't read past the end of a short or empty file.
  return bytes.size() >= sizeof kPngSignature &&
         std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

std::string Bytes(size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The car held by the first bytes of a car file; false when they are too few.
bool CarFromBytes(const std::vector<uint8_t>& bytes, CarBytes& car) {
  // Extra bytes after the car are accepted and ignored. On false `car` is left as it was.
  if (bytes.size() < car_format::kFileSize) return false;
  std::copy_n(bytes.begin(), car_format::kFileSize, car.begin());
  return true;
}

void WarnOfForeignColours(std::ostream& err, const std::string& path, const CarBytes& car) {
  // One warning per car however many such bytes it has; a byte of 17, for example, is drawn as
  // colour 1. The car itself isn't changed.
  if (HasForeignColours(car))
    Warn(err, path + ": bytes above 15 drawn as their colour modulo 16, as the editor shows them");
}

// Encodes and writes a PNG, replacing what is there.
int WritePng(std::ostream& err, const std::string& path, const IndexedImage& image) {
  std::vector<uint8_t> file;
  std::string reason;
  // The whole PNG is built in memory before the target is touched, so a failed encoding leaves an
  // existing file as it was.
  if (!EncodeIndexedPng(image, file, reason))
    return Fail(err, kExitFileError, path + ": " + reason);
  if (WriteFileAtomically(path, file, true, reason) != WriteResult::kWritten)
    return Fail(err, kExitFileError, path + ": cannot write: " + reason);
  return kExitSuccess;
}

// Writes a car file, replacing an existing file only when `force` says so.
int WriteCar(std::ostream& err, const std::string& path, const CarBytes& car, bool force) {
  std::string reason;
  // There is no default case, so that a compiler can point out a result added to WriteResult
  // later. kFailed leaves the switch for the shared message below, the one that needs `reason`.
  switch (WriteFileAtomically(path, car, force, reason)) {
    case WriteResult::kWritten:
      return kExitSuccess;
    case WriteResult::kExists:
      return Fail(err, kExitFileError, path + ": already exists (use --force to replace it)");
    case WriteResult::kFailed:
      break;
  }
  return Fail(err, kExitFileError, path + ": cannot write: " + reason);
}

int Export(const Options& options, std::ostream& err) {
  const std::string& carPath = options.files[0];
  const std::string& pngPath = options.files[1];
  std::vector<uint8_t> bytes;
  std::string reason;
  // The start of a car file is enough to tell a PNG given by mistake.
  if (!ReadFileStart(carPath, car_format::kFileSize, bytes, reason))
    return Fail(err, kExitFileError, carPath + ": " + reason);
  // Tested before the length, so that a PNG shorter than a car file also gets this message and not
  // the one about its size.
  if (StartsWithPngSignature(bytes))
    return Fail(err, kExitFileError, carPath + ": a PNG picture, not a car file (import reads it)");
  CarBytes car{};
  // When this fails, the read ended at the end of the file before reaching its limit, so the size
  // in the message is the file's real size.
  if (!CarFromBytes(bytes, car))
    return Fail(err, kExitFileError,
                carPath + ": " + Bytes(bytes.size()) + ", shorter than a car file (" +
                    Bytes(car_format::kFileSize) + ")");
  WarnOfForeignColours(err, carPath, car);
  IndexedImage image = CarImage(car, options.scale);
  if (options.square) {
    // The width alone is enough to check, as the picture is 31 cells wide and 15 high. At the
    // default scale it is 248 x 120, so 247 is refused and 248 fits with no margin at the sides.
    if (*options.square < image.width)
      return UsageError(err, "--square " + std::to_string(*options.square) +
                                 " is smaller than the picture's width " +
                                 std::to_string(image.width));
    image = CentreOnSquare(image, *options.square);
  }
  return WritePng(err, pngPath, image);
}

int Import(const Options& options, std::ostream& err) {
  const std::string& pngPath = options.files[0];
  const std::string& carPath = options.files[1];
  std::vector<uint8_t> bytes;
  std::string reason;
  // Asks for one byte more than the limit: a file of exactly the limit passes, while a larger one
  // fills the extra byte and is refused below without being read to its end.
  if (!ReadFileStart(pngPath, kMaxPngBytes + 1, bytes, reason))
    return Fail(err, kExitFileError, pngPath + ": " + reason);
  if (bytes.size() > kMaxPngBytes)
    return Fail(err, kExitFileError, pngPath + ": larger than " + Bytes(kMaxPngBytes));
  RgbaImage image;
  // The limits are in pixels, the grid's columns and rows times the largest cell, so a small file
  // that claims huge dimensions is refused by the decoder.
  if (!DecodePng(bytes, kImageColumns * kMaxImportScale, kImageRows * kMaxImportScale, image,
                 reason))
    return Fail(err, kExitFileError, pngPath + ": " + reason);
  CarBytes car{};
  if (!CarFromImage(image, car, reason)) return Fail(err, kExitFileError, pngPath + ": " + reason);
  // The target is first touched here, after the picture has been read, decoded and turned into a
  // car, so a bad picture can't cost the user an existing car file.
  return WriteCar(err, carPath, car, options.force);
}

int Sheet(const Options& options, std::ostream& err) {
  const std::string& folder = options.files[0];
  const std::string& pngPath = options.files[1];
  std::vector<FolderCar> found;
  std::string reason;
  if (!ReadCarFolder(folder, found, reason))
    return Fail(err, kExitFileError, folder + ": " + reason);
  std::vector<SheetCar> cars;
  for (const FolderCar& file : found) {
    // Used in messages only. The slash is added when missing, so "cars" and "cars/" both give
    // "cars/A.MAT".
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + file.fileName;
    // The label under the picture is file.name, while messages use file.fileName, which can be
    // found on disk.
    SheetCar car{file.name, {}};
    if (!CarFromBytes(file.bytes, car.car)) {
      // A short file is skipped, not an error, so one stray file doesn't stop the sheet; the
      // others keep the order ReadCarFolder gave them.
      Warn(err, path + ": " + Bytes(file.bytes.size()) + ", shorter than a car file; left out");
      continue;
    }
    WarnOfForeignColours(err, path, car.car);
    cars.push_back(std::move(car));
  }
  if (cars.empty()) return Fail(err, kExitFileError, folder + ": no car files");
  const SheetLayout layout = LayOutSheet(cars.size(), options.scale);
  // The layout is worked out first, so that a sheet that is too large is refused before
  // ContactSheet makes its image. The product is taken in 64 bits so that it can't wrap and slip
  // under the limit.
  if (uint64_t{layout.width} * layout.height > kMaxSheetPixels)
    return UsageError(err, "a sheet of " + std::to_string(cars.size()) + " cars at --scale " +
                               std::to_string(options.scale) +
                               " is too large; use a smaller scale");
  return WritePng(err, pngPath, ContactSheet(cars, options.scale));
}

// Writes the editor's default car, as the build's icon starts from it.
int DefaultCar(const Options& options, std::ostream& err) {
  CarBytes car{};
  SetDefaultLeftPicture();
  // Both setters fill the same pictureBuffer, so the left picture has to be copied out before the
  // right one is made. The copy is as long as the buffer, which must fit in the car from each
  // offset.
  std::copy(pictureBuffer.begin(), pictureBuffer.end(), car.begin() + car_format::kLeftOffset);
  SetDefaultRightPicture();
  std::copy(pictureBuffer.begin(), pictureBuffer.end(), car.begin() + car_format::kRightOffset);
  return WriteCar(err, options.files[0], car, options.force);
}

// The commands, by the name the command line gives.
constexpr Command kCommands[] = {
    {"export", "CAR.MAT OUT.png", 2, true, false, true, Export},
    {"import", "IN.png OUT.MAT", 2, false, true, false, Import},
    {"sheet", "FOLDER OUT.png", 2, true, false, false, Sheet},
    // Not in the help: the build makes the icon's car file with it.
    {"default-car", "OUT.MAT", 1, false, true, false, DefaultCar},
};

// Reads a command's arguments; a message for the first that is wrong.
bool ParseArguments(const Command& command, const std::vector<std::string>& args, Options& options,
                    std::string& error) {
  bool optionsEnded = false;
  // Starts at 1 because args[0] is the command's own name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as file names, and so does everything after "--".
    // Options may stand before, between or after the names.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto equals = arg.find('=');
    // Without '=' the position is npos and substr gives the whole argument, so "--scale=16" and
    // "--scale 16" both end up with the name "--scale".
    const std::string name = arg.substr(0, equals);
    const bool takesValue =
        (name == "--scale" && command.takesScale) || (name == "--square" && command.takesSquare);
    // "--force=yes" doesn't match here and falls through to the unknown option message, as the
    // option takes no value.
    if (name == "--force" && command.takesForce && equals == std::string::npos) {
      options.force = true;
      continue;
    }
    if (!takesValue) {
      error = "unknown option '" + arg + "' for " + std::string(command.name);
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Moves the loop on past the value so it isn't read again as a file name. Whatever follows
      // is taken, so "--scale --force" complains of a bad scale.
      value = args[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
    uint32_t number = 0;
    if (name == "--scale") {
      if (!ParseNumber(value, kMinScale, kMaxScale, number)) {
        error = "bad scale '" + value + "': N must be " + std::to_string(kMinScale) + ".." +
                std::to_string(kMaxScale);
        return false;
      }
      // The range check makes the cast to int lossless. A repeated option overwrites the earlier
      // one, so the last wins.
      options.scale = static_cast<int>(number);
    } else {
      // Reached only for --square, the other option that takes a value. Whether the size holds the
      // picture depends on the scale, which may come later, so Export checks that.
      if (!ParseNumber(value, 1, kMaxSquare, number)) {
        error = "bad square size '" + value + "': SIZE must be 1.." + std::to_string(kMaxSquare);
        return false;
      }
      options.square = number;
    }
  }
  if (options.files.size() != command.fileCount) {
    error = std::string(command.name) + " takes " + std::string(command.files) + ", got " +
            std::to_string(options.files.size()) +
            (options.files.size() == 1 ? " file name" : " file names");
    return false;
  }
  return true;
}

}  // namespace

int RunCarpng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "no command given");
  const std::string& first = args[0];
  // Looked for only as the first argument: after a command name, "--help" is an unknown option.
  // The text goes to `out`, while errors and warnings go to `err`.
  if (first == "--help" || first == "-h") {
    out << kHelp;
    return kExitSuccess;
  }
  if (first == "--version") {
    out << "carpng " CARPNG_VERSION "\n";
    return kExitSuccess;
  }
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const Command& c) { return c.name == first; });
  if (command == std::end(kCommands)) {
    // Only chooses the wording: a lone "-" is called an unknown command, "-x" an unknown option.
    if (first.size() > 1 && first[0] == '-')
      return UsageError(err, "unknown option '" + first + "'");
    return UsageError(err, "unknown command '" + first + "'");
  }
  Options options;
  std::string error;
  // All arguments are checked before the command runs, so a mistake in the last one is reported
  // before any file is opened.
  if (!ParseArguments(*command, args, options, error)) return UsageError(err, error);
  return command->run(options, err);
}

}  // namespace carpng
