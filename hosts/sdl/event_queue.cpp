// SDL's event filter moves every event but SDL's own poll sentinel into a queue of the host's own
// and leaves in SDL's queue at most one wake-up, which is all SDL's waiting needs to return.
#include "hosts/sdl/event_queue.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace pc {
namespace {

// Past this many queued events, pointer moves (and the wheel's turns, which the host does not
// use) are let go: a program stalled while the pointer moves would otherwise queue them without
// end. Presses, keys and the window's events are always kept.
constexpr size_t kRoomForMoves = 32768;

// The events taken from SDL and not yet handed out. The filter runs on whichever thread made
// the event (the program's, pumping the display, or the hang-up's), hence the lock.
std::mutex lock;
std::deque<SDL_Event> queue;
// True while a wake-up waits in SDL's queue: every event queued after it is handed out once the
// wake-up is taken, so one is enough.
bool wakeUpInSdl = false;
// The event type of the wake-up; 0 until KeepEventsInOwnQueue.
Uint32 wakeUpType = 0;
// Set when a move was let go.
std::atomic<bool> movesLetGo{false};

// What a person did, which is kept however many events wait: never let go.
bool AlwaysKept(Uint32 type) {
  switch (type) {
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return true;
    default:
      return false;
  }
}

// Called by SDL for each event it is about to queue; 0 keeps it out of SDL's queue. Every event
// but SDL's poll sentinel, which its polling needs in its own queue, is taken, in order; an
// event taken while no wake-up waits becomes the wake-up, so that SDL's wait returns. Past the
// room kept, moves and the like are let go.
int SDLCALL TakeEvent(void*, SDL_Event* event) {
  if (event->type == SDL_POLLSENTINEL || event->type == wakeUpType) return 1;
  const std::lock_guard<std::mutex> held(lock);
  if (queue.size() >= kRoomForMoves && !AlwaysKept(event->type)) {
    if (event->type == SDL_MOUSEMOTION) movesLetGo = true;
    return 0;
  }
  queue.push_back(*event);
  if (wakeUpInSdl) return 0;
  wakeUpInSdl = true;
  const Uint32 timestamp = event->common.timestamp;
  *event = SDL_Event{};
  event->type = wakeUpType;
  event->common.timestamp = timestamp;
  return 1;
}

bool TakeQueued(SDL_Event& event) {
  const std::lock_guard<std::mutex> held(lock);
  if (queue.empty()) return false;
  event = queue.front();
  queue.pop_front();
  return true;
}

}  // namespace

void KeepEventsInOwnQueue() {
  wakeUpType = SDL_RegisterEvents(1);
  if (wakeUpType == static_cast<Uint32>(-1)) wakeUpType = SDL_USEREVENT;
  SDL_SetEventFilter(TakeEvent, nullptr);
}

bool NextEvent(SDL_Event& event, int timeoutMs) {
  for (;;) {
    if (TakeQueued(event)) return true;
    const int got = timeoutMs < 0    ? SDL_WaitEvent(&event)
                    : timeoutMs == 0 ? SDL_PollEvent(&event)
                                     : SDL_WaitEventTimeout(&event, timeoutMs);
    if (got != 1) return TakeQueued(event);
    if (event.type != wakeUpType) return true;
    // Cleared before the queue is read: an event taken from now on brings a wake-up of its own.
    const std::lock_guard<std::mutex> held(lock);
    wakeUpInSdl = false;
  }
}

bool NextQueuedEvent(SDL_Event& event) {
  return TakeQueued(event);
}

void QueueEvent(const SDL_Event& event) {
  const std::lock_guard<std::mutex> held(lock);
  queue.push_back(event);
}

bool ButtonEventQueued() {
  const std::lock_guard<std::mutex> held(lock);
  for (const SDL_Event& event : queue)
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) return true;
  return false;
}

bool MovesLetGo() {
  return movesLetGo.exchange(false);
}

}  // namespace pc
