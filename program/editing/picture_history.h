// The pictures' history, for undo and redo: each step is what one click changed, cell by cell,
// and undoing or redoing it paints those cells again as the editor paints them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "program/carfile/car_format.h"
#include "program/carfile/shown_pictures.h"

// One cell that a step changed: its byte in the car file's layout and its colour on each side.
struct CellChange {
  uint16_t index;
  uint8_t before;
  uint8_t after;
  bool operator==(const CellChange&) const = default;
};

// The steps done and undone. A step holds only the cells it changed (450 at most), and only the
// newest kStepLimit steps are kept, so the history stays under two megabytes.
class PictureHistory {
 public:
  static constexpr size_t kStepLimit = 1000;

  // Records the change from `before` to `after` as one step and drops the steps undone; beyond
  // the limit the oldest step goes. False, and no step, when nothing changed.
  bool Record(const ShownPictures& before, const ShownPictures& after);
  // Undoes the newest step done and gives its cells; null when there is none.
  const std::vector<CellChange>* Undo();
  // Redoes the step undone last and gives its cells; null when there is none.
  const std::vector<CellChange>* Redo();
  size_t UndoSteps() const { return done_; }
  size_t RedoSteps() const { return steps_.size() - done_; }
  void Clear();

 private:
  std::deque<std::vector<CellChange>> steps_;  // oldest first
  size_t done_ = 0;                            // steps_[0, done_) are done, the rest undone
};

// The editor's history of the pictures on the screen.
extern PictureHistory pictureHistory;

// Starts an empty history and lets the window's undo and redo keys reach it.
void StartPictureHistory();
// Ends editing's history: the keys reach nothing again.
void StopPictureHistory();
// Undoes or redoes one step on the screen: its cells and preview pixels painted as PaintCell
// paints them, the cell state (and so the colour in hand) kept. Nothing when there is no step.
void UndoPictureStep();
void RedoPictureStep();
