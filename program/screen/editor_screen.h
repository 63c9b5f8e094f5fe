// The editor screen: its fixed parts, and the painting of one grid cell with its preview pixel.
#pragma once

#include "pc/graph.h"

// The solid fill pattern of every cell, palette cell and swatch fill.
extern FillPatternType fillPattern;

// Draws the grids, the palette, the swatch frame and the five buttons on a fresh screen.
void DrawEditorScreen();
// Paints the cell named by the cell state in the colour in hand, and its preview pixel.
void PaintCell();
// The colour of a cell of the left (panel 1) or right (panel 2) grid, read from its centre pixel.
uint8_t CellColour(int panel, int column, int row);
