// The window's input as the machine takes it: the DOS codes of every key with and without each
// modifier, the text that follows a key, mouse buttons, and buttons held when the window goes.
#include "hosts/window/window_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Key;
using pc::MouseButton;
using Codes = std::vector<uint8_t>;
using States = std::vector<uint16_t>;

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

const Gives kText{};              // only the layout's text: printable keys, modifiers alone
const Gives kNothing{{}, false};  // no code and no text
Gives Code(uint8_t code) {
  return {{code}, false};
}
Gives Extended(uint8_t scan) {
  return {{0, scan}, false};
}

// A press on a fresh window's input, followed by the text "q" as the layout might send.
Gives Press(Key key, const pc::Modifiers& held) {
  pc::WindowInput input;
  const pc::KeyAction action = input.Press({key, held, false});
  EXPECT_FALSE(action.toggleFullscreen);
  const Codes text = input.Text("q");
  if (!text.empty()) {
    EXPECT_EQ(text, Codes{'q'});
  }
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
  const Gives& T = kText;
  const Gives& N = kNothing;
  const auto X = Extended;
  std::vector<Row> rows = {
      // key, name: alone, Shift, Ctrl, Alt, Num Lock
      {Key::kUp, "Up", X(0x48), X(0x48), N, N, X(0x48)},
      {Key::kDown, "Down", X(0x50), X(0x50), N, N, X(0x50)},
      {Key::kLeft, "Left", X(0x4B), X(0x4B), X(0x73), N, X(0x4B)},
      {Key::kRight, "Right", X(0x4D), X(0x4D), X(0x74), N, X(0x4D)},
      {Key::kHome, "Home", X(0x47), X(0x47), X(0x77), N, X(0x47)},
      {Key::kEnd, "End", X(0x4F), X(0x4F), X(0x75), N, X(0x4F)},
      {Key::kPageUp, "PgUp", X(0x49), X(0x49), X(0x84), N, X(0x49)},
      {Key::kPageDown, "PgDn", X(0x51), X(0x51), X(0x76), N, X(0x51)},
      {Key::kInsert, "Ins", X(0x52), X(0x52), N, N, X(0x52)},
      {Key::kDelete, "Del", X(0x53), X(0x53), N, N, X(0x53)},
      {Key::kF1, "F1", X(0x3B), X(0x54), X(0x5E), X(0x68), X(0x3B)},
      {Key::kF2, "F2", X(0x3C), X(0x55), X(0x5F), X(0x69), X(0x3C)},
      {Key::kF3, "F3", X(0x3D), X(0x56), X(0x60), X(0x6A), X(0x3D)},
      {Key::kF4, "F4", X(0x3E), X(0x57), X(0x61), X(0x6B), X(0x3E)},
      {Key::kF5, "F5", X(0x3F), X(0x58), X(0x62), X(0x6C), X(0x3F)},
      {Key::kF6, "F6", X(0x40), X(0x59), X(0x63), X(0x6D), X(0x40)},
      {Key::kF7, "F7", X(0x41), X(0x5A), X(0x64), X(0x6E), X(0x41)},
      {Key::kF8, "F8", X(0x42), X(0x5B), X(0x65), X(0x6F), X(0x42)},
      {Key::kF9, "F9", X(0x43), X(0x5C), X(0x66), X(0x70), X(0x43)},
      {Key::kF10, "F10", X(0x44), X(0x5D), X(0x67), X(0x71), X(0x44)},
      {Key::kF11, "F11", T, T, N, N, T},
      {Key::kF12, "F12", T, T, N, N, T},
      {Key::kEnter, "Enter", Code(13), Code(13), Code(10), {}, Code(13)},
      {Key::kKeypadEnter, "keypad Enter", Code(13), Code(13), Code(10), {}, Code(13)},
      {Key::kBackspace, "Backspace", Code(8), Code(8), Code(127), N, Code(8)},
      {Key::kEscape, "Esc", Code(27), Code(27), Code(27), N, Code(27)},
      {Key::kTab, "Tab", Code(9), X(0x0F), N, N, Code(9)},
      // Without Num Lock the keypad is the cursor block, its text dropped; Shift or Num Lock
      // makes it type its digits, which come as text.
      {Key::kKeypad8, "keypad 8", X(0x48), T, N, N, T},
      {Key::kKeypad2, "keypad 2", X(0x50), T, N, N, T},
      {Key::kKeypad4, "keypad 4", X(0x4B), T, X(0x73), N, T},
      {Key::kKeypad6, "keypad 6", X(0x4D), T, X(0x74), N, T},
      {Key::kKeypad7, "keypad 7", X(0x47), T, X(0x77), N, T},
      {Key::kKeypad1, "keypad 1", X(0x4F), T, X(0x75), N, T},
      {Key::kKeypad9, "keypad 9", X(0x49), T, X(0x84), N, T},
      {Key::kKeypad3, "keypad 3", X(0x51), T, X(0x76), N, T},
      {Key::kKeypad0, "keypad 0", X(0x52), T, N, N, T},
      {Key::kKeypadPeriod, "keypad .", X(0x53), T, N, N, T},
      {Key::kKeypad5, "keypad 5", T, T, N, N, T},
      {Key::kKeypadPlus, "keypad +", T, T, N, N, T},
      {Key::kKeypadMinus, "keypad -", T, T, N, N, T},
      {Key::kKeypadMultiply, "keypad *", T, T, N, N, T},
      {Key::kKeypadDivide, "keypad /", T, T, N, N, T},
      {Key::kOther, "another key", T, T, N, N, T},
  };
  // Letters type their text alone and with Shift (the capital); Ctrl gives the control code,
  // Alt 0 and the key's scan code.
  const struct {
    char letter;
    uint8_t ctrl, alt;
  } letters[] = {
      {'a', 1, 0x1E},  {'b', 2, 0x30},  {'c', 3, 0x2E},  {'d', 4, 0x20},  {'e', 5, 0x12},
      {'f', 6, 0x21},  {'g', 7, 0x22},  {'h', 8, 0x23},  {'i', 9, 0x17},  {'j', 10, 0x24},
      {'k', 11, 0x25}, {'l', 12, 0x26}, {'m', 13, 0x32}, {'n', 14, 0x31}, {'o', 15, 0x18},
      {'p', 16, 0x19}, {'q', 17, 0x10}, {'r', 18, 0x13}, {'s', 19, 0x1F}, {'t', 20, 0x14},
      {'u', 21, 0x16}, {'v', 22, 0x2F}, {'w', 23, 0x11}, {'x', 24, 0x2D}, {'y', 25, 0x15},
      {'z', 26, 0x2C},
  };
  for (const auto& l : letters)
    rows.push_back({pc::LetterKey(l.letter), "a letter", T, T, Code(l.ctrl), X(l.alt), T});
  // Digits type their text; Alt gives 0 and the codes of Alt+1 .. Alt+0. Ctrl gives nothing but
  // with 2, NUL as DOS reads it (0 and the scan code 03h, as an extended key), and with 6, RS.
  const struct {
    char digit;
    Gives ctrl;
    uint8_t alt;
  } digits[] = {
      {'1', N, 0x78},          {'2', X(0x03), 0x79}, {'3', N, 0x7A}, {'4', N, 0x7B}, {'5', N, 0x7C},
      {'6', Code(0x1E), 0x7D}, {'7', N, 0x7E},       {'8', N, 0x7F}, {'9', N, 0x80}, {'0', N, 0x81},
  };
  for (const auto& d : digits)
    rows.push_back({pc::DigitKey(d.digit), "a digit", T, T, d.ctrl, X(d.alt), T});
  return rows;
}

