// Both grids read back from the screen into the bytes of a car file, for the rescue of a save.
#include "carfile/kept_drawing.h"

#include "carfile/car_names.h"
#include "carfile/shown_pictures.h"
#include "pc/rescue.h"

void KeepDrawingUntilSaved() {
  const ShownPictures drawing = ReadShownPictures();
  pc::KeepUntilSaved(saveName.View(), drawing.data(), drawing.size());
}
