// Typed text to code page 437: what the keyboard buffer gets for the characters of a layout.
#include "hosts/window/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<uint8_t>;

TEST(TextInput, Utf8BecomesCodePage437) {
  struct Case {
    const char* text;
    Codes codes;
  } cases[] = {
      {"a", {97}},
      {"Z9 ~", {90, 57, 32, 126}},
      {"\xC3\xA9", {130}},               // é
      {"\xC3\xBC\xC3\x9C", {129, 154}},  // ü Ü
      {"\xC2\xA3", {156}},               // £
      {"\xC3\xB1", {164}},               // ñ
      {"\xE2\x96\x91", {176}},           // a shade block, three bytes
      {"\xC2\xA0", {255}},               // no-break space
      {"\xE2\x82\xAC", {}},              // € is not on the code page
      {"\xF0\x9F\x98\x80", {}},          // nor is anything past the basic plane
      {"\t\r\x1B\x7F", {}},              // control characters are keys, never text
      {"a\xE2\x82\xAC"
       "b\xC3\xA9",
       {97, 98, 130}},
      {"\xC3", {}},  // cut short
      {"\xC3"
       "a",
       {97}},  // a lead without its continuation
      {"\x80\xBF"
       "b",
       {98}},  // stray continuation bytes
      {"\xFF"
       "c",
       {99}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::Cp437FromUtf8(c.text), c.codes) << c.text;
}

TEST(TextInput, EveryUpperHalfCodeComesBackFromItsCharacter) {
  // Exactly one character of the basic plane maps to each code.
  std::vector<std::vector<char32_t>> characters(256);
  for (char32_t c = 0x80; c < 0x10000; ++c)
    if (const int code = pc::Cp437FromUnicode(c); code >= 0) characters[code].push_back(c);
  for (int code = 128; code < 256; ++code) {
    ASSERT_EQ(characters[code].size(), 1u) << code;
    const char32_t character = characters[code][0];
    std::string utf8;
    if (character < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (character >> 6)),
              static_cast<char>(0x80 | (character & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (character >> 12)),
              static_cast<char>(0x80 | ((character >> 6) & 0x3F)),
              static_cast<char>(0x80 | (character & 0x3F))};
    }
    EXPECT_EQ(pc::Cp437FromUtf8(utf8), Codes{static_cast<uint8_t>(code)}) << code;
  }
  EXPECT_EQ(pc::Cp437FromUnicode(U'A'), 65);
  EXPECT_EQ(pc::Cp437FromUnicode(0x1F), -1);
}

}  // namespace
