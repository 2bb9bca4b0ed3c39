// The canvas's rules: clipped fills, outlines on the outermost pixels, hatches that leave the gaps alone
// and keep their phase from the raster's origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Canvas.h"

namespace {

constexpr TColor Red = 0xFF0000;
constexpr TColor Under = 0x123456;  // what lay on the raster before the drawing

enum TOp { opFillRect, opRectangle };

struct TProbe {
  int X, Y;
  TColor Expected;
};

struct TCanvasCase {
  std::string Name;
  TOp Op;
  TRect Rect;
  TBrush Brush;
  std::vector<TProbe> Probes;
};

void PrintTo(const TCanvasCase& C, std::ostream* Out) { *Out << C.Name; }

// A 16 x 16 raster under a single draw call.
const TCanvasCase CanvasCases[] = {
    {"FillRectRightAndBottomExclusive", opFillRect, {2, 3, 5, 6}, {Red, bsSolid},
     {{2, 3, Red}, {4, 5, Red}, {5, 4, Under}, {4, 6, Under}, {1, 3, Under}, {2, 2, Under}}},
    {"FillRectClippedAtTopLeft", opFillRect, {-5, -5, 3, 2}, {Red, bsSolid},
     {{0, 0, Red}, {2, 1, Red}, {3, 0, Under}, {0, 2, Under}, {15, 15, Under}}},
    // A row-major raster would wrap an unclipped overhang into the start of the next row.
    {"FillRectClippedAtRightAndBottom", opFillRect, {14, 14, 20, 20}, {Red, bsSolid},
     {{15, 15, Red}, {14, 14, Red}, {0, 15, Under}, {1, 15, Under}, {13, 14, Under}}},
    {"FillRectWhollyOutsideChangesNothing", opFillRect, {16, 0, 30, 16}, {Red, bsSolid},
     {{0, 1, Under}, {15, 0, Under}, {15, 15, Under}}},
    {"FillRectEmptyChangesNothing", opFillRect, {4, 4, 4, 9}, {Red, bsSolid}, {{4, 4, Under}, {3, 4, Under}}},
    {"RectangleOutlineOnOutermostPixels", opRectangle, {2, 3, 7, 8}, {Red, bsSolid},
     {{2, 3, clBlack}, {6, 3, clBlack}, {2, 7, clBlack}, {6, 7, clBlack}, {4, 3, clBlack}, {2, 5, clBlack},
      {3, 4, Red}, {5, 6, Red}, {7, 5, Under}, {4, 8, Under}, {1, 5, Under}, {4, 2, Under}}},
    {"RectangleClippedKeepsVisibleOutline", opRectangle, {-3, -3, 4, 4}, {Red, bsSolid},
     {{3, 0, clBlack}, {0, 3, clBlack}, {3, 3, clBlack}, {0, 0, Red}, {2, 2, Red}, {4, 0, Under}}},
    {"RectangleTwoPixelsIsAllOutline", opRectangle, {5, 5, 7, 7}, {Red, bsSolid},
     {{5, 5, clBlack}, {6, 6, clBlack}, {7, 6, Under}}},
    // Forward diagonal: the lines hold the pixels with x - y a multiple of 8.
    {"ForwardHatchPaintsOnlyItsLines", opFillRect, {0, 0, 16, 16}, {Red, bsFDiagonal},
     {{0, 0, Red}, {5, 5, Red}, {8, 0, Red}, {0, 8, Red}, {15, 7, Red}, {1, 0, Under}, {0, 1, Under},
      {4, 3, Under}, {7, 1, Under}, {7, 8, Under}}},
    {"ForwardHatchHasNoCrossLines", opFillRect, {0, 0, 16, 16}, {Red, bsFDiagonal},
     {{7, 1, Under}, {1, 7, Under}, {2, 6, Under}}},
    // Cross: also the lines with x + y a multiple of 8.
    {"CrossHatchPaintsBothDiagonals", opFillRect, {0, 0, 16, 16}, {Red, bsDiagCross},
     {{3, 3, Red}, {7, 1, Red}, {1, 7, Red}, {15, 1, Red}, {1, 0, Under}, {2, 1, Under}, {5, 4, Under}}},
    // Started off the lines' phase, the rectangle still shows the raster's lines, not lines of its own.
    {"HatchAlignedToRasterOrigin", opFillRect, {3, 5, 12, 14}, {Red, bsFDiagonal},
     {{5, 5, Red}, {11, 11, Red}, {4, 12, Red}, {3, 5, Under}, {4, 6, Under}, {3, 11, Red}, {10, 10, Red}}},
    {"HatchedRectangleStillOutlinedWithPen", opRectangle, {1, 1, 12, 12}, {Red, bsDiagCross},
     {{1, 1, clBlack}, {11, 4, clBlack}, {4, 4, Red}, {6, 2, Red}, {2, 3, Under}, {12, 12, Under}}},
};

class CanvasRules : public testing::TestWithParam<TCanvasCase> {};

TEST_P(CanvasRules, Pixels) {
  const TCanvasCase& C = GetParam();
  TBitmap Image(16, 16);
  TCanvas Canvas(Image);
  Canvas.Brush = {Under, bsSolid};
  Canvas.FillRect({0, 0, 16, 16});
  Canvas.Brush = C.Brush;
  if (C.Op == opFillRect)
    Canvas.FillRect(C.Rect);
  else
    Canvas.Rectangle(C.Rect);
  for (const TProbe& P : C.Probes)
    EXPECT_EQ(Image.Pixel(P.X, P.Y), P.Expected) << "pixel (" << P.X << ", " << P.Y << ")";
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasRules, testing::ValuesIn(CanvasCases),
                         [](const testing::TestParamInfo<TCanvasCase>& I) { return I.param.Name; });

TEST(Canvas, NewRasterIsWhite) {
  TBitmap Image(3, 2);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) EXPECT_EQ(Image.Pixel(X, Y), clWhite);
}

}  // namespace
