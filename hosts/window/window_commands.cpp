// The window's own keys.
#include "hosts/window/window_commands.h"

namespace pc {

// Alt and AltGr are ruled out first, then come the screenshot keys, which ignore Shift but refuse
// Ctrl and repeats, and last the Ctrl letters, so a held Ctrl+Z returns kUndo again at each
// repeat.
WindowCommand WindowCommandOf(const KeyPress& press) {
  const Modifiers& held = press.modifiers;
  if (held.alt || held.altGr) return WindowCommand::kNone;
  if (press.key == Key::kF12 || press.key == Key::kPrintScreen)
    return !held.ctrl && !press.repeat ? WindowCommand::kScreenshot : WindowCommand::kNone;
  if (!held.ctrl) return WindowCommand::kNone;
  if (press.key == Key::kZ) return held.shift ? WindowCommand::kRedo : WindowCommand::kUndo;
  if (press.key == Key::kY && !held.shift) return WindowCommand::kRedo;
  return WindowCommand::kNone;
}

}  // namespace pc
