// Unicode to code page 437 for typed text.
#include "hosts/window/text_input.h"

#include <array>

namespace pc {
namespace {

// The Unicode character of each code page 437 code from 128 to 255.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

}  // namespace

// Control characters and 0x7F give -1, as neither the ASCII range nor the table holds them.
int Cp437FromUnicode(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
  // The index plus 128 is the code: U+00E9 stands at index 2, so it gives 130.
  for (size_t i = 0; i < kUpperHalf.size(); ++i)
    if (kUpperHalf[i] == character) return static_cast<int>(128 + i);
  return -1;
}

// Decodes one character at a time and looks each up; those without a code are dropped, so the
// result may hold fewer codes than the text has characters.
std::vector<uint8_t> Cp437FromUtf8(std::string_view text) {
  std::vector<uint8_t> codes;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t character = 0;
    // The lead byte's high bits give the sequence's length, its remaining bits the top of the
    // character.
    if (lead < 0x80) {
      length = 1, character = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, character = lead & 0x07;
    } else {
      ++i;  // a stray continuation byte or an invalid lead
      continue;
    }
    // A sequence cut short by the end of the text is invalid, and the loop below then reads
    // nothing beyond it.
    bool valid = i + static_cast<size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3, then 3 * 64 + 0x29 makes
      // 0xE9.
      character = (character << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Skips the lead alone, so what follows a broken sequence is still decoded: 0xC3 0x41 yields
      // the 0x41.
      ++i;
      continue;
    }
    i += static_cast<size_t>(length);
    // The sign is tested before the cast, since -1 as a byte would be 255, a real code in the
    // table.
    if (const int code = Cp437FromUnicode(character); code >= 0)
      codes.push_back(static_cast<uint8_t>(code));
  }
  return codes;
}

}  // namespace pc