TEST(WindowInput, EveryKeyWithAndWithoutEachModifier) {
  for (const Row& row : Table()) {
    SCOPED_TRACE(std::string(row.name) + " (key " + std::to_string(static_cast<int>(row.key)) +
                 ")");
    EXPECT_EQ(Press(row.key, Held(false, false, false, false)), row.plain);
    EXPECT_EQ(Press(row.key, Held(true, false, false, false)), row.shift) << "Shift";
    EXPECT_EQ(Press(row.key, Held(false, true, false, false)), row.ctrl) << "Ctrl";
    if (row.key != Key::kEnter && row.key != Key::kKeypadEnter) {  // the window's, below
      EXPECT_EQ(Press(row.key, Held(false, false, true, false)), row.alt) << "Alt";
    }
    EXPECT_EQ(Press(row.key, Held(false, false, false, true)), row.numLock) << "Num Lock";
  }
}

TEST(WindowInput, ModifiersTogether) {
  struct Case {
    Key key;
    bool shift, ctrl, alt, numLock;
    Gives gives;
  } cases[] = {
      // Shift with Num Lock makes the keypad the cursor block again.
      {Key::kKeypad8, true, false, false, true, Extended(0x48)},
      {Key::kKeypadPeriod, true, false, false, true, Extended(0x53)},
      {Key::kKeypad5, true, false, false, true, kText},
      // Ctrl takes the keypad's cursor codes whatever Num Lock says.
      {Key::kKeypad4, false, true, false, true, Extended(0x73)},
      // Alt comes before Ctrl, Ctrl before Shift, as the keyboard services took them.
      {Key::kB, false, true, true, false, Extended(0x30)},
      {Key::k1, true, false, true, false, Extended(0x78)},
      {Key::kH, true, true, false, false, Code(8)},
      {Key::kF1, true, true, false, false, Extended(0x5E)},
      {Key::kF1, true, false, true, false, Extended(0x68)},
      // Shift changes nothing of Ctrl+2 and Ctrl+6 (Ctrl+@ and Ctrl+^ on a US keyboard).
      {Key::k2, true, true, false, false, Extended(0x03)},
      {Key::k6, true, true, false, false, Code(0x1E)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(Press(c.key, Held(c.shift, c.ctrl, c.alt, c.numLock)), c.gives);
  }
}

TEST(WindowInput, AltGrTypesTheLayoutsCharactersAndIsAltWhereItHasNone) {
  struct Case {
    const char* what;
    Key key;
    bool ctrl;         // AltGr as some systems send it: Ctrl and the right Alt
    const char* text;  // what the layout made of the key ("" for nothing)
    Codes codes;
  } cases[] = {
      {"AltGr+Q on a German layout", Key::kQ, false, "@", {'@'}},
      {"AltGr+7 on a German layout", Key::k7, false, "{", {'{'}},
      {"AltGr+M on a German layout", Key::kM, false, "\xC2\xB5", {230}},   // µ
      {"AltGr+E on a German layout", Key::kE, false, "\xE2\x82\xAC", {}},  // € has no code
      {"Ctrl+AltGr+Q", Key::kQ, true, "@", {'@'}},
      {"right Alt+B on a US layout", Key::kB, false, "b", {0, 0x30}},
      {"right Alt+Shift+B on a US layout", Key::kB, false, "B", {0, 0x30}},
      {"right Alt+1 on a US layout", Key::k1, false, "1", {0, 0x78}},
      {"AltGr+< on a German layout", Key::kOther, false, "|", {'|'}},
      {"AltGr with a key that types nothing", Key::kX, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Modifiers held;
    held.altGr = true;
    held.ctrl = c.ctrl;
    pc::WindowInput input;
    const pc::KeyAction action = input.Press({c.key, held, false});
    EXPECT_TRUE(action.codes.empty());
    Codes got = *c.text != '\0' ? input.Text(c.text) : Codes{};
    input.Release();
    EXPECT_EQ(got, c.codes);
    EXPECT_EQ(input.Text("z"), Codes{'z'});  // the next text is not held back
  }
  // Keys that type no characters take the right Alt as Alt.
  pc::Modifiers altGr;
  altGr.altGr = true;
  EXPECT_EQ(Press(Key::kF1, altGr), Extended(0x68));
  EXPECT_EQ(Press(Key::kUp, altGr), kNothing);
}

TEST(WindowInput, OnlyTheTextOfTheKeyWithCodesIsDropped) {
  pc::Modifiers alt;
  alt.alt = true;
  pc::WindowInput input;
  EXPECT_EQ(input.Press({Key::kB, alt, false}).codes, (Codes{0, 0x30}));
  EXPECT_TRUE(input.Text("b").empty());
  input.Release();
  EXPECT_EQ(input.Text("c"), Codes{'c'});  // from an input method, with no key of its own
  EXPECT_EQ(input.Press({Key::kB, alt, false}).codes, (Codes{0, 0x30}));
  EXPECT_TRUE(input.Press({Key::kC, {}, false}).codes.empty());  // typed before the release
  EXPECT_EQ(input.Text("c"), Codes{'c'});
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
    held |= c.bit;
    EXPECT_EQ(input.Button(c.button, true), States{held});
    EXPECT_EQ(input.Buttons(), held);
  }
  for (const Case& c : cases) {
    held &= static_cast<uint16_t>(~c.bit);
    EXPECT_EQ(input.Button(c.button, false), States{held});
    EXPECT_EQ(input.Buttons(), held);
  }
  // A fourth button (or a wheel's) is nothing the driver knows: no state goes to the machine.
  EXPECT_EQ(pc::ButtonBit(MouseButton::kOther), 0);
  EXPECT_TRUE(input.Button(MouseButton::kOther, true).empty());
  EXPECT_EQ(input.Buttons(), 0);
}

// The button that never came up: a press on a cell, the window minimised (or another window
// takes the pointer) while it is held, the release made there, the window back. Each step is
// what the window reports; a resync takes the display's state of the buttons at that moment.
TEST(WindowInput, AReleaseTheWindowMissedNeverSwallowsTheNextClick) {
  enum Step { kPress, kRelease, kResync };
  struct Event {
    Step step;
    uint16_t real;  // the display's buttons, for kResync
    States want;    // the states the machine gets
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
  } cases[] = {
      {"released while hidden; the window library then ignores the next press",
       {{kPress, 0, {1}},
        {kResync, 1, {}},   // hidden, still held
        {kResync, 0, {0}},  // shown again: the release is taken
        {kRelease, 0, {1, 0}}}},
      {"released while hidden; the next press arrives after all",
       {{kPress, 0, {1}}, {kResync, 0, {0}}, {kPress, 0, {1}}, {kRelease, 0, {0}}}},
      {"no resync: a second press means the release was missed",
       {{kPress, 0, {1}}, {kPress, 0, {0, 1}}, {kRelease, 0, {0}}}},
      {"focus lost while held: the release that comes after is an ordinary one",
       {{kPress, 0, {1}}, {kResync, 1, {}}, {kRelease, 0, {0}}}},
      {"a button held outside the window makes no press when the pointer comes in",
       {{kResync, 1, {}}, {kPress, 1, {1}}, {kRelease, 0, {0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::WindowInput input;
    size_t index = 0;
    for (const Event& e : c.events) {
      SCOPED_TRACE("event " + std::to_string(index++));
      States got;
      if (e.step == kResync) {
        if (input.Resync(e.real)) got.push_back(input.Buttons());
      } else {
        got = input.Button(MouseButton::kLeft, e.step == kPress);
      }
      EXPECT_EQ(got, e.want);
    }
    EXPECT_EQ(input.Buttons(), 0);
  }
}

TEST(WindowInput, AResyncReleasesOnlyTheButtonsThatAreUp) {
  for (uint16_t held = 0; held < 8; ++held)
    for (uint16_t real = 0; real < 8; ++real) {
      pc::WindowInput input;
      for (const MouseButton button :
           {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle})
        if (held & pc::ButtonBit(button)) input.Button(button, true);
      EXPECT_EQ(input.Resync(real), (held & ~real) != 0) << held << " " << real;
      EXPECT_EQ(input.Buttons(), held & real) << held << " " << real;
    }
}

}  // namespace
