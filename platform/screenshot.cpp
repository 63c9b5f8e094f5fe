// Screenshots as indexed PNG files, each written whole and given a name nothing holds yet.
#include "platform/screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/png_io.h"

namespace pc {
namespace {

// More shots than this in one second would be a runaway key, not a person.
constexpr int kMaxShotsASecond = 1000;

}  // namespace

std::string ScreenshotName(const std::tm& time, int number) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &time);
  // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an overlapping copy.
  std::string name = "quardovin-";
  name.append(stamp);
  if (number >= 2) name.append("-").append(std::to_string(number));
  return name.append(".png");
}

bool SaveScreenshot(const std::vector<uint8_t>& image, const std::string& folder, std::time_t when,
                    std::string& path, std::string& error) {
  carpng::IndexedImage picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  for (uint32_t rgb : kPaletteRgb)
    picture.palette.push_back({static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                               static_cast<uint8_t>(rgb), 255});
  picture.pixels = image;
  for (uint8_t& pixel : picture.pixels) pixel &= 0x0F;
  std::vector<uint8_t> file;
  if (image.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight ||
      !carpng::EncodeIndexedPng(picture, file, error)) {
    if (error.empty()) error = "the screen is not 640 x 480";
    return false;
  }
  std::tm local{};
  localtime_r(&when, &local);
  const std::string prefix = folder.empty() || folder.ends_with('/') ? folder : folder + "/";
  for (int number = 1; number <= kMaxShotsASecond; ++number) {
    path = prefix + ScreenshotName(local, number);
    struct stat taken;
    if (lstat(path.c_str(), &taken) == 0) continue;
    // Written whole beside its name, then given the name only where nothing holds it yet.
    HiddenFile hidden;
    if (!CreateBeside(path, "tmp", hidden)) {
      error = "cannot write in " + (folder.empty() ? std::string(".") : folder) + ": " +
              std::strerror(errno);
      return false;
    }
    if (!WriteAll(hidden.fd, file)) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      Abandon(hidden);
      return false;
    }
    const CommitFailure failure = Commit(hidden, Replace::kNever);
    if (failure == CommitFailure::kNone) return true;
    if (failure == CommitFailure::kRename && errno == EEXIST) continue;  // taken meanwhile
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  error = "every name for this second is taken in " + (folder.empty() ? "." : folder);
  return false;
}

}  // namespace pc
