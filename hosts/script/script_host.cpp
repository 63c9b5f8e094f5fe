// The scripted test host.
#include "hosts/script/script_host.h"

#include <cstring>

namespace pc {

namespace {
// The calls a test can read back.
std::vector<DriverCall> callLog;
}  // namespace

// The reference is to the live log, so a later driver call or run changes what it shows; copy
// entries that must outlast that.
const std::vector<DriverCall>& DriverCallLog() {
  return callLog;
}
void ClearDriverCallLog() {
  callLog.clear();
}

void ScriptHost::DriverCalled(const Registers& in, const Registers& out) {
  if (!callLog.empty()) {
    DriverCall& last = callLog.back();
    // Only the returned registers are compared, and only with the newest entry: three polls in a
    // row with equal results make one entry with repeats 3, while another call in between starts a
    // new one.
    if ((in.ax == 3) && last.in.ax == 3 && std::memcmp(&last.out, &out, sizeof out) == 0) {
      ++last.repeats;
      return;
    }
  }
  // Trimming comes before the push: at 65536 entries the oldest 32768 go, and the new call makes
  // 32769.
  if (callLog.size() >= kDriverCallLogCapacity)
    callLog.erase(callLog.begin(), callLog.begin() + static_cast<long>(kDriverCallLogCapacity / 2));
  callLog.push_back(DriverCall{in, out, 1});
}

// The last argument is a count of cells, not an end column: TextAt(5, 2, 3) reads cells 4, 5 and 6
// of row 1, counted from 0.
std::string Frame::TextAt(int column, int row, int length) const {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(text.At(column - 1 + i, row - 1).ch);
  return s;
}

ScriptHost& ScriptHost::Add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

ScriptHost& ScriptHost::Key(uint8_t code) {
  return Add({Step::kKeys, {code}, {}, {}});
}

ScriptHost& ScriptHost::Keys(std::string_view text) {
  for (char c : text) Key(static_cast<uint8_t>(c));
  return *this;
}

// Both bytes share a step, so the program cannot poll between the 0 and its scan code.
ScriptHost& ScriptHost::Extended(uint8_t scanCode) {
  return Add({Step::kKeys, {0, scanCode}, {}, {}});
}

ScriptHost& ScriptHost::Move(int x, int y) {
  return Add({Step::kMouse, {}, {MouseEvent{x, y, buttons_}}, {}});
}

ScriptHost& ScriptHost::Press(int x, int y, uint16_t buttons) {
  // Held buttons are tracked while the script is built, not when it is delivered, so a Move added
  // after this carries them as a drag.
  buttons_ = static_cast<uint16_t>(buttons_ | buttons);
  return Add({Step::kMouse, {}, {MouseEvent{x, y, buttons_}}, {}});
}

ScriptHost& ScriptHost::Release(int x, int y) {
  buttons_ = 0;
  return Add({Step::kMouse, {}, {MouseEvent{x, y, 0}}, {}});
}

ScriptHost& ScriptHost::Click(int x, int y, uint16_t buttons) {
  // The held buttons stay down through a click: with 1 held, clicking 2 sends 3, then 1.
  const uint16_t held = buttons_;
  return Add({Step::kMouse,
              {},
              {MouseEvent{x, y, static_cast<uint16_t>(held | buttons)}, MouseEvent{x, y, held}},
              {}});
}

ScriptHost& ScriptHost::Close() {
  return Add({Step::kClose, {}, {}, {}});
}
ScriptHost& ScriptHost::Capture() {
  return Add({Step::kCapture, {}, {}, {}});
}
ScriptHost& ScriptHost::Call(std::function<void()> action) {
  return Add({Step::kCall, {}, {}, std::move(action)});
}

Frame ScriptHost::CurrentFrame(const Machine& machine) {
  Frame frame;
  frame.mode = machine.mode;
  frame.text = machine.text;
  frame.mouse = machine.mouse;
  if (machine.mode == VideoMode::kGraphics) {
    // The pointer is drawn into this copy, leaving the machine's plane untouched; in text mode
    // pixels stays empty.
    frame.pixels.assign(machine.plane.pixels.begin(), machine.plane.pixels.end());
    DrawPointer(machine.mouse, frame.pixels.data());
  }
  return frame;
}

void ScriptHost::Pump(Machine& machine, const Poll&) {
  ++pumps;
  if (onPoll) onPoll();
  // The user acts only while the program is waiting: a poll first sees nothing new, the next
  // one gets the input. So a click never lands in a wait that is still draining old presses.
  if (!idleSeen_) {
    idleSeen_ = true;
    // With no steps left there is no idle poll: a script of one key returns idle, delivers the
    // key, then throws on the third poll.
    if (!steps_.empty()) return;
  }
  idleSeen_ = false;
  while (!steps_.empty()) {
    // The step leaves the queue before it runs, so an action may add further steps to this host.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    switch (step.kind) {
      case Step::kCapture:
        frames.push_back(CurrentFrame(machine));
        continue;
      case Step::kCall:
        step.action();
        continue;
      case Step::kKeys:
        for (uint8_t code : step.keys) PushKey(machine, code);
        return;
      case Step::kMouse:
        for (const MouseEvent& e : step.mouse) PushMouseEvent(machine, e);
        return;
      case Step::kClose:
        RequestClose();
    }
  }
  throw ScriptExhausted{};
}

void ScriptHost::WriteOutput(std::string_view bytes) {
  output.append(bytes);
}

void ScriptHost::Run(const std::function<void()>& program) {
  ClearDriverCallLog();
  exitCode = -1;
  ended = scriptExhausted = false;
  output.clear();
  frames.clear();
  pumps = 0;
  // The steps and held buttons are not reset, so steps an earlier run left over are delivered in
  // this one.
  idleSeen_ = false;
  try {
    exitCode =
        RunProgramOn(*this, program, {.mouse = !noMouse, .graphicsAdapter = !noGraphicsAdapter});
    ended = true;
  } catch (const ScriptExhausted&) {
    scriptExhausted = true;
  }
  // Steps after the end are never delivered; keys left in the buffer stay for inspection.
}

}  // namespace pc
