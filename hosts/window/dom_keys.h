// A browser's key events as the window's input takes them: the page's KeyboardEvent (its code,
// key and modifiers) mapped onto our keys and the text it types, without any browser library.
#pragma once

#include <string_view>

#include "hosts/window/window_input.h"

namespace pc {

// What a DOM keydown event carries that the map reads.
struct DomKeyEvent {
  std::string_view code;  // KeyboardEvent.code: the key's place ("KeyA", "ArrowUp", "Numpad8")
  std::string_view key;   // KeyboardEvent.key: what it types or its name ("a", "Enter")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;  // the system key (Windows, Command): its shortcuts are the browser's
  bool repeat = false;
  int keyCode = 0;  // the legacy keyCode: 229 while an input method composes
};

// Our key for a DOM key event: named keys and the keypad by their place (code), letters by the
// layout's letter (key), or by their place where the layout puts no Latin letter on the key, as
// the window takes them.
Key DomKey(std::string_view code, std::string_view key);

// The key press of a keydown: Ctrl and Alt reported together are AltGr (Windows' browsers; on
// Linux AltGr reports neither, and its characters arrive as text as the window's do); the
// keypad's keys say Num Lock's state by what they type, digits with it.
KeyPress DomKeyPress(const DomKeyEvent& event);

// The text a keydown types, as the window's text input gives it: the event's key when it is one
// character (named keys are words) and the system key is not held; empty otherwise.
std::string_view DomTypedText(const DomKeyEvent& event);

// Whether an input method is composing with this keydown (keyCode 229, key "Process" or
// "Unidentified"): the key is the input method's, and what it commits comes as text later.
bool DomComposing(const DomKeyEvent& event);

}  // namespace pc
