// The window's events kept in a queue of the host's own from the moment SDL receives them, so
// that SDL's own queue (65,535 events) never holds what a person did: no number of presses and
// keys made while the program is busy or stopped is lost.
#pragma once

#include <SDL.h>

namespace pc {

// Takes every event (keys, text, the mouse, the window's, closing...) out of SDL's path into
// the host's queue, in the order SDL receives them. Past a limit of queued events, pointer
// moves are let go instead (MovesLetGo), never presses, keys or the window's events. Call once
// SDL's video runs, before any event is wanted.
void KeepEventsInOwnQueue();

// The next event, in the order they came: from the host's queue, else SDL's own events. Waits
// for one up to `timeoutMs` (0: not at all, -1: until one comes). False when none came.
bool NextEvent(SDL_Event& event, int timeoutMs);

// The next event the host's queue holds, asking SDL for nothing (its display may be gone). False
// when it holds none.
bool NextQueuedEvent(SDL_Event& event);

// Puts an event the host makes of its own at the end of the queue, after everything received.
void QueueEvent(const SDL_Event& event);

// Whether a mouse button's press or release is queued and not yet taken.
bool ButtonEventQueued();

// Whether pointer moves were let go since the last call: the pointer's place is then SDL's.
bool MovesLetGo();

}  // namespace pc
