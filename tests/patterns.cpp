/*
 * Matches whole strings against regular expressions. RunTimeReport reads its error number through
 * FullMatch, and Literal escapes text for use inside a pattern.
 */
#include "tests/patterns.h"

#include <regex>

namespace test {

std::optional<std::vector<std::string>> FullMatch(const std::string& text,
                                                  const std::string& pattern) {
  std::smatch match;
  if (!std::regex_match(text, match, std::regex(pattern))) return std::nullopt;
  std::vector<std::string> groups;
  // A group that took no part in the match gives an empty string, so the indices still follow the
  // pattern's groups.
  for (const auto& group : match) groups.push_back(group.str());
  return groups;
}

std::string Literal(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

int RunTimeReport(const std::string& output) {
  const auto match = FullMatch(output, R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");
  return match ? std::stoi((*match)[1]) : -1;
}

}  // namespace test
