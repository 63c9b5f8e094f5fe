// The window's settings file: a few "key value" lines, read leniently, written atomically.
#include "hosts/window/window_settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>

#include "hosts/window/window_view.h"
#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/small_file.h"
#include "os/user_folders.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Window sides a settings file may name; anything else is taken for damage.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 16384;

// from_chars must use up the whole value, so "640px" and an empty value fail. A number out of
// range is already stored in `side` by then, so a caller must drop `side` on false, as
// ParseWindowSettings does.
bool ParseSide(std::string_view text, int& side) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), side);
  return status == std::errc() && end == text.data() + text.size() && side >= kMinSide &&
         side <= kMaxSide;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A carriage return is cut only at the end, so a file with CRLF line ends reads like one with
  // plain newlines.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

WindowStart ChooseWindowStart(const WindowOptions& options,
                              const std::optional<WindowSettings>& remembered, int usableWidth,
                              int usableHeight) {
  WindowStart start;
  if (options.scale > 0) {
    start.width = kScreenWidth * options.scale;
    start.height = kScreenHeight * options.scale;
  } else if (remembered) {
    // The 640 x 480 floor is on the limit: a remembered width of 1920 opens at 1366 on a desktop
    // 1366 wide, and at 640 on one 500 wide.
    start.width = std::min(remembered->width, std::max(usableWidth, kScreenWidth));
    start.height = std::min(remembered->height, std::max(usableHeight, kScreenHeight));
  } else {
    const int scale = DefaultScale(usableWidth, usableHeight);
    start.width = kScreenWidth * scale;
    start.height = kScreenHeight * scale;
  }
  switch (options.screen) {
    case WindowOptions::Screen::kRemembered:
      // --scale asks for a window of its size: a full screen remembered gives way to it.
      start.fullscreen = options.scale == 0 && remembered && remembered->fullscreen;
      break;
    case WindowOptions::Screen::kFullscreen:
      start.fullscreen = true;
      break;
    case WindowOptions::Screen::kWindow:
      start.fullscreen = false;
      break;
  }
  return start;
}

std::string WindowSettingsPath() {
  const std::string folder = os::SettingsFolder();
  return folder.empty() ? "" : folder + "/window";
}

std::optional<WindowSettings> ParseWindowSettings(std::string_view text) {
  WindowSettings settings;
  bool width = false, height = false, fullscreen = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // Without a last newline the rest of the text is the line, and taking all of it ends the loop;
    // npos + 1 would wrap to 0, remove nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    // A key alone rejects the file even when the key is unknown; an unknown key with a value
    // passes the tests below untouched.
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space), value = Trimmed(line.substr(space));
    if (key == "width") {
      // A second width rejects the whole file, even when both agree. The flag also tells the check
      // after the loop that a width was seen.
      if (width || !ParseSide(value, settings.width)) return std::nullopt;
      width = true;
    } else if (key == "height") {
      if (height || !ParseSide(value, settings.height)) return std::nullopt;
      height = true;
    } else if (key == "fullscreen") {
      if (fullscreen || (value != "yes" && value != "no")) return std::nullopt;
      settings.fullscreen = value == "yes";
      fullscreen = true;
    }
  }
  // A missing fullscreen line leaves the default, false; a size needs both its sides.
  if (!width || !height) return std::nullopt;
  return settings;
}

// Both sides must be within 64..16384 for ParseWindowSettings to take this text back; no check is
// made here.
std::string FormatWindowSettings(const WindowSettings& settings) {
  return "# The window of quardovin as it was last closed.\nwidth " +
         std::to_string(settings.width) + "\nheight " + std::to_string(settings.height) +
         "\nfullscreen " + (settings.fullscreen ? "yes" : "no") + "\n";
}

std::optional<WindowSettings> LoadWindowSettings(const std::string& path, std::string* trouble) {
  if (path.empty()) return std::nullopt;
  std::string text;
  const os::SmallFile read = os::ReadSmallFile(path, kMaxWindowSettingsSize, text);
  if (read != os::SmallFile::kRead) {
    // A missing file is the normal first run and stays silent. The message uses the errno of the
    // read, so no call that can change it belongs in between.
    if (trouble != nullptr && read != os::SmallFile::kMissing)
      *trouble = path + ": " + os::SmallFileTrouble(read, kMaxWindowSettingsSize, errno);
    return std::nullopt;
  }
  return ParseWindowSettings(text);
}

bool SaveWindowSettings(const std::string& path, const WindowSettings& settings,
                        std::string& error) {
  const size_t slash = path.rfind('/');
  // WindowSettingsPath gives an empty path when there is no settings folder; a path without a
  // slash names no folder to make.
  if (path.empty() || slash == std::string::npos) {
    error = "no settings folder";
    return false;
  }
  // The folder and its parent (the settings folder itself may be missing on a fresh account).
  const std::string folder = path.substr(0, slash);
  const size_t parentSlash = folder.rfind('/');
  // The result is not checked: if the parent is really lacking, making the folder itself fails
  // next and gives the reason. A slash at 0 means the parent is the root, which needs no making.
  if (parentSlash != std::string::npos && parentSlash > 0)
    os::MakeFolder(folder.substr(0, parentSlash), os::FolderFor::kOwner);
  // After the first save the folder is normally there, so EEXIST counts as success.
  if (os::MakeFolder(folder, os::FolderFor::kOwnerWrites) != 0 && errno != EEXIST) {
    error = "cannot make " + folder + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = FormatWindowSettings(settings);
  const os::WriteFailure failure =
      os::WriteWhole(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (failure == os::WriteFailure::kNone) return true;
  // A failure to create concerns the folder, where the temporary file goes, so the message names
  // the folder; other failures name the file.
  error = (failure == os::WriteFailure::kCreate ? "cannot write in " + folder
                                                : "cannot write " + path) +
          ": " + std::strerror(errno);
  return false;
}

}  // namespace pc
