// Typed text as the keyboard buffer takes it: the characters of the user's layout that code
// page 437 can show, as their code page 437 codes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// The code page 437 code of a printable Unicode character; -1 when the code page lacks it or
// the character is a control character.
int Cp437FromUnicode(char32_t character);

// The code page 437 codes of UTF-8 text, in order; characters without one (and malformed
// bytes) are left out.
std::vector<uint8_t> Cp437FromUtf8(std::string_view text);

}  // namespace pc
