// The push button: its rectangle, its growth to fit a caption, drawing, erasing, its end
// through the actual type, and the start-up's "Continue" button.
#include "program/mouse/push_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/heap_limit.h"
#include "pc/machine.h"
#include "pc/mouse_driver.h"
#include "pc/runtime.h"
#include "program/mouse/mouse.h"
#include "program/shell/program.h"
#include "tests/test_support.h"

namespace {

// The three colours differ from one another and from 0, the cleared screen, so a pixel's value
// alone tells the outline, the bar, the caption and untouched ground apart.
constexpr uint16_t kFrame = 9, kFill = 3, kCaption = 1;

// What happened to a recording button, in order.
std::vector<std::string> events;

// A button of a type of its own, which notes its erasing and the end of its life.
class RecordingButton : public PushButton {
 public:
  using PushButton::PushButton;
  // The body of the destructor runs before the base part goes, so x can still be read here and
  // names the button that ended.
  ~RecordingButton() override { events.push_back("destroyed at " + std::to_string(x)); }
  void Erase() override {
    events.push_back("Erase at " + std::to_string(x));
    // The base erasing still runs after the note, so a test can check both the order of events and
    // the pixels.
    PushButton::Erase();
  }
};

// Each test starts in graphics mode with the mouse reset and with both records, the driver call
// log and the global events, empty.
class PushButtonTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    OpenGraphics();
    ASSERT_TRUE(MouseReset());
    // Cleared after the reset, so that the start's own driver calls do not count in Functions().
    pc::ClearDriverCallLog();
    events.clear();
  }
  void TearDown() override {
    // StartGraphics leaves its button in a global. It is freed and the pointer set to null here,
    // so no later test meets a button from an earlier one.
    Dispose(continueButton);
    continueButton = nullptr;
    MachineTest::TearDown();
  }
  const pc::GraphicsPlane& Plane() { return pc::TheMachine().plane; }
  // The function number of each logged driver call, in order: 1 shows the pointer and 2 hides it.
  std::vector<uint16_t> Functions() {
    std::vector<uint16_t> f;
    for (const auto& call : pc::DriverCallLog()) f.push_back(call.in.ax);
    return f;
  }
  static TextSettingsType Settings() {
    TextSettingsType t;
    GetTextSettings(t);
    return t;
  }
  // A caller's text settings unlike any a button uses.
  static void CallersTextSettings() {
    SetTextStyle(DefaultFont, VertDir, 2);
    SetTextJustify(RightText, BottomText);
  }
  // Holds the same values that CallersTextSettings sets; the two must change together.
  static constexpr TextSettingsType kCallers = {DefaultFont, VertDir, 2, RightText, BottomText};
};

// Each side is the centre minus or plus half the size, rounded once at the end. Width 75 about 320
// gives 282.5 and 357.5, so 283 and 358. The size is thus the distance between the edges, and a
// width of 76 covers the 77 columns 282 to 358.
TEST_F(PushButtonTest, RectangleHalvesAreRealAndRoundAwayFromZero) {
  struct Case {
    int16_t x, y, width, height;
    int16_t left, top, right, bottom;
  };
  const Case cases[] = {
      {320, 359, 75, 30, 283, 344, 358, 374},  // 282.5 and 357.5
      {320, 359, 76, 30, 282, 344, 358, 374},
      {320, 359, 75, 31, 283, 344, 358, 375},  // 343.5 and 374.5
      {0, -10, 5, 3, -3, -12, 3, -9},          // -2.5 and -11.5 go down, 2.5 and -8.5 up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    PushButton button(c.x, c.y, c.width, c.height, kFrame, kFill, kCaption);
    // The style is set by hand because SetCaption can grow the button, which would move the
    // corners under test.
    button.captionStyle = {DefaultFont, HorizDir, 1, CenterText, CenterText};  // no caption
    EXPECT_EQ(button.Left(), c.left);
    EXPECT_EQ(button.Top(), c.top);
    EXPECT_EQ(button.Right(), c.right);
    EXPECT_EQ(button.Bottom(), c.bottom);
    // The checks below also read one pixel left of and above the corner, so they need both to be
    // at least 1. The row with negative corners tests the arithmetic only.
    if (c.left < 1 || c.top < 1) continue;
    // The rows share a centre, so an earlier outline would show up as a pixel beyond a smaller
    // button.
    pc::TheMachine().plane.pixels.fill(0);
    button.Draw();
    // The outline sits on the corners, nothing beyond them.
    EXPECT_EQ(Plane().Get(c.left, c.top), kFrame);
    EXPECT_EQ(Plane().Get(c.right, c.bottom), kFrame);
    EXPECT_EQ(Plane().Get(c.left - 1, c.top), 0);
    EXPECT_EQ(Plane().Get(c.left, c.top - 1), 0);
    EXPECT_EQ(Plane().Get(c.right + 1, c.bottom), 0);
    EXPECT_EQ(Plane().Get(c.right, c.bottom + 1), 0);
  }
}

