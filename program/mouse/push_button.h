// A push button for graphics screens: a solid bar with an outline and a centred caption.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/pascal_string.h"

// The graphics library's text settings as a caption uses them.
struct CaptionStyle {
  uint16_t font;
  uint16_t direction;
  uint16_t charSize;
  uint16_t horizJustify;
  uint16_t vertJustify;
};

class PushButton {
 public:
  // Init: the centre, the size and the three colours; the caption comes with SetCaption.
  PushButton(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t frameColour,
             uint16_t fillColour, uint16_t captionColour);

  // Sets the caption and its style, and grows the button to fit it; draws nothing.
  void SetCaption(uint16_t font, uint16_t direction, uint16_t charSize, std::string_view text);

  virtual void Draw();
  virtual void Erase();
  // Erases the button through its actual type; disposal calls it before the storage goes.
  virtual void Done();
  virtual ~PushButton() = default;

  // The rectangle, derived from the centre and the size, halves rounded away from zero.
  int16_t Left() const;
  int16_t Top() const;
  int16_t Right() const;
  int16_t Bottom() const;

  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
  uint16_t frameColour;
  uint16_t fillColour;
  uint16_t captionColour;
  CaptionStyle captionStyle{};
  PString<255> caption;
};

// How far above the button's centre a caption of that text height is written: a quarter of
// the height, halves rounded away from zero.
int16_t CaptionLift(uint16_t textHeight);

// Ends a heap button's life: Done through its actual type, then the storage is released.
void DisposeButton(PushButton* button);
