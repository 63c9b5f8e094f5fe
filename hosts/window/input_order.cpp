// The one rule of input's order that every window-like host follows.
#include "hosts/window/input_order.h"

#include <utility>

#include "hosts/window/window_rules.h"

namespace pc {

// A window command goes before the fullscreen switch, and nothing is returned for a key that is
// neither. Undo and redo carry the key's codes along, since CarryEditAct may have to hand the key
// to the program after all.
std::optional<WindowAct> ActOfKey(WindowCommand command, const KeyAction& action) {
  switch (command) {
    case WindowCommand::kScreenshot:
      return WindowAct{WindowAct::Kind::kScreenshot, {}};
    case WindowCommand::kUndo:
      return WindowAct{WindowAct::Kind::kUndo, action.codes};
    case WindowCommand::kRedo:
      return WindowAct{WindowAct::Kind::kRedo, action.codes};
    case WindowCommand::kNone:
      break;
  }
  if (action.toggleFullscreen) return WindowAct{WindowAct::Kind::kFullscreen, {}};
  return std::nullopt;
}

// True means the act was an undo or redo and is finished with; false leaves a screenshot or
// fullscreen act to the caller.
bool CarryEditAct(const WindowAct& act, Machine& machine) {
  WindowCommand command = WindowCommand::kNone;
  if (act.kind == WindowAct::Kind::kUndo) command = WindowCommand::kUndo;
  if (act.kind == WindowAct::Kind::kRedo) command = WindowCommand::kRedo;
  if (command == WindowCommand::kNone) return false;
  // When the editor does not take the command, the program gets the key as ordinary typing.
  if (!EditorTakes(command)) PushKeyCodes(machine, act.codes);
  return true;
}

void InputOrder::Mouse(const MouseEvent& state) {
  // A move after a move with the same buttons only moves on: while the program is stalled, the
  // pointer's wanderings cost one entry between two button changes, as in the machine's queue.
  const size_t n = items_.size();
  // Two entries are needed because the first may be the button change itself, whose place must
  // stay. After a press at 10 and a move to 20, a move to 30 replaces the 20 and leaves the press
  // at 10. Keys or an act in between stop the merging, so order across kinds holds.
  if (n >= 2 && items_[n - 1].kind == Item::Kind::kMouse &&
      items_[n - 2].kind == Item::Kind::kMouse && items_[n - 1].mouse.buttons == state.buttons &&
      items_[n - 2].mouse.buttons == state.buttons) {
    items_.back().mouse = state;
    return;
  }
  items_.push_back(Item{Item::Kind::kMouse, state, {}, {}});
}

void InputOrder::Keys(const std::vector<uint8_t>& codes) {
  // An empty entry would do nothing but stand between two moves and keep them from merging.
  if (!codes.empty()) items_.push_back(Item{Item::Kind::kKeys, {}, codes, {}});
}

void InputOrder::Act(WindowAct act) {
  items_.push_back(Item{Item::Kind::kAct, {}, {}, std::move(act)});
}

std::optional<WindowAct> InputOrder::Next(Machine& machine, Awaited awaited) {
  // Input queued ahead of the first act goes to the machine at once; what stands behind that act
  // waits for a later call.
  while (!items_.empty() && items_.front().kind != Item::Kind::kAct) {
    const Item& item = items_.front();
    if (item.kind == Item::Kind::kMouse)
      PushMouseEvent(machine, item.mouse);
    else
      PushKeyCodes(machine, item.codes);
    items_.pop_front();
  }
  if (items_.empty()) return std::nullopt;
  // The act is held until the program has emptied the queue it is waiting on, so it cannot
  // overtake earlier input there. The other queue is not looked at, since the program is not
  // reading it now.
  const bool taken =
      awaited == Awaited::kMouse ? machine.mouseEvents.empty() : machine.keyboard.empty();
  // The act stays at the front, so the caller has to ask again later.
  if (!taken) return std::nullopt;
  WindowAct act = std::move(items_.front().act);
  items_.pop_front();
  return act;
}

}  // namespace pc
