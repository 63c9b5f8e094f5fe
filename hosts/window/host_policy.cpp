// The hosts' shared decisions.
#include "hosts/window/host_policy.h"

#include "hosts/window/window_view.h"
#include "pc/runtime.h"

namespace pc {

bool BlinkOn(uint64_t nowMs) {
  // The quotient's parity picks the half: 0 to 249 ms shows, 250 to 499 hides, 500 shows again.
  return (nowMs / kBlinkHalfPeriodMs) % 2 == 0;
}

bool PresentDue(uint64_t nowMs, const PresentPace& pace) {
  // Before the first frame lastMs says nothing, so the count is tested and not the time alone.
  return pace.presents == 0 || nowMs >= pace.lastMs + pace.intervalMs;
}

uint64_t NextDeadline(const Machine& machine, uint64_t nowMs, bool frameWaiting,
                      const PresentPace& pace, bool minimised) {
  if (minimised) return 0;
  uint64_t deadline = 0;
  if (frameWaiting) deadline = pace.presents == 0 ? nowMs : pace.lastMs + pace.intervalMs;
  if (machine.mode == VideoMode::kText && TextBlinks(machine.text)) {
    // The next multiple of the half period strictly after nowMs: at 600 the quotient is 2, giving
    // 750, and at exactly 500 it is 750 too.
    const uint64_t blink = (nowMs / kBlinkHalfPeriodMs + 1) * kBlinkHalfPeriodMs;
    // Zero means no frame deadline, so it must not win as the earlier time.
    if (deadline == 0 || blink < deadline) deadline = blink;
  }
  return deadline;
}

bool SystemPointerShown(const Machine& machine) {
  return !(machine.mode == VideoMode::kGraphics && machine.mouse.Visible());
}

bool EditorTakes(WindowCommand command) {
  switch (command) {
    case WindowCommand::kUndo:
      return RequestEditCommand(EditCommand::kUndo);
    case WindowCommand::kRedo:
      return RequestEditCommand(EditCommand::kRedo);
    case WindowCommand::kNone:
    case WindowCommand::kScreenshot:
      return false;
  }
  return false;
}

}  // namespace pc
