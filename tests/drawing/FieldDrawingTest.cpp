// The field's picture against the drawing rules (outlines, fills, hatches, shadows, clipping) and the label texts.
#include <gtest/gtest.h>

#include <string>

#include "FieldDrawing.h"

extern int AllocationCount;  // every operator new of the process

namespace {

bool OnForwardLine(int X, int Y) { return ((X - Y) & 7) == 0; }
bool OnBackLine(int X, int Y) { return ((X + Y) & 7) == 0; }

struct TBox {
  int Left, Top, Right, Bottom;  // right and bottom exclusive
  bool Holds(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
};

class FieldPicture : public testing::Test {
 protected:
  TLevelGrid Field{};
  TBitmap Image{400, 400};
  TCanvas Canvas{Image};

  void Paint() { PaintField(Field, Canvas); }
  TColor At(int X, int Y) const { return Image.Pixel(X, Y); }

  // Checks cell (CX, CY): a black outline on its outermost pixels, and Inside's colour for every other pixel.
  template <typename TInside>
  void ExpectCell(int CX, int CY, TInside Inside) {
    for (int Y = CY * 20; Y < CY * 20 + 20; ++Y)
      for (int X = CX * 20; X < CX * 20 + 20; ++X) {
        bool Edge = X == CX * 20 || X == CX * 20 + 19 || Y == CY * 20 || Y == CY * 20 + 19;
        ASSERT_EQ(At(X, Y), Edge ? clBlack : Inside(X, Y)) << "pixel (" << X << ", " << Y << ")";
      }
  }
  void ExpectBox(const TBox& B, TColor C) {
    for (int Y = B.Top; Y < B.Bottom; ++Y)
      for (int X = B.Left; X < B.Right; ++X) ASSERT_EQ(At(X, Y), C) << "pixel (" << X << ", " << Y << ")";
  }
};

TEST_F(FieldPicture, WallIsBlackCrossHatchOnSilver) {
  Field[10][10] = ccWall;
  Paint();
  ExpectCell(10, 10, [](int X, int Y) { return OnForwardLine(X, Y) || OnBackLine(X, Y) ? clBlack : clSilver; });
}

TEST_F(FieldPicture, SnakeIsWhiteForwardLinesOnGreen) {
  Field[4][7] = ccBody;
  Paint();
  ExpectCell(4, 7, [](int X, int Y) { return OnForwardLine(X, Y) ? clWhite : TColor(0xC0DCC0); });
}

TEST_F(FieldPicture, FoodIsWhiteCrossHatchOnBlue) {
  Field[8][3] = ccFood;
  Paint();
  ExpectCell(8, 3, [](int X, int Y) { return OnForwardLine(X, Y) || OnBackLine(X, Y) ? clWhite : TColor(0xA6CAF0); });
}

class LoneCellShadow : public FieldPicture, public testing::WithParamInterface<int32_t> {};

TEST_P(LoneCellShadow, TwoPixelBandRightAndBelowWithCorner) {
  Field[10][10] = GetParam();
  Paint();
  ExpectBox({220, 200, 222, 220}, clSilver);  // right
  ExpectBox({200, 220, 220, 222}, clSilver);  // below
  ExpectBox({220, 220, 222, 222}, clSilver);  // corner
  ExpectBox({222, 198, 224, 224}, clWhite);
  ExpectBox({198, 222, 224, 224}, clWhite);
  ExpectBox({198, 198, 200, 222}, clWhite);
  ExpectBox({198, 198, 222, 200}, clWhite);
}

INSTANTIATE_TEST_SUITE_P(WallSnakeFood, LoneCellShadow, testing::Values(ccWall, ccBody, ccFood));

// The start of a game: three snake cells in row 7 and a food cell touching none of them.
TEST_F(FieldPicture, StartPositionIsFourCellsWithTheirBandsOnWhite) {
  Field[3][7] = Field[4][7] = Field[5][7] = ccBody;
  Field[10][12] = ccFood;
  Paint();
  const TBox Cells[] = {{60, 140, 120, 160}, {200, 240, 220, 260}};
  const TBox Bands[] = {{60, 160, 122, 162}, {120, 140, 122, 162}, {200, 260, 222, 262}, {220, 240, 222, 262}};
  for (int Y = 0; Y < 400; ++Y)
    for (int X = 0; X < 400; ++X) {
      bool InCell = Cells[0].Holds(X, Y) || Cells[1].Holds(X, Y);
      bool InBand = false;
      for (const TBox& B : Bands) InBand = InBand || B.Holds(X, Y);
      if (InCell)
        ASSERT_NE(At(X, Y), clSilver) << "shadow left inside a cell at (" << X << ", " << Y << ")";
      else
        ASSERT_EQ(At(X, Y), InBand ? clSilver : clWhite) << "pixel (" << X << ", " << Y << ")";
    }
  // The middle cell's left edge lies in its neighbour's shadow and is still drawn as an outline.
  ExpectCell(4, 7, [](int X, int Y) { return OnForwardLine(X, Y) ? clWhite : TColor(0xC0DCC0); });
}

TEST_F(FieldPicture, NeighbourFillCoversTheShadowItReceives) {
  Field[5][7] = ccBody;
  Field[6][7] = ccFood;
  Field[5][8] = ccBody;
  Field[6][8] = ccWall;
  Paint();
  ExpectCell(6, 7, [](int X, int Y) { return OnForwardLine(X, Y) || OnBackLine(X, Y) ? clWhite : TColor(0xA6CAF0); });
  ExpectCell(5, 8, [](int X, int Y) { return OnForwardLine(X, Y) ? clWhite : TColor(0xC0DCC0); });
  ExpectCell(6, 8, [](int X, int Y) { return OnForwardLine(X, Y) || OnBackLine(X, Y) ? clBlack : clSilver; });
}

// A shadow past the last column or row must be cut off, not wrapped into the next row or past the raster.
TEST_F(FieldPicture, ShadowsClippedInColumnAndRow19) {
  Field[19][5] = ccBody;
  Field[5][19] = ccWall;
  Field[19][19] = ccFood;
  Paint();
  ExpectCell(19, 5, [](int X, int Y) { return OnForwardLine(X, Y) ? clWhite : TColor(0xC0DCC0); });
  ExpectCell(5, 19, [](int X, int Y) { return OnForwardLine(X, Y) || OnBackLine(X, Y) ? clBlack : clSilver; });
  ExpectCell(19, 19, [](int X, int Y) { return OnForwardLine(X, Y) || OnBackLine(X, Y) ? clWhite : TColor(0xA6CAF0); });
  ExpectBox({380, 120, 400, 122}, clSilver);
  ExpectBox({0, 0, 4, 400}, clWhite);
  ExpectBox({0, 0, 400, 2}, clWhite);
}

// Codes without a meaning are plain white: no outline, no shadow. The old picture must be painted over too.
class MeaninglessCode : public FieldPicture, public testing::WithParamInterface<int32_t> {};

TEST_P(MeaninglessCode, WholeFieldStaysWhite) {
  Canvas.Brush = {clBlack, bsSolid};
  Canvas.FillRect({0, 0, 400, 400});
  for (auto& Column : Field) Column.fill(GetParam());
  Paint();
  ExpectBox({0, 0, 400, 400}, clWhite);
}

INSTANTIATE_TEST_SUITE_P(Codes, MeaninglessCode, testing::Values(0, 4, 5, 7, -1));

TEST_F(FieldPicture, PaintingAllocatesNothing) {
  for (int X = 0; X < 20; ++X) Field[X][X] = ccWall;
  Field[3][7] = Field[4][7] = ccBody;
  Field[9][9] = ccFood;
  int Before = AllocationCount;
  Paint();
  EXPECT_EQ(AllocationCount, Before);
}

struct TLabelCase {
  int32_t Score, Level;
  const char *ScoreText, *LevelText, *NextText;
};

void PrintTo(const TLabelCase& C, std::ostream* Out) { *Out << "score " << C.Score << ", level " << C.Level; }

class StatusLabels : public testing::TestWithParam<TLabelCase> {};

TEST_P(StatusLabels, Texts) {
  const TLabelCase& C = GetParam();
  TStatusTexts T = StatusTexts(C.Score, C.Level);
  EXPECT_EQ(T.Score, C.ScoreText);
  EXPECT_EQ(T.Level, C.LevelText);
  EXPECT_EQ(T.PointsForNext, C.NextText);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, StatusLabels,
    testing::Values(TLabelCase{4350, 8, "Score: 4350", "Level: 8", "Points for next level: 4800"},
                    TLabelCase{0, 1, "Score: 0", "Level: 1", "Points for next level: 600"},
                    TLabelCase{6000, 9, "Score: 6000", "Level: 9", "Points for next level: Nema vise"}));

}  // namespace
