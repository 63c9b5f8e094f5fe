// The editing loop. (Stand-in until click dispatch lands.)
#include "editor/edit_loop.h"

#include "mouse/mouse.h"

void EditLoop() { MouseShow(); }
void HandleClick(int16_t, int16_t) {}
