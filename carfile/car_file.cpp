// Car file loading and saving. (Stand-in until the car file services land.)
#include "carfile/car_file.h"

#include "carfile/car_picture.h"
#include "editor/cell_state.h"
#include "editor/editor_screen.h"

CarPicture pictureBuffer = {};

void DrawPictureFromBuffer(uint8_t panel) {
  currentPanel = panel;
  for (currentColumn = 1; currentColumn <= 15; ++currentColumn)
    for (currentRow = 1; currentRow <= 15; ++currentRow) {
      currentColour = pictureBuffer[PictureIndex(currentColumn, currentRow)];
      PaintCell();
    }
  currentColumn = 15;
  currentRow = 15;
}

void LoadPictures() {}
void SavePictures() {}
void RequireCarFolder() {}
