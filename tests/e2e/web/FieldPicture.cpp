// The desktop programs' picture of a field, for the browser tests to hold the page's canvas against: reads 400 cell
// codes (column by column, as a level file holds them) from standard input and writes the 400 x 400 field that
// PaintField draws from them to standard output as a binary PPM.
#include <cstdio>
#include <iostream>

#include "FieldDrawing.h"

int main() {
  TLevelGrid Field{};
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y)
      if (!(std::cin >> Field[X][Y])) {
        std::cerr << "FieldPicture: " << FieldCells << " cell codes expected on standard input\n";
        return 2;
      }
  TBitmap Picture(FieldPixels, FieldPixels);
  TCanvas Canvas(Picture);
  PaintField(Field, Canvas);
  std::printf("P6\n%d %d\n255\n", FieldPixels, FieldPixels);
  for (int Y = 0; Y < FieldPixels; ++Y)
    for (int X = 0; X < FieldPixels; ++X) {
      const TColor C = Picture.Pixel(X, Y);
      std::putchar(static_cast<int>(C >> 16 & 0xFF));
      std::putchar(static_cast<int>(C >> 8 & 0xFF));
      std::putchar(static_cast<int>(C & 0xFF));
    }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
