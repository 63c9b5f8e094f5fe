// Window input to machine input: the DOS key codes of key presses, typed text, button bits.
#include "platform/window_input.h"

#include "platform/text_input.h"

namespace pc {
namespace {

Key Offset(Key first, int offset) {
  return static_cast<Key>(static_cast<int>(first) + offset);
}

bool InRange(Key key, Key first, Key last) {
  return key >= first && key <= last;
}

// The scan code of a key that the keyboard buffer gets as 0 and then that code; 0 if none.
uint8_t ExtendedScanCode(const KeyPress& press) {
  switch (press.key) {
    case Key::kUp:
      return 72;
    case Key::kDown:
      return 80;
    case Key::kLeft:
      return 75;
    case Key::kRight:
      return 77;
    case Key::kHome:
      return 71;
    case Key::kEnd:
      return 79;
    case Key::kPageUp:
      return 73;
    case Key::kPageDown:
      return 81;
    case Key::kInsert:
      return 82;
    case Key::kDelete:
      return 83;
    default:
      break;
  }
  if (InRange(press.key, Key::kF1, Key::kF10))
    return static_cast<uint8_t>(59 + static_cast<int>(press.key) - static_cast<int>(Key::kF1));
  // Without Num Lock the keypad is the cursor block; with it, its digits arrive as text.
  if (press.modifiers.numLock) return 0;
  switch (press.key) {
    case Key::kKeypad8:
      return 72;
    case Key::kKeypad2:
      return 80;
    case Key::kKeypad4:
      return 75;
    case Key::kKeypad6:
      return 77;
    case Key::kKeypad7:
      return 71;
    case Key::kKeypad1:
      return 79;
    case Key::kKeypad9:
      return 73;
    case Key::kKeypad3:
      return 81;
    case Key::kKeypad0:
      return 82;
    case Key::kKeypadPeriod:
      return 83;
    default:
      return 0;
  }
}

// The DOS code of a control key that has one of its own; 0 for the rest.
uint8_t ControlCode(Key key) {
  switch (key) {
    case Key::kEnter:
    case Key::kKeypadEnter:
      return 13;
    case Key::kBackspace:
      return 8;
    case Key::kEscape:
      return 27;
    case Key::kTab:
      return 9;
    default:
      return 0;
  }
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
  dropText_ = false;
  const Modifiers& held = press.modifiers;
  if ((press.key == Key::kEnter || press.key == Key::kKeypadEnter) && (held.alt || held.altGr)) {
    action.toggleFullscreen = !press.repeat;
    return action;
  }
  if (const uint8_t code = ControlCode(press.key); code != 0) {
    action.codes = {code};
  } else if (const uint8_t scan = ExtendedScanCode(press); scan != 0) {
    action.codes = {0, scan};
  }
  // Printable keys arrive as text; modifiers alone give nothing.
  return action;
}

void WindowInput::Release() {
  dropText_ = false;
}

std::vector<uint8_t> WindowInput::Text(std::string_view utf8) {
  if (dropText_) return {};
  return Cp437FromUtf8(utf8);
}

bool WindowInput::Button(MouseButton button, bool pressed) {
  const uint16_t bit = ButtonBit(button);
  if (bit == 0) return false;
  buttons_ =
      pressed ? static_cast<uint16_t>(buttons_ | bit) : static_cast<uint16_t>(buttons_ & ~bit);
  return true;
}

bool WindowInput::Window(WindowChange change) {
  if (change == WindowChange::kRestored || buttons_ == 0) return false;
  // A release that happens outside the window, or while it is hidden, never arrives; the
  // buttons count as up.
  buttons_ = 0;
  return true;
}

}  // namespace pc
