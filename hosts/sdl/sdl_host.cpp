// The window host: the machine in one SDL2 window. Presents the text screen or the graphics
// plane through the window surface and hands SDL's key and mouse events to window_input.
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hosts/sdl/event_queue.h"
#include "hosts/sdl/lost_display.h"
#include "hosts/sdl/message_box.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/window_size.h"
#include "hosts/window/error_box.h"
#include "hosts/window/input_order.h"
#include "hosts/window/journal.h"
#include "hosts/window/leftovers.h"
#include "hosts/window/screenshot.h"
#include "hosts/window/window_commands.h"
#include "hosts/window/window_input.h"
#include "hosts/window/window_rules.h"
#include "hosts/window/window_settings.h"
#include "hosts/window/window_view.h"
#include "os/hang_up.h"
#include "os/process.h"
#include "os/session_end.h"
#include "os/standard_streams.h"
#include "os/user_folders.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/palette.h"

namespace pc {
namespace {

constexpr char kTitle[] = "QUARDOVIN";
// Presents per second when the display does not tell its refresh rate.
constexpr int kDefaultRefreshRate = 60;
// How long a notice stays in the window's title.
constexpr Uint64 kNoticeMs = 6000;

// True when SDL's video runs on a driver that shows a window. With no display SDL settles for
// one that shows nothing; only take such a driver when SDL_VIDEODRIVER asks for it.
bool UsableVideoDriver(std::string& error) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') return true;
  if (driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
      std::strcmp(driver, "dummy") != 0)
    return true;
  error =
      std::string("only the ") + (driver != nullptr ? driver : "no") + " video driver is available";
  return false;
}

// Starts SDL's video. The display libraries that SDL tries in turn print their own complaints
// when they find no display; they are shown only when a window can open after all, so that a
// failure is told in one line.
bool InitVideo(std::string& error) {
  os::StandardErrorHold held;
  bool usable = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (!usable)
    error = SDL_GetError();
  else if (!(usable = UsableVideoDriver(error)))
    SDL_Quit();
  if (usable) held.GiveBack();
  return usable;
}

// A hang-up closes the window: SDL_QUIT, as SDL makes of SIGINT and SIGTERM.
void PushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

// The icon the window is given when it opens, as the entry set it.
WindowIcon windowIcon;

// Gives the window the icon, opaque in the palette's colours; the window manager shows it
// (_NET_WM_ICON on X11).
void ShowIcon(SDL_Window* window) {
  const int side = windowIcon.side;
  if (side <= 0 || windowIcon.pixels.size() != static_cast<size_t>(side) * side) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) + y * icon->pitch);
    for (int x = 0; x < side; ++x) {
      const uint8_t colour = windowIcon.pixels[static_cast<size_t>(y) * side + x];
      row[x] = colour < kPaletteRgb.size() ? 0xFF000000u | kPaletteRgb[colour] : 0u;
    }
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

SDL_Rect ToSdl(const Box& box) {
  return SDL_Rect{box.x, box.y, box.w, box.h};
}

class SdlHost final : public Host {
 public:
  // Opens the window as the options ask, else as it was last closed; false with `error` set
  // when there is no display to open it on.
  bool Open(const WindowOptions& options, std::string& error);
  // Ends the host at the program's end and remembers the window; the process ends right after.
  void Close();

  void Pump(Machine& machine, const Poll& poll) override;
  void WriteOutput(std::string_view bytes) override;
  // What the program wrote on standard output (its last few kilobytes).
  const std::string& Output() const { return output_; }
  SDL_Window* Window() const { return window_; }
  // The journal that looks at what the program drew once it is shown; null: none.
  void KeepJournal(Journal* journal) { journal_ = journal; }
  // The display went while the program ran: the window is gone, and nothing may ask SDL of it.
  bool LostDisplay() const { return displayLost_; }

