// The console: a CRT-style text window on the 80 x 25 text screen, and the keyboard.
// Positions are 1-based and relative to the current window.
#pragma once

#include <cstdint>
#include <string_view>

// The attribute that writes and clears use: bits 0..3 text colour, 4..6 background, 7 blink.
extern uint8_t TextAttr;

// Resets the console at program start: the whole screen as the window, light grey on black.
void InitConsole();

// Sets the window to columns x1..x2 and rows y1..y2 of the screen, inclusive, and puts the
// cursor at its top-left corner. An invalid window is ignored.
void Window(int x1, int y1, int x2, int y2);
// Fills the window with spaces in the current attribute; the cursor goes to its corner.
void ClrScr();
void GotoXY(int x, int y);
int WhereX();
int WhereY();
// Colours above 15 set the blink bit; the background keeps only its three low bits.
void TextColor(uint8_t colour);
void TextBackground(uint8_t colour);

// Writes at the cursor, wrapping at the window's right edge and scrolling at its bottom.
void Write(std::string_view text);
void Write(char c);

// Reads one key code, waiting for one; an extended key gives 0, then its scan code.
uint8_t ReadKey();
// True when a key code is waiting; takes nothing.
bool KeyPressed();
