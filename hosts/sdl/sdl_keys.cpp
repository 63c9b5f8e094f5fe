// SDL's keys and mouse buttons as the window's input names them.
#include "hosts/sdl/sdl_keys.h"

namespace pc {

// Turns SDL's keyboard and mouse events into the window's own values, keeping no state between
// calls. A key press goes through a chain of tests in which the first match wins: keycodes come
// first, then scancodes, and a key that matches none becomes kOther. The modifiers are read apart
// from the key, so they never change which key is reported.
Key ToKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_UP:
      return Key::kUp;
    case SDLK_DOWN:
      return Key::kDown;
    case SDLK_LEFT:
      return Key::kLeft;
    case SDLK_RIGHT:
      return Key::kRight;
    case SDLK_HOME:
      return Key::kHome;
    case SDLK_END:
      return Key::kEnd;
    case SDLK_PAGEUP:
      return Key::kPageUp;
    case SDLK_PAGEDOWN:
      return Key::kPageDown;
    case SDLK_INSERT:
      return Key::kInsert;
    case SDLK_DELETE:
      return Key::kDelete;
    case SDLK_RETURN:
      return Key::kEnter;
    case SDLK_KP_ENTER:
      return Key::kKeypadEnter;
    case SDLK_BACKSPACE:
      return Key::kBackspace;
    case SDLK_ESCAPE:
      return Key::kEscape;
    case SDLK_TAB:
      return Key::kTab;
    default:
      break;
  }
  if (key.sym == SDLK_PRINTSCREEN) return Key::kPrintScreen;
  // SDL numbers F1 to F12 in a row, so F5 is 4 past F1 and gives 5.
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F12) return FunctionKey(key.sym - SDLK_F1 + 1);
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return LetterKey(static_cast<char>(key.sym));
  // For layouts such as Cyrillic: the A key sends 0x444, which is above ASCII, so its place gives
  // 'a'. An ASCII sign on a letter's place, such as the comma on a French layout's M key, fails
  // the first test and isn't taken for a letter. The mask keeps out keycodes that stand for no
  // character.
  if (key.sym >= 0x80 && !(key.sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
      key.scancode <= SDL_SCANCODE_Z)
    return LetterKey(static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A)));
  // A French layout's 2 key sends é (0xE9), passes the letter tests by and still gives '2' here.
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    return DigitKey(static_cast<char>('1' + (key.scancode - SDL_SCANCODE_1)));
  if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
    return KeypadDigitKey(key.scancode - SDL_SCANCODE_KP_1 + 1);
  // SDL's scancodes put 0 after 9 in both rows, so the sums above can't reach it.
  switch (key.scancode) {
    case SDL_SCANCODE_0:
      return Key::k0;
    case SDL_SCANCODE_KP_0:
      return Key::kKeypad0;
    case SDL_SCANCODE_KP_PERIOD:
      return Key::kKeypadPeriod;
    case SDL_SCANCODE_KP_PLUS:
      return Key::kKeypadPlus;
    case SDL_SCANCODE_KP_MINUS:
      return Key::kKeypadMinus;
    case SDL_SCANCODE_KP_MULTIPLY:
      return Key::kKeypadMultiply;
    case SDL_SCANCODE_KP_DIVIDE:
      return Key::kKeypadDivide;
    default:
      return Key::kOther;
  }
}

KeyPress ToKeyPress(const SDL_KeyboardEvent& event) {
  const Uint16 mod = event.keysym.mod;
  Modifiers held;
  held.shift = (mod & KMOD_SHIFT) != 0;
  held.ctrl = (mod & KMOD_CTRL) != 0;
  held.alt = (mod & KMOD_LALT) != 0;
  // Right Alt counts as AltGr alone and leaves `alt` unset, whatever the layout.
  held.altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  held.numLock = (mod & KMOD_NUM) != 0;
  return KeyPress{ToKey(event.keysym), held, event.repeat != 0};
}

// SDL counts the middle button before the right one: 2 gives kMiddle and 3 gives kRight.
MouseButton ToMouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    default:
      return MouseButton::kOther;
  }
}

}  // namespace pc
