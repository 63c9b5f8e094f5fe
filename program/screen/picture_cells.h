// How many cells a side a car picture has: its grid on the screen, its preview and its bytes in a
// car file all follow this one number.
#pragma once

constexpr int kCells = 15;