 private:
  void PumpWindow(Machine& machine, const Poll& poll);
  void PumpWithoutDisplay(Machine& machine, const Poll& poll);
  bool TakeTurns(Machine& machine, const Poll& poll);
  void Carry(const WindowAct& act, Machine& machine);
  void HandleEvent(const SDL_Event& event);
  void DrainEvents();
  void TakeAllTheDisplayHas();
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKeyDown(const SDL_KeyboardEvent& event);
  void HandleMouseButton(const SDL_MouseButtonEvent& event, bool pressed);
  void ResyncButtons();
  void PushMouse(int windowX, int windowY, uint16_t buttons);
  void ToggleFullscreen();
  void TakeScreenshot(const Machine& machine);
  void ShowNotice(const std::string& line);
  void EndNoticeIfDue(Uint64 now);
  void RememberWindow();

  PresentPace Pace() const { return PresentPace{presents_, lastPresentMs_, frameIntervalMs_}; }
  bool FrameChanged(const Machine& machine, Uint64 now) const;
  Uint64 NextDeadline(const Machine& machine, Uint64 now) const;
  void PresentIfDue(Machine& machine, Uint64 now);
  void Present(Machine& machine, Uint64 now);
  void UpdateSystemPointer(const Machine& machine);
  void JournalLook(const Machine& machine, Uint64 now);

  SDL_Window* window_ = nullptr;
  Journal* journal_ = nullptr;
  SDL_Surface* shadow_ = nullptr;  // 32-bit buffer drawn into when the window surface is not 32-bit
  Uint64 frameIntervalMs_ = 1000 / kDefaultRefreshRate;
  Uint64 presents_ = 0;              // frames presented so far
  uint64_t drawnAtLastPoll_ = 0;     // the text screen's and the plane's versions, summed
  const Machine* polled_ = nullptr;  // the machine of the poll whose events are being handled
  WindowInput input_;                // key, text and button translation
  InputOrder order_;                 // what the window received and the program has yet to take
  bool displayLost_ = false;
  int windowWidth_ = 0;  // the window's size as the events handled so far tell it
  int windowHeight_ = 0;
  int windowedWidth_ = 0;  // the size to go back to when fullscreen ends
  int windowedHeight_ = 0;
  bool minimised_ = false;
  bool repaintAll_ = true;  // size, expose or mode change: draw the whole window again
  bool systemPointerShown_ = true;
  // Started from the desktop, where nobody reads standard error: what goes wrong is also told
  // in the window's title for a while, until noticeEndMs_ (0: no notice shown).
  bool fromDesktop_ = false;
  Uint64 noticeEndMs_ = 0;

  // What the window shows now, to tell what changed.
  Uint64 lastPresentMs_ = 0;
  ShownFrame shown_;
  std::vector<uint8_t> textImage_;
  std::string output_;
};

bool SdlHost::Open(const WindowOptions& options, std::string& error) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const bool hangUps = os::HoldHangUps();  // before SDL makes any thread
  if (!InitVideo(error)) return false;
  KeepEventsInOwnQueue();

  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  std::string trouble;
  const WindowStart start = ChooseWindowStart(
      options, LoadWindowSettings(WindowSettingsPath(), &trouble), usable.w, usable.h);
  if (!trouble.empty())
    std::fprintf(stderr, "quardovin: the window's last size is not read: %s\n", trouble.c_str());
  fromDesktop_ = options.fromDesktop;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.width,
                             start.height, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  ShowIcon(window_);
  if (start.fullscreen) ToggleFullscreen();
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    frameIntervalMs_ = static_cast<Uint64>(1000 / mode.refresh_rate);
  SDL_StartTextInput();
  if (hangUps) os::WatchHangUps(PushQuit);
  os::WatchSessionEnd(CloseForSessionEnd);  // Windows' logoff and shutdown
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) EndOnLostDisplay();
  // Nothing is presented yet: the program's first poll shows its first screen at once.
  return true;
}

