// Text matched against patterns, for the tests. One unit builds <regex> for all of them: its
// templates took seconds to compile in every test file that included it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// The groups of the ECMAScript `pattern` ([0] the whole) when it matches all of `text`, else none.
std::optional<std::vector<std::string>> FullMatch(const std::string& text,
                                                  const std::string& pattern);

// A pattern that matches `text` as it stands.
std::string Literal(std::string_view text);

// The error number of `output` when it is one run-time error report ("Runtime error NNN at
// SSSS:OOOO." and CR LF), else -1.
int RunTimeReport(const std::string& output);

}  // namespace test
