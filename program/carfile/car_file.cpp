// Car file loading and saving: both pictures between "cars\NAME.mat" and the editor's grids.
#include "program/carfile/car_file.h"

#include <string>

#include "pc/dos.h"
#include "pc/folder_checks.h"
#include "pc/runtime.h"
#include "pc/start_values.h"
#include "program/carfile/car_names.h"
#include "program/carfile/car_picture.h"
#include "program/carfile/catalogue.h"
#include "program/carfile/default_pictures.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"

CarPicture pictureBuffer = {};

namespace {

// The one car file, open only within LoadPictures or SavePictures.
File<CarPicture> carFile;
PC_START_VALUES(pictureBuffer, carFile);

std::string CarFilePath(std::string_view name) {
  return "cars\\" + std::string(name) + ".mat";
}

// One grid read back into pictureBuffer, column by column.
void ReadPictureFromScreen(int panel) {
  for (currentColumn = 1; currentColumn <= kCells; ++currentColumn)
    for (currentRow = 1; currentRow <= kCells; ++currentRow)
      pictureBuffer[PictureIndex(currentColumn, currentRow)] =
          CellColour(panel, currentColumn, currentRow);
  // The loops run one past; the cell state names the last cell read.
  currentColumn = kCells;
  currentRow = kCells;
}

}  // namespace

void DrawPictureFromBuffer(uint8_t panel) {
  currentPanel = panel;
  for (currentColumn = 1; currentColumn <= kCells; ++currentColumn)
    for (currentRow = 1; currentRow <= kCells; ++currentRow) {
      // A byte above 15 from a foreign file shows as its colour modulo 16.
      currentColour = pictureBuffer[PictureIndex(currentColumn, currentRow)] % 16;
      PaintCell();
    }
  currentColumn = kCells;
  currentRow = kCells;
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
  ReadPictureFromScreen(1);
  if (!DirectoryExists("cars")) MkDir("cars");
  Assign(carFile, CarFilePath(saveName));
  // Rewrite writes a hidden file beside the car and Close flushes it and renames it into place,
  // so a failed save never leaves a broken or half-written car file.
  Rewrite(carFile);
  Write(carFile, pictureBuffer);
  ReadPictureFromScreen(2);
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
