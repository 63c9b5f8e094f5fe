// The cell state through which the editor's procedures pass a cell and a colour, and the flag
// that ends editing.
#pragma once

#include <cstdint>

// Panel of the cell in hand: 1 left grid, 2 right grid, 3 palette.
extern uint8_t currentPanel;
// Column and row of the cell in hand, 1..15.
extern uint8_t currentColumn;
extern uint8_t currentRow;
// The colour in hand, 0..15.
extern uint8_t currentColour;
// Set by the EXIT button; ends the editing loop.
extern bool exitRequested;
