// Screenshots as indexed PNG files, created exclusively so that no name is ever taken twice.
#include "platform/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/png_io.h"

namespace pc {
namespace {

// More shots than this in one second would be a runaway key, not a person.
constexpr int kMaxShotsASecond = 1000;

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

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
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    const bool written = WriteAll(fd, file);
    const int writeErrno = errno;
    if (close(fd) != 0 || !written) {
      error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
      unlink(path.c_str());
      return false;
    }
    return true;
  }
  error = "every name for this second is taken in " + (folder.empty() ? "." : folder);
  return false;
}

}  // namespace pc