void SdlHost::Close() {
  // The window and the display connections are left to the end of the process, which takes them
  // away. SDL's teardown could change the exit code to 1: an event that arrives while SDL waits
  // makes it send its window a wake-up on a second display connection, and when the server gets
  // that after the window is destroyed, the BadWindow error ends the process as SDL closes that
  // connection.
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  RememberWindow();
}

void SdlHost::RememberWindow() {
  WindowSettings settings;
  settings.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  settings.width = settings.fullscreen ? windowedWidth_ : windowWidth_;
  settings.height = settings.fullscreen ? windowedHeight_ : windowHeight_;
  const std::string path = WindowSettingsPath();
  std::string error;
  if (!path.empty() && !SaveWindowSettings(path, settings, error))
    std::fprintf(stderr, "quardovin: the window is not remembered: %s\n", error.c_str());
}

void SdlHost::TakeScreenshot(const Machine& machine) {
  // In the blink phase the window shows, from the machine, so without the pointer.
  const bool blinkOn = shown_.whole ? shown_.blinkOn : BlinkOn(SDL_GetTicks64());
  std::string trouble;
  const std::string folder = os::PicturesFolder(&trouble);
  if (!trouble.empty())
    std::fprintf(stderr, "quardovin: the pictures folder is not read from %s\n", trouble.c_str());
  std::string path, error;
  if (SaveScreenshot(LogicalScreen(machine, blinkOn), folder, std::time(nullptr), path, error))
    return;
  std::fprintf(stderr, "quardovin: no screenshot: %s\n", error.c_str());
  if (fromDesktop_ && !displayLost_) ShowNotice("no screenshot: " + error);
}

void SdlHost::ShowNotice(const std::string& line) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + line).c_str());
  noticeEndMs_ = SDL_GetTicks64() + kNoticeMs;
}

void SdlHost::EndNoticeIfDue(Uint64 now) {
  if (noticeEndMs_ == 0 || now < noticeEndMs_) return;
  SDL_SetWindowTitle(window_, kTitle);
  noticeEndMs_ = 0;
}

void SdlHost::WriteOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
  constexpr size_t kKeptOutput = 4096;
  output_.append(bytes);
  if (output_.size() > kKeptOutput) output_.erase(0, output_.size() - kKeptOutput);
}

void SdlHost::Pump(Machine& machine, const Poll& poll) {
  polled_ = &machine;
  if (!displayLost_) {
    try {
      const LostDisplayThrows throws;
      PumpWindow(machine, poll);
      return;
    } catch (const DisplayLost&) {
      displayLost_ = true;
    }
  }
  PumpWithoutDisplay(machine, poll);
}

void SdlHost::PumpWindow(Machine& machine, const Poll& poll) {
  // A program that drew since its last poll is busy; a blink is the window's own doing.
  const uint64_t drawn = machine.text.version + machine.plane.version;
  const bool busy = !poll.blocking && drawn != drawnAtLastPoll_;
  drawnAtLastPoll_ = drawn;
  // What waited behind an act the program has now caught up with, first: it came before anything
  // the window has not handed over yet.
  const bool fed = TakeTurns(machine, poll);
  Uint64 now = SDL_GetTicks64();
  PresentIfDue(machine, now);
  JournalLook(machine, now);
  now = SDL_GetTicks64();
  EndNoticeIfDue(now);
  // Deadlines lie within a blink cycle or a refresh of now, or at a notice's end.
  Uint64 deadline = NextDeadline(machine, now);
  if (noticeEndMs_ != 0 && (deadline == 0 || noticeEndMs_ < deadline)) deadline = noticeEndMs_;
  // One call both takes what is queued and, when nothing is, sleeps as long as the poll may.
  SDL_Event event;
  if (NextEvent(event, PollWaitMs(now, deadline, busy, fed))) {
    HandleEvent(event);
    DrainEvents();
  }
  TakeTurns(machine, poll);
  now = SDL_GetTicks64();
  PresentIfDue(machine, now);
  JournalLook(machine, now);
}

