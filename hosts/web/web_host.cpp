// The page host: the machine on a <canvas> of a web page. Presents the changed boxes of the frame
// the window renders with putImageData, turns the page's key and mouse events into machine input
// as the window does, and sleeps (Asyncify) until the next event or blink. The only file that
// includes emscripten's headers.
#include "hosts/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/window/dom_keys.h"
#include "hosts/window/input_order.h"
#include "hosts/window/window_commands.h"
#include "hosts/window/window_input.h"
#include "hosts/window/window_rules.h"
#include "hosts/window/window_view.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/palette.h"

namespace pc {
namespace {

// The canvas: the page's element, as html5.h names targets.
constexpr char kCanvas[] = "#screen";

// The page's side (hosts/web/page/), reached through the module's `page` object. (The
// JavaScript is kept as written: the formatter would break its operators.)
// clang-format off

// Shows a box of the 640 x 480 frame of RGBA pixels at `pixels`.
EM_JS(void, PageShow, (const uint32_t* pixels, int x, int y, int w, int h), {
  Module["page"].show(HEAPU8.buffer, pixels, x, y, w, h);
});
// Hides the system's pointer over the canvas (true) or shows it.
EM_JS(void, PageHidePointer, (bool hidden), { Module["page"].hidePointer(hidden); });
// The program's standard output.
EM_JS(void, PageOutput, (const char* bytes, int length), {
  Module["page"].output(HEAPU8.slice(bytes, bytes + length));
});
// The program has ended with this exit code, having saved the car of `saved` (a system path, empty
// when it saved none); `rescued` is the line a failed save's rescue wrote on standard error
// (empty when there was none), which the page says in its own words.
EM_JS(void, PageEnded, (int code, const char* saved, const char* rescued), {
  Module["page"].ended(code, UTF8ToString(saved), UTF8ToString(rescued));
});
// Whether key presses are the program's now: not while a control of the page has the focus.
EM_JS(bool, PageTakesKeys, (), { return Module["page"].takesKeys(); });
// Where the canvas is in the page's viewport: left, top, width, height, in CSS pixels.
EM_JS(void, PageCanvasBox, (int* box), {
  var r = Module["canvas"].getBoundingClientRect();
  HEAP32.set([Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)],
             box >> 2);
});
// Fullscreen on or off, as Alt+Enter asks in the window.
EM_JS(void, PageToggleFullscreen, (), { Module["page"].toggleFullscreen(); });
// What the screen shows now, for the page's help line and the screen's label: "menu", "name",
// "copy", "warning", "list" or "editor" (ScreenShowsName).
EM_JS(void, PageScreenState, (const char* state), { Module["page"].state(UTF8ToString(state)); });
// A capital letter typed at a name, which the field passes over: the page's help line says so.
EM_JS(void, PageCapitalIgnored, (), { Module["page"].capitalIgnored(); });
// The program listens: its first frame is shown and the host hears the page's events. The page
// hands over what was pressed before (its first frame showed meanwhile), as it came.
EM_JS(void, PageListening, (), { Module["page"].listening(); });
// The drawing in the editor changed: the car's name and its file's bytes, for the page's journal.
EM_JS(void, PageDrawing, (const char* name, const uint8_t* bytes, int size), {
  Module["page"].drawing(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

// Sleeps until WakeProgram() or, when `timeoutMs` is not negative, that many milliseconds. The
// wake only resolves a promise: the program resumes from a microtask, never inside an event
// handler that called into the program's code.
EM_ASYNC_JS(void, SleepUntilWoken, (double timeoutMs), {
  await new Promise(function(resolve) {
    var timer = timeoutMs >= 0 ? setTimeout(function() { Module["wakeProgram"](); }, timeoutMs)
                               : null;
    Module["wakeProgram"] = function() {
      if (timer !== null) clearTimeout(timer);
      Module["wakeProgram"] = function() {};
      resolve();
    };
  });
});
// The program's end: its stack is put away as by a sleep, and nothing wakes it.
EM_ASYNC_JS(void, SleepForever, (), { await new Promise(function() {}); });
EM_JS(void, WakeProgram, (), {
  if (Module["wakeProgram"]) Module["wakeProgram"]();
});

// clang-format on

Box CanvasBox() {
  int box[4];
  PageCanvasBox(box);
  return Box{box[0], box[1], box[2], box[3]};
}

// The event as the page's key map reads it.
DomKeyEvent ToDomKeyEvent(const EmscriptenKeyboardEvent& event) {
  return DomKeyEvent{
      event.code,        event.key,          event.shiftKey != 0, event.ctrlKey != 0,
      event.altKey != 0, event.metaKey != 0, event.repeat != 0,   static_cast<int>(event.keyCode)};
}

MouseButton ToMouseButton(unsigned short button) {
  switch (button) {
    case 0:
      return MouseButton::kLeft;
    case 1:
      return MouseButton::kMiddle;
    case 2:
      return MouseButton::kRight;
    default:
      return MouseButton::kOther;
  }
}

// The canvas's pixel value of each colour: RGBA bytes, as ImageData holds them.
std::array<uint32_t, 16> CanvasPalette() {
  std::array<uint32_t, 16> palette;
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint32_t rgb = kPaletteRgb[i];
    palette[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  return palette;
}

class WebHost final : public Host {
 public:
  void Open();
  void Close();
  // The page is going away: the program ends as closing asks, after the input before it.
  void RequestCloseSoon() {
    order_.Act(WindowAct{WindowAct::Kind::kClose, {}});
    WakeProgram();
  }

  // A finger (or a pen) on the canvas at a point of the screen, as the page's Pointer Events
  // tell it: it reaches the program as the left button does.
  void Touch(int x, int y, TouchPhase phase);

  void Pump(Machine& machine, const Poll& poll) override;
  void WriteOutput(std::string_view bytes) override {
    PageOutput(bytes.data(), static_cast<int>(bytes.size()));
  }

 private:
  static EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* host);
  static EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* event, void* host);
  static EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* event, void* host);
  static EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* event, void* host);
  static EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void* host);
  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent* event, void* host);
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* host);

  bool HandleKeyDown(const EmscriptenKeyboardEvent& event);
  bool HandleButton(const EmscriptenMouseEvent& event, bool pressed);
  void HandleMove(const EmscriptenMouseEvent& event);
  void ResyncButtons(uint16_t realButtons);
  void PushMouse(int clientX, int clientY, uint16_t buttons);
  bool TakeTurns(Machine& machine, const Poll& poll);

  // The page's clock in whole milliseconds, as the hosts' shared decisions take it.
  static uint64_t Now() { return static_cast<uint64_t>(emscripten_get_now()); }
  void Present(Machine& machine, uint64_t now);
  void TellPage(const Machine& machine);

  uint64_t toldPlane_ = 0;     // the plane's version the page last heard of
  uint64_t toldText_ = ~0ull;  // and the text screen's
  VideoMode toldMode_ = VideoMode::kText;
  std::string toldState_;
  ScreenShows toldShows_ = ScreenShows::kText;  // what that state is, for the capitals' line
  TextScreen toldTextScreen_;                   // the text screen told, for a finger's taps

  WindowInput input_;  // key, text and button translation, shared with the window
  int lastX_ = 0;      // the pointer's last place in the viewport, in CSS pixels
  int lastY_ = 0;
  // What the page received and the program has yet to take, handed over inside its polls: undo
  // and redo run the program's code, which the page's event handlers must not.
  InputOrder order_;
  bool listening_ = false;      // the page has been told that the program listens
  bool pointerHidden_ = false;  // the system's pointer is hidden over the canvas
  bool touched_ = false;        // a finger came after the last mouse move: no pointer shows
  int tapRow_ = -1;             // the text row a finger came down on

  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kScreenWidth * kScreenHeight);
  std::array<uint32_t, 16> palette_ = CanvasPalette();
  ShownFrame shown_;  // what the canvas shows now, to tell what changed
  std::vector<uint8_t> textImage_;
};

