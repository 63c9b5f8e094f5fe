// The host for tests: keys and mouse actions come from a script, frames can be captured, the
// driver's calls are logged, and the program's end is caught with its exit code and standard
// output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/registers.h"

namespace pc {

// What a viewer saw at one moment: the text screen, or the plane with the pointer over it.
struct Frame {
  VideoMode mode = VideoMode::kText;
  TextScreen text;
  std::vector<uint8_t> pixels;  // 640 x 480 colour numbers, graphics mode only
  MouseDriverState mouse;

  uint8_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * kScreenWidth + x]; }
  // The characters of a text row (1-based) between two columns, inclusive.
  std::string TextAt(int column, int row, int length) const;
};

// One driver call: the registers it was given and those it returned.
struct DriverCall {
  Registers in;
  Registers out;
  uint32_t repeats = 1;  // identical consecutive polls of function 3 are folded into one entry
};

// How many entries the driver's call log holds at most: a call past it first drops the older half.
inline constexpr size_t kDriverCallLogCapacity = size_t{1} << 16;

// The driver calls the script hosts of this process have seen since the last clear, oldest
// first; bounded, the oldest half dropped when it is full.
const std::vector<DriverCall>& DriverCallLog();
void ClearDriverCallLog();

// Thrown when the program polls for input the script no longer has.
struct ScriptExhausted {};

class ScriptHost final : public Host {
 public:
  // Input steps; each is delivered at the program's next poll for input.
  ScriptHost& Key(uint8_t code);
  ScriptHost& Keys(std::string_view text);  // one step a character
  ScriptHost& Extended(uint8_t scanCode);   // 0 followed by the scan code, one step
  ScriptHost& Up() { return Extended(72); }
  ScriptHost& Down() { return Extended(80); }
  ScriptHost& Enter() { return Key(13); }
  ScriptHost& Move(int x, int y);
  ScriptHost& Press(int x, int y, uint16_t buttons = 1);
  ScriptHost& Release(int x, int y);
  ScriptHost& Click(int x, int y, uint16_t buttons = 1);  // press and release in one step
  ScriptHost& Close();                                    // the user closes the window
  // Steps that take no input: run when the script reaches them, before the next input step.
  ScriptHost& Capture();
  ScriptHost& Call(std::function<void()> action);

  // The machine the run starts on.
  bool noMouse = false;
  bool noGraphicsAdapter = false;
  // Runs at every poll before the script goes on, where a window host has just presented what
  // the program drew (a test's journal looks then); null: nothing.
  std::function<void()> onPoll;

  // Runs `program` on a fresh machine until it ends or the script runs out.
  void Run(const std::function<void()>& program);

  // Results of the last run.
  int exitCode = -1;
  bool ended = false;            // the program ended by itself (exit code valid)
  bool scriptExhausted = false;  // the program still wanted input when the script ran out
  std::string output;            // its standard output
  std::vector<Frame> frames;     // captured frames, in order
  size_t pumps = 0;              // polls that found no pending input

  // The frame a viewer sees now of `machine`.
  static Frame CurrentFrame(const Machine& machine);

  void Pump(Machine& machine, const Poll& poll) override;
  void WriteOutput(std::string_view bytes) override;
  void DriverCalled(const Registers& in, const Registers& out) override;

 private:
  struct Step {
    enum Kind { kKeys, kMouse, kClose, kCapture, kCall } kind;
    std::vector<uint8_t> keys;
    std::vector<MouseEvent> mouse;
    std::function<void()> action;
  };
  ScriptHost& Add(Step step);
  std::deque<Step> steps_;
  uint16_t buttons_ = 0;   // buttons held as the script has left them
  bool idleSeen_ = false;  // the program has polled once and found nothing since the last input
};

}  // namespace pc