void SdlHost::PumpWithoutDisplay(Machine& machine, const Poll& poll) {
  // What the window received before its display went is the user's as ever; then it closes.
  SDL_Event event;
  while (NextQueuedEvent(event)) HandleEvent(event);
  if (TakeTurns(machine, poll) || !order_.Empty()) return;
  RequestClose();
}

bool SdlHost::TakeTurns(Machine& machine, const Poll& poll) {
  while (const std::optional<WindowAct> act = order_.Next(machine, poll.awaited))
    Carry(*act, machine);
  return poll.awaited == Awaited::kMouse ? !machine.mouseEvents.empty() : !machine.keyboard.empty();
}

void SdlHost::Carry(const WindowAct& act, Machine& machine) {
  if (CarryEditAct(act, machine)) return;
  switch (act.kind) {
    case WindowAct::Kind::kScreenshot:
      TakeScreenshot(machine);
      break;
    case WindowAct::Kind::kFullscreen:
      if (!displayLost_) ToggleFullscreen();
      break;
    case WindowAct::Kind::kClose:
      // The program registered what closing means now; the handler ends the program.
      RequestClose();
    case WindowAct::Kind::kUndo:
    case WindowAct::Kind::kRedo:
      break;
  }
}

void SdlHost::JournalLook(const Machine& machine, Uint64 now) {
  // After the frame: the journal never holds back what the user sees.
  if (journal_ != nullptr && (minimised_ || !FrameChanged(machine, now))) journal_->Look(machine);
  if (journal_ == nullptr || !fromDesktop_) return;
  if (const std::optional<std::string> notice = journal_->TakeNotice()) ShowNotice(*notice);
}

void SdlHost::DrainEvents() {
  SDL_Event event;
  while (NextEvent(event, 0)) HandleEvent(event);
  if (MovesLetGo()) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);  // SDL keeps the position of the moves it did not queue
    PushMouse(x, y, input_.Buttons());
  }
}

void SdlHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // A close comes after everything the window received before it. A signal's, a hang-up's
      // or the session's has no place among the display's events, and Windows hands a close
      // over before the input queued ahead of it: so first everything the display has made.
      TakeAllTheDisplayHas();
      order_.Act(WindowAct{WindowAct::Kind::kClose, {}});
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      input_.Release();
      break;
    case SDL_TEXTINPUT: {
      const std::vector<uint8_t> codes = input_.Text(event.text.text);
      const std::string_view notice =
          TypedTextNotice(polled_ != nullptr ? WhatTheScreenShows(polled_->mode, polled_->text)
                                             : ScreenShows::kText,
                          codes);
      if (!notice.empty()) ShowNotice(std::string(notice));
      order_.Keys(codes);
      break;
    }
    case SDL_MOUSEMOTION:
      PushMouse(event.motion.x, event.motion.y, input_.Buttons());
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      HandleMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    default:
      break;
  }
}

void SdlHost::TakeAllTheDisplayHas() {
  if (displayLost_) return;  // it has nothing more
  SyncWithDisplay(window_);
  SDL_PumpEvents();
  SDL_Event event;
  while (NextEvent(event, 0))
    if (event.type != SDL_QUIT) HandleEvent(event);  // one close is enough
}

void SdlHost::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      ResyncButtons();
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
      minimised_ = false;
      repaintAll_ = true;
      ResyncButtons();
      break;
    case SDL_WINDOWEVENT_ENTER:
      ResyncButtons();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      // Mouse events queued before this one were made in the old size, so the size is taken
      // in order. RESIZED carries it; SIZE_CHANGED (SDL 2.26) carries 0 x 0.
      if (event.data1 > 0 && event.data2 > 0) {
        windowWidth_ = event.data1;
        windowHeight_ = event.data2;
      } else {
        SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
      }
      minimised_ = false;
      repaintAll_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_LEAVE:
      ResyncButtons();
      break;
    default:
      break;
  }
}

