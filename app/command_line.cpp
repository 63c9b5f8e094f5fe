// The options of quardovin and how their words are read.
#include "app/command_line.h"

#include <charconv>
#include <vector>

namespace {

// Turns the words of a command line into one CommandLine. ParseCommandLine walks the words once,
// resolves each option through FindLong or the -C branch, gathers its value and hands both to
// Take, which writes them into the result. Errors leave through Refused, which builds a fresh
// CommandLine, so nothing taken from earlier words survives in a refused one.
enum class Option { kDirectory, kFullscreen, kWindow, kScale, kHelp, kVersion, kFromDesktop };

struct LongOption {
  std::string_view name;
  Option option;
  bool takesValue;
};

constexpr LongOption kLongOptions[] = {
    {"directory", Option::kDirectory, true},
    {"fullscreen", Option::kFullscreen, false},
    {"window", Option::kWindow, false},
    {"scale", Option::kScale, true},
    {"help", Option::kHelp, false},
    {"version", Option::kVersion, false},
    {"from-desktop", Option::kFromDesktop, false},
};

// The end check makes the number fill the whole text: "2x" stops at the x and is refused, as are
// "" and "+2", which from_chars does not accept. An out-of-range number such as 9 is still stored
// in `scale`, so use it only after true.
bool ParseScale(std::string_view text, int& scale) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), scale);
  return status == std::errc() && end == text.data() + text.size() && scale >= 1 &&
         scale <= kMaxScale;
}

CommandLine Refused(std::string error) {
  CommandLine refused;
  refused.action = CommandLine::Action::kError;
  refused.error = std::move(error);
  return refused;
}

// Takes one option with its value into `line`; false with line.error set.
bool Take(Option option, const std::string& value, CommandLine& line) {
  switch (option) {
    case Option::kDirectory:
      line.directory = value;
      return true;
    case Option::kFullscreen:
      // Shares its field with --window, so the later of the two words wins.
      line.window.screen = pc::WindowOptions::Screen::kFullscreen;
      return true;
    case Option::kWindow:
      line.window.screen = pc::WindowOptions::Screen::kWindow;
      return true;
    case Option::kScale:
      if (ParseScale(value, line.window.scale)) return true;
      line.error = "the scale must be a whole number from 1 to " + std::to_string(kMaxScale) +
                   ", not '" + value + "'";
      return false;
    case Option::kFromDesktop:
      line.window.fromDesktop = true;
      return true;
    case Option::kHelp:
      line.action = CommandLine::Action::kHelp;
      return true;
    case Option::kVersion:
      line.action = CommandLine::Action::kVersion;
      return true;
  }
  return false;
}

// The long option a word's name (without "--" and "=value") names: itself, or the one option it
// is the start of; null with `error` set otherwise.
const LongOption* FindLong(std::string_view name, std::string_view word, std::string& error) {
  std::vector<const LongOption*> starts;
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    // An empty name, as in "--=x", would be the start of every option; skipping it gets the word
    // reported as unknown instead of ambiguous.
    if (!name.empty() && option.name.starts_with(name)) starts.push_back(&option);
  }
  // "fu" leaves only fullscreen, while "f" also fits from-desktop and is ambiguous.
  if (starts.size() == 1) return starts.front();
  if (starts.empty()) {
    error = "unknown option '" + std::string(word) + "'";
    return nullptr;
  }
  error = "ambiguous option '" + std::string(word) + "': it could be";
  for (const LongOption* option : starts) error += " --" + std::string(option->name);
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> words) {
  CommandLine line;
  std::optional<std::string_view> stray;  // the first word that is no option
  bool optionsEnd = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // An empty word and a lone "-" count as no option too.
    if (optionsEnd || word.size() < 2 || word[0] != '-') {
      if (!stray) stray = word;
      continue;
    }
    if (word == "--") {
      optionsEnd = true;
      continue;
    }
    Option option;
    std::string value;
    if (word.starts_with("--")) {
      const std::string_view body = word.substr(2);
      const size_t equals = body.find('=');
      std::string error;
      // Without '=' `equals` is npos, and substr then gives the whole body.
      const LongOption* found = FindLong(body.substr(0, equals), word, error);
      if (found == nullptr) return Refused(error);
      option = found->option;
      if (equals != std::string_view::npos) {
        if (!found->takesValue)
          return Refused("option '--" + std::string(found->name) + "' takes no value");
        value = body.substr(equals + 1);
      } else if (found->takesValue) {
        if (i + 1 == words.size())
          return Refused("option '" + std::string(word) + "' needs a value");
        // The next word is the value whatever it looks like: "--scale --help" tries "--help" as
        // the scale and is refused. Advancing `i` keeps it from being read again as an option.
        value = words[++i];
      }
    } else if (word[1] == 'C') {
      option = Option::kDirectory;
      if (word.size() > 2)
        value = word.substr(2);
      else if (i + 1 < words.size())
        value = words[++i];
      else
        return Refused("option '-C' needs a value");
    } else {
      return Refused("unknown option '" + std::string(word.substr(0, 2)) + "'");
    }
    if (!Take(option, value, line)) return Refused(line.error);
    // Returning here skips the check for a stray word, so "foo --help" still gives the help.
    if (line.action != CommandLine::Action::kRun) return line;
  }
  if (stray) return Refused("unexpected argument '" + std::string(*stray) + "'");
  return line;
}
