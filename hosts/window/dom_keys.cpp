// DOM key events to our keys and typed text: the page's key map.
#include "hosts/window/dom_keys.h"

#include <cstddef>
#include <string>

namespace pc {
namespace {

// The number of Unicode characters of UTF-8 text (its lead bytes).
size_t CharacterCount(std::string_view utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 skips them and counts
  // the rest: "é", the bytes C3 A9, counts as 1, and "Enter" as 5.
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The digit after `prefix` in a code such as "Digit7" or "Numpad7"; -1 for any other code.
int DigitAfter(std::string_view code, std::string_view prefix) {
  // The length must match exactly, so "Numpad7" gives 7 while "NumpadAdd" gives -1.
  return code.size() == prefix.size() + 1 && code.starts_with(prefix) && code.back() >= '0' &&
                 code.back() <= '9'
             ? code.back() - '0'
             : -1;
}

// The keyCode browsers give every keydown an input method takes.
constexpr int kComposingKeyCode = 229;

}  // namespace

Key DomKey(std::string_view code, std::string_view key) {
  struct Named {
    std::string_view code;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"ArrowUp", Key::kUp},
      {"ArrowDown", Key::kDown},
      {"ArrowLeft", Key::kLeft},
      {"ArrowRight", Key::kRight},
      {"Home", Key::kHome},
      {"End", Key::kEnd},
      {"PageUp", Key::kPageUp},
      {"PageDown", Key::kPageDown},
      {"Insert", Key::kInsert},
      {"Delete", Key::kDelete},
      {"Enter", Key::kEnter},
      {"NumpadEnter", Key::kKeypadEnter},
      {"Backspace", Key::kBackspace},
      {"Escape", Key::kEscape},
      {"Tab", Key::kTab},
      {"NumpadDecimal", Key::kKeypadPeriod},
      {"NumpadAdd", Key::kKeypadPlus},
      {"NumpadSubtract", Key::kKeypadMinus},
      {"NumpadMultiply", Key::kKeypadMultiply},
      {"NumpadDivide", Key::kKeypadDivide},
  };
  // Fixed places come first, so a keypad key such as "NumpadEnter" stays apart from the main
  // "Enter", though both may report the same key text.
  for (const Named& named : kNamed)
    if (named.code == code) return named.key;
  // The layout's letter wins over the place: with code "KeyQ" and key "a", the press is A. A
  // Cyrillic letter takes two bytes in UTF-8, fails the size test and falls through to the letter
  // in the code.
  if (key.size() == 1 && LetterKey(key[0]) != Key::kOther) return LetterKey(key[0]);
  if (code.size() == 4 && code.starts_with("Key")) return LetterKey(code[3]);
  // Digits go by place alone, so the top row gives its digits even on a layout that types "&"
  // there.
  if (const int digit = DigitAfter(code, "Digit"); digit >= 0)
    return DigitKey(static_cast<char>('0' + digit));
  if (const int digit = DigitAfter(code, "Numpad"); digit >= 0) return KeypadDigitKey(digit);
  // The whole rest of the code is compared, so "F1" cannot match "F12"; "F13" and above end as
  // kOther.
  for (int number = 1; number <= 12; ++number)
    if (code.starts_with('F') && code.substr(1) == std::to_string(number))
      return FunctionKey(number);
  return Key::kOther;
}

KeyPress DomKeyPress(const DomKeyEvent& event) {
  Modifiers held;
  held.shift = event.shift;
  // AltGr is settled first because the next two lines clear Ctrl and Alt when it is set. A press
  // thus never carries AltGr together with either of them.
  held.altGr = event.ctrl && event.alt;
  held.ctrl = event.ctrl && !held.altGr;
  held.alt = event.alt && !held.altGr;
  // "Numpad8" with key "8" sets this; with key "ArrowUp" it stays false. For a key outside the
  // keypad it is false whatever the real state.
  held.numLock = event.code.starts_with("Numpad") && CharacterCount(event.key) == 1;
  return KeyPress{DomKey(event.code, event.key), held, event.repeat};
}

std::string_view DomTypedText(const DomKeyEvent& event) {
  // Ctrl and Alt do not empty the text here. The result is a view of the event's own key text,
  // valid only as long as that text lives.
  if (CharacterCount(event.key) != 1 || event.meta) return {};
  return event.key;
}

bool DomComposing(const DomKeyEvent& event) {
  return event.keyCode == kComposingKeyCode || event.key == "Process";
}

}  // namespace pc
