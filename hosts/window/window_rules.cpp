// The hosts' shared decisions.
#include "hosts/window/window_rules.h"

#include <string>

#include "hosts/window/window_view.h"
#include "pc/host.h"

namespace pc {

// Integer division puts the phase on a fixed grid of the clock, not on the moment the text
// appeared: 0 to 249 shows, 250 to 499 hides, 500 shows again. NextDeadline counts on the same
// grid.
bool BlinkOn(uint64_t nowMs) {
  return (nowMs / kBlinkHalfPeriodMs) % 2 == 0;
}

bool PresentDue(uint64_t nowMs, const PresentPace& pace) {
  return pace.presents == 0 || nowMs >= pace.lastMs + pace.intervalMs;
}

uint64_t NextDeadline(const Machine& machine, uint64_t nowMs, bool frameWaiting,
                      const PresentPace& pace, bool minimised) {
  if (minimised) return 0;
  uint64_t deadline = 0;
  // This may lie before nowMs when the frame is overdue; PollWaitMs then does not wait.
  if (frameWaiting) deadline = pace.presents == 0 ? nowMs : pace.lastMs + pace.intervalMs;
  if (machine.mode == VideoMode::kText && TextBlinks(machine.text)) {
    // The next multiple of the half period, strictly after nowMs: 600 gives 750, and 750 itself
    // gives 1000.
    const uint64_t blink = (nowMs / kBlinkHalfPeriodMs + 1) * kBlinkHalfPeriodMs;
    // 0 stands for no deadline and is smaller than any blink, so it is tested before the
    // comparison.
    if (deadline == 0 || blink < deadline) deadline = blink;
  }
  return deadline;
}

int PollWaitMs(uint64_t nowMs, uint64_t deadline, bool busy, bool fed) {
  if (fed) return 0;
  if (busy && (deadline == 0 || deadline > nowMs + kBusyPollWaitMs))
    deadline = nowMs + kBusyPollWaitMs;
  if (deadline == 0) return -1;
  // The comparison comes before the subtraction because the times are unsigned: a deadline already
  // passed would wrap to a huge wait.
  return deadline > nowMs ? static_cast<int>(deadline - nowMs + 1) : 0;
}

bool SystemPointerShown(const Machine& machine) {
  // In text mode PresentFrame draws no pointer, so the system's shows there whatever the driver
  // says.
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

ScreenShows WhatTheScreenShows(VideoMode mode, const TextScreen& screen) {
  if (mode == VideoMode::kGraphics) return ScreenShows::kEditor;
  std::string text;
  for (const TextCell& cell : screen.cells) text += static_cast<char>(cell.ch);
  const auto shows = [&](std::string_view words) { return text.find(words) != std::string::npos; };
  // The tests run in order of precedence, a warning first. The search minds case, so the copy
  // field's "New name of the file:" does not match "Name of the file:".
  if (shows("EXISTING FILE") || shows("THERE AREN'T FILES")) return ScreenShows::kWarning;
  if (shows("New name of the file:")) return ScreenShows::kCopy;
  if (shows("Name of the file:")) return ScreenShows::kName;
  // The list's bar: "> NAME <" on row 18, from column 28.
  if (screen.At(27, 17).ch == '>' && screen.At(38, 17).ch == '<') return ScreenShows::kList;
  if (shows("MAIN MENU")) return ScreenShows::kMenu;
  return ScreenShows::kText;
}

std::string_view ScreenShowsName(ScreenShows shows) {
  switch (shows) {
    case ScreenShows::kText:
      return "text";
    case ScreenShows::kMenu:
      return "menu";
    case ScreenShows::kName:
      return "name";
    case ScreenShows::kCopy:
      return "copy";
    case ScreenShows::kWarning:
      return "warning";
    case ScreenShows::kList:
      return "list";
    case ScreenShows::kEditor:
      return "editor";
  }
  return "text";
}

std::vector<uint8_t> TapKeys(const TextScreen& screen, ScreenShows shows, int row) {
  // The menu's lines (rows 7 to 9, the choice marked at column 23) and the list's (rows 13 to 23,
  // names from column 30, the bar on row 18), counted from 0 here.
  int chosen = -1;
  // A menu with no mark on its lines leaves `chosen` at -1, and the tap gives nothing.
  if (shows == ScreenShows::kMenu && row >= 6 && row <= 8) {
    for (int line = 6; line <= 8; ++line)
      if (screen.At(22, line).ch == '>') chosen = line;
  } else if (shows == ScreenShows::kList && row >= 12 && row <= 22 &&
             screen.At(29, row).ch != ' ' && screen.At(29, row).ch != 0) {
    // The bar keeps its row, so the distance is always counted from there: a tap on row 20 gives
    // three Downs.
    chosen = 17;
  }
  if (chosen < 0) return {};
  if (row == chosen) return {13};
  std::vector<uint8_t> keys;
  const uint8_t scan = row > chosen ? 80 : 72;  // Down, Up
  // With the choice on row 6, a tap on row 8 gives 0, 80, 0, 80. No Enter follows: the tap only
  // moves the choice, and another tap on that line enters it.
  for (int step = 0; step < (row > chosen ? row - chosen : chosen - row); ++step) {
    keys.push_back(0);
    keys.push_back(scan);
  }
  return keys;
}

bool PassesOverCapital(ScreenShows shows, std::span<const uint8_t> codes) {
  if (shows != ScreenShows::kName && shows != ScreenShows::kCopy) return false;
  // An extended key's scan code follows its 0: 0 and "H" is Up, no letter.
  for (size_t i = 0; i < codes.size(); ++i) {
    // Together with the loop's own step this passes over both bytes; a 0 at the very end just ends
    // the loop.
    if (codes[i] == 0) {
      ++i;
      continue;
    }
    if (codes[i] >= 'A' && codes[i] <= 'Z') return true;
  }
  return false;
}

// Every byte is read as a character here, with no skipping of extended keys as in
// PassesOverCapital, so only typed text belongs in `codes`. The view returned points at a literal
// and stays valid.
std::string_view TypedTextNotice(ScreenShows shows, std::span<const uint8_t> codes) {
  if (shows != ScreenShows::kName && shows != ScreenShows::kCopy) return {};
  for (const uint8_t code : codes)
    if (code >= 'A' && code <= 'Z')
      return "capital letters type nothing in a name: small letters and digits (Caps Lock off)";
  return {};
}

}  // namespace pc
