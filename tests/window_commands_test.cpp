// The window's own keys: which presses are a screenshot, an undo or a redo, and which stay the
// program's.
#include "hosts/window/window_commands.h"

#include <gtest/gtest.h>

namespace {

using pc::Key;
using pc::KeyPress;
using pc::Modifiers;
using pc::WindowCommand;

Modifiers With(const char* keys) {
  Modifiers held;
  for (const char* k = keys; *k != '\0'; ++k) {
    if (*k == 's') held.shift = true;
    if (*k == 'c') held.ctrl = true;
    if (*k == 'a') held.alt = true;
    if (*k == 'g') held.altGr = true;
    if (*k == 'n') held.numLock = true;
  }
  return held;
}

TEST(WindowCommands, OnlyTheirOwnKeysAreCommands) {
  struct Case {
    Key key;
    const char* modifiers;  // s shift, c ctrl, a alt, g AltGr, n Num Lock
    bool repeat;
    WindowCommand want;
  } cases[] = {
      {Key::kF12, "", false, WindowCommand::kScreenshot},
      {Key::kF12, "sn", false, WindowCommand::kScreenshot},
      {Key::kPrintScreen, "", false, WindowCommand::kScreenshot},
      {Key::kF12, "", true, WindowCommand::kNone},            // held: one shot a press
      {Key::kPrintScreen, "a", false, WindowCommand::kNone},  // Alt+Print is SysRq
      {Key::kF12, "c", false, WindowCommand::kNone},
      {Key::kF11, "", false, WindowCommand::kNone},
      {Key::kZ, "c", false, WindowCommand::kUndo},
      {Key::kZ, "cn", true, WindowCommand::kUndo},  // held: undo goes on
      {Key::kZ, "cs", false, WindowCommand::kRedo},
      {Key::kY, "c", false, WindowCommand::kRedo},
      {Key::kY, "c", true, WindowCommand::kRedo},
      {Key::kY, "cs", false, WindowCommand::kNone},
      {Key::kZ, "", false, WindowCommand::kNone},  // typing z
      {Key::kZ, "s", false, WindowCommand::kNone},
      {Key::kY, "", false, WindowCommand::kNone},
      {Key::kZ, "ca", false, WindowCommand::kNone},
      {Key::kZ, "cg", false, WindowCommand::kNone},  // AltGr arrives with Ctrl on some systems
      {Key::kX, "c", false, WindowCommand::kNone},
      {Key::kEnter, "a", false, WindowCommand::kNone},  // full screen is the input's own
      {Key::kOther, "c", false, WindowCommand::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::WindowCommandOf(KeyPress{c.key, With(c.modifiers), c.repeat}), c.want)
        << static_cast<int>(c.key) << " with '" << c.modifiers << "' repeat " << c.repeat;
}

}  // namespace
