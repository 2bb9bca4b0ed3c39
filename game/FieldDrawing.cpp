// The field's pixel passes and the status label texts.
#include "FieldDrawing.h"

#include "GameRules.h"

namespace {

constexpr int ShadowPixels = CellPixels + 2;  // reaches 2 pixels into the cells to the right and below

enum TShape { Filled, Outlined };

// Cells that cast a shadow; any other code stays plain white.
constexpr int32_t AnyOccupied = -1;

bool Picks(int32_t Which, int32_t Cell) {
  return Which == AnyOccupied ? (Cell == ccWall || Cell == ccBody || Cell == ccFood) : Cell == Which;
}

// One pass over the cells, x outer and y inner, drawing each picked cell with one brush.
void CellPass(const TLevelGrid& Field, TCanvas& Canvas, int32_t Which, TBrush Brush, TShape Shape,
              int Size = CellPixels) {
  Canvas.Brush = Brush;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) {
      if (!Picks(Which, Field[X][Y])) continue;
      const TRect R{X * CellPixels, Y * CellPixels, X * CellPixels + Size, Y * CellPixels + Size};
      if (Shape == Outlined)
        Canvas.Rectangle(R);
      else
        Canvas.FillRect(R);
    }
}

}  // namespace

void PaintField(const TLevelGrid& Field, TCanvas& Canvas) {
  Canvas.Brush = {clWhite, bsSolid};
  Canvas.FillRect({0, 0, Canvas.Width(), Canvas.Height()});
  // All shadows go down before any cell, so a neighbour's own fill covers the shadow it receives.
  CellPass(Field, Canvas, AnyOccupied, {clSilver, bsSolid}, Filled, ShadowPixels);
  CellPass(Field, Canvas, ccWall, {clBlack, bsDiagCross}, Outlined);
  CellPass(Field, Canvas, ccBody, {clMoneyGreen, bsSolid}, Filled);
  CellPass(Field, Canvas, ccBody, {clWhite, bsFDiagonal}, Outlined);
  CellPass(Field, Canvas, ccFood, {clSkyBlue, bsSolid}, Filled);
  CellPass(Field, Canvas, ccFood, {clWhite, bsDiagCross}, Outlined);
}

TStatusTexts StatusTexts(int32_t Score, int32_t Level) {
  TStatusTexts T;
  T.Score = "Score: " + std::to_string(Score);
  T.Level = "Level: " + std::to_string(Level);
  // The total score at which the level rises, not the points still missing.
  T.PointsForNext = "Points for next level: " +
                    (Level == TopLevel ? std::string("Nema vise") : std::to_string(Level * PointsPerLevel));
  return T;
}
