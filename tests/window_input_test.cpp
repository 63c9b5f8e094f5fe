// The window's input as the machine takes it: the DOS codes of every key with and without each
// modifier, the text that follows a key, mouse buttons, and buttons held when the window goes.
#include "platform/window_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Key;
using pc::MouseButton;
using pc::WindowChange;
using Codes = std::vector<uint8_t>;

// What a key press gives: its own codes, and whether the text the layout makes of it follows.
struct Gives {
  Codes codes;
  bool text = true;
  bool operator==(const Gives&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Gives& gives) {
  out << "codes {";
  for (uint8_t code : gives.codes) out << ' ' << static_cast<int>(code);
  return out << " }" << (gives.text ? " and its text" : ", text dropped");
}

const Gives kText{};  // only the layout's text: the printable keys, modifiers alone
Gives Code(uint8_t code) {
  return {{code}, true};
}
Gives Extended(uint8_t scan) {
  return {{0, scan}, true};
}

// A press on a fresh window's input, followed by the text "q" as the layout might send.
Gives Press(Key key, const pc::Modifiers& held) {
  pc::WindowInput input;
  const pc::KeyAction action = input.Press({key, held, false});
  EXPECT_FALSE(action.toggleFullscreen);
  const Codes text = input.Text("q");
  EXPECT_TRUE(text.empty() || text == Codes{'q'});
  return {action.codes, !text.empty()};
}

// The modifiers of the table's columns.
pc::Modifiers Held(bool shift, bool ctrl, bool alt, bool numLock) {
  pc::Modifiers held;
  held.shift = shift, held.ctrl = ctrl, held.alt = alt, held.numLock = numLock;
  return held;
}

struct Row {
  Key key;
  const char* name;
  Gives plain, shift, ctrl, alt, numLock;
};

std::vector<Row> Table() {
  std::vector<Row> rows = {
      {Key::kUp, "Up", Extended(72), Extended(72), Extended(72), Extended(72), Extended(72)},
      {Key::kDown, "Down", Extended(80), Extended(80), Extended(80), Extended(80), Extended(80)},
      {Key::kLeft, "Left", Extended(75), Extended(75), Extended(75), Extended(75), Extended(75)},
      {Key::kRight, "Right", Extended(77), Extended(77), Extended(77), Extended(77), Extended(77)},
      {Key::kHome, "Home", Extended(71), Extended(71), Extended(71), Extended(71), Extended(71)},
      {Key::kEnd, "End", Extended(79), Extended(79), Extended(79), Extended(79), Extended(79)},
      {Key::kPageUp, "PgUp", Extended(73), Extended(73), Extended(73), Extended(73), Extended(73)},
      {Key::kPageDown, "PgDn", Extended(81), Extended(81), Extended(81), Extended(81),
       Extended(81)},
      {Key::kInsert, "Ins", Extended(82), Extended(82), Extended(82), Extended(82), Extended(82)},
      {Key::kDelete, "Del", Extended(83), Extended(83), Extended(83), Extended(83), Extended(83)},
      {Key::kF11, "F11", kText, kText, kText, kText, kText},
      {Key::kF12, "F12", kText, kText, kText, kText, kText},
      {Key::kEnter, "Enter", Code(13), Code(13), Code(13), {}, Code(13)},
      {Key::kKeypadEnter, "keypad Enter", Code(13), Code(13), Code(13), {}, Code(13)},
      {Key::kBackspace, "Backspace", Code(8), Code(8), Code(8), Code(8), Code(8)},
      {Key::kEscape, "Esc", Code(27), Code(27), Code(27), Code(27), Code(27)},
      {Key::kTab, "Tab", Code(9), Code(9), Code(9), Code(9), Code(9)},
      {Key::kKeypad8, "keypad 8", Extended(72), Extended(72), Extended(72), Extended(72), kText},
      {Key::kKeypad2, "keypad 2", Extended(80), Extended(80), Extended(80), Extended(80), kText},
      {Key::kKeypad4, "keypad 4", Extended(75), Extended(75), Extended(75), Extended(75), kText},
      {Key::kKeypad6, "keypad 6", Extended(77), Extended(77), Extended(77), Extended(77), kText},
      {Key::kKeypad7, "keypad 7", Extended(71), Extended(71), Extended(71), Extended(71), kText},
      {Key::kKeypad1, "keypad 1", Extended(79), Extended(79), Extended(79), Extended(79), kText},
      {Key::kKeypad9, "keypad 9", Extended(73), Extended(73), Extended(73), Extended(73), kText},
      {Key::kKeypad3, "keypad 3", Extended(81), Extended(81), Extended(81), Extended(81), kText},
      {Key::kKeypad0, "keypad 0", Extended(82), Extended(82), Extended(82), Extended(82), kText},
      {Key::kKeypadPeriod, "keypad .", Extended(83), Extended(83), Extended(83), Extended(83),
       kText},
      {Key::kKeypad5, "keypad 5", kText, kText, kText, kText, kText},
      {Key::kKeypadPlus, "keypad +", kText, kText, kText, kText, kText},
      {Key::kKeypadMinus, "keypad -", kText, kText, kText, kText, kText},
      {Key::kKeypadMultiply, "keypad *", kText, kText, kText, kText, kText},
      {Key::kKeypadDivide, "keypad /", kText, kText, kText, kText, kText},
      {Key::kOther, "another key", kText, kText, kText, kText, kText},
  };
  for (int n = 1; n <= 10; ++n) {
    const Gives f = Extended(static_cast<uint8_t>(58 + n));
    rows.push_back({pc::FunctionKey(n), "F1..F10", f, f, f, f, f});
  }
  for (char letter = 'a'; letter <= 'z'; ++letter)
    rows.push_back({pc::LetterKey(letter), "a letter", kText, kText, kText, kText, kText});
  for (char digit = '0'; digit <= '9'; ++digit)
    rows.push_back({pc::DigitKey(digit), "a digit", kText, kText, kText, kText, kText});
  return rows;
}

TEST(WindowInput, EveryKeyWithAndWithoutEachModifier) {
  for (const Row& row : Table()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Press(row.key, Held(false, false, false, false)), row.plain);
    EXPECT_EQ(Press(row.key, Held(true, false, false, false)), row.shift) << "Shift";
    EXPECT_EQ(Press(row.key, Held(false, true, false, false)), row.ctrl) << "Ctrl";
    if (row.key != Key::kEnter && row.key != Key::kKeypadEnter) {  // the window's, below
      EXPECT_EQ(Press(row.key, Held(false, false, true, false)), row.alt) << "Alt";
    }
    EXPECT_EQ(Press(row.key, Held(false, false, false, true)), row.numLock) << "Num Lock";
  }
}

