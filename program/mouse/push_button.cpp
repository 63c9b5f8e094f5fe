// The push button's drawing, erasing and caption sizing.
#include "program/mouse/push_button.h"

#include "pc/graph.h"
#include "pc/runtime.h"
#include "program/mouse/mouse.h"

namespace {

// Draws, sizes and erases a captioned button using the graphics library's global text style and
// colours, which are put back after use. The edges are computed from centre and size on each call,
// so a button that SetCaption has grown spreads evenly around its centre. Captions are measured
// and drawn in the same stored style, so SetCaption comes before Draw. Disposal erases the button
// while its fields still exist.
void SelectStyle(uint16_t font, uint16_t direction, uint16_t charSize, uint16_t horiz,
                 uint16_t vert) {
  SetTextStyle(font, direction, charSize);
  SetTextJustify(horiz, vert);
}

}  // namespace

PushButton::PushButton(int16_t ax, int16_t ay, int16_t aWidth, int16_t aHeight,
                       uint16_t aFrameColour, uint16_t aFillColour, uint16_t aCaptionColour)
    : x(ax),
      y(ay),
      width(aWidth),
      height(aHeight),
      frameColour(aFrameColour),
      fillColour(aFillColour),
      captionColour(aCaptionColour) {}

int16_t PushButton::Left() const {
  // Centre 320 with width 85 gives 277.5, rounded to 278; Right gives 362.5, rounded to 363, so
  // the span stays 85.
  return Round(x - width / 2.0);
}
int16_t PushButton::Top() const {
  return Round(y - height / 2.0);
}
int16_t PushButton::Right() const {
  return Round(x + width / 2.0);
}
int16_t PushButton::Bottom() const {
  return Round(y + height / 2.0);
}

void PushButton::SetCaption(uint16_t font, uint16_t direction, uint16_t charSize,
                            std::string_view text) {
  TextSettingsType saved;
  // TextWidth and TextHeight measure in the library's current style, so the caption's style must
  // be selected before measuring and the caller's restored afterwards.
  GetTextSettings(saved);
  captionStyle = CaptionStyle{font, direction, charSize, CenterText, CenterText};
  SelectStyle(font, direction, charSize, CenterText, CenterText);
  caption = text;
  // The sums are words; a negative width or height compares below any of them and grows.
  const auto wantedWidth = static_cast<uint16_t>(TextWidth(caption) + 10);
  // The button only grows: a caption 90 pixels wide wants 100, so width 0 becomes 100 while 120
  // stays.
  if (width < static_cast<int32_t>(wantedWidth)) width = static_cast<int16_t>(wantedWidth);
  const auto wantedHeight = static_cast<uint16_t>(TextHeight(caption) + 10);
  if (height < static_cast<int32_t>(wantedHeight)) height = static_cast<int16_t>(wantedHeight);
  SelectStyle(saved.font, saved.direction, saved.charSize, saved.horiz, saved.vert);
}

void PushButton::Draw() {
  // The pointer must be off the screen while pixels change, or the driver would later restore
  // stale background over the button.
  MouseHide();
  TextSettingsType saved;
  GetTextSettings(saved);
  const uint16_t savedColour = GetColor();
  SelectStyle(captionStyle.font, captionStyle.direction, captionStyle.charSize,
              captionStyle.horizJustify, captionStyle.vertJustify);
  SetFillStyle(SolidFill, fillColour);
  Bar(Left(), Top(), Right(), Bottom());
  SetColor(frameColour);
  Rectangle(Left(), Top(), Right(), Bottom());
  SetColor(captionColour);
  // The lift moves the text up from the centre: height 30 gives 7.5, rounded to 8 pixels.
  OutTextXY(x, static_cast<int16_t>(y - CaptionLift(TextHeight(caption))), caption);
  SelectStyle(saved.font, saved.direction, saved.charSize, saved.horiz, saved.vert);
  SetColor(savedColour);
  MouseShow();
}

void PushButton::Erase() {
  MouseHide();
  const uint16_t savedColour = GetColor();
  const uint16_t background = GetBkColor();
  SetColor(background);
  SetFillStyle(SolidFill, background);
  Bar(Left(), Top(), Right(), Bottom());
  // The outline is repainted in the background colour too, covering the frame that Draw put on the
  // bar's edge.
  Rectangle(Left(), Top(), Right(), Bottom());
  SetColor(savedColour);
  MouseShow();
}

void PushButton::Done() {
  Erase();
}

int16_t CaptionLift(uint16_t textHeight) {
  return Round(textHeight / 4.0);
}

void DisposeButton(PushButton* button) {
  if (button == nullptr) return;
  // Done is virtual and still needs the button's position and size, so it must run before the
  // storage is released.
  button->Done();
  Dispose(button);
}
