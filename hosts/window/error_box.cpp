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

}  // namespace pc
