// Input in the order the window received it. The machine's input (mouse states, key codes) waits
// in the machine's queues until the program takes it; the window's own acts (undo, redo, a
// screenshot, full screen, a close) are the host's to carry out, and carried out at once they
// would jump ahead of what still waits there: a close would save without the clicks before it,
// an undo undo the click before them, a screenshot miss them. So an act waits here, and all that
// came after it waits behind it, until the program has taken everything that came before: as if
// the user had waited between them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "hosts/window/window_commands.h"
#include "hosts/window/window_input.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace pc {

// One of the window's own acts.
struct WindowAct {
  enum class Kind : uint8_t { kUndo, kRedo, kScreenshot, kFullscreen, kClose };
  Kind kind = Kind::kClose;
  // The key's codes, for the program where the act turns out to be none of the window's (undo and
  // redo outside the editor).
  std::vector<uint8_t> codes;
  bool operator==(const WindowAct&) const = default;
};

// The act a key press asks of the window: its command, or full screen; none for a key of the
// program's. Undo and redo carry the key's codes, which are the program's outside the editor.
std::optional<WindowAct> ActOfKey(WindowCommand command, const KeyAction& action);

// Carries out undo and redo, the acts every host carries out alike: to the editor while it takes
// them, else the key's codes to the program. False for any other act, the host's own to carry.
bool CarryEditAct(const WindowAct& act, Machine& machine);

class InputOrder {
 public:
  // What the window received, in the order it came.
  void Mouse(const MouseEvent& state);
  void Keys(const std::vector<uint8_t>& codes);
  void Act(WindowAct act);

  // In a poll where the program waits for `awaited`: hands `machine` the input that comes before
  // the first act waiting, and gives that act once the program has taken all of it of the kind
  // it reads now (the editor reads no keys, the menu no mouse); none otherwise. A host carries
  // the act out and asks again until none comes.
  std::optional<WindowAct> Next(Machine& machine, Awaited awaited);

  // Whether anything waits here, input or act.
  bool Empty() const { return items_.empty(); }

 private:
  struct Item {
    enum class Kind : uint8_t { kMouse, kKeys, kAct } kind;
    MouseEvent mouse;
    std::vector<uint8_t> codes;
    WindowAct act;
  };
  std::deque<Item> items_;
};

}  // namespace pc
