// Window input to machine input: the DOS key codes of key presses, typed text, button bits.
#include "hosts/window/window_input.h"

#include "hosts/window/text_input.h"

namespace pc {
namespace {

Key Offset(Key first, int offset) {
  return static_cast<Key>(static_cast<int>(first) + offset);
}

bool InRange(Key key, Key first, Key last) {
  return key >= first && key <= last;
}

using Codes = std::vector<uint8_t>;

// The BIOS scan codes of the letter keys, a to z: what Alt+letter gives after its 0.
constexpr uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// What Alt+1 gives after its 0; Alt+2 .. Alt+9 and Alt+0 follow it.
constexpr uint8_t kAltOneScanCode = 0x78;
// What F1 gives after its 0, alone, with Shift, with Ctrl and with Alt; F2 .. F10 follow it.
constexpr uint8_t kF1ScanCode = 0x3B, kShiftF1ScanCode = 0x54, kCtrlF1ScanCode = 0x5E,
                  kAltF1ScanCode = 0x68;

// 0..25 for a letter key, -1 for the rest.
int LetterIndex(Key key) {
  return InRange(key, Key::kA, Key::kZ) ? static_cast<int>(key) - static_cast<int>(Key::kA) : -1;
}
// 0..9 for a digit key of the main block, -1 for the rest.
int DigitIndex(Key key) {
  return InRange(key, Key::k0, Key::k9) ? static_cast<int>(key) - static_cast<int>(Key::k0) : -1;
}
// 0..9 for F1..F10, -1 for the rest (F11 and F12 came after DOS's keyboard services: the key
// read the program uses gives nothing for them).
int FunctionIndex(Key key) {
  return InRange(key, Key::kF1, Key::kF10) ? static_cast<int>(key) - static_cast<int>(Key::kF1)
                                           : -1;
}

// The cursor key a keypad key is without Num Lock; the key itself for the cursor block.
Key CursorKey(Key key) {
  switch (key) {
    case Key::kKeypad8:
      return Key::kUp;
    case Key::kKeypad2:
      return Key::kDown;
    case Key::kKeypad4:
      return Key::kLeft;
    case Key::kKeypad6:
      return Key::kRight;
    case Key::kKeypad7:
      return Key::kHome;
    case Key::kKeypad1:
      return Key::kEnd;
    case Key::kKeypad9:
      return Key::kPageUp;
    case Key::kKeypad3:
      return Key::kPageDown;
    case Key::kKeypad0:
      return Key::kInsert;
    case Key::kKeypadPeriod:
      return Key::kDelete;
    default:
      return InRange(key, Key::kUp, Key::kDelete) ? key : Key::kOther;
  }
}

// The scan code a cursor key gives after its 0, alone (or with Shift) and with Ctrl; 0 where
// DOS's key read gives nothing (Ctrl with Up, Down, Ins and Del).
struct CursorCodes {
  uint8_t plain, ctrl;
};
CursorCodes CursorScanCodes(Key cursor) {
  switch (cursor) {
    case Key::kUp:
      return {0x48, 0};
    case Key::kDown:
      return {0x50, 0};
    case Key::kLeft:
      return {0x4B, 0x73};
    case Key::kRight:
      return {0x4D, 0x74};
    case Key::kHome:
      return {0x47, 0x77};
    case Key::kEnd:
      return {0x4F, 0x75};
    case Key::kPageUp:
      return {0x49, 0x84};
    case Key::kPageDown:
      return {0x51, 0x76};
    case Key::kInsert:
      return {0x52, 0};
    case Key::kDelete:
      return {0x53, 0};
    default:
      return {0, 0};
  }
}

Codes Extended(uint8_t scan) {
  return scan != 0 ? Codes{0, scan} : Codes{};
}

// What Alt with a key gives: letters, digits and F1..F10 only.
Codes AltCodes(Key key) {
  if (const int letter = LetterIndex(key); letter >= 0) return Extended(kLetterScanCodes[letter]);
  if (const int digit = DigitIndex(key); digit >= 0)
    return Extended(static_cast<uint8_t>(kAltOneScanCode + (digit + 9) % 10));
  if (const int f = FunctionIndex(key); f >= 0)
    return Extended(static_cast<uint8_t>(kAltF1ScanCode + f));
  return {};
}

// What Ctrl with a key gives: a letter's control code, the cursor keys' own codes (the keypad's
// whatever Num Lock says), and a few control keys. Of the digits only 2 and 6 give codes, those
// of the keys' @ and ^: NUL, which DOS's key read delivers as an extended key would, 0 and then
// the key's scan code 03h; and RS, 1Eh.
Codes CtrlCodes(Key key) {
  if (const int letter = LetterIndex(key); letter >= 0) return {static_cast<uint8_t>(letter + 1)};
  if (key == Key::k2) return Extended(0x03);
  if (key == Key::k6) return {0x1E};
  if (const int f = FunctionIndex(key); f >= 0)
    return Extended(static_cast<uint8_t>(kCtrlF1ScanCode + f));
  switch (key) {
    case Key::kEnter:
    case Key::kKeypadEnter:
      return {10};
    case Key::kBackspace:
      return {127};
    case Key::kEscape:
      return {27};
    default:
      return Extended(CursorScanCodes(CursorKey(key)).ctrl);
  }
}

// What a key gives alone or with Shift. Printable keys give nothing here: their text types them.
Codes PlainCodes(Key key, bool shift, bool numLock) {
  if (const int f = FunctionIndex(key); f >= 0)
    return Extended(static_cast<uint8_t>((shift ? kShiftF1ScanCode : kF1ScanCode) + f));
  switch (key) {
    case Key::kEnter:
    case Key::kKeypadEnter:
      return {13};
    case Key::kBackspace:
      return {8};
    case Key::kEscape:
      return {27};
    case Key::kTab:
      return shift ? Extended(0x0F) : Codes{9};
    default:
      break;
  }
  // The keypad types its digits (as text) with Num Lock, or with Shift without it; otherwise
  // it is the cursor block.
  const Key cursor = CursorKey(key);
  if (cursor != key && numLock != shift) return {};
  return Extended(CursorScanCodes(cursor).plain);
}

// True for the one character a letter or digit key types without a third-level shift.
bool IsOwnCharacter(Key key, std::string_view utf8) {
  if (utf8.size() != 1) return false;
  const char c = utf8[0];
  if (const int letter = LetterIndex(key); letter >= 0)
    return c == 'a' + letter || c == 'A' + letter;
  return c == '0' + DigitIndex(key);
}

}  // namespace

Key LetterKey(char letter) {
  if (letter >= 'a' && letter <= 'z') return Offset(Key::kA, letter - 'a');
  if (letter >= 'A' && letter <= 'Z') return Offset(Key::kA, letter - 'A');
  return Key::kOther;
}

Key DigitKey(char digit) {
  return digit >= '0' && digit <= '9' ? Offset(Key::k0, digit - '0') : Key::kOther;
}

Key KeypadDigitKey(int digit) {
  return Offset(Key::kKeypad0, digit);
}

Key FunctionKey(int number) {
  return Offset(Key::kF1, number - 1);
}

uint16_t ButtonBit(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return 1;
    case MouseButton::kRight:
      return 2;
    case MouseButton::kMiddle:
      return 4;
    default:
      return 0;
  }
}

