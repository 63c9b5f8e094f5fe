// The page's key map: DOM keydown events (their code, key and modifiers, as browsers give them on
// several layouts) to our keys, and through the window's input to the DOS codes the program
// reads; the keys an input method composes with reach the program not at all.
#include "hosts/window/dom_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using pc::DomKeyEvent;
using pc::Key;
using Codes = std::vector<uint8_t>;

// The modifiers of a row: S Shift, C Ctrl, A Alt, M the system key, R a repeat.
DomKeyEvent Event(std::string_view code, std::string_view key, std::string_view held = "",
                  int keyCode = 0) {
  const auto has = [&](char c) { return held.find(c) != std::string_view::npos; };
  return DomKeyEvent{code, key, has('S'), has('C'), has('A'), has('M'), has('R'), keyCode};
}

// The DOS codes a keydown gives on a fresh input, as the page's host takes it: the key's own
// codes, then the text it types.
Codes CodesOf(const DomKeyEvent& event) {
  pc::WindowInput input;
  Codes codes = input.Press(pc::DomKeyPress(event)).codes;
  const Codes typed = input.Text(pc::DomTypedText(event));
  codes.insert(codes.end(), typed.begin(), typed.end());
  return codes;
}

struct Row {
  const char* what;
  DomKeyEvent event;
  Key key;
  Codes codes;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.what;
}

class DomKeyMap : public testing::TestWithParam<Row> {};

TEST_P(DomKeyMap, GivesTheKeyAndTheDosCodes) {
  const Row& row = GetParam();
  EXPECT_EQ(pc::DomKey(row.event.code, row.event.key), row.key);
  EXPECT_EQ(CodesOf(row.event), row.codes);
  EXPECT_FALSE(pc::DomComposing(row.event));
}

const Codes kNone;
Codes Extended(uint8_t scan) {
  return {0, scan};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DomKeyMap,
    testing::Values(
        // The cursor block and the named keys, by their place.
        Row{"ArrowUp", Event("ArrowUp", "ArrowUp"), Key::kUp, Extended(72)},
        Row{"ArrowDown", Event("ArrowDown", "ArrowDown"), Key::kDown, Extended(80)},
        Row{"ArrowLeft", Event("ArrowLeft", "ArrowLeft"), Key::kLeft, Extended(75)},
        Row{"ArrowRight", Event("ArrowRight", "ArrowRight"), Key::kRight, Extended(77)},
        Row{"Home", Event("Home", "Home"), Key::kHome, Extended(71)},
        Row{"End", Event("End", "End"), Key::kEnd, Extended(79)},
        Row{"PageUp", Event("PageUp", "PageUp"), Key::kPageUp, Extended(73)},
        Row{"PageDown", Event("PageDown", "PageDown"), Key::kPageDown, Extended(81)},
        Row{"Insert", Event("Insert", "Insert"), Key::kInsert, Extended(82)},
        Row{"Delete", Event("Delete", "Delete"), Key::kDelete, Extended(83)},
        Row{"Enter", Event("Enter", "Enter"), Key::kEnter, Codes{13}},
        Row{"NumpadEnter", Event("NumpadEnter", "Enter"), Key::kKeypadEnter, Codes{13}},
        Row{"Backspace", Event("Backspace", "Backspace"), Key::kBackspace, Codes{8}},
        Row{"Escape", Event("Escape", "Escape"), Key::kEscape, Codes{27}},
        Row{"Tab", Event("Tab", "Tab"), Key::kTab, Codes{9}},
        Row{"F1", Event("F1", "F1"), Key::kF1, Extended(59)},
        Row{"F10", Event("F10", "F10"), Key::kF10, Extended(68)},
        Row{"Shift+F1", Event("F1", "F1", "S"), Key::kF1, Extended(0x54)},
        Row{"F11, which DOS's key read never gave", Event("F11", "F11"), Key::kF11, kNone},
        Row{"F12", Event("F12", "F12"), Key::kF12, kNone},
        // Letters and digits: the layout's letter, its text typed.
        Row{"a", Event("KeyA", "a"), Key::kA, Codes{'a'}},
        Row{"Shift+a", Event("KeyA", "A", "S"), Key::kA, Codes{'A'}},
        Row{"a with Caps Lock", Event("KeyA", "A"), Key::kA, Codes{'A'}},
        Row{"z", Event("KeyZ", "z"), Key::kZ, Codes{'z'}},
        Row{"AZERTY's a, on the place of Q", Event("KeyQ", "a"), Key::kA, Codes{'a'}},
        Row{"Dvorak's o, on the place of S", Event("KeyS", "o"), Key::kO, Codes{'o'}},
        Row{"a Cyrillic letter: the key by its place, no text the code page has",
            Event("KeyF", "\xD0\xB0"), Key::kF, kNone},
        Row{"0", Event("Digit0", "0"), Key::k0, Codes{'0'}},
        Row{"9", Event("Digit9", "9"), Key::k9, Codes{'9'}},
        Row{"Shift+1 types !", Event("Digit1", "!", "S"), Key::k1, Codes{'!'}},
        Row{"AZERTY's 1 without Shift types &", Event("Digit1", "&"), Key::k1, Codes{'&'}},
        Row{"Ctrl+c", Event("KeyC", "c", "C"), Key::kC, Codes{3}},
        Row{"Alt+a", Event("KeyA", "a", "A"), Key::kA, Extended(0x1E)},
        Row{"AltGr+q types @ (Ctrl and Alt together)", Event("KeyQ", "@", "CA"), Key::kQ,
            Codes{'@'}},
        Row{"the system key's shortcut types nothing", Event("KeyA", "a", "M"), Key::kA, kNone},
        Row{"a repeat types again", Event("KeyB", "b", "R"), Key::kB, Codes{'b'}},
        // The keypad: digits with Num Lock (its key the digit), the cursor block without.
        Row{"Numpad8 with Num Lock", Event("Numpad8", "8"), Key::kKeypad8, Codes{'8'}},
        Row{"Numpad8 without Num Lock", Event("Numpad8", "ArrowUp"), Key::kKeypad8, Extended(72)},
        Row{"Numpad0 with Num Lock", Event("Numpad0", "0"), Key::kKeypad0, Codes{'0'}},
        Row{"Numpad1 without Num Lock", Event("Numpad1", "End"), Key::kKeypad1, Extended(79)},
        Row{"NumpadAdd", Event("NumpadAdd", "+"), Key::kKeypadPlus, Codes{'+'}},
        Row{"NumpadDecimal without Num Lock", Event("NumpadDecimal", "Delete"), Key::kKeypadPeriod,
            Extended(83)},
        // Keys of their own that the program never gets.
        Row{"Shift alone", Event("ShiftLeft", "Shift"), Key::kOther, kNone},
        Row{"CapsLock", Event("CapsLock", "CapsLock"), Key::kOther, kNone},
        Row{"space, by its text", Event("Space", " "), Key::kOther, Codes{' '}},
        Row{"a dead key", Event("BracketLeft", "Dead"), Key::kOther, kNone},
        Row{"a synthetic key of the page's key bar: no code", Event("", "Enter"), Key::kOther,
            kNone}));

