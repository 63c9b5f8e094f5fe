// Storage of the editor's cell state.
#include "program/screen/cell_state.h"

#include "pc/start_values.h"

uint8_t currentPanel = 0;
uint8_t currentColumn = 0;
uint8_t currentRow = 0;
uint8_t currentColour = 0;
bool exitRequested = false;

PC_START_VALUES(currentPanel, currentColumn, currentRow, currentColour, exitRequested);