TEST_F(PushButtonTest, SetCaptionGrowsToTheCaptionAndDrawsNothing) {
  constexpr int kGrows = -1;  // the caption's extent + 10
  struct Case {
    int16_t width, height;
    uint16_t font, size;
    const char* text;
    int wantWidth, wantHeight;
  };
  // Width and height grow independently, and only when smaller than the caption plus 10. "HM" at
  // size 4 measures 50 by 21, so 60 by 31 just fits, while 59 by 30 is one short both ways.
  const Case cases[] = {
      {0, 0, TriplexFont, 3, "Continue", kGrows, kGrows},
      {-5, -5, TriplexFont, 3, "Continue", kGrows, kGrows},  // negative sizes always grow
      {200, 0, TriplexFont, 4, "HM", 200, kGrows},           // a 50-pixel caption
      {60, 31, TriplexFont, 4, "HM", 60, 31},                // exactly the caption + 10
      {59, 30, TriplexFont, 4, "HM", kGrows, kGrows},
      {0, 100, DefaultFont, 2, "EXIT", kGrows, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.text);
    // The caption is measured in its own style, not in the caller's.
    SetTextStyle(c.font, HorizDir, c.size);
    const int captionWidth = TextWidth(c.text), captionHeight = TextHeight(c.text);
    // Pins the figure the table relies on: 50 + 10 is below 200, so that row shows a wide enough
    // button keeping its width.
    if (c.width == 200) {
      ASSERT_EQ(captionWidth, 50);
    }
    CallersTextSettings();
    // The version moves with plane writes, so finding it unchanged below shows that nothing was
    // painted, which comparing pixels could miss.
    const uint64_t version = Plane().version;

    PushButton button(320, 240, c.width, c.height, kFrame, kFill, kCaption);
    button.SetCaption(c.font, HorizDir, c.size, c.text);
    EXPECT_EQ(button.width, c.wantWidth == kGrows ? captionWidth + 10 : c.wantWidth);
    EXPECT_EQ(button.height, c.wantHeight == kGrows ? captionHeight + 10 : c.wantHeight);
    EXPECT_EQ(button.caption.View(), c.text);
    const CaptionStyle style = button.captionStyle;
    EXPECT_EQ(style.font, c.font);
    EXPECT_EQ(style.direction, HorizDir);
    EXPECT_EQ(style.charSize, c.size);
    EXPECT_EQ(style.horizJustify, CenterText);
    EXPECT_EQ(style.vertJustify, CenterText);

    EXPECT_EQ(Settings(), kCallers);
    EXPECT_EQ(Plane().version, version);
    EXPECT_TRUE(Functions().empty()) << "the pointer is left alone";
  }
}

TEST_F(PushButtonTest, CaptionIsCutTo255Characters) {
  const std::string text(300, 'i');
  PushButton button(320, 240, 0, 0, kFrame, kFill, kCaption);
  button.SetCaption(TriplexFont, HorizDir, 1, text);
  EXPECT_EQ(button.caption.View(), text.substr(0, 255));
  SetTextStyle(TriplexFont, HorizDir, 1);
  // The width comes from the 255 characters kept, not from the 300 given.
  EXPECT_EQ(button.width, TextWidth(text.substr(0, 255)) + 10);
}

