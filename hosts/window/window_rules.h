// What every window-like host decides the same way, whatever brings it events and time: the
// blink's phase and its next change, when a poll that finds nothing must wake by itself and how
// long it may wait, when a
// held-back frame may be shown, whether the system's pointer shows, and whether the editor takes
// a window command, what the screen shows, and what the title tells of typed text. The hosts only
// wire their events and clocks to these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "hosts/window/window_commands.h"
#include "pc/machine.h"

namespace pc {

// Half a blink cycle of the text screen: characters and cursor blink at 2 Hz.
inline constexpr uint64_t kBlinkHalfPeriodMs = 250;

// Whether blinking text shows at `nowMs`: in the first half of each cycle.
bool BlinkOn(uint64_t nowMs);

// The frames a host has shown and how often it may show one (0: as often as it likes).
struct PresentPace {
  uint64_t presents = 0;  // frames shown so far
  uint64_t lastMs = 0;    // when the last one was
  uint64_t intervalMs = 0;
};

// Whether a changed frame may be shown at `nowMs`: the first at once, the next one a refresh
// interval after the last.
bool PresentDue(uint64_t nowMs, const PresentPace& pace);

// When a poll that finds nothing pending must wake by itself, after `nowMs`: when the changed
// frame held back for the refresh is due (`frameWaiting`), or the next change of blinking text,
// whichever comes first; 0 when nothing can change without an event (nothing blinks, or the
// window is minimised and shows nothing).
uint64_t NextDeadline(const Machine& machine, uint64_t nowMs, bool frameWaiting,
                      const PresentPace& pace, bool minimised);

// A program that drew since its last poll may be at work between polls (nothing knows that it is
// not animating), so its poll waits at most this long for an event.
inline constexpr uint64_t kBusyPollWaitMs = 5;

// How long a poll that found nothing pending waits for an event, in milliseconds from `nowMs`
// (-1: until one comes). Not at all when the program has input to take (`fed`); a busy program's
// (`busy`) at most kBusyPollWaitMs; any other is a program waiting for input, whose screen cannot
// change without an event or the window's own `deadline` (a blink, a frame held back, a notice's
// end; 0: none), so the wait lasts until one of them and an idle window never wakes. A timed wait
// can end a little before the millisecond it was given: one more makes sure the deadline has
// passed, so that a blink does not cost a second wake-up.
int PollWaitMs(uint64_t nowMs, uint64_t deadline, bool busy, bool fed);

// Whether the system's pointer shows over the picture: not while the driver draws its own.
bool SystemPointerShown(const Machine& machine);

// Undo and redo go to the editor while it takes them; true when it took the command, and the
// key is then no key of the program's. Any other command is the host's own (false).
bool EditorTakes(WindowCommand command);

// What the screen shows, told by its text as a person reads it: the program's own state is none
// of a host's business.
enum class ScreenShows : uint8_t {
  kText,     // none of the below (the title screen, the no-mouse message...)
  kMenu,     // the main menu
  kName,     // the field for a new car's name
  kCopy,     // the field for the name of a copy
  kWarning,  // a name refused, or no car files to pick from
  kList,     // the list of car files, its bar on a name
  kEditor,   // the graphics screen
};
ScreenShows WhatTheScreenShows(VideoMode mode, const TextScreen& text);
// Its name for a page's script: "text", "menu", "name", "copy", "warning", "list", "editor".
std::string_view ScreenShowsName(ScreenShows shows);

// The keys a tap on text row `row` (0-based) gives, as a person would press them: on the main
// menu's lines and the list's names, the arrows that bring the choice to the line tapped, or
// Enter when it is there already; nothing elsewhere.
std::vector<uint8_t> TapKeys(const TextScreen& screen, ScreenShows shows, int row);

// Whether key codes typed while the screen shows `shows` hold a capital letter that a name field
// passes over (it takes small letters and digits only: Caps Lock on types nothing there), which
// a host may tell the user of.
bool PassesOverCapital(ScreenShows shows, std::span<const uint8_t> codes);
// What the window's title tells for typed text (code page 437 codes) on a screen: in a name
// field, where a capital letter types nothing (Caps Lock on, or Shift held), that capitals type
// nothing; empty when there is nothing to tell. The program takes the text as ever.
std::string_view TypedTextNotice(ScreenShows shows, std::span<const uint8_t> codes);

}  // namespace pc
