// Every level we ship, as built into the Levels folder: a sound level file that the game can start and play on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelGrid.h"

namespace fs = std::filesystem;

namespace {

// The names (without extension) of the text levels in the source tree, sorted; the build file is no level.
std::vector<std::string> LevelNames() {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(COIL_LEVEL_TEXTS_DIR))
    if (E.path().extension() == ".txt" && E.path().filename() != "CMakeLists.txt") Names.push_back(E.path().stem().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST(ShippedLevels, AnOpenFieldAndAtLeastEightDesignedOnes) {
  std::vector<std::string> Names = LevelNames();
  EXPECT_GE(Names.size(), 9u);
  int Open = 0;
  for (const std::string& Name : Names) {
    TLevelGrid G{};
    LoadLevel(std::string(COIL_LEVELS_DIR) + "/" + Name + ".dat", G);
    if (G == TLevelGrid{}) ++Open;
  }
  EXPECT_EQ(Open, 1);
}

class ShippedLevel : public testing::TestWithParam<std::string> {
 protected:
  std::string Path() const { return std::string(COIL_LEVELS_DIR) + "/" + GetParam() + ".dat"; }
};

TEST_P(ShippedLevel, IsAFullLevelFileOfEmptyAndWall) {
  ASSERT_TRUE(fs::exists(Path())) << Path();
  EXPECT_EQ(fs::file_size(Path()), uintmax_t(LevelFileSize));
  TLevelGrid G{};
  LoadLevel(Path(), G);
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y)
      EXPECT_TRUE(G[X][Y] == ccEmpty || G[X][Y] == ccWall) << "cell (" << X << ", " << Y << ") = " << G[X][Y];
}

// The snake starts on (3, 7) ... (5, 7) heading right, so its first step goes to (6, 7).
TEST_P(ShippedLevel, StartCellsAndFirstStepAreFree) {
  TLevelGrid G{};
  LoadLevel(Path(), G);
  for (int X = 3; X <= 6; ++X) EXPECT_EQ(G[X][7], ccEmpty) << "cell (" << X << ", 7)";
}

// Food lands on a free cell of columns and rows 0 ... 18. Each such cell must be there, and the snake must be able
// to get to it from its first step, passing through the edges where they are open.
TEST_P(ShippedLevel, EveryFoodCellIsReachable) {
  TLevelGrid G{};
  LoadLevel(Path(), G);
  bool Seen[GridSize][GridSize] = {};
  std::vector<TGridPoint> Todo{{6, 7}};
  Seen[6][7] = true;
  while (!Todo.empty()) {
    TGridPoint P = Todo.back();
    Todo.pop_back();
    const TGridPoint Next[] = {{(P.X + 1) % GridSize, P.Y},
                               {(P.X + GridSize - 1) % GridSize, P.Y},
                               {P.X, (P.Y + 1) % GridSize},
                               {P.X, (P.Y + GridSize - 1) % GridSize}};
    for (TGridPoint N : Next)
      if (G[N.X][N.Y] != ccWall && !Seen[N.X][N.Y]) {
        Seen[N.X][N.Y] = true;
        Todo.push_back(N);
      }
  }
  int FoodCells = 0;
  for (int X = 0; X < GridSize - 1; ++X)
    for (int Y = 0; Y < GridSize - 1; ++Y) {
      if (G[X][Y] == ccWall) continue;
      ++FoodCells;
      EXPECT_TRUE(Seen[X][Y]) << "food could land on (" << X << ", " << Y << ") where the snake cannot go";
    }
  EXPECT_GT(FoodCells, 3);  // more than the snake's three start cells, which lie in that range too
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::ValuesIn(LevelNames()),
                         [](const testing::TestParamInfo<std::string>& I) {
                           std::string Name = I.param;
                           for (char& C : Name)
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

}  // namespace
