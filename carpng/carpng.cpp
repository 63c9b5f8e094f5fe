// The commands of carpng: their arguments, the files they read and write, and their messages.
#include "carpng/carpng.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>

#include "carpng/car_folder.h"
#include "carpng/car_image.h"
#include "carpng/palette_files.h"
#include "os/command_files.h"
#include "os/file_info.h"
#include "os/png_io.h"
#include "os/standard_streams.h"
#include "os/system_paths.h"
#include "pc/dos_system.h"
#include "program/carfile/car_format.h"
#include "program/carfile/car_picture.h"
#include "program/carfile/default_pictures.h"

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

// The first line of every help.
constexpr std::string_view kUsage = "Usage: carpng COMMAND ARGUMENTS...\n";

// What each command's --help prints below "Usage:", and carpng --help for all of them; every
// line within 80 columns.
constexpr std::string_view kExportUsage =
    "  carpng export CAR.MAT OUT.png [--scale N] [--square SIZE]\n"
    "                [--picture left|right]\n"
    "      Writes both pictures of the car side by side (left, a gap of one cell,\n"
    "      right) as a 16-colour indexed PNG, each cell N x N pixels (default 8):\n"
    "      31N x 15N. --picture left|right draws that picture alone: 15N x 15N (for\n"
    "      small icons). --square SIZE centres the drawing on a transparent\n"
    "      SIZE x SIZE square.\n";
constexpr std::string_view kImportUsage =
    "  carpng import IN.png OUT.MAT [--force] [--nearest]\n"
    "      Reads a picture of that layout at any whole cell size up to 256 (indexed,\n"
    "      RGB, RGBA or grey), every cell of one colour and opaque, and writes the\n"
    "      450-byte car file. Each cell must be one of the 16 colours; --nearest\n"
    "      gives it the nearest of the 16 instead and says how many cells it\n"
    "      changed. An existing OUT.MAT is replaced only with --force.\n";
constexpr std::string_view kSheetUsage =
    "  carpng sheet FOLDER OUT.png [--scale N]\n"
    "      Draws every car file of FOLDER, in the order of the editor's list of\n"
    "      cars, 4 cars a row, each with its name below; files shorter than a car\n"
    "      are left out.\n";
constexpr std::string_view kPaletteUsage =
    "  carpng palette FORMAT [OUT]\n"
    "      Writes the 16 colours in the order of their numbers as a palette for\n"
    "      pixel editors, to standard output without OUT: gpl (GIMP, Aseprite,\n"
    "      Krita), pal (JASC-PAL: GrafX2, Aseprite, Paint Shop Pro), hex (one\n"
    "      rrggbb a line) or txt (Paint.NET).\n";
constexpr std::string_view kDefaultCarUsage =
    "  carpng default-car OUT.MAT [--force]\n"
    "      Writes the editor's default car, the one a new car starts from (the\n"
    "      icons are drawn from it). An existing OUT.MAT is replaced only with\n"
    "      --force.\n";
// What every help ends with.
constexpr std::string_view kHelpEnd =
    "\n"
    "N is 1 to 64. '-' as an input reads standard input, as an output writes\n"
    "standard output; PNG pictures and car files are never written to a terminal.\n"
    "An output that is a device, a FIFO or a socket is written into, a folder is\n"
    "refused, and a file is replaced whole or not at all; an output that is the\n"
    "command's input is refused.\n"
    "Exit status: 0 done, 1 a file error, 2 a usage error (a terminal for binary\n"
    "data too).\n";

// The ids getopt_long gives the long options; -h is 'h'.
enum OptionId : int {
  kOptionScale = 256,
  kOptionSquare,
  kOptionPicture,
  kOptionForce,
  kOptionNearest,
  kOptionVersion
};

// The options of each command, and carpng's own before the command.
constexpr option kHelpOption = {"help", no_argument, nullptr, 'h'};
constexpr option kEnd = {nullptr, 0, nullptr, 0};
constexpr option kExportOptions[] = {{"scale", required_argument, nullptr, kOptionScale},
                                     {"square", required_argument, nullptr, kOptionSquare},
                                     {"picture", required_argument, nullptr, kOptionPicture},
                                     kHelpOption,
                                     kEnd};
constexpr option kImportOptions[] = {{"force", no_argument, nullptr, kOptionForce},
                                     {"nearest", no_argument, nullptr, kOptionNearest},
                                     kHelpOption,
                                     kEnd};
constexpr option kSheetOptions[] = {
    {"scale", required_argument, nullptr, kOptionScale}, kHelpOption, kEnd};
