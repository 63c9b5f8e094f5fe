// The window host: the machine in one SDL2 window. Presents the text screen or the graphics
// plane through the window surface and turns SDL's key and mouse events into machine input.
#include "platform/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/runtime.h"
#include "platform/text_input.h"
#include "platform/window_view.h"

namespace pc {
namespace {

constexpr char kTitle[] = "QUARDOVIN";
// A program that polls (blocking = false) waits this long for an event right after input or
// drawing of its own; each poll that finds nothing (a blink is the window's own) doubles the
// wait, up to kIdlePollWaitMs. Input wakes a wait at once, so only a poll that nothing answers
// waits long. (A wake-up costs about 0.15 ms of CPU on a virtual machine: at a steady 5 ms an
// idle editor would use 2 to 3% of a core, at 100 ms 0.15%.) The longest wait is half a blink
// cycle, so a blinking screen wakes a polling program no more often than it blinks.
constexpr Uint64 kPollWaitMs = 5;
constexpr Uint64 kIdlePollWaitMs = 250;
// A program waiting for a key sleeps at most this long between two looks at the clock.
constexpr Uint64 kBlockingWaitMs = 1000;
// Half a blink cycle of the text screen: characters and cursor blink at 2 Hz.
constexpr Uint64 kBlinkHalfPeriodMs = 250;
// Presents per second when the display does not tell its refresh rate.
constexpr int kDefaultRefreshRate = 60;

// The DOS scan code of a key that the keyboard buffer gets as 0 and then that code; 0 if none.
uint8_t ExtendedScanCode(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F1:
      return 59;
    case SDLK_F2:
      return 60;
    case SDLK_F3:
      return 61;
    case SDLK_F4:
      return 62;
    case SDLK_F5:
      return 63;
    case SDLK_F6:
      return 64;
    case SDLK_F7:
      return 65;
    case SDLK_F8:
      return 66;
    case SDLK_F9:
      return 67;
    case SDLK_F10:
      return 68;
    default:
      break;
  }
  // Without Num Lock the keypad is the cursor block; with it, its digits arrive as text.
  if (key.mod & KMOD_NUM) return 0;
  switch (key.scancode) {
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

// The DOS code of a control key that has one of its own; 0 for the rest.
uint8_t ControlCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_TAB:
      return 9;
    default:
      return 0;
  }
}

// The driver's button bit of an SDL button; 0 for buttons the driver does not know.
uint16_t ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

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
  std::FILE* capture = std::tmpfile();
  const int savedError = capture != nullptr ? dup(STDERR_FILENO) : -1;
  if (savedError >= 0) {
    std::fflush(stderr);
    dup2(fileno(capture), STDERR_FILENO);
  }
  bool usable = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (!usable)
    error = SDL_GetError();
  else if (!(usable = UsableVideoDriver(error)))
    SDL_Quit();
  if (savedError >= 0) {
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    if (usable) {
      std::rewind(capture);
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0)
        std::fwrite(buffer, 1, n, stderr);
    }
  }
  if (capture != nullptr) std::fclose(capture);
  return usable;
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
  // Opens the window; false with `error` set when there is no display to open it on.
  bool Open(std::string& error);
  // Ends the host at the program's end; the process ends right after.
  void Close();

  void Pump(bool blocking) override;
  void WriteOutput(std::string_view bytes) override;

 private:
  bool HandleEvent(const SDL_Event& event);  // true when the machine got input from it
  bool DrainEvents();
  void HandleWindowEvent(const SDL_WindowEvent& event);
  bool HandleKeyDown(const SDL_KeyboardEvent& event);
  bool HandleMouseButton(const SDL_MouseButtonEvent& event, bool pressed);
  void PushMouse(int windowX, int windowY);
  void ToggleFullscreen();

  bool BlinkOn(Uint64 now) const { return (now / kBlinkHalfPeriodMs) % 2 == 0; }
  bool FrameChanged(Uint64 now) const;
  Uint64 NextDeadline(Uint64 now) const;
  void PresentIfDue(Uint64 now);
  void Present(Uint64 now);
  void UpdateSystemPointer();

  SDL_Window* window_ = nullptr;
  SDL_Surface* shadow_ = nullptr;  // 32-bit buffer drawn into when the window surface is not 32-bit
  Uint64 frameIntervalMs_ = 1000 / kDefaultRefreshRate;
  Uint64 pollWaitMs_ = kPollWaitMs;  // the next poll's longest wait
  Uint64 presents_ = 0;              // frames presented so far
  uint64_t drawnAtLastPoll_ = 0;     // the text screen's and the plane's versions, summed
  uint16_t buttons_ = 0;             // buttons held, as the events have told them
  int windowWidth_ = 0;              // the window's size as the events handled so far tell it
  int windowHeight_ = 0;
  int windowedWidth_ = 0;  // the size to go back to when fullscreen ends
  int windowedHeight_ = 0;
  bool minimised_ = false;
  bool repaintAll_ = true;  // size, expose or mode change: draw the whole window again
  bool systemPointerShown_ = true;

  // What the window shows now, to tell what changed.
  Uint64 lastPresentMs_ = 0;
  ShownFrame shown_;
  std::vector<uint8_t> textImage_;
};

bool SdlHost::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!InitVideo(error)) return false;

  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = DefaultScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  ShowIcon(window_);
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    frameIntervalMs_ = static_cast<Uint64>(1000 / mode.refresh_rate);
  SDL_StartTextInput();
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
}

