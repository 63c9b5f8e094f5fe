// A window's input as the machine takes it, without any window library: key presses, typed text,
// mouse buttons and window changes in, key codes for the keyboard buffer and button bits out.
// Every host with a window (SDL, a browser page) maps its own events onto these types.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// A key of a PC keyboard, by what it is, not by any host's numbering. A host maps its own key
// identities onto these: SDL keycodes and scancodes, or a DOM KeyboardEvent.code ("ArrowUp" is
// kUp, "KeyB" kB, "Digit1" k1, "Numpad8" kKeypad8, "NumpadEnter" kKeypadEnter). Letters and
// digits are the keys that type them on the user's layout; every key not named here (a
// modifier alone, punctuation, space) is kOther, and types only through its text.
enum class Key : uint8_t {
  kOther,
  // The cursor block.
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  // Function keys.
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  // Control keys.
  kEnter,
  kKeypadEnter,
  kBackspace,
  kEscape,
  kTab,
  // Print Screen: a key of the window's own, never the program's.
  kPrintScreen,
  // Letters, in alphabetical order.
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  // The digits of the main block, 0 to 9.
  k0,
  k1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  // The numeric keypad, 0 to 9, then its other keys.
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPeriod,
  kKeypadPlus,
  kKeypadMinus,
  kKeypadMultiply,
  kKeypadDivide,
};

// The letter key for 'a'..'z' (either case); kOther for anything else.
Key LetterKey(char letter);
// The digit key for '0'..'9'; kOther for anything else.
Key DigitKey(char digit);
// The keypad key for its digit 0..9.
Key KeypadDigitKey(int digit);
// The function key F1..F12 for 1..12.
Key FunctionKey(int number);

// The modifiers held (and Num Lock's state) when a key goes down. `alt` is the left Alt key;
// `altGr` the right one, which types a layout's third characters (@, { ...) where it has them
// and is Alt where it has none.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGr = false;
  bool numLock = false;
};

struct KeyPress {
  Key key = Key::kOther;
  Modifiers modifiers;
  bool repeat = false;  // the host's auto-repeat of a key held down
};

// What a key press does.
struct KeyAction {
  std::vector<uint8_t> codes;  // for the keyboard buffer, in order; an extended key is 0, scan code
  bool toggleFullscreen = false;  // the window's own key: nothing reaches the program
};

enum class MouseButton : uint8_t { kLeft, kRight, kMiddle, kOther };

// The driver's button bit of a button (bit 0 left, 1 right, 2 middle); 0 for the others.
uint16_t ButtonBit(MouseButton button);

// The input of one window: the translation of its events and the little they must remember.
// Feed it every key press and release, every text, button and window change, in the order the
// window reports them. Keys give what DOS's key read gave on a PC keyboard: Enter 13, Backspace
// 8, Esc 27, Tab 9; cursor and function keys 0 and their scan code (Shift, Ctrl and Alt with F1
// .. F10 and Ctrl with the cursor keys their own); the keypad the cursor block unless Num Lock
// or Shift (not both) makes it type digits; Ctrl+letter its control code 1..26, Ctrl+2 0 and 03h
// (NUL), Ctrl+6 1Eh; Alt+letter and Alt+digit 0 and the key's scan code. Printable keys type
// through the layout's text, which a key with codes of its own, Ctrl or Alt never sends after them.
class WindowInput {
 public:
  // A key went down (or repeats). A letter or digit with AltGr alone gives its codes only with
  // its text, which tells whether the layout typed a character of its own.
  KeyAction Press(const KeyPress& press);
  // A key went up.
  void Release();
  // The text the host's layout made of the last key press (UTF-8): the code page 437 codes
  // that reach the keyboard buffer.
  std::vector<uint8_t> Text(std::string_view utf8);

  // A button went down or up: the button states the machine must get, in order, each at the
  // event's place; none for a button the driver does not know. A press of a button held, or a
  // release of one not held, means the window missed the release or the press between (a
  // window library that still takes a button for held ignores its next press and sends only
  // the release): both halves of that click go to the machine, so it counts.
  std::vector<uint16_t> Button(MouseButton button, bool pressed);
  // The buttons as they really are now (`realButtons`, driver bits), taken when the window may
  // have missed a release: it lost the focus or the pointer, was hidden or minimised, or came
  // back. Only releases are taken from it (a press elsewhere is no click on the window); true
  // when a button held is up and the machine must get a new state.
  bool Resync(uint16_t realButtons);
  // The driver's bits of the buttons held.
  uint16_t Buttons() const { return buttons_; }

 private:
  bool dropText_ = false;       // the last key press gave its own codes: its text must not follow
  Key altGrKey_ = Key::kOther;  // a letter or digit pressed with AltGr alone, its text awaited
  uint16_t buttons_ = 0;
};

}  // namespace pc