TEST_F(PushButtonTest, CaptionIsLiftedByAQuarterOfItsHeight) {
  struct Case {
    uint16_t textHeight;
    int16_t lift;
  };
  // A quarter of the height, rounded to the nearest with halves going up: 30 gives 7.5 and so 8,
  // 26 gives 6.5 and so 7, 21 gives 5.25 and so 5. The rows for 26 and 2 would fail if halves went
  // to the even number.
  const Case cases[] = {{30, 8}, {28, 7}, {26, 7}, {16, 4}, {21, 5}, {2, 1}, {1, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(CaptionLift(c.textHeight), c.lift) << c.textHeight;
}

TEST_F(PushButtonTest, DrawPaintsTheBarTheOutlineAndTheCaptionAboveTheCentre) {
  struct Case {
    uint16_t size;
    int16_t height;  // given to Init; 0 grows to the caption
    int lift;
  };
  const Case cases[] = {
      {3, 0, 4},   // the start-up's caption: 16 high
      {1, 0, 1},   // 5 high, 1.25
      {5, 80, 7},  // 26 high, 6.5 rounds up
  };
  const int16_t x = 320, y = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    pc::TheMachine().plane.pixels.fill(0);
    PushButton button(x, y, 0, c.height, kFrame, kFill, kCaption);
    button.SetCaption(TriplexFont, HorizDir, c.size, "Continue");
    SetTextStyle(TriplexFont, HorizDir, c.size);
    const int w = TextWidth("Continue"), h = TextHeight("Continue");
    // Another style is put in force after measuring, so Draw must set the caption's style itself.
    SetTextStyle(DefaultFont, HorizDir, 1);
    button.Draw();

    const int left = button.Left(), top = button.Top();
    const int right = button.Right(), bottom = button.Bottom();
    pc::Rect ink;
    // Wrong pixels are counted and checked once, instead of reporting a failure for each of them.
    // Caption colour on the outline or outside the button counts as wrong too.
    int strays = 0;
    for (int py = 0; py < pc::kScreenHeight; ++py)
      for (int px = 0; px < pc::kScreenWidth; ++px) {
        const uint8_t colour = Plane().Get(px, py);
        const bool inside = px >= left && px <= right && py >= top && py <= bottom;
        const bool edge = inside && (px == left || px == right || py == top || py == bottom);
        if (!inside)
          strays += colour != 0;
        else if (edge)
          strays += colour != kFrame;
        else if (colour == kCaption)
          ink.Add(px, py, px, py);
        else
          strays += colour != kFill;
      }
    EXPECT_EQ(strays, 0);
    ASSERT_FALSE(ink.Empty());
    // Centred on (x, y - lift): the capitals' top half a height above that point.
    EXPECT_EQ(ink.y0, y - c.lift - h / 2);
    // Both ends are inclusive, so the ink spans h + 1 rows. At size 3 the height is 16 and the
    // lift 4, which gives rows 228 to 244.
    EXPECT_EQ(ink.y1, y - c.lift - h / 2 + h);
    // The ink is a side bearing (at most 3 units) inside the caption's width.
    const int boxLeft = x - w / 2;
    // Three quarters of the size, rounded up: 1 pixel at size 1, 3 at size 3 and 4 at size 5.
    const int bearing = (3 * c.size + 3) / 4;
    EXPECT_GE(ink.x0, boxLeft);
    EXPECT_LE(ink.x0, boxLeft + bearing);
    EXPECT_LE(ink.x1, boxLeft + w);
    EXPECT_GE(ink.x1, boxLeft + w - bearing);
  }
}

TEST_F(PushButtonTest, DrawGivesBackColourAndTextSettingsButLeavesItsFill) {
  PushButton button(320, 240, 0, 0, kFrame, kFill, kCaption);
  button.SetCaption(TriplexFont, HorizDir, 3, "Continue");
  SetColor(14);
  CallersTextSettings();
  const FillPatternType checks = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  // A pattern of the caller's own makes it visible that Draw replaces the fill; callers must set
  // theirs again afterwards.
  SetFillPattern(checks, 5);
  button.Draw();
  EXPECT_EQ(GetColor(), 14);
  EXPECT_EQ(Settings(), kCallers);
  FillSettingsType fill;
  GetFillSettings(fill);
  EXPECT_EQ(fill.pattern, SolidFill);
  EXPECT_EQ(fill.colour, kFill);
}

TEST_F(PushButtonTest, EraseFillsTheRectangleWithTheBackgroundAndLeavesTheTextSettings) {
  SetFillStyle(SolidFill, 5);
  // The whole screen gets a colour that is neither the button's nor the background's, so erasing
  // too much or too little shows.
  Bar(0, 0, 639, 479);
  PushButton button(320, 240, 0, 0, kFrame, kFill, kCaption);
  button.SetCaption(TriplexFont, HorizDir, 3, "Continue");
  button.Draw();
  // Changed after drawing: Erase must use the background colour in force when it is called.
  SetBkColor(2);
  SetColor(14);
  CallersTextSettings();
  button.Erase();
  int wrong = 0;
  for (int py = 0; py < pc::kScreenHeight; ++py)
    for (int px = 0; px < pc::kScreenWidth; ++px) {
      const bool inside = px >= button.Left() && px <= button.Right() && py >= button.Top() &&
                          py <= button.Bottom();
      wrong += Plane().Get(px, py) != (inside ? 2 : 5);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(GetColor(), 14);
  EXPECT_EQ(Settings(), kCallers);
  FillSettingsType fill;
  GetFillSettings(fill);
  EXPECT_EQ(fill.pattern, SolidFill);
  EXPECT_EQ(fill.colour, 2);
}

TEST_F(PushButtonTest, DrawAndEraseHideThePointerAndEndWithItShown) {
  struct Case {
    bool drawing;  // Draw, else Erase
    bool shownBefore;
    std::vector<uint16_t> functions;
  };
  const Case cases[] = {
      {true, false, {1}},
      {true, true, {2, 1}},
      {false, false, {1}},
      {false, true, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.drawing ? "Draw" : "Erase") << " shown " << c.shownBefore);
    // The previous row ended with the pointer shown, so each row has to start from a reset.
    ASSERT_TRUE(MouseReset());
    if (c.shownBefore) MouseShow();
    // Clears away the calls of the reset and of MouseShow. A pointer that is already hidden gets
    // no hide call, hence the lone 1 in two of the rows.
    pc::ClearDriverCallLog();
    PushButton button(320, 240, 0, 0, kFrame, kFill, kCaption);
    button.SetCaption(TriplexFont, HorizDir, 3, "Continue");
    if (c.drawing)
      button.Draw();
    else
      button.Erase();
    EXPECT_EQ(Functions(), c.functions);
    EXPECT_TRUE(mouseVisible);
    EXPECT_TRUE(pc::TheMachine().mouse.Visible());
  }
}

TEST_F(PushButtonTest, DoneErasesThroughTheActualTypeBeforeTheStorageGoes) {
  PushButton* button = New<RecordingButton>(Init(320, 240, 0, 0, kFrame, kFill, kCaption));
  button->SetCaption(TriplexFont, HorizDir, 3, "Continue");
  button->Draw();
  const int left = button->Left(), top = button->Top();
  ASSERT_EQ(Plane().Get(left, top), kFrame);
  // Hidden first, so that the pointer being visible at the end is the work of the erasing.
  MouseHide();
  DisposeButton(button);
  // Erase is noted although the pointer has the base type, and it comes first. A virtual call made
  // from the base destructor would no longer reach RecordingButton, so the erasing has to happen
  // before destruction begins.
  EXPECT_EQ(events, (std::vector<std::string>{"Erase at 320", "destroyed at 320"}));
  EXPECT_EQ(Plane().Get(left, top), 0);
  EXPECT_EQ(Plane().Get(320, 240), 0);
  EXPECT_TRUE(mouseVisible);

  // A button in place ends with Done alone and keeps its storage.
  events.clear();
  RecordingButton inPlace(100, 100, 0, 0, kFrame, kFill, kCaption);
  inPlace.SetCaption(TriplexFont, HorizDir, 3, "Continue");
  inPlace.Draw();
  inPlace.Done();
  EXPECT_EQ(events, (std::vector<std::string>{"Erase at 100"}));
  EXPECT_EQ(Plane().Get(100, 100), 0);
  // inPlace is destroyed only when the scope ends and adds its entry after this line; the clear in
  // SetUp removes that one.
  events.clear();
}

TEST_F(PushButtonTest, StartGraphicsMakesTheContinueButtonAndDrawsNothing) {
  StartGraphics();
  // ASSERT stops at the first painted pixel instead of reporting every one.
  for (uint8_t p : Plane().pixels) ASSERT_EQ(p, 0);
  ASSERT_NE(continueButton, nullptr);
  const PushButton& b = *continueButton;
  EXPECT_EQ(b.x, 320);
  EXPECT_EQ(b.y, 359);
  SetTextStyle(TriplexFont, HorizDir, 3);
  EXPECT_EQ(b.width, TextWidth("Continue") + 10);
  EXPECT_EQ(b.height, TextHeight("Continue") + 10);
  // The sums above follow the font's measures; these figures pin them, with a caption of 117 by 16
  // plus 10 each way.
  EXPECT_EQ(b.width, 127);
  EXPECT_EQ(b.height, 26);
  EXPECT_EQ(b.frameColour, 9);
  EXPECT_EQ(b.fillColour, 3);
  EXPECT_EQ(b.captionColour, 1);
  const CaptionStyle s = b.captionStyle;
  // Plain numbers, so a changed value behind TriplexFont, HorizDir or CenterText would be noticed.
  EXPECT_EQ((std::vector<uint16_t>{s.font, s.direction, s.charSize, s.horizJustify, s.vertJustify}),
            (std::vector<uint16_t>{1, 0, 3, 1, 1}));
  EXPECT_EQ(b.caption.View(), "Continue");
}

TEST_F(PushButtonTest, NoRoomForTheButtonEndsWithHeapOverflow) {
  // One byte less than the button needs, so its allocation is the one that fails.
  SetHeapLimit(static_cast<long long>(sizeof(PushButton)) - 1);
  EXPECT_EQ(EndCode([] { StartGraphics(); }), 203);
  // Only the first 17 characters, the message up to its number, are compared.
  EXPECT_EQ(host.output.substr(0, 17), "Runtime error 203");
  EXPECT_EQ(continueButton, nullptr);
}

}  // namespace
