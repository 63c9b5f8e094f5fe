// The editing loop: each mouse click becomes one action.
#pragma once

#include <cstdint>

// Shows the pointer and handles clicks until EXIT; returns with the pointer shown.
void EditLoop();
// Turns one click at (x, y) into its action; the pointer must be hidden.
void HandleClick(int16_t x, int16_t y);
