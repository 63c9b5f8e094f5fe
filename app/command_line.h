// The command line of quardovin, read as a pure function: what the user asked for, or the one
// line that says what is wrong with it. None of it reaches the program: it only chooses how the
// window starts and where.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hosts/window/window_settings.h"

// The largest window --scale asks for: 5120 x 3840.
inline constexpr int kMaxScale = 8;

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError } action = Action::kRun;
  pc::WindowOptions window;
  std::optional<std::string> directory;  // -C, --directory: where to work
  std::string error;                     // kError: what is wrong, one line without the name
};

// Reads the words after the program's name in order, as GNU's option rules do: a long option
// may be shortened to any unambiguous start and takes its value as --scale=N or --scale N; -C
// takes it as -CDIR or -C DIR; words that are no option may come anywhere, "--" ends the
// options. --help or --version ends the reading where it stands; any other word that is no
// option is refused once every option has been read.
CommandLine ParseCommandLine(std::span<const std::string_view> words);
