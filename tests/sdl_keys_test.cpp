// The window's key map: SDL's keycodes, scancodes and modifier bits as our keys, and from there the
// DOS codes the program reads, with the text SDL sends after the key; SDL's mouse buttons as the
// driver's bits.
#include "hosts/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/window/window_input.h"

namespace {

using pc::Key;
using pc::MouseButton;
using Codes = std::vector<uint8_t>;

SDL_KeyboardEvent KeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod, bool repeat = false) {
  SDL_KeyboardEvent event{};
  event.type = SDL_KEYDOWN;
  event.state = SDL_PRESSED;
  event.repeat = repeat ? 1 : 0;
  event.keysym.sym = sym;
  event.keysym.scancode = scancode;
  event.keysym.mod = mod;
  return event;
}

struct KeyRow {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  const char* text;  // what SDL_TEXTINPUT brings after the key (UTF-8); null for none
  Key key;           // our key
  Codes codes;       // the DOS codes, the key's own and then its text's
};

// The keycode SDL gives a key that types no character.
constexpr SDL_Keycode NoCharacter(SDL_Scancode scancode) {
  return SDL_SCANCODE_TO_KEYCODE(scancode);
}

const KeyRow kKeys[] = {
    // The cursor block by keycode: 0 and the scan code.
    {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, nullptr, Key::kUp, {0, 0x48}},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, nullptr, Key::kDown, {0, 0x50}},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, nullptr, Key::kLeft, {0, 0x4B}},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, nullptr, Key::kRight, {0, 0x4D}},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, nullptr, Key::kHome, {0, 0x47}},
    {"End", SDLK_END, SDL_SCANCODE_END, 0, nullptr, Key::kEnd, {0, 0x4F}},
    {"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, nullptr, Key::kPageUp, {0, 0x49}},
    {"PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, nullptr, Key::kPageDown, {0, 0x51}},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, nullptr, Key::kInsert, {0, 0x52}},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, nullptr, Key::kDelete, {0, 0x53}},
    {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, nullptr, Key::kLeft, {0, 0x73}},
    // Control keys; a text SDL might send after them never follows.
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, "\r", Key::kEnter, {13}},
    {"Keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, nullptr, Key::kKeypadEnter, {13}},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, nullptr, Key::kBackspace, {8}},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, nullptr, Key::kEscape, {27}},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, "\t", Key::kTab, {9}},
    {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, nullptr, Key::kTab, {0, 0x0F}},
    {"Print Screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0, nullptr, Key::kPrintScreen, {}},
    // Function keys: F1..F10 their scan codes alone and with Shift, Ctrl and Alt; F11 and F12
    // nothing the key read knows.
    {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, nullptr, Key::kF1, {0, 0x3B}},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, nullptr, Key::kF10, {0, 0x44}},
    {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RSHIFT, nullptr, Key::kF1, {0, 0x54}},
    {"Ctrl+F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_RCTRL, nullptr, Key::kF10, {0, 0x67}},
    {"Alt+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT, nullptr, Key::kF1, {0, 0x68}},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, nullptr, Key::kF11, {}},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, nullptr, Key::kF12, {}},
    // Letters by the layout's letter: they type their text; Ctrl gives the control code, Alt 0
    // and the scan code of the letter the layout puts there.
    {"a", SDLK_a, SDL_SCANCODE_A, 0, "a", Key::kA, {'a'}},
    {"Shift+b", SDLK_b, SDL_SCANCODE_B, KMOD_LSHIFT, "B", Key::kB, {'B'}},
    {"Ctrl+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, nullptr, Key::kA, {1}},
    {"Ctrl+h", SDLK_h, SDL_SCANCODE_H, KMOD_LCTRL, nullptr, Key::kH, {8}},
    {"Ctrl+m", SDLK_m, SDL_SCANCODE_M, KMOD_RCTRL, nullptr, Key::kM, {13}},
    {"Ctrl+z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, nullptr, Key::kZ, {26}},
    {"Alt+b", SDLK_b, SDL_SCANCODE_B, KMOD_LALT, "b", Key::kB, {0, 0x30}},
    {"German Alt+z, at Y's place", SDLK_z, SDL_SCANCODE_Y, KMOD_LALT, nullptr, Key::kZ, {0, 0x2C}},
    {"German y, at Z's place", SDLK_y, SDL_SCANCODE_Z, 0, "y", Key::kY, {'y'}},
    // A layout with no Latin letter on the key: the letter of its place.
    {"Greek alpha", 0x3B1, SDL_SCANCODE_A, 0, "\xCE\xB1", Key::kA, {0xE0}},
    {"Greek Alt+alpha", 0x3B1, SDL_SCANCODE_A, KMOD_LALT, nullptr, Key::kA, {0, 0x1E}},
    {"a letter's place typing nothing",
     NoCharacter(SDL_SCANCODE_A),
     SDL_SCANCODE_A,
     KMOD_LALT,
     nullptr,
     Key::kOther,
     {}},
    // Digits by their place, whatever the layout types there.
    {"1", SDLK_1, SDL_SCANCODE_1, 0, "1", Key::k1, {'1'}},
    {"French &, at 1's place", SDLK_AMPERSAND, SDL_SCANCODE_1, 0, "&", Key::k1, {'&'}},
    {"French Alt+&", SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_LALT, nullptr, Key::k1, {0, 0x78}},
    {"French Alt+a-grave, at 0's place",
     0xE0,
     SDL_SCANCODE_0,
     KMOD_LALT,
     nullptr,
     Key::k0,
     {0, 0x81}},
    {"Alt+9", SDLK_9, SDL_SCANCODE_9, KMOD_LALT, nullptr, Key::k9, {0, 0x80}},
    {"Ctrl+2", SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL, nullptr, Key::k2, {0, 0x03}},
    {"Ctrl+6", SDLK_6, SDL_SCANCODE_6, KMOD_LCTRL, nullptr, Key::k6, {0x1E}},
    {"Ctrl+1", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, nullptr, Key::k1, {}},
    // The keypad by place: the cursor block without Num Lock, its digits' text with it.
    {"Keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, nullptr, Key::kKeypad8, {0, 0x48}},
    {"Keypad 8, Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, "8", Key::kKeypad8, {'8'}},
    {"Keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, nullptr, Key::kKeypad1, {0, 0x4F}},
    {"Keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, nullptr, Key::kKeypad0, {0, 0x52}},
    {"Keypad 0, Num Lock", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, "0", Key::kKeypad0, {'0'}},
    {"Keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, nullptr, Key::kKeypadPeriod, {0, 0x53}},
    {"Keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, "+", Key::kKeypadPlus, {'+'}},
    {"Keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, "-", Key::kKeypadMinus, {'-'}},
    {"Keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, "*", Key::kKeypadMultiply, {'*'}},
    {"Keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, "/", Key::kKeypadDivide, {'/'}},
    // The right Alt: AltGr where the layout types a character of its own, Alt where it does not.
    {"German AltGr+q", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@", Key::kQ, {'@'}},
    {"US right Alt+q", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "q", Key::kQ, {0, 0x10}},
    {"Mode switch+q", SDLK_q, SDL_SCANCODE_Q, KMOD_MODE, "@", Key::kQ, {'@'}},
    // Keys of no name of ours type only their text.
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, " ", Key::kOther, {' '}},
    {"Comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 0, ",", Key::kOther, {','}},
    {"Left Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, nullptr, Key::kOther, {}},
    {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, nullptr, Key::kOther, {}},
};

std::string Show(const Codes& codes) {
  std::string shown = "{";
  for (const uint8_t code : codes) shown += ' ' + std::to_string(code);
  return shown + " }";
}

TEST(SdlKeys, EachKeyIsOurKeyAndGivesItsDosCodes) {
  for (const KeyRow& row : kKeys) {
    SCOPED_TRACE(row.name);
    const pc::KeyPress press = pc::ToKeyPress(KeyDown(row.sym, row.scancode, row.mod));
    EXPECT_EQ(static_cast<int>(press.key), static_cast<int>(row.key));
    EXPECT_FALSE(press.repeat);
    pc::WindowInput input;
    const pc::KeyAction action = input.Press(press);
    EXPECT_FALSE(action.toggleFullscreen);
    Codes codes = action.codes;
    if (row.text != nullptr) {
      const Codes typed = input.Text(row.text);
      codes.insert(codes.end(), typed.begin(), typed.end());
    }
    EXPECT_EQ(Show(codes), Show(row.codes));
  }
}

TEST(SdlKeys, EachModifierBitIsTheModifierItStandsFor) {
  struct Row {
    const char* name;
    Uint16 mod;
    bool shift, ctrl, alt, altGr, numLock;
  };
  const Row rows[] = {
      {"none", KMOD_NONE, false, false, false, false, false},
      {"left Shift", KMOD_LSHIFT, true, false, false, false, false},
      {"right Shift", KMOD_RSHIFT, true, false, false, false, false},
      {"left Ctrl", KMOD_LCTRL, false, true, false, false, false},
      {"right Ctrl", KMOD_RCTRL, false, true, false, false, false},
      {"left Alt", KMOD_LALT, false, false, true, false, false},
      {"right Alt", KMOD_RALT, false, false, false, true, false},
      {"mode switch", KMOD_MODE, false, false, false, true, false},
      {"both Alts", KMOD_LALT | KMOD_RALT, false, false, true, true, false},
      {"Num Lock", KMOD_NUM, false, false, false, false, true},
      {"Caps Lock", KMOD_CAPS, false, false, false, false, false},
      {"the Windows key", KMOD_LGUI, false, false, false, false, false},
      {"Ctrl+Shift, Num Lock", KMOD_RCTRL | KMOD_LSHIFT | KMOD_NUM, true, true, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const pc::Modifiers held = pc::ToKeyPress(KeyDown(SDLK_a, SDL_SCANCODE_A, row.mod)).modifiers;
    EXPECT_EQ(held.shift, row.shift);
    EXPECT_EQ(held.ctrl, row.ctrl);
    EXPECT_EQ(held.alt, row.alt);
    EXPECT_EQ(held.altGr, row.altGr);
    EXPECT_EQ(held.numLock, row.numLock);
  }
}

TEST(SdlKeys, SdlsRepeatOfAKeyHeldIsARepeat) {
  EXPECT_TRUE(pc::ToKeyPress(KeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN, 0, true)).repeat);
  EXPECT_FALSE(pc::ToKeyPress(KeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN, 0, false)).repeat);
}

TEST(SdlKeys, AltEnterTogglesFullScreenOnceAndReachesNoOne) {
  pc::WindowInput input;
  const pc::KeyAction first =
      input.Press(pc::ToKeyPress(KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)));
  EXPECT_TRUE(first.toggleFullscreen);
  EXPECT_EQ(Show(first.codes), Show({}));
  EXPECT_EQ(Show(input.Text("\r")), Show({}));
  const pc::KeyAction held =
      input.Press(pc::ToKeyPress(KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true)));
  EXPECT_FALSE(held.toggleFullscreen);
}

TEST(SdlKeys, EachButtonIsTheDriversBit) {
  struct Row {
    const char* name;
    Uint8 button;
    MouseButton ours;
    uint16_t bit;
  };
  const Row rows[] = {
      {"left", SDL_BUTTON_LEFT, MouseButton::kLeft, 1},
      {"right", SDL_BUTTON_RIGHT, MouseButton::kRight, 2},
      {"middle", SDL_BUTTON_MIDDLE, MouseButton::kMiddle, 4},
      {"first side", SDL_BUTTON_X1, MouseButton::kOther, 0},
      {"second side", SDL_BUTTON_X2, MouseButton::kOther, 0},
      {"none SDL names", 9, MouseButton::kOther, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MouseButton ours = pc::ToMouseButton(row.button);
    EXPECT_EQ(static_cast<int>(ours), static_cast<int>(row.ours));
    EXPECT_EQ(pc::ButtonBit(ours), row.bit);
  }
}

}  // namespace