// The one host of the page while the program runs.
WebHost* pageHost = nullptr;

void WebHost::Open() {
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(document, this, true, OnKeyDown);
  emscripten_set_keyup_callback(document, this, true, OnKeyUp);
  emscripten_set_mousedown_callback(kCanvas, this, true, OnMouseDown);
  // Releases and drags are followed outside the canvas too, as the window captures the mouse
  // while a button is held.
  emscripten_set_mouseup_callback(document, this, true, OnMouseUp);
  emscripten_set_mousemove_callback(document, this, true, OnMouseMove);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnBlur);
  emscripten_set_visibilitychange_callback(this, true, OnVisibility);
}

void WebHost::Close() {
  emscripten_html5_remove_all_event_listeners();
  PageHidePointer(false);
}

EM_BOOL WebHost::OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* host) {
  // Tab and Shift+Tab move the page's focus (the program ignores Tab); Ctrl+Tab is the browser's.
  if (std::string_view(event->code) == "Tab" && !event->ctrlKey && !event->altKey) return false;
  return PageTakesKeys() && static_cast<WebHost*>(host)->HandleKeyDown(*event);
}

EM_BOOL WebHost::OnKeyUp(int, const EmscriptenKeyboardEvent*, void* host) {
  static_cast<WebHost*>(host)->input_.Release();
  return false;
}

