// Car files "cars\NAME.mat": loading both pictures onto the editor screen and saving them.
#pragma once

#include <cstdint>

// Paints both grids from the car file named by loadName, or from the default pictures.
void LoadPictures();
// Reads both grids back from the screen and writes the car file named by saveName.
void SavePictures();
// Paints one grid (panel 1 or 2) from pictureBuffer.
void DrawPictureFromBuffer(uint8_t panel);
// Ends the program at once when "cars" cannot take the car file (error 3 for a plain file
// named cars, 5 without permission, for a dangling link or FIFO named cars or for a folder of
// the car file's name, 150 on a read-only disk), before any editing is lost.
void RequireCarFolder();
