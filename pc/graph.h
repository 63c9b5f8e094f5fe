// The graphics library: a BGI-style 640 x 480 16-colour library over the machine's plane.
// Every operation but detection and start needs an open graphics mode; without one it reports
// "BGI Error: Graphics not initialized (use InitGraph)" and ends the program with exit code 1.
#pragma once

#include <cstdint>
#include <string_view>

// Driver and mode numbers.
constexpr int16_t Detect = 0;
constexpr int16_t VGA = 9;
constexpr int16_t VGAHi = 2;

// GraphResult codes.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;

// Fill styles.
constexpr uint16_t EmptyFill = 0;
constexpr uint16_t SolidFill = 1;
constexpr uint16_t UserFill = 12;

// Fonts, directions and justification.
constexpr uint16_t DefaultFont = 0;
constexpr uint16_t TriplexFont = 1;
constexpr uint16_t HorizDir = 0;
constexpr uint16_t VertDir = 1;
constexpr uint16_t LeftText = 0;
constexpr uint16_t CenterText = 1;
constexpr uint16_t RightText = 2;
constexpr uint16_t BottomText = 0;
constexpr uint16_t TopText = 2;

// An 8 x 8 fill pattern, one byte a pixel row, bit 7 the leftmost pixel.
using FillPatternType = uint8_t[8];

struct TextSettingsType {
  uint16_t font;
  uint16_t direction;
  uint16_t charSize;
  uint16_t horiz;
  uint16_t vert;
  bool operator==(const TextSettingsType&) const = default;
};

struct FillSettingsType {
  uint16_t pattern;
  uint16_t colour;
};

// Resets the library at program start: no graphics mode open.
void InitGraphLibrary();

void DetectGraph(int16_t& driver, int16_t& mode);
void InitGraph(int16_t& driver, int16_t& mode, std::string_view driverPath);
int16_t GraphResult();
void CloseGraph();

int16_t GetMaxX();
int16_t GetMaxY();
void SetColor(uint16_t colour);
uint16_t GetColor();
void SetBkColor(uint16_t colour);
uint16_t GetBkColor();

void PutPixel(int16_t x, int16_t y, uint16_t colour);
uint16_t GetPixel(int16_t x, int16_t y);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

void SetFillStyle(uint16_t pattern, uint16_t colour);
void SetFillPattern(const FillPatternType& pattern, uint16_t colour);
void GetFillPattern(FillPatternType& pattern);
void GetFillSettings(FillSettingsType& settings);
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FloodFill(int16_t x, int16_t y, uint16_t border);

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t charSize);
void SetTextJustify(uint16_t horiz, uint16_t vert);
void GetTextSettings(TextSettingsType& settings);
// Extent of a text in the current font and size, whatever the direction: font 0 is 8 x 8
// pixels a character times the size; font 1 as pc/stroke_font.h gives it (the height of
// its capitals, so descenders lie below).
uint16_t TextWidth(std::string_view text);
uint16_t TextHeight(std::string_view text);
// Writes a text with its box placed by the justification: left/top put the box's top-left
// corner on (x, y), centre puts its middle there (halves dropped), right puts the box's right
// edge on x, bottom puts the text's bottom row (font 0) or baseline (font 1) on y. Vertical
// text is turned a quarter left and reads upwards; its box is turned with it.
void OutTextXY(int16_t x, int16_t y, std::string_view text);