void SdlHost::HandleKeyDown(const SDL_KeyboardEvent& event) {
  const KeyPress press = ToKeyPress(event);
  // The input hears every press, so that the text of one the window takes stays away too.
  const KeyAction action = input_.Press(press);
  if (const std::optional<WindowAct> act = ActOfKey(WindowCommandOf(press), action)) {
    order_.Act(*act);
    return;
  }
  order_.Keys(action.codes);
}

void SdlHost::HandleMouseButton(const SDL_MouseButtonEvent& event, bool pressed) {
  for (const uint16_t buttons : input_.Button(ToMouseButton(event.button), pressed))
    PushMouse(event.x, event.y, buttons);
}

void SdlHost::ResyncButtons() {
  if (displayLost_) return;  // nobody can press or release on a display that is gone
  // SDL's own idea of the buttons (SDL_GetMouseState) misses a release made while the window
  // was hidden just as its events do; the display server's does not.
  const Uint32 real = SDL_GetGlobalMouseState(nullptr, nullptr);
  // A button event queued meanwhile is older than that state and tells it itself.
  SDL_PumpEvents();
  if (ButtonEventQueued()) return;
  uint16_t bits = 0;
  for (const Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT})
    if ((real & SDL_BUTTON(button)) != 0) bits |= ButtonBit(ToMouseButton(button));
  if (!input_.Resync(bits)) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  PushMouse(x, y, input_.Buttons());
}

void SdlHost::PushMouse(int windowX, int windowY, uint16_t buttons) {
  // Mapped with the window's size as its events tell it so far; the driver keeps the point in
  // its own range when the program takes it.
  const Point p = WindowToScreen(PictureBox(windowWidth_, windowHeight_), windowX, windowY);
  order_.Mouse(MouseEvent{p.x, p.y, buttons});
}

void SdlHost::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // SDL takes the window for the desktop's size as soon as it asks for fullscreen; where no
    // window manager carries that out (and back), it would go on drawing for a size the
    // window does not have. Asking for the old size again puts SDL and the window in step.
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  }
  // SDL's size event says the size it asked for. Where no window manager carries full screen
  // out, the window keeps its size, and the picture is laid out for that one: the server's word
  // follows SDL's in the queue, before any event made at the new size.
  int claimedWidth = 0, claimedHeight = 0, width = 0, height = 0;
  SDL_GetWindowSize(window_, &claimedWidth, &claimedHeight);
  if (ServerWindowSize(window_, width, height) &&
      (width != claimedWidth || height != claimedHeight)) {
    SDL_Event real{};
    real.type = SDL_WINDOWEVENT;
    real.window.event = SDL_WINDOWEVENT_RESIZED;
    real.window.windowID = SDL_GetWindowID(window_);
    real.window.data1 = width;
    real.window.data2 = height;
    QueueEvent(real);
  }
  repaintAll_ = true;
}

bool SdlHost::FrameChanged(const Machine& machine, Uint64 now) const {
  return repaintAll_ || NeedsPresent(machine, BlinkOn(now), shown_);
}

Uint64 SdlHost::NextDeadline(const Machine& machine, Uint64 now) const {
  return pc::NextDeadline(machine, now, FrameChanged(machine, now), Pace(), minimised_);
}

void SdlHost::PresentIfDue(Machine& machine, Uint64 now) {
  UpdateSystemPointer(machine);
  if (minimised_ || !FrameChanged(machine, now)) return;
  if (!PresentDue(now, Pace())) return;  // NextDeadline wakes us
  Present(machine, now);
}

