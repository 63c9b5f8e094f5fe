// The message box's text, from the report and the rescue's line.
#include "hosts/window/error_box.h"

#include <cctype>

namespace pc {
namespace {

// Terminal text as box text: no carriage returns, no line ends at its end.
std::string BoxLines(std::string_view text) {
  std::string lines;
  for (char c : text)
    if (c != '\r') lines += c;
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

// What a standard error line of the program says, as a sentence of its own.
std::string Sentence(std::string_view line) {
  constexpr std::string_view kProgram = "quardovin: ";
  if (line.starts_with(kProgram)) line.remove_prefix(kProgram.size());
  std::string sentence = BoxLines(line);
  if (!sentence.empty())
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  return sentence;
}

}  // namespace

std::optional<std::string> ErrorBoxText(bool fromDesktop, int code, std::string_view output,
                                        std::string_view rescueNote) {
  if (!fromDesktop || code == 0) return std::nullopt;
  std::string text = BoxLines(output);
  if (text.empty()) text = "The program ended with exit code " + std::to_string(code) + ".";
  if (const std::string rescue = Sentence(rescueNote); !rescue.empty()) text += "\n\n" + rescue;
  return text;
}

namespace {

// The longest start of `word` that fits in `room` characters and ends after a separator of a
// path; the room itself where it has none.
size_t PathBreak(std::string_view word, size_t room) {
  const size_t separator = word.substr(0, room).find_last_of("/\\");
  return separator == std::string_view::npos || separator == 0 ? room : separator + 1;
}

void WrapLine(std::string_view line, size_t columns, std::string& out) {
  std::string current;
  const auto end = [&] {
    out += current;
    out += '\n';
    current.clear();
  };
  while (!line.empty()) {
    const size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (!current.empty() && current.size() + 1 + word.size() > columns) end();
    if (!current.empty()) current += ' ';
    while (current.size() + word.size() > columns) {
      const size_t cut = PathBreak(word, columns - current.size());
      current += word.substr(0, cut);
      word.remove_prefix(cut);
      end();
    }
    current += word;
  }
  end();
}

}  // namespace

std::string WrapBoxText(std::string_view text, size_t columns) {
  if (columns == 0) return std::string(text);
  std::string out;
  for (size_t start = 0;;) {
    const size_t newline = text.find('\n', start);
    WrapLine(text.substr(start, newline == std::string_view::npos ? newline : newline - start),
             columns, out);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  out.pop_back();  // the end of the last line
  return out;
}

size_t BoxColumns(int screenWidth) {
  constexpr int kCharacterWidth = 8;
  const int columns = screenWidth * 2 / 3 / kCharacterWidth;
  return static_cast<size_t>(columns < 30 ? 30 : columns > 80 ? 80 : columns);
}

}  // namespace pc
