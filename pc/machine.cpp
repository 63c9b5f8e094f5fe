// The machine's state and the hardware input entry points.
#include "pc/machine.h"

#include <algorithm>

#include "pc/start_values.h"

namespace pc {

void Rect::Add(int ax0, int ay0, int ax1, int ay1) {
  if (Empty()) {
    x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
    return;
  }
  x0 = std::min(x0, ax0);
  y0 = std::min(y0, ay0);
  x1 = std::max(x1, ax1);
  y1 = std::max(y1, ay1);
}

namespace {
// The machine; a function-local static would hide its lifetime from tests.
Machine theMachine;
PC_START_VALUES(theMachine);
// A PC keyboard buffer is small; keys typed into a full buffer are dropped, not queued forever.
constexpr size_t kKeyboardCapacity = 64;
}  // namespace

Machine& TheMachine() {
  return theMachine;
}

void ResetMachine() {
  theMachine = Machine{};
}

void PushKey(Machine& machine, uint8_t code) {
  if (machine.keyboard.size() < kKeyboardCapacity) machine.keyboard.push_back(code);
}

void PushExtendedKey(Machine& machine, uint8_t scanCode) {
  if (machine.keyboard.size() + 1 < kKeyboardCapacity) {
    machine.keyboard.push_back(0);
    machine.keyboard.push_back(scanCode);
  }
}

void PushKeyCodes(Machine& machine, const std::vector<uint8_t>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0 && i + 1 < codes.size())
      PushExtendedKey(machine, codes[++i]);
    else
      PushKey(machine, codes[i]);
  }
}

void PushMouseEvent(Machine& machine, MouseEvent event) {
  auto& queue = machine.mouseEvents;
  if (!queue.empty() && queue.back().buttons == event.buttons) {
    // The last queued state is a plain move when its buttons equal the state before it:
    // then only the latest position matters. A press or release keeps its own position.
    const uint16_t before =
        queue.size() > 1 ? queue[queue.size() - 2].buttons : machine.mouse.buttons;
    if (before == event.buttons) {
      queue.back() = event;
      return;
    }
  }
  // Nothing is dropped, however long the program is busy: with moves folded, the queue holds
  // at most two states a button change (the change and the move after it), which is what the
  // user did.
  queue.push_back(event);
}

}  // namespace pc
