// Car file loading and saving: both pictures between "cars\NAME.mat" and the editor's grids.
#include "carfile/car_file.h"

#include <string>

#include "carfile/car_picture.h"
#include "carfile/default_pictures.h"
#include "editor/cell_state.h"
#include "editor/editor_screen.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/runtime.h"
#include "shell/car_names.h"
#include "shell/catalogue.h"

CarPicture pictureBuffer = {};

namespace {

// The one car file, open only within LoadPictures or SavePictures.
File<CarPicture> carFile;

std::string CarFilePath(std::string_view name) {
  return "cars\\" + std::string(name) + ".mat";
}

// The low byte of a screen pixel's colour.
uint8_t PixelColour(int x, int y) {
  return static_cast<uint8_t>(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)));
}

}  // namespace

void DrawPictureFromBuffer(uint8_t panel) {
  currentPanel = panel;
  for (currentColumn = 1; currentColumn <= 15; ++currentColumn)
    for (currentRow = 1; currentRow <= 15; ++currentRow) {
      // A byte above 15 from a foreign file shows as its colour modulo 16.
      currentColour = pictureBuffer[PictureIndex(currentColumn, currentRow)] % 16;
      PaintCell();
    }
  currentColumn = 15;
  currentRow = 15;
}

void LoadPictures() {
  // Decided once, so that both pictures come from the same car.
  const bool carFileExists = FileExists(CarFilePath(loadName));
  if (carFileExists) {
    FileMode = 0;  // loading only reads: a read-only car must load
    Assign(carFile, CarFilePath(loadName));
    Reset(carFile);
    Read(carFile, pictureBuffer);
  } else {
    SetDefaultLeftPicture();
  }
  DrawPictureFromBuffer(1);
  if (carFileExists) {
    Read(carFile, pictureBuffer);
    Close(carFile);
  } else {
    SetDefaultRightPicture();
  }
  DrawPictureFromBuffer(2);
}

void SavePictures() {
  // The left grid, from the centre pixel of each cell.
  for (currentColumn = 1; currentColumn <= 15; ++currentColumn)
    for (currentRow = 1; currentRow <= 15; ++currentRow)
      pictureBuffer[PictureIndex(currentColumn, currentRow)] =
          PixelColour(20 * currentColumn - 10, 20 * currentRow - 10);
  if (!DirectoryExists("cars")) MkDir("cars");
  Assign(carFile, CarFilePath(saveName));
  Rewrite(carFile);
  Write(carFile, pictureBuffer);
  // The right grid, likewise.
  for (currentColumn = 1; currentColumn <= 15; ++currentColumn)
    for (currentRow = 1; currentRow <= 15; ++currentRow)
      pictureBuffer[PictureIndex(currentColumn, currentRow)] =
          PixelColour(20 * currentColumn + 329, 20 * currentRow - 10);
  currentColumn = 15;
  currentRow = 15;
  Write(carFile, pictureBuffer);
  Close(carFile);
}

void RequireCarFolder() {
  // Probe where the car file will go: "cars" itself, or, where it is missing, that it can be made
  // (a dangling link or a FIFO of that name would refuse MkDir at saving).
  if (DirectoryExists("cars"))
    CheckFolderWritable("cars");
  else
    CheckFolderCanBeMade("cars");
  // A folder holding the car file's name is not listed, so the menu took the name; saving would
  // be refused (access denied) after all the drawing.
  const std::string carPath = CarFilePath(saveName);
  if (DirectoryExists(carPath) && !FileExists(carPath)) RunError(5);
}
