// The whole field's repaint on a busy field against a plain solid fill of the same 400 x 400 raster.
#include <benchmark/benchmark.h>

#include "FieldDrawing.h"

namespace {

// A closed border, a few inner walls, a snake of 120 cells winding through the rows, and one food cell.
TLevelGrid BusyField() {
  TLevelGrid F{};
  for (int I = 0; I < GridSize; ++I) F[I][0] = F[I][19] = F[0][I] = F[19][I] = ccWall;
  for (int Y = 3; Y < 17; ++Y) F[9][Y] = ccWall;
  int Laid = 0;
  for (int Y = 2; Y < 18 && Laid < 120; Y += 2)
    for (int X = 1; X < 19 && Laid < 120; ++X)
      if (F[X][Y] == ccEmpty) F[X][Y] = ccBody, ++Laid;
  F[14][17] = ccFood;
  return F;
}

void Baseline_SolidFill(benchmark::State& State) {
  TBitmap Image(400, 400);
  TCanvas Canvas(Image);
  Canvas.Brush = {clWhite, bsSolid};
  for (auto _ : State) {
    Canvas.FillRect({0, 0, 400, 400});
    benchmark::DoNotOptimize(Image.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Baseline_SolidFill);

void PaintField_Busy(benchmark::State& State) {
  const TLevelGrid Field = BusyField();
  TBitmap Image(400, 400);
  TCanvas Canvas(Image);
  for (auto _ : State) {
    PaintField(Field, Canvas);
    benchmark::DoNotOptimize(Image.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PaintField_Busy);

}  // namespace

BENCHMARK_MAIN();
