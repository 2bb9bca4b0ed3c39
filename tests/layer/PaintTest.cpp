// What reaches the screen: the image's pixels, what shows through an empty image, and drawing outside a paint.
#include "LayerDriver.h"

namespace {

using Paint = LayerTest;

struct TPaintForm : TForm {
  TShape Frame{*this};
  TImage Drawn{*this};
  TImage Empty{*this};
  int Paints = 0;
  TPaintForm() {
    SetClientSize(220, 100);
    Frame.SetBounds(0, 0, 100, 100);
    Empty.SetBounds(10, 10, 50, 50);  // over the frame, with no picture
    Drawn.SetBounds(100, 0, 100, 100);
  }
  void FormPaint() override {
    ++Paints;
    TCanvas& C = Drawn.Canvas();
    C.Brush = {clSkyBlue, bsSolid};
    C.FillRect({0, 0, 50, 100});
  }
};

TEST_F(Paint, FormPaintDrawsIntoTheImageWhichShowsItsPixelsAndAnEmptyImageShowsWhatIsBeneath) {
  TPaintForm F;
  ShowActive(F);
  Pump(200);
  EXPECT_GE(F.Paints, 1);
  EXPECT_LE(F.Paints, 4) << "painting the image made the form paint again";
  ASSERT_NE(F.Drawn.Bitmap(), nullptr);
  EXPECT_EQ(F.Drawn.Bitmap()->Width(), 100);
  const TShot Shot = ScreenShot(F);
  const struct {
    int X, Y;
    uint32_t Colour;
    const char* What;
  } Cases[] = {
      {100, 50, clSkyBlue, "drawn"},   {149, 99, clSkyBlue, "drawn"},
      {150, 0, clWhite, "the raster starts white"},
      {30, 30, clWhite, "the frame's fill, through the empty image"},
      {0, 30, clBlack, "the frame's outline"},
      {210, 50, ButtonFace(), "the form"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Shot.At(C.X, C.Y), C.Colour) << C.What << " at " << C.X << ", " << C.Y;
}

// Drawing outside FormPaint, as the game does on a tick, shows without anyone asking for a paint.
TEST_F(Paint, DrawingThroughTheCanvasShowsOnTheScreen) {
  TForm F;
  F.SetClientSize(60, 60);
  TImage Image(F);
  Image.SetBounds(5, 5, 50, 50);
  ShowActive(F);
  for (const TColor Colour : {clMoneyGreen, clBlack}) {
    Image.Canvas().Brush = {Colour, bsSolid};
    Image.Canvas().FillRect({0, 0, 20, 20});
    EXPECT_EQ(ScreenShot(F).At(5 + 19, 5 + 19), Colour);
  }
}

}  // namespace
