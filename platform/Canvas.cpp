// Pixel rules of the canvas: clipped fills, hatches aligned to the raster's origin, 1-pixel outlines.
#include "Canvas.h"

#include <algorithm>

TBitmap::TBitmap(int Width, int Height)
    : W(Width), H(Height), Data(size_t(Width) * size_t(Height), 0xFF000000u | clWhite) {}

namespace {

// Paints every 8th pixel of Row from the first X in L ... R - 1 with (X - Phase) a multiple of 8.
inline void PaintLine(uint32_t* Row, int L, int R, int Phase, uint32_t Value) {
  for (int X = L + ((Phase - L) & 7); X < R; X += 8) Row[X] = Value;
}

void Fill(TBitmap& B, const TBrush& Brush, int L, int T, int R, int Bo) {
  L = std::max(L, 0);
  T = std::max(T, 0);
  R = std::min(R, B.Width());
  Bo = std::min(Bo, B.Height());
  if (L >= R || T >= Bo) return;
  const uint32_t Value = 0xFF000000u | Brush.Color;
  uint32_t* Bits = B.Bits();
  for (int Y = T; Y < Bo; ++Y) {
    uint32_t* Row = Bits + size_t(Y) * B.Width();
    // The forward diagonal holds the pixels with X - Y a multiple of 8, the other diagonal those with X + Y.
    switch (Brush.Style) {
      case bsSolid: std::fill(Row + L, Row + R, Value); break;
      case bsFDiagonal: PaintLine(Row, L, R, Y, Value); break;
      case bsDiagCross:
        PaintLine(Row, L, R, Y, Value);
        PaintLine(Row, L, R, -Y, Value);
        break;
    }
  }
}

}  // namespace

void TCanvas::FillRect(const TRect& R) { Fill(Bitmap, Brush, R.Left, R.Top, R.Right, R.Bottom); }

void TCanvas::Rectangle(const TRect& R) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  Fill(Bitmap, Brush, R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  const TBrush Outline{Pen.Color, bsSolid};
  Fill(Bitmap, Outline, R.Left, R.Top, R.Right, R.Top + 1);
  Fill(Bitmap, Outline, R.Left, R.Bottom - 1, R.Right, R.Bottom);
  Fill(Bitmap, Outline, R.Left, R.Top, R.Left + 1, R.Bottom);
  Fill(Bitmap, Outline, R.Right - 1, R.Top, R.Right, R.Bottom);
}
