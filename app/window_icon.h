// The window's icon: the default car's left picture, as the small desktop icons show it.
#pragma once

#include "hosts/sdl/sdl_host.h"

// The left picture of the default car in cells of 4 x 4 pixels, centred on a transparent
// 64 x 64 square.
pc::WindowIcon DefaultCarIcon();
