// The drawing kept aside while it is being saved, so that a save that fails does not lose it.
#pragma once

// Hands both grids, as the car file "cars\" + saveName + ".mat" would hold them, to the run-time
// library's keeping until the car file is in place: if the program ends before that (a failed
// save), they are written to the user's rescue folder. Reads the screen only.
void KeepDrawingUntilSaved();
