// The picture tools: whole-picture copies and the mirror, read from and painted on the screen.
#pragma once

// Makes the right picture a copy of the left one.
void CopyToRightPicture();
// Makes the left picture a copy of the right one.
void CopyToLeftPicture();
// Copies the bottom half of both pictures, upside down, onto their top halves.
void MirrorHalves();