TEST(DomKeys, TheKeyBarSendsItsKeysByTheirPlace) {
  // The page's bar sends code and key alike ("Enter", "ArrowUp"), its type field a character.
  EXPECT_EQ(CodesOf(Event("Enter", "Enter")), Codes{13});
  EXPECT_EQ(CodesOf(Event("ArrowUp", "ArrowUp")), Extended(72));
  EXPECT_EQ(CodesOf(Event("", "q")), Codes{'q'});
  EXPECT_EQ(CodesOf(Event("", "7")), Codes{'7'});
}

TEST(DomKeys, AnInputMethodsKeysAreItsOwn) {
  const struct {
    const char* what;
    DomKeyEvent event;
    bool composing;
  } rows[] = {
      {"Android's keyboard: 229, Unidentified", Event("", "Unidentified", "", 229), true},
      {"a desktop input method: 229, Process", Event("KeyA", "Process", "", 229), true},
      {"Process without its keyCode", Event("KeyA", "Process"), true},
      {"a letter while composing still says 229", Event("KeyA", "a", "", 229), true},
      {"a plain a (keyCode 65)", Event("KeyA", "a", "", 65), false},
      {"Unidentified without 229: no input method", Event("", "Unidentified"), false},
  };
  for (const auto& row : rows) EXPECT_EQ(pc::DomComposing(row.event), row.composing) << row.what;
}

TEST(DomKeys, TextIsOneCharacterOfAnyLength) {
  EXPECT_EQ(pc::DomTypedText(Event("KeyE", "\xC3\xA9")), "\xC3\xA9");  // é, two bytes
  EXPECT_EQ(pc::DomTypedText(Event("KeyE", "\xE2\x82\xAC", "CA")), "\xE2\x82\xAC");  // €
  EXPECT_EQ(pc::DomTypedText(Event("Enter", "Enter")), "");
  EXPECT_EQ(pc::DomTypedText(Event("KeyA", "a", "M")), "");
  // é is in code page 437 (130): it reaches the program; € is not.
  EXPECT_EQ(CodesOf(Event("KeyE", "\xC3\xA9")), Codes{130});
  EXPECT_EQ(CodesOf(Event("KeyE", "\xE2\x82\xAC", "CA")), kNone);
}

}  // namespace
