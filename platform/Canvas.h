// A 32-bit raster and the canvas that draws on it: brush, pen, FillRect and Rectangle, pixel-exact.
// No Qt here: the drawing rules are ours, so that every pixel is what the game and the editor ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Colours as 0xRRGGBB.
using TColor = uint32_t;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xA6CAF0;

// Solid fills every pixel; a hatch paints only its 1-pixel lines, every 8 pixels, aligned to the
// raster's origin, and leaves the pixels between them as they were.
enum TBrushStyle { bsSolid, bsFDiagonal, bsDiagCross };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TPen {
  TColor Color = clBlack;  // solid, 1 pixel wide
};

// Left, top, right, bottom; right and bottom exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Width x Height pixels, row by row, each 0xFFRRGGBB; created all white.
class TBitmap {
 public:
  TBitmap(int Width, int Height);
  int Width() const { return W; }
  int Height() const { return H; }
  TColor Pixel(int X, int Y) const { return Data[std::size_t(Y) * W + X] & 0xFFFFFF; }
  void SetPixel(int X, int Y, TColor C) { Data[std::size_t(Y) * W + X] = 0xFF000000u | C; }
  const uint32_t* Bits() const { return Data.data(); }
  uint32_t* Bits() { return Data.data(); }

 private:
  int W, H;
  std::vector<uint32_t> Data;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& Target) : Bitmap(Target) {}
  TBrush Brush;
  TPen Pen;
  // Fills the rectangle with the brush; no outline. Clipped to the raster.
  void FillRect(const TRect& R);
  // A 1-pixel outline with the pen on the rectangle's outermost pixels, the inside filled with the brush.
  void Rectangle(const TRect& R);
  int Width() const { return Bitmap.Width(); }
  int Height() const { return Bitmap.Height(); }

 private:
  TBitmap& Bitmap;
};