constexpr option kHelpOnly[] = {kHelpOption, kEnd};
constexpr option kForceOptions[] = {
    {"force", no_argument, nullptr, kOptionForce}, kHelpOption, kEnd};
constexpr option kTopOptions[] = {
    kHelpOption, {"version", no_argument, nullptr, kOptionVersion}, kEnd};

// What a command's command line gave.
struct Options {
  std::vector<std::string> files;
  int scale = kDefaultScale;
  bool force = false;
  bool nearest = false;
  bool help = false;
  std::optional<uint32_t> square;
  Pictures pictures = Pictures::kBoth;
};

// A command: its name, the names it takes, its options and its help.
struct Command {
  std::string_view name;
  std::string_view files;  // for messages: "CAR.MAT OUT.png"
  size_t minFiles;
  size_t maxFiles;
  const option* options;
  std::string_view usage;
  int (*run)(const Options&, std::ostream& err);
};

// The text with control characters (a file name's newline) shown as '?', to stay on one line.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }, '?');
  return text;
}

// One line on `err`.
void Say(std::ostream& err, const std::string& message) {
  err << "carpng: " << OneLine(message) << "\n";
}

// Reports an error.
int Fail(std::ostream& err, int code, const std::string& message) {
  Say(err, message);
  return code;
}

int UsageError(std::ostream& err, const std::string& message) {
  return Fail(err, kExitUsage, message + " (see carpng --help)");
}

void Warn(std::ostream& err, const std::string& message) {
  Say(err, "warning: " + message);
}

// A whole number from min to max, written in plain digits.
bool ParseNumber(std::string_view text, uint32_t min, uint32_t max, uint32_t& value) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = 0;
  for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
  return value >= min && value <= max;
}