EM_BOOL WebHost::OnMouseDown(int, const EmscriptenMouseEvent* event, void* host) {
  return static_cast<WebHost*>(host)->HandleButton(*event, true);
}

EM_BOOL WebHost::OnMouseUp(int, const EmscriptenMouseEvent* event, void* host) {
  WebHost& self = *static_cast<WebHost*>(host);
  // A press the canvas did not get is the page's: its release is the page's too.
  if ((self.input_.Buttons() & ButtonBit(ToMouseButton(event->button))) == 0) return false;
  return self.HandleButton(*event, false);
}

EM_BOOL WebHost::OnMouseMove(int, const EmscriptenMouseEvent* event, void* host) {
  static_cast<WebHost*>(host)->HandleMove(*event);
  return false;
}

EM_BOOL WebHost::OnBlur(int, const EmscriptenFocusEvent*, void* host) {
  // A release outside the browser's window never arrives: the buttons count as up.
  static_cast<WebHost*>(host)->ResyncButtons(0);
  return false;
}

EM_BOOL WebHost::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* host) {
  if (event->hidden) static_cast<WebHost*>(host)->ResyncButtons(0);
  return false;
}

bool WebHost::HandleKeyDown(const EmscriptenKeyboardEvent& domEvent) {
  const DomKeyEvent event = ToDomKeyEvent(domEvent);
  // An input method's keys are its own: what it commits comes as text (the page's type field).
  if (DomComposing(event)) return false;
  const KeyPress press = DomKeyPress(event);
  // The input hears every press, so that the text of one the window takes stays away too.
  const KeyAction action = input_.Press(press);
  if (action.toggleFullscreen) {
    PageToggleFullscreen();
    return true;
  }
  // The page takes no screenshots (F12 and Print Screen are the browser's); undo and redo are
  // the editor's, as in the window. (Full screen, above, is asked at once: a browser grants it
  // only inside the key's own event.)
  WindowCommand command = WindowCommandOf(press);
  if (command == WindowCommand::kScreenshot) command = WindowCommand::kNone;
  KeyAction typing = action;
  if (const std::string_view text = DomTypedText(event); !text.empty()) {
    const std::vector<uint8_t> typed = input_.Text(text);
    typing.codes.insert(typing.codes.end(), typed.begin(), typed.end());
  }
  if (typing.codes.empty() && command == WindowCommand::kNone)
    return !DomTypedText(event).empty();  // a character the code page lacks
  // A capital the name field passes over is said on the page's help line.
  if (PassesOverCapital(toldShows_, typing.codes)) PageCapitalIgnored();
  if (const std::optional<WindowAct> act = ActOfKey(command, typing))
    order_.Act(*act);
  else
    order_.Keys(typing.codes);
  WakeProgram();
  return true;
}

bool WebHost::HandleButton(const EmscriptenMouseEvent& event, bool pressed) {
  const std::vector<uint16_t> states = input_.Button(ToMouseButton(event.button), pressed);
  for (const uint16_t buttons : states) PushMouse(event.clientX, event.clientY, buttons);
  return !states.empty();
}

void WebHost::HandleMove(const EmscriptenMouseEvent& event) {
  if (touched_) {  // a mouse again: its pointer shows
    touched_ = false;
    WakeProgram();
  }
  // The event tells which buttons are held now: a release made outside the page shows here.
  ResyncButtons(static_cast<uint16_t>(event.buttons & 7));
  const Box canvas = CanvasBox();
  const int x = event.clientX - canvas.x, y = event.clientY - canvas.y;
  // The window hears of moves over it only, and of drags with a button held.
  if ((x >= 0 && y >= 0 && x < canvas.w && y < canvas.h) || input_.Buttons() != 0)
    PushMouse(event.clientX, event.clientY, input_.Buttons());
}

