// The hiding of the text cursor, which the main menu does first of all.
#pragma once

// Switches the text cursor off through the BIOS.
void HideTextCursor();
