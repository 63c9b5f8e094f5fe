// Both grids read back from the screen into the bytes of a car file, for the rescue of a save and
// for the host that keeps the drawing while it is drawn.
#include "program/carfile/kept_drawing.h"

#include "pc/rescue.h"
#include "pc/runtime.h"
#include "pc/start_values.h"
#include "program/carfile/car_names.h"
#include "program/carfile/shown_pictures.h"

namespace {

// The grids as the host's last look read them.
ShownPictures looked;
PC_START_VALUES(looked);

DrawingOnScreen ReadForHost() {
  looked = ReadShownPictures();
  return {saveName.View(), looked.data(), looked.size()};
}

}  // namespace

void KeepDrawingUntilSaved() {
  const ShownPictures drawing = ReadShownPictures();
  pc::KeepUntilSaved(saveName.View(), drawing.data(), drawing.size());
}

void LetHostKeepDrawing() {
  SetDrawingReader(ReadForHost);
}
