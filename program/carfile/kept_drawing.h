// The drawing kept aside while it is being drawn and saved, so that neither an end the program
// cannot see nor a save that fails loses it.
#pragma once

// Hands both grids, as the car file "cars\" + saveName + ".mat" would hold them, to the run-time
// library's keeping until the car file is in place: if the program ends before that (a failed
// save), they are written to the user's rescue folder. Reads the screen only.
void KeepDrawingUntilSaved();
// Lets a host read both grids, as the car file would hold them, whenever it looks while the
// editor runs (pc/runtime.h SetDrawingReader), to keep them against a crash.
void LetHostKeepDrawing();