KeyAction WindowInput::Press(const KeyPress& press) {
  KeyAction action;
  const Key key = press.key;
  const Modifiers& held = press.modifiers;
  altGrKey_ = Key::kOther;
  dropText_ = false;
  if ((key == Key::kEnter || key == Key::kKeypadEnter) && (held.alt || held.altGr)) {
    action.toggleFullscreen = !press.repeat;
    dropText_ = true;
    return action;
  }
  if (held.altGr && !held.alt) {
    // The right Alt types the layout's third characters; on a layout without them it is Alt,
    // and the key's text is its plain letter or digit. The text tells which.
    if (LetterIndex(key) >= 0 || DigitIndex(key) >= 0) {
      altGrKey_ = key;
      return action;
    }
    if (key == Key::kOther) return action;
  }
  const bool alt = held.alt || held.altGr;
  action.codes = alt         ? AltCodes(key)
                 : held.ctrl ? CtrlCodes(key)
                             : PlainCodes(key, held.shift, held.numLock);
  // A key that gives codes of its own, or any key with Ctrl or Alt, types no text besides.
  dropText_ = !action.codes.empty() || held.ctrl || alt;
  return action;
}

void WindowInput::Release() {
  altGrKey_ = Key::kOther;
  dropText_ = false;
}

std::vector<uint8_t> WindowInput::Text(std::string_view utf8) {
  if (const Key key = altGrKey_; key != Key::kOther) {
    altGrKey_ = Key::kOther;
    if (IsOwnCharacter(key, utf8)) {
      dropText_ = true;  // any more text of this key press
      return AltCodes(key);
    }
  }
  if (dropText_) return {};
  return Cp437FromUtf8(utf8);
}

std::vector<uint16_t> WindowInput::Button(MouseButton button, bool pressed) {
  const uint16_t bit = ButtonBit(button);
  if (bit == 0) return {};
  const bool held = (buttons_ & bit) != 0;
  if (held == pressed) {
    // The other half of a click never came: it goes first, at this event's place.
    const auto missed = static_cast<uint16_t>(buttons_ ^ bit);
    return {missed, buttons_};
  }
  buttons_ = static_cast<uint16_t>(buttons_ ^ bit);
  return {buttons_};
}

bool WindowInput::Resync(uint16_t realButtons) {
  const auto released = static_cast<uint16_t>(buttons_ & ~realButtons);
  buttons_ = static_cast<uint16_t>(buttons_ & ~released);
  return released != 0;
}

}  // namespace pc