bool StartsWithPngSignature(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= sizeof kPngSignature &&
         std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

std::string Bytes(size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The car held by the first bytes of a car file; false when they are too few.
bool CarFromBytes(const std::vector<uint8_t>& bytes, CarBytes& car) {
  if (bytes.size() < car_format::kFileSize) return false;
  std::copy_n(bytes.begin(), car_format::kFileSize, car.begin());
  return true;
}

void WarnOfForeignColours(std::ostream& err, const std::string& path, const CarBytes& car) {
  if (HasForeignColours(car))
    Warn(err, path + ": bytes above 15 drawn as their colour modulo 16, as the editor shows them");
}

// What a command-line name is: a file named, or standard input or output for "-".
os::FileInfo LookAtNamed(const std::string& path, os::Fd standardStream) {
  return path == os::kStandardStream ? os::LookAtOpen(standardStream) : os::Look(path);
}

// Whether writing `output` would replace or write into the file `input` is read from: the same
// name, or a plain file that both names (links, "-" and /dev/stdout followed) lead to. A device
// or a FIFO named twice is no file to lose.
bool SameFile(const std::string& input, const std::string& output) {
  if (input == output && input != os::kStandardStream) return true;
  const os::FileInfo in = LookAtNamed(input, os::kStandardInput);
  const os::FileInfo out = LookAtNamed(output, os::kStandardOutput);
  return in.kind == os::Kind::kFile && out.kind == os::Kind::kFile && in.device == out.device &&
         in.node == out.node;
}

// Refuses an output that is the command's input, whatever --force says: the input would be
// lost.
std::optional<int> RefuseSameFile(std::ostream& err, const std::string& input,
                                  const std::string& output) {
  if (!SameFile(input, output)) return std::nullopt;
  return Fail(err, kExitFileError,
              os::InputName(input) + " is also the output " + os::OutputName(output) +
                  "; it is not written over");
}

// Whether an output names one of Windows' devices as no user means one: a device's name with an
// extension ("nul.png", "con.mat") or any device but the null device ("COM1", "PRN"), which the
// editor refuses as a car's name too. A bare NUL, in any folder, writes nothing, as asked.
bool IsRefusedDevice(const std::string& path) {
  if (!os::IsDeviceName(path)) return false;
  const size_t cut = path.find_last_of("/\\:");
  std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name != "NUL";
}

// Writes a file's bytes to an output by the rules; `kind` names them in messages ("a PNG
// picture").
int WriteOut(std::ostream& err, const std::string& path, std::span<const uint8_t> bytes,
             std::string_view kind, os::OutputRules rules) {
  if (IsRefusedDevice(path))
    return Fail(err, kExitFileError,
                path +
                    ": a name Windows keeps for a device (CON, NUL, COM1 ...), with any "
                    "extension, not a file; name another file (NUL alone writes nothing)");
  std::string reason;
  switch (os::WriteOutput(path, bytes, rules, reason)) {
    case os::IoResult::kDone:
      return kExitSuccess;
    case os::IoResult::kExists:
      return Fail(err, kExitFileError, path + ": already exists (use --force to replace it)");
    case os::IoResult::kTerminal:
      return UsageError(err, os::OutputName(path) + ": a terminal; " + std::string(kind) +
                                 " is not written to one (redirect it or name a file)");
    case os::IoResult::kFailed:
      break;
  }
  return Fail(err, kExitFileError, os::OutputName(path) + ": " + reason);
}

// Encodes and writes a PNG, replacing what is there.
int WritePng(std::ostream& err, const std::string& path, const os::IndexedImage& image) {
  std::vector<uint8_t> file;
  std::string reason;
  if (!os::EncodeIndexedPng(image, file, reason))
    return Fail(err, kExitFileError, os::OutputName(path) + ": " + reason);
  return WriteOut(err, path, file, "a PNG picture", {});
}

// Writes a car file, replacing an existing file only when `force` says so.
int WriteCar(std::ostream& err, const std::string& path, const CarBytes& car, bool force) {
  return WriteOut(err, path, car, "a car file", {.replace = force});
}

// Reads an input whole, at most `maxBytes` (kind: "a PNG picture"); an exit code on failure.
std::optional<int> ReadIn(std::ostream& err, const std::string& path, size_t maxBytes,
                          std::string_view kind, std::vector<uint8_t>& bytes) {
  std::string reason;
  switch (os::ReadInput(path, maxBytes, bytes, reason)) {
    case os::IoResult::kDone:
      return std::nullopt;
    case os::IoResult::kTerminal:
      return UsageError(err, os::InputName(path) + ": a terminal; give " + std::string(kind) +
                                 " through a pipe or name a file");
    case os::IoResult::kExists:
    case os::IoResult::kFailed:
      break;
  }
  return Fail(err, kExitFileError, os::InputName(path) + ": " + reason);
}

int Export(const Options& options, std::ostream& err) {
  const std::string& carPath = options.files[0];
  const std::string& pngPath = options.files[1];
  const std::string carName = os::InputName(carPath);
  if (auto code = RefuseSameFile(err, carPath, pngPath)) return *code;
  std::vector<uint8_t> bytes;
  // The start of a car file is enough to tell a PNG given by mistake.
  if (auto code = ReadIn(err, carPath, car_format::kFileSize, "a car file", bytes)) return *code;
  if (StartsWithPngSignature(bytes))
    return Fail(err, kExitFileError, carName + ": a PNG picture, not a car file (import reads it)");
  CarBytes car{};
  if (!CarFromBytes(bytes, car))
    return Fail(err, kExitFileError,
                carName + ": " + Bytes(bytes.size()) + ", shorter than a car file (" +
                    Bytes(car_format::kFileSize) + ")");
  WarnOfForeignColours(err, carName, car);
  os::IndexedImage image = CarImage(car, options.scale, options.pictures);
  if (options.square) {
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
  const std::string pngName = os::InputName(pngPath);
  if (auto code = RefuseSameFile(err, pngPath, carPath)) return *code;
  std::vector<uint8_t> bytes;
  if (auto code = ReadIn(err, pngPath, kMaxPngBytes + 1, "a PNG picture", bytes)) return *code;
  if (bytes.size() > kMaxPngBytes)
    return Fail(err, kExitFileError, pngName + ": larger than " + Bytes(kMaxPngBytes));
  os::RgbaImage image;
  std::string reason;
  if (!os::DecodePng(bytes, kImageColumns * kMaxImportScale, kImageRows * kMaxImportScale, image,
                     reason))
    return Fail(err, kExitFileError, pngName + ": " + reason);
  CarBytes car{};
  ColourMapping mapping;
  if (!CarFromImage(image, car, reason, options.nearest ? &mapping : nullptr))
    return Fail(err, kExitFileError, pngName + ": " + reason);
  if (options.nearest) {
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.1f", std::sqrt(mapping.largestSquaredDistance));
    Say(err, pngName + ": " + std::to_string(mapping.cells) + " of " +
                 std::to_string(car_format::kFileSize) +
                 " cells mapped to the nearest of the 16 colours, the largest distance " +
                 distance);
  }
  return WriteCar(err, carPath, car, options.force);
}

// Whether `output` would be a car file of `folder`: a name the catalogue lists (8.3, ".mat" in
// any case) in that very folder, whatever the path says it by. A picture there would be listed,
// and loaded, as a car.
bool CarFileOf(const std::string& folder, const std::string& output) {
  // A device (Windows' NUL.MAT in any folder) is no file the catalogue lists.
  if (output == os::kStandardStream || os::IsDeviceName(output)) return false;
  const std::string into = os::FolderOf(output);
  std::string name = output.substr(std::min(into.size(), output.size()));
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.erase(0, 1);
  if (!pc::IsDosName(name) || name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".mat") return false;
  const os::FileInfo read = os::Look(folder);
  const os::FileInfo written = os::Look(into.empty() ? "." : into);
  return read.kind == os::Kind::kFolder && written.kind == os::Kind::kFolder &&
         read.device == written.device && read.node == written.node;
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
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + file.systemName;
    if (auto code = RefuseSameFile(err, path, pngPath)) return *code;
    SheetCar car{file.name, {}};
    if (!CarFromBytes(file.bytes, car.car)) {
      Warn(err, path + ": " + Bytes(file.bytes.size()) + ", shorter than a car file; left out");
      continue;
    }
    WarnOfForeignColours(err, path, car.car);
    cars.push_back(std::move(car));
  }
  if (cars.empty()) return Fail(err, kExitFileError, folder + ": no car files");
  if (CarFileOf(folder, pngPath))
    return Fail(err, kExitFileError,
                pngPath + ": a car file's name in " + folder +
                    ", the folder read; the sheet is not written there");
  const SheetLayout layout = LayOutSheet(cars.size(), options.scale);
  if (uint64_t{layout.width} * layout.height > kMaxSheetPixels)
    return UsageError(err, "a sheet of " + std::to_string(cars.size()) + " cars at --scale " +
                               std::to_string(options.scale) +
                               " is too large; use a smaller scale");
  return WritePng(err, pngPath, ContactSheet(cars, options.scale));
}

int Palette(const Options& options, std::ostream& err) {
  const std::optional<std::string> file = PaletteFile(options.files[0]);
  if (!file)
    return UsageError(
        err, "unknown palette format '" + options.files[0] + "': " + std::string(kPaletteFormats));
  const std::string out =
      options.files.size() > 1 ? options.files[1] : std::string(os::kStandardStream);
  // Text: a terminal may show it.
  return WriteOut(err, out, {reinterpret_cast<const uint8_t*>(file->data()), file->size()},
                  "a palette", {.replace = true, .binary = false});
}

// Writes the editor's default car, as the build's icon starts from it.
int DefaultCar(const Options& options, std::ostream& err) {
  CarBytes car{};
  SetDefaultLeftPicture();
  std::copy(pictureBuffer.begin(), pictureBuffer.end(), car.begin() + car_format::kLeftOffset);
  SetDefaultRightPicture();
  std::copy(pictureBuffer.begin(), pictureBuffer.end(), car.begin() + car_format::kRightOffset);
  return WriteCar(err, options.files[0], car, options.force);
}

// The commands, by the name the command line gives.
constexpr Command kCommands[] = {
    {"export", "CAR.MAT OUT.png", 2, 2, kExportOptions, kExportUsage, Export},
    {"import", "IN.png OUT.MAT", 2, 2, kImportOptions, kImportUsage, Import},
    {"sheet", "FOLDER OUT.png", 2, 2, kSheetOptions, kSheetUsage, Sheet},
    {"palette", "FORMAT [OUT]", 1, 2, kHelpOnly, kPaletteUsage, Palette},
    {"default-car", "OUT.MAT", 1, 1, kForceOptions, kDefaultCarUsage, DefaultCar},
};

// The long option of an id, for messages: "--scale".
std::string OptionName(const option* options, int id) {
  for (const option* o = options; o->name != nullptr; ++o)
    if (o->val == id) return std::string("--") + o->name;
  return std::string("-") + static_cast<char>(id);
}

// Why getopt_long refused the word it stopped at: an unknown, ambiguous or misused option.
std::string RefusedOption(const option* options, std::string_view word, std::string_view where) {
  if (!word.starts_with("--"))
    return "unknown option '" + std::string(word) + "'" + std::string(where);
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::string matches;
  int count = 0;
  for (const option* o = options; o->name != nullptr; ++o) {
    if (std::string_view(o->name) == name && o->has_arg == no_argument)
      return "--" + std::string(name) + " takes no value";
    if (std::string_view(o->name).starts_with(name)) {
      matches += std::string(count++ == 0 ? "" : ", ") + "--" + o->name;
    }
  }
  if (count > 1) return "ambiguous option '" + std::string(word) + "': " + matches;
  if (count == 1 && word.find('=') != std::string_view::npos) return matches + " takes no value";
  return "unknown option '" + std::string(word) + "'" + std::string(where);
}

// Runs getopt_long over words[0..] (words[0] the program or command name, which it skips), with
// GNU's rules: options and operands in any order, "--" ends the options, --opt=value and
// unambiguous abbreviations. `take` gets each option; it returns false (with `error`) to stop.
template <typename Take>
bool ParseWords(const std::vector<std::string>& words, const option* options, bool stopAtOperand,
                std::string_view where, Take take, std::vector<std::string>& operands,
                std::string& error) {
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (auto& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  optind = 0;  // glibc: start again from scratch
  opterr = 0;  // the messages are ours
  const char* shortOptions = stopAtOperand ? "+:h" : ":h";
  for (int id; (id = getopt_long(argc, argv.data(), shortOptions, options, nullptr)) != -1;) {
    if (id == ':') {
      // BSD's getopt_long (mingw-w64's) says so of a value given to an option that takes none.
      const std::string_view word = argv[optind - 1];
      error = word.starts_with("--") && word.find('=') != std::string_view::npos
                  ? RefusedOption(options, word, where)
                  : OptionName(options, optopt) + " needs a value";
      return false;
    }
    if (id == '?') {
      const std::string word = optopt != 0 && optopt < kOptionScale
                                   ? std::string("-") + static_cast<char>(optopt)
                                   : std::string(argv[optind - 1]);
      error = RefusedOption(options, word, where);
      return false;
    }
    if (!take(id, optarg != nullptr ? std::string(optarg) : std::string(), error)) return false;
  }
  operands.assign(argv.begin() + optind, argv.begin() + argc);
  return true;
}

// Reads a command's arguments; a message for the first that is wrong.
bool ParseArguments(const Command& command, const std::vector<std::string>& words, Options& options,
                    std::string& error) {
  const auto take = [&](int id, const std::string& value, std::string& message) {
    uint32_t number = 0;
    switch (id) {
      case 'h':
        options.help = true;
        return true;
      case kOptionForce:
        options.force = true;
        return true;
      case kOptionNearest:
        options.nearest = true;
        return true;
      case kOptionScale:
        if (!ParseNumber(value, kMinScale, kMaxScale, number)) {
          message = "bad scale '" + value + "': N must be " + std::to_string(kMinScale) + ".." +
                    std::to_string(kMaxScale);
          return false;
        }
        options.scale = static_cast<int>(number);
        return true;
      case kOptionSquare:
        if (!ParseNumber(value, 1, kMaxSquare, number)) {
          message =
              "bad square size '" + value + "': SIZE must be 1.." + std::to_string(kMaxSquare);
          return false;
        }
        options.square = number;
        return true;
      case kOptionPicture:
        if (value != "left" && value != "right") {
          message = "bad picture '" + value + "': left or right";
          return false;
        }
        options.pictures = value == "left" ? Pictures::kLeft : Pictures::kRight;
        return true;
    }
    return false;
  };
  const std::string where = " for " + std::string(command.name);
  if (!ParseWords(words, command.options, false, where, take, options.files, error)) return false;
  if (options.help) return true;
  const size_t count = options.files.size();
  if (count < command.minFiles || count > command.maxFiles) {
    error = std::string(command.name) + " takes " + std::string(command.files) + ", got " +
            std::to_string(count) + (count == 1 ? " file name" : " file names");
    return false;
  }
  return true;
}

}  // namespace

int RunCarpng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // carpng's own options come before the command.
  std::vector<std::string> words = {"carpng"};
  words.insert(words.end(), args.begin(), args.end());
  bool help = false, version = false;
  std::vector<std::string> rest;
  std::string error;
  const auto take = [&](int id, const std::string&, std::string&) {
    (id == 'h' ? help : version) = true;
    return true;
  };
  if (!ParseWords(words, kTopOptions, true, "", take, rest, error)) return UsageError(err, error);
  if (help) {
    out << kUsage
        << "Quardovin car files to and from PNG pictures, and the 16 colours for pixel\n"
           "editors.\n\n";
    for (const Command& command : kCommands) out << command.usage;
    out << "  carpng --help | --version | COMMAND --help\n" << kHelpEnd;
    return kExitSuccess;
  }
  if (version) {
    out << "carpng " CARPNG_VERSION "\n";
    return kExitSuccess;
  }
  if (rest.empty()) return UsageError(err, "no command given");
  const std::string& name = rest[0];
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const Command& c) { return c.name == name; });
  if (command == std::end(kCommands)) return UsageError(err, "unknown command '" + name + "'");
  Options options;
  if (!ParseArguments(*command, rest, options, error)) return UsageError(err, error);
  if (options.help) {
    out << "Usage:\n" << command->usage << kHelpEnd;
    return kExitSuccess;
  }
  return command->run(options, err);
}

}  // namespace carpng
