// Screenshots as indexed PNG files, each written whole and given a name nothing holds yet.
#include "hosts/window/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/atomic_file.h"
#include "os/current_folder.h"
#include "os/local_time.h"
#include "os/png_io.h"
#include "pc/machine.h"
#include "pc/palette.h"

namespace pc {
namespace {

// More shots than this in one second would be a runaway key, not a person.
constexpr int kMaxShotsASecond = 1000;

// The name of the first shot of a second, without its extension.
std::string ScreenshotStem(const std::tm& time) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &time);
  std::string stem = "quardovin-";
  return stem.append(stamp);
}

// A folder as a message names it: whole, the current one ("") too, as "." tells nobody where.
std::string FolderName(const std::string& folder) {
  if (!folder.empty()) return folder;
  const std::string current = os::CurrentFolder();
  return current.empty() ? std::string("the working folder") : current;
}

}  // namespace

std::string ScreenshotName(const std::tm& time, int number) {
  return os::NumberedName(ScreenshotStem(time), number, ".png");
}

bool SaveScreenshot(const std::vector<uint8_t>& image, const std::string& folder, std::time_t when,
                    std::string& path, std::string& error) {
  os::IndexedImage picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  for (uint32_t rgb : kPaletteRgb)
    picture.palette.push_back({static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                               static_cast<uint8_t>(rgb), 255});
  picture.pixels = image;
  for (uint8_t& pixel : picture.pixels) pixel &= 0x0F;
  std::vector<uint8_t> file;
  if (image.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight ||
      !os::EncodeIndexedPng(picture, file, error)) {
    if (error.empty()) error = "the screen is not 640 x 480";
    return false;
  }
  std::tm local{};
  os::LocalTime(when, local);
  const std::string prefix = folder.empty() || folder.ends_with('/') ? folder : folder + "/";
  switch (
      os::WriteUnderNewName(prefix + ScreenshotStem(local), ".png", file, kMaxShotsASecond, path)) {
    case os::WriteFailure::kNone:
      return true;
    case os::WriteFailure::kCreate: {
      const int reason = errno;
      error = "cannot write in " + FolderName(folder) + ": " + std::strerror(reason);
      return false;
    }
    case os::WriteFailure::kCommit:
      if (errno == EEXIST) {
        error = "every name for this second is taken in " + FolderName(folder);
        return false;
      }
      [[fallthrough]];
    case os::WriteFailure::kWrite: {
      const int reason = errno;
      error = "cannot write " + (folder.empty() ? FolderName(folder) + "/" + path : path) + ": " +
              std::strerror(reason);
      return false;
    }
  }
  return false;
}

}  // namespace pc