void SdlHost::WriteOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void SdlHost::Pump(bool blocking) {
  // A program that drew since its last poll is busy; a blink is the window's own doing.
  const Machine& machine = TheMachine();
  const uint64_t drawn = machine.text.version + machine.plane.version;
  const bool busy = drawn != drawnAtLastPoll_;
  drawnAtLastPoll_ = drawn;
  Uint64 now = SDL_GetTicks64();
  PresentIfDue(now);
  now = SDL_GetTicks64();
  Uint64 wait = blocking ? kBlockingWaitMs : pollWaitMs_;
  if (const Uint64 deadline = NextDeadline(now); deadline != 0)
    wait = std::min(wait, deadline > now ? deadline - now : 0);
  // One call both takes what is queued and, when nothing is, sleeps until an event or the end
  // of the wait.
  SDL_Event event;
  bool input = false;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(wait)) == 1) {
    input = HandleEvent(event);
    input |= DrainEvents();
  }
  PresentIfDue(SDL_GetTicks64());
  const bool quiet = !input && !busy;
  pollWaitMs_ = quiet ? std::min(pollWaitMs_ * 2, kIdlePollWaitMs) : kPollWaitMs;
}

bool SdlHost::DrainEvents() {
  bool input = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) input |= HandleEvent(event);
  return input;
}

bool SdlHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The program registered what closing means now; the handler ends the program.
      RequestClose();
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      return false;
    case SDL_KEYDOWN:
      return HandleKeyDown(event.key);
    case SDL_TEXTINPUT: {
      const auto codes = Cp437FromUtf8(event.text.text);
      for (uint8_t code : codes) PushKey(code);
      return !codes.empty();
    }
    case SDL_MOUSEMOTION:
      PushMouse(event.motion.x, event.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      return HandleMouseButton(event.button, true);
    case SDL_MOUSEBUTTONUP:
      return HandleMouseButton(event.button, false);
    default:
      return false;
  }
}

void SdlHost::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
      minimised_ = false;
      repaintAll_ = true;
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
      // A release that happens outside the window never arrives; the buttons count as up.
      if (buttons_ != 0) {
        buttons_ = 0;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        PushMouse(x, y);
      }
      break;
    default:
      break;
  }
}

bool SdlHost::HandleKeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
    if (event.repeat == 0) ToggleFullscreen();
    return false;
  }
  if (const uint8_t code = ControlCode(key.sym); code != 0) {
    PushKey(code);
    return true;
  }
  if (const uint8_t scan = ExtendedScanCode(key); scan != 0) {
    PushExtendedKey(scan);
    return true;
  }
  return false;  // printable keys arrive as text; modifiers alone give nothing
}

bool SdlHost::HandleMouseButton(const SDL_MouseButtonEvent& event, bool pressed) {
  const uint16_t bit = ButtonBit(event.button);
  if (bit == 0) return false;
  buttons_ =
      pressed ? static_cast<uint16_t>(buttons_ | bit) : static_cast<uint16_t>(buttons_ & ~bit);
  PushMouse(event.x, event.y);
  return true;
}

void SdlHost::PushMouse(int windowX, int windowY) {
  const Point p =
      WindowToScreen(PictureBox(windowWidth_, windowHeight_), windowX, windowY, TheMachine().mouse);
  PushMouseEvent(MouseEvent{p.x, p.y, buttons_});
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
  repaintAll_ = true;
}

bool SdlHost::FrameChanged(Uint64 now) const {
  return repaintAll_ || NeedsPresent(TheMachine(), BlinkOn(now), shown_);
}

Uint64 SdlHost::NextDeadline(Uint64 now) const {
  if (minimised_) return 0;
  Uint64 deadline = 0;
  if (FrameChanged(now))  // held back by the refresh, the first frame excepted
    deadline = presents_ == 0 ? now : lastPresentMs_ + frameIntervalMs_;
  const Machine& machine = TheMachine();
  if (machine.mode == VideoMode::kText && TextBlinks(machine.text)) {
    const Uint64 blink = (now / kBlinkHalfPeriodMs + 1) * kBlinkHalfPeriodMs;
    if (deadline == 0 || blink < deadline) deadline = blink;
  }
  return deadline;
}

void SdlHost::PresentIfDue(Uint64 now) {
  UpdateSystemPointer();
  if (minimised_ || !FrameChanged(now)) return;
  if (presents_ > 0 && now < lastPresentMs_ + frameIntervalMs_) return;  // NextDeadline wakes us
  Present(now);
}

void SdlHost::UpdateSystemPointer() {
  const Machine& machine = TheMachine();
  const bool driverPointer = machine.mode == VideoMode::kGraphics && machine.mouse.Visible();
  if (driverPointer == !systemPointerShown_) return;
  systemPointerShown_ = !driverPointer;
  SDL_ShowCursor(systemPointerShown_ ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::Present(Uint64 now) {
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
  const PixelTarget target{static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4, canvas->w,
                           canvas->h};
  std::vector<SDL_Rect> changed;
  for (const Box& box :
       PresentFrame(TheMachine(), BlinkOn(now), palette, textImage_, shown_, target))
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

}  // namespace

void SetWindowIcon(WindowIcon icon) {
  windowIcon = std::move(icon);
}

int RunOnWindow(void (*program)()) {
  SdlHost host;
  std::string error;
  if (!host.Open(error)) {
    std::fprintf(stderr, "quardovin: no display to open the window on (%s)\n", error.c_str());
    return 1;
  }
  SetHost(&host);
  int code = 0;
  try {
    program();
  } catch (const ProgramEnded& end) {
    code = end.code;
  }
  std::fflush(stdout);
  SetHost(nullptr);
  host.Close();
  return code;
}

}  // namespace pc
