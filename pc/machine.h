// The PC the program runs on as plain state: the display adapter, the keyboard buffer, the mouse's
// hardware and its driver's state. The PC's libraries change it; a host presents it and feeds it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace pc {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// An inclusive pixel rectangle; empty when x0 > x1.
struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Empty() const { return x0 > x1 || y0 > y1; }
  void Add(int ax0, int ay0, int ax1, int ay1);
};

enum class VideoMode { kText, kGraphics };

// One cell of the text screen: a code page 437 character and its attribute
// (bits 0..3 foreground, 4..6 background, 7 blink).
struct TextCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const TextCell&) const = default;
};

struct TextScreen {
  std::array<TextCell, kTextColumns * kTextRows> cells{};
  int cursorColumn = 0;  // 0-based screen position of the hardware cursor
  int cursorRow = 0;
  bool cursorHidden = false;  // int 10h function 01h with CH bit 5 set
  uint64_t version = 0;       // bumped on every change a host must present

  TextCell& At(int column, int row) { return cells[row * kTextColumns + column]; }
  const TextCell& At(int column, int row) const { return cells[row * kTextColumns + column]; }
};

// The 640 x 480 graphics plane of colour numbers 0..15.
struct GraphicsPlane {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  Rect dirty;            // changed since the host last presented
  uint64_t version = 0;  // bumped on every change

  uint8_t Get(int x, int y) const { return pixels[y * kScreenWidth + x]; }
  void Set(int x, int y, uint8_t colour) { pixels[y * kScreenWidth + x] = colour & 0x0F; }
  void Touch(int x0, int y0, int x1, int y1) {
    dirty.Add(x0, y0, x1, y1);
    ++version;
  }
};

// What the mouse hardware reports to the driver: one state after each press, release or move.
struct MouseEvent {
  int x = 0;  // 640 x 480 coordinates
  int y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// The driver's pointer image: its masks as function 9 delivered them.
struct PointerShape {
  int hotX = 0;
  int hotY = 0;
  std::array<uint16_t, 16> screenMask{};
  std::array<uint16_t, 16> cursorMask{};
};

// State of the int 33h driver that a host needs to draw its pointer and to clamp positions.
struct MouseDriverState {
  bool installed = true;  // false: "no mouse"; function 0 then answers AX = 0
  int hideLevel = -1;     // the pointer is drawn while this is 0
  int x = 320, y = 240;   // current position
  uint16_t buttons = 0;   // current button bits
  int minX = 0, maxX = 639, minY = 0, maxY = 479;
  PointerShape shape;
  uint64_t version = 0;  // bumped when anything visible of the pointer changes

  bool Visible() const { return hideLevel == 0; }
};

struct Machine {
  bool hasGraphicsAdapter = true;  // false: detection finds no adapter
  VideoMode mode = VideoMode::kText;
  TextScreen text;
  GraphicsPlane plane;
  std::deque<uint8_t> keyboard;        // DOS key codes; an extended key is 0 then its scan code
  std::deque<MouseEvent> mouseEvents;  // hardware states not yet seen by the driver
  MouseDriverState mouse;
};

// The one machine of the process.
Machine& TheMachine();

// Power-on state: text mode, empty buffers, a mouse and a graphics adapter present.
void ResetMachine();

// Hardware input, called by hosts. Keys go to the keyboard buffer as on a PC.
void PushKey(Machine& machine, uint8_t code);
void PushExtendedKey(Machine& machine, uint8_t scanCode);
// Key codes as a host's input gives them: 0 and the code after it go in as one extended key.
void PushKeyCodes(Machine& machine, const std::vector<uint8_t>& codes);
// A new hardware mouse state. Moves with unchanged buttons are merged into the last move, so
// presses and releases are never lost or dropped, and are seen in order, each with its own
// position; the queue grows only with button changes.
void PushMouseEvent(Machine& machine, MouseEvent event);

}  // namespace pc
