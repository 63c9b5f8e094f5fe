// The pictures' history and its undo and redo on the editor screen.
#include "program/editing/picture_history.h"

#include "pc/runtime.h"
#include "pc/start_values.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"

// Undo and redo rest on one deque of steps split by done_: steps below it can be undone, those
// from it on redone. Record adds a step from two readings of the screen, while Undo and Redo only
// move done_ and hand back the cells for PaintStep to paint. Commands arrive through the handler
// set between StartPictureHistory and StopPictureHistory.
PictureHistory pictureHistory;
PC_START_VALUES(pictureHistory);

bool PictureHistory::Record(const ShownPictures& before, const ShownPictures& after) {
  std::vector<CellChange> step;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) step.push_back({static_cast<uint16_t>(i), before[i], after[i]});
  if (step.empty()) return false;
  // Undone steps go first: with five steps and done_ at 3, the last two are dropped and done_ ends
  // at 4.
  steps_.resize(done_);
  steps_.push_back(std::move(step));
  if (steps_.size() > kStepLimit) steps_.pop_front();
  done_ = steps_.size();
  return true;
}

const std::vector<CellChange>* PictureHistory::Undo() {
  if (done_ == 0) return nullptr;
  // The step stays stored for Redo; the pointer holds until Record or Clear drops it.
  return &steps_[--done_];
}

const std::vector<CellChange>* PictureHistory::Redo() {
  if (done_ == steps_.size()) return nullptr;
  return &steps_[done_++];
}

void PictureHistory::Clear() {
  steps_.clear();
  done_ = 0;
}

namespace {

// Paints the cells of a step in their colours before (undo) or after it (redo).
void PaintStep(const std::vector<CellChange>& step, bool undo) {
  // PaintCell takes its cell and colour from these globals, so they are put back afterwards.
  const uint8_t panel = currentPanel, column = currentColumn, row = currentRow;
  const uint8_t colour = currentColour;
  for (const CellChange& change : step) {
    // Index 312 gives panel 2 and cell 87, thus column 6, row 13.
    currentPanel = static_cast<uint8_t>(change.index / car_format::kRecordSize + 1);
    const size_t cell = change.index % car_format::kRecordSize;
    currentColumn = static_cast<uint8_t>(cell / kCells + 1);
    currentRow = static_cast<uint8_t>(cell % kCells + 1);
    currentColour = undo ? change.before : change.after;
    PaintCell();
  }
  currentPanel = panel, currentColumn = column, currentRow = row;
  currentColour = colour;
}

void OnEditCommand(EditCommand command) {
  if (command == EditCommand::kUndo)
    UndoPictureStep();
  else
    RedoPictureStep();
}

}  // namespace

void StartPictureHistory() {
  pictureHistory.Clear();
  SetEditCommandHandler(OnEditCommand);
}

void StopPictureHistory() {
  SetEditCommandHandler(nullptr);
}

void UndoPictureStep() {
  if (const auto* step = pictureHistory.Undo()) PaintStep(*step, true);
}

void RedoPictureStep() {
  if (const auto* step = pictureHistory.Redo()) PaintStep(*step, false);
}