void SdlHost::UpdateSystemPointer(const Machine& machine) {
  const bool shown = SystemPointerShown(machine);
  if (shown == systemPointerShown_) return;
  systemPointerShown_ = shown;
  SDL_ShowCursor(systemPointerShown_ ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::Present(Machine& machine, Uint64 now) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  SDL_Surface* canvas = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (shadow_ == nullptr || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
      shadow_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (shadow_ == nullptr) return;
      repaintAll_ = true;
    }
    canvas = shadow_;
  }
  std::array<uint32_t, 16> palette;
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = SDL_MapRGB(canvas->format, (kPaletteRgb[i] >> 16) & 0xFF,
                            (kPaletteRgb[i] >> 8) & 0xFF, kPaletteRgb[i] & 0xFF);

  if (repaintAll_) shown_.whole = false;
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  // Laid out for the window's size, which a surface SDL made for a full screen not carried out
  // exceeds.
  const PixelTarget target{static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4,
                           std::min(canvas->w, windowWidth_), std::min(canvas->h, windowHeight_)};
  std::vector<SDL_Rect> changed;
  for (const Box& box : PresentFrame(machine, BlinkOn(now), palette, textImage_, shown_, target))
    changed.push_back(ToSdl(box));
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  if (canvas != surface)
    for (SDL_Rect r : changed) SDL_BlitSurface(canvas, &r, surface, &r);
  repaintAll_ = false;
  if (changed.empty()) return;  // a change that looks the same: nothing to show, no frame spent
  SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
  lastPresentMs_ = now;
  ++presents_;
}

// The journal of the run, for the rescue's last resort and for a lost display's end; and the
// line its end told, for the error box.
Journal* runJournal = nullptr;
std::string journalNote;
// Cleared for the benchmarks' window without a journal.
bool keepJournal = true;

bool HoldInJournal(std::span<const uint8_t> bytes, std::string& where) {
  return runJournal != nullptr && runJournal->Hold(bytes, where);
}

void EndRunJournal(int code) {
  if (Journal* journal = std::exchange(runJournal, nullptr))
    journalNote = EndJournal(*journal, code);
}

// From the journal's writer: the window's wait ends, and its title shows what the journal told.
void WakeForNotice() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

}  // namespace

void SetWindowIcon(WindowIcon icon) {
  windowIcon = std::move(icon);
}

void KeepNoJournal() {
  keepJournal = false;
}

int RunOnWindow(void (*program)(), const WindowOptions& options) {
  SdlHost host;
  std::string error;
  if (!host.Open(options, error)) {
    std::fprintf(stderr, "quardovin: no display to open the window on (%s)\n", error.c_str());
    return 1;
  }
  JournalSetup setup = ThisRunsJournal();
  if (!keepJournal) setup.folder.clear();
  if (options.fromDesktop) setup.noticed = WakeForNotice;
  const std::vector<std::string> told = TidyAtStart(setup.folder);
  for (const std::string& line : told) std::fputs(line.c_str(), stderr);
  if (const auto notice = StartNoticeText(told); notice && options.fromDesktop)
    ShowMessageBox(host.Window(), os::BoxKind::kInformation, kTitle, PathsForPeople(*notice));
  Journal journal(setup);
  runJournal = &journal;
  host.KeepJournal(&journal);
  SetKeepElsewhere(HoldInJournal);
  AtLostDisplayEnd(EndRunJournal);
  const int code = RunProgramOn(host, program);
  ProgramEndedWith(code);
  if (host.LostDisplay()) {
    // As a display lost elsewhere ends: nothing more is asked of SDL, whose teardown would ask
    // the display that is gone.
    std::fflush(stdout);
    std::fputs(LostDisplayNote(code, LastCommittedFile()).c_str(), stderr);
    EndRunJournal(code);
    std::fflush(nullptr);
    os::EndProcessNow(code);
  }
  EndRunJournal(code);
  std::fflush(stdout);
  if (const auto text = ErrorBoxText(options.fromDesktop, code, host.Output(),
                                     RescueNote().empty() ? journalNote : RescueNote(),
                                     FailureWordsNow(code), !RescuedFile().empty()))
    ShowMessageBox(host.Window(), os::BoxKind::kError, kTitle, *text);
  host.Close();
  return code;
}

}  // namespace pc
