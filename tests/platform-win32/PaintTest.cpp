// What is Windows' own on the screen: the image's pixels as whole squares at every scale, fonts asked for by their
// characters' height, transparent labels over the image, and labels sized to their text or wrapping inside their box.
#include "PlatformTest.h"

namespace {

using Paint = LayerTest;

// At 96 dpi 1:1; at 144 dpi and above every pixel a square of whole device pixels, the image's place scaled alike.
TEST_F(Paint, ImagePixelsReachTheScreenExactlyAtEveryScale) {
  const int ScreensOwn = LayoutScale();
  for (const int Scale : {1, 2}) {
    SetLayoutScale(Scale);
    struct THatchForm : TForm {
      TImage Image{*this};
      THatchForm() {
        SetClientSize(50, 50);
        Image.SetBounds(4, 6, 40, 40);
        TCanvas& C = Image.Canvas();
        C.Brush = {clSilver, bsSolid};
        C.FillRect({0, 0, 40, 40});
        C.Brush = {clBlack, bsDiagCross};
        C.Rectangle({0, 0, 20, 20});
        C.Brush = {clSkyBlue, bsFDiagonal};
        C.FillRect({20, 20, 40, 40});
      }
    } F;
    ShowActive(F);
    const TShot Shot = ScreenShot(F.Widget());
    ASSERT_EQ(Shot.Width, 50 * Scale);
    ASSERT_EQ(Shot.Height, 50 * Scale);
    for (int Y = 0; Y < 40 * Scale; ++Y)
      for (int X = 0; X < 40 * Scale; ++X)
        ASSERT_EQ(Shot.At(4 * Scale + X, 6 * Scale + Y), F.Image.Bitmap()->Pixel(X / Scale, Y / Scale))
            << "scale " << Scale << " at " << X << ", " << Y;
  }
  SetLayoutScale(ScreensOwn);
}

TEST(PaintRules, TheScaleIsTheScreensDpiRoundedToAWholeFactor) {
  const struct {
    int Dpi, Scale;
  } Cases[] = {{96, 1}, {120, 1}, {143, 1}, {144, 2}, {192, 2}, {239, 2}, {240, 3}, {288, 3}, {72, 1}};
  for (const auto& C : Cases) EXPECT_EQ(LayoutScaleFor(C.Dpi), C.Scale) << C.Dpi;
}

// By the characters' height, not the cell's: a positive height would give smaller letters than asked for.
TEST(PaintRules, FontsAreAskedForByTheirCharactersHeight) {
  const int ScreensOwn = LayoutScale();
  const struct {
    TFont Font;
    int Scale;
    LONG Height, Weight;
  } Cases[] = {
      {{"Comic Sans MS", 16, 21, true}, 1, -21, FW_BOLD},
      {{"Comic Sans MS", 16, 21, true}, 2, -42, FW_BOLD},
      {{"MS Sans Serif", 8, 0, false}, 1, -11, FW_NORMAL},  // 8 pt at 96 dpi
      {{"MS Sans Serif", 8, 0, false}, 2, -21, FW_NORMAL},
  };
  for (const auto& C : Cases) {
    SetLayoutScale(C.Scale);
    const HFONT Font = MakeFont(C.Font);
    LOGFONTW Asked{};
    ::GetObjectW(Font, sizeof(Asked), &Asked);
    ::DeleteObject(Font);
    EXPECT_EQ(Asked.lfHeight, C.Height) << C.Font.Name << " at " << C.Scale;
    EXPECT_EQ(Asked.lfWeight, C.Weight) << C.Font.Name << " at " << C.Scale;
    EXPECT_EQ(Narrow(Asked.lfFaceName), C.Font.Name);
  }
  SetLayoutScale(ScreensOwn);
}

// The game's Start label over its field: transparent, only the text's pixels differ from the image's.
TEST_F(Paint, ATransparentLabelShowsOnlyItsTextOverTheImage) {
  for (const bool Transparent : {true, false}) {
    TForm F;
    F.SetClientSize(200, 100);
    TImage Image(F);
    Image.SetBounds(0, 0, 200, 100);
    Image.Canvas().Brush = {clMoneyGreen, bsSolid};
    Image.Canvas().FillRect({0, 0, 200, 100});
    TLabel Label(F);
    Label.SetFont(TFont{"Comic Sans MS", 16, 21, true});
    Label.SetTransparent(Transparent);
    Label.SetBounds(20, 20, 0, 0);
    Label.SetCaption("Start");
    ShowActive(F);
    const TShot Shot = ScreenShot(F.Widget());
    const TRect B = BoundsOf(Label);
    int Field = 0, Face = 0, Text = 0;
    for (int Y = B.Top; Y < B.Bottom; ++Y)
      for (int X = B.Left; X < B.Right; ++X) {
        const uint32_t C = Shot.At(X, Y);
        if (C == clMoneyGreen) ++Field;
        else if (C == ButtonFace()) ++Face;
        else ++Text;
      }
    EXPECT_GT(Text, 20) << Transparent;
    EXPECT_EQ(Face == 0, Transparent) << Transparent;
    EXPECT_EQ(Field > 0, Transparent) << Transparent;
  }
}

// Where a label painted something other than the form's background, as the rows and columns it covers.
struct TInk {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  std::vector<bool> Rows;
};

TInk InkOf(const TShot& Shot) {
  TInk Ink;
  Ink.Rows.assign(static_cast<size_t>(Shot.Height), false);
  for (int Y = 0; Y < Shot.Height; ++Y)
    for (int X = 0; X < Shot.Width; ++X)
      if (Shot.At(X, Y) != ButtonFace()) {
        Ink.Left = std::min(Ink.Left, X);
        Ink.Top = std::min(Ink.Top, Y);
        Ink.Right = std::max(Ink.Right, X + 1);
        Ink.Bottom = std::max(Ink.Bottom, Y + 1);
        Ink.Rows[static_cast<size_t>(Y)] = true;
      }
  return Ink;
}

// Runs of rows with ink, as lines of text.
int LinesOf(const TInk& Ink) {
  int Lines = 0;
  bool In = false;
  int Gap = 0;
  for (bool Row : Ink.Rows) {
    if (Row) {
      if (!In) ++Lines;
      In = true;
      Gap = 0;
    } else if (In && ++Gap > 2) {
      In = false;
    }
  }
  return Lines;
}

TEST_F(Paint, AnAutoSizedLabelTakesItsTextsSize) {
  TForm F;
  F.SetClientSize(300, 100);
  TLabel Label(F);
  Label.SetFont(TFont{"Comic Sans MS", 16, 21, true});
  Label.SetAutoSize(true);
  Label.SetBounds(16, 16, 0, 0);
  Label.SetCaption("Score:");
  ShowActive(F);
  const TRect Short = BoundsOf(Label);
  TInk Ink = InkOf(ScreenShot(F.Widget()));
  EXPECT_EQ(Short.Left, 16);
  EXPECT_EQ(Short.Top, 16);
  // The text fills its box across, with no more than a pixel or two of the font's own margin.
  EXPECT_GE(Ink.Left, Short.Left);
  EXPECT_LE(Ink.Left, Short.Left + 3);
  EXPECT_LE(Ink.Right, Short.Right);
  EXPECT_GE(Ink.Right, Short.Right - 3);
  EXPECT_GE(Ink.Top, Short.Top);
  EXPECT_LE(Ink.Bottom, Short.Bottom);
  Label.SetCaption("Score: 1350");
  const TRect Long = BoundsOf(Label);
  EXPECT_GT(Long.Right, Short.Right);
  EXPECT_EQ(Long.Bottom, Short.Bottom);
  Ink = InkOf(ScreenShot(F.Widget()));
  EXPECT_LE(Ink.Right, Long.Right);
  EXPECT_GE(Ink.Right, Long.Right - 3);
}

TEST_F(Paint, AWordWrappingLabelWrapsInsideItsFixedBox) {
  TForm F;
  F.SetClientSize(400, 120);
  TLabel Label(F);
  Label.SetFont(TFont{"Comic Sans MS", 16, 21, true});
  Label.SetAutoSize(false);
  Label.SetWordWrap(true);
  Label.SetBounds(16, 16, 169, 65);
  Label.SetCaption("Points for next level: 1800");
  ShowActive(F);
  const TRect B = BoundsOf(Label);
  EXPECT_EQ(B.Right - B.Left, 169);
  EXPECT_EQ(B.Bottom - B.Top, 65);
  const TInk Ink = InkOf(ScreenShot(F.Widget()));
  EXPECT_EQ(LinesOf(Ink), 2);
  EXPECT_GE(Ink.Left, B.Left);
  EXPECT_LE(Ink.Right, B.Right);
  EXPECT_GE(Ink.Top, B.Top);
  EXPECT_LE(Ink.Bottom, B.Bottom);
}

}  // namespace