TEST(WindowInput, AltEnterTogglesFullscreenOnceAndNeverReachesTheProgram) {
  for (const Key enter : {Key::kEnter, Key::kKeypadEnter}) {
    for (const bool right : {false, true}) {
      pc::Modifiers held;
      (right ? held.altGr : held.alt) = true;
      pc::WindowInput input;
      const pc::KeyAction first = input.Press({enter, held, false});
      EXPECT_TRUE(first.toggleFullscreen);
      EXPECT_TRUE(first.codes.empty());
      const pc::KeyAction repeated = input.Press({enter, held, true});
      EXPECT_FALSE(repeated.toggleFullscreen);  // a held Alt+Enter does not flicker
      EXPECT_TRUE(repeated.codes.empty());
    }
  }
}

TEST(WindowInput, HeldKeysRepeatTheirCodes) {
  pc::WindowInput input;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(input.Press({Key::kDown, {}, i > 0}).codes, (Codes{0, 80})) << i;
}

TEST(WindowInput, TextBecomesCodePage437) {
  pc::WindowInput input;
  input.Press({Key::kOther, {}, false});
  EXPECT_EQ(input.Text("\xC3\xA9"), Codes{130});  // é
  input.Release();
  EXPECT_EQ(input.Text("a1"), (Codes{'a', '1'}));  // text with no key press (an input method)
}

TEST(WindowInput, EveryButtonSetsAndClearsItsOwnBit) {
  struct Case {
    MouseButton button;
    uint16_t bit;
  } cases[] = {
      {MouseButton::kLeft, 1},
      {MouseButton::kRight, 2},
      {MouseButton::kMiddle, 4},
  };
  pc::WindowInput input;
  uint16_t held = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(pc::ButtonBit(c.button), c.bit);
    EXPECT_TRUE(input.Button(c.button, true));
    held |= c.bit;
    EXPECT_EQ(input.Buttons(), held);
  }
  for (const Case& c : cases) {
    EXPECT_TRUE(input.Button(c.button, false));
    held &= static_cast<uint16_t>(~c.bit);
    EXPECT_EQ(input.Buttons(), held);
  }
  // A fourth button (or a wheel's) is nothing the driver knows: no state goes to the machine.
  EXPECT_EQ(pc::ButtonBit(MouseButton::kOther), 0);
  EXPECT_FALSE(input.Button(MouseButton::kOther, true));
  EXPECT_EQ(input.Buttons(), 0);
}

TEST(WindowInput, LosingTheWindowReleasesTheButtonsHeld) {
  struct Case {
    WindowChange change;
    bool releases;
  } cases[] = {
      {WindowChange::kFocusLost, true},
      {WindowChange::kHidden, true},
      {WindowChange::kRestored, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    for (const MouseButton button :
         {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle}) {
      pc::WindowInput input;
      input.Button(button, true);
      EXPECT_EQ(input.Window(c.change), c.releases);
      EXPECT_EQ(input.Buttons(), c.releases ? 0 : pc::ButtonBit(button));
    }
    // With no button held there is nothing to tell the machine.
    pc::WindowInput idle;
    EXPECT_FALSE(idle.Window(c.change));
  }
  // A release that comes back after all changes nothing held.
  pc::WindowInput input;
  input.Button(MouseButton::kLeft, true);
  input.Window(WindowChange::kFocusLost);
  input.Button(MouseButton::kLeft, false);
  EXPECT_EQ(input.Buttons(), 0);
}

}  // namespace