void WebHost::Touch(int x, int y, TouchPhase phase) {
  const MouseButton finger = MouseButton::kLeft;
  // After a finger no mouse points anywhere: the driver's pointer is left out of the picture
  // (it would cover the cell just painted) until a mouse moves.
  if (!touched_) {
    touched_ = true;
    WakeProgram();  // to present the frame without it
  }
  // A tap on a line of the menu or the list is the keys that choose it, as a person presses
  // them: on the line it began and ended on, of the text screen the page shows.
  const int row = std::clamp(y, 0, kScreenHeight - 1) * kTextRows / kScreenHeight;
  if (phase == TouchPhase::kDown) tapRow_ = row;
  if (phase == TouchPhase::kUp && toldMode_ == VideoMode::kText && row == tapRow_) {
    const std::vector<uint8_t> keys = TapKeys(toldTextScreen_, toldShows_, row);
    if (!keys.empty()) {
      order_.Keys(keys);
      WakeProgram();
    }
  }
  // The page gives the point on the screen itself (a finger's place is finer than a CSS pixel).
  const auto push = [&](uint16_t buttons) {
    const Point p = WindowToScreen(Box{0, 0, kScreenWidth, kScreenHeight}, x, y);
    order_.Mouse(MouseEvent{p.x, p.y, buttons});
    WakeProgram();
  };
  switch (phase) {
    case TouchPhase::kDown:
      // A finger lands where it presses: the pointer comes there first, as a mouse does.
      push(input_.Buttons());
      for (const uint16_t buttons : input_.Button(finger, true)) push(buttons);
      break;
    case TouchPhase::kMove:
      if ((input_.Buttons() & ButtonBit(finger)) != 0) push(input_.Buttons());
      break;
    case TouchPhase::kUp:
      if ((input_.Buttons() & ButtonBit(finger)) == 0) break;
      for (const uint16_t buttons : input_.Button(finger, false)) push(buttons);
      break;
  }
}

void WebHost::ResyncButtons(uint16_t realButtons) {
  // DOM's button bits (1 primary, 2 secondary, 4 middle) are the driver's.
  if (input_.Resync(realButtons)) PushMouse(lastX_, lastY_, input_.Buttons());
}

void WebHost::PushMouse(int clientX, int clientY, uint16_t buttons) {
  const Box canvas = CanvasBox();
  lastX_ = clientX;
  lastY_ = clientY;
  // The canvas is the picture: the page scales it (page.js), so its whole box maps to the screen.
  // The driver keeps the point in its own range when the program takes it.
  const Point p =
      WindowToScreen(Box{0, 0, canvas.w, canvas.h}, clientX - canvas.x, clientY - canvas.y);
  order_.Mouse(MouseEvent{p.x, p.y, buttons});
  WakeProgram();
}

void WebHost::Present(Machine& machine, uint64_t now) {
  const bool driverPointer = !SystemPointerShown(machine);
  if (driverPointer != pointerHidden_) {
    pointerHidden_ = driverPointer;
    PageHidePointer(driverPointer);
  }
  if (!NeedsPresent(machine, BlinkOn(now), shown_, !touched_)) return;
  const PixelTarget target{pixels_.data(), kScreenWidth, kScreenWidth, kScreenHeight};
  for (const Box& box :
       PresentFrame(machine, BlinkOn(now), palette_, textImage_, shown_, target, !touched_))
    PageShow(pixels_.data(), box.x, box.y, box.w, box.h);
}

// Tells the page what the screen shows when that changed, and the editor's drawing when it
// changed: the page keeps it (its journal) so that an ended browser loses no drawing.
void WebHost::TellPage(const Machine& machine) {
  const bool graphics = machine.mode == VideoMode::kGraphics;
  if (machine.mode != toldMode_ || (!graphics && machine.text.version != toldText_)) {
    toldMode_ = machine.mode;
    toldText_ = machine.text.version;
    toldShows_ = WhatTheScreenShows(machine.mode, machine.text);
    toldTextScreen_ = machine.text;
    if (const std::string state(ScreenShowsName(toldShows_)); state != toldState_) {
      toldState_ = state;
      PageScreenState(state.c_str());
    }
  }
  // The program sets its drawing's reader once the editor's screen and pictures are drawn (the
  // window's journal reads the same).
  const DrawingReader reader = CurrentDrawingReader();
  if (graphics && machine.plane.version != toldPlane_ && reader != nullptr) {
    toldPlane_ = machine.plane.version;
    const DrawingOnScreen drawing = reader();
    const std::string name(drawing.name);
    PageDrawing(name.c_str(), drawing.bytes, static_cast<int>(drawing.size));
  }
}

