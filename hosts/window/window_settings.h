// The window remembered between runs: its size and full-screen state, in a small text file
// among the user's settings. A missing or damaged file is no error: the window opens as new.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct WindowSettings {
  int width = 0;  // the window's size out of full screen
  int height = 0;
  bool fullscreen = false;
  bool operator==(const WindowSettings&) const = default;
};

// What the command line asks of the window at its start.
struct WindowOptions {
  enum class Screen { kRemembered, kFullscreen, kWindow } screen = Screen::kRemembered;
  int scale = 0;  // 1..8: a window of that multiple of 640 x 480; 0: as remembered, or as new
  // Started from the desktop entry, where no terminal shows standard output: a run-time error
  // is also shown in a message box, after its report is written.
  bool fromDesktop = false;
};

// How the window opens: its size out of full screen, and whether it starts in full screen.
struct WindowStart {
  int width = 0, height = 0;
  bool fullscreen = false;
  bool operator==(const WindowStart&) const = default;
};

// The start the options ask for, else the one remembered (no larger than the usable desktop,
// though never below 640 x 480), else a new window's: the largest whole multiple of 640 x 480
// that the desktop holds, out of full screen. A scale asks for a window: without --fullscreen
// it starts out of full screen, whatever was remembered.
WindowStart ChooseWindowStart(const WindowOptions& options,
                              const std::optional<WindowSettings>& remembered, int usableWidth,
                              int usableHeight);

// The settings file, SettingsFolder()/window; empty when there is no settings folder.
std::string WindowSettingsPath();

// The settings a file's text holds: lines "width N", "height N" (64..16384) and optionally
// "fullscreen yes|no"; blank lines and lines starting with '#' are skipped, other keys ignored.
// Nothing for any other text.
std::optional<WindowSettings> ParseWindowSettings(std::string_view text);
// The text of a settings file.
std::string FormatWindowSettings(const WindowSettings& settings);

// The largest settings file read: a few lines; anything larger is not ours.
inline constexpr size_t kMaxWindowSettingsSize = 4096;

// The settings in the file at `path`; nothing when it is missing, unreadable or not settings.
// The file is read only when it is a plain file (a FIFO or a device there is never waited on)
// of at most kMaxWindowSettingsSize bytes; when it is there but is not read for that, or cannot
// be read, `trouble` (when given) says so in one line.
std::optional<WindowSettings> LoadWindowSettings(const std::string& path,
                                                 std::string* trouble = nullptr);
// Writes the file at `path` through a temporary file beside it and a rename, making its folder
// when it is missing; false with a one-line reason in `error`, and no temporary left.
bool SaveWindowSettings(const std::string& path, const WindowSettings& settings,
                        std::string& error);

}  // namespace pc