bool WebHost::TakeTurns(Machine& machine, const Poll& poll) {
  while (const std::optional<WindowAct> act = order_.Next(machine, poll.awaited)) {
    if (CarryEditAct(*act, machine)) continue;
    // The program registered what closing means now; the handler ends the program.
    if (act->kind == WindowAct::Kind::kClose) RequestClose();
  }
  return poll.awaited == Awaited::kMouse ? !machine.mouseEvents.empty() : !machine.keyboard.empty();
}

void WebHost::Pump(Machine& machine, const Poll& poll) {
  // Nothing in the machine changes without input; only a blinking text screen changes with time.
  // So a poll that finds nothing sleeps until an event, or until the next blink is due.
  for (;;) {
    const bool fed = TakeTurns(machine, poll);
    Present(machine, Now());
    TellPage(machine);
    // The first frame shown and what it shows told (a tap's keys are read from it), what the page
    // kept for the program comes in, to be taken as the loop goes round.
    if (!listening_) {
      listening_ = true;
      PageListening();
      continue;
    }
    if (fed) return;
    const double now = emscripten_get_now();
    // The page shows every frame at once: none is held back for a refresh.
    const uint64_t deadline =
        NextDeadline(machine, static_cast<uint64_t>(now), false, PresentPace{}, false);
    SleepUntilWoken(deadline == 0 ? -1 : static_cast<double>(deadline) - now);
  }
}

std::string answer;  // the last answer to the page's questions about its cars (below)

// The program's end on the page, from its return or from Halt: the page's events let go of the
// host, and the page hears the exit code.
void LeavePage(int code) {
  pageHost->Close();
  pageHost = nullptr;
  PageEnded(code, LastCommittedFile().c_str(), RescueNote().c_str());
}

// Halt's end, in a build without exceptions to unwind the program with: every caller of Halt can
// sleep (hosts/web/CMakeLists.txt), so the program's stack is put away as at a sleep that never
// ends. Nothing of it runs again; the page makes a fresh program for each start.
void EndOnPage(int code) {
  LeavePage(code);
  SleepForever();
}

}  // namespace

int RunOnPage(void (*program)()) {
  WebHost host;
  host.Open();
  pageHost = &host;
  SetProgramEnd(EndOnPage);
  const int code = RunProgramOn(host, program);
  LeavePage(code);
  return code;
}

}  // namespace pc

extern "C" {

// The page is going away (pagehide): the program ends as closing its window does.
EMSCRIPTEN_KEEPALIVE void quardovin_close() {
  if (pc::pageHost != nullptr) pc::pageHost->RequestCloseSoon();
}

// A finger on the canvas: `phase` 0 down, 1 moved, 2 up (or taken away), at a point of the
// 640 x 480 screen.
EMSCRIPTEN_KEEPALIVE void quardovin_touch(int x, int y, int phase) {
  if (pc::pageHost != nullptr && phase >= 0 && phase <= 2)
    pc::pageHost->Touch(x, y, static_cast<pc::TouchPhase>(phase));
}

// The page's questions about its cars folder, answered by the program's own DOS services so the
// page lists and names cars as the program does. The car files of "cars" as the program lists them:
// "NAME.MAT" TAB system path, a line each.
EMSCRIPTEN_KEEPALIVE const char* quardovin_car_files() {
  pc::answer.clear();
  for (const pc::ListedFile& file : pc::ListedFiles("cars\\*.mat"))
    pc::answer += file.name + '\t' + file.systemPath + '\n';
  return pc::answer.c_str();
}

// The system path of a DOS path, matched without regard to case as the program opens it.
EMSCRIPTEN_KEEPALIVE const char* quardovin_system_path(const char* dosPath) {
  pc::answer = pc::SystemPath(dosPath);
  return pc::answer.c_str();
}

// Whether a file name is a DOS 8.3 name, one the program can list.
EMSCRIPTEN_KEEPALIVE int quardovin_is_dos_name(const char* name) {
  return pc::IsDosName(name) ? 1 : 0;
}

}  // extern "C"
