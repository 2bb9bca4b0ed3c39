// The rules of a game, driven step by step on levels drawn as text, with the food placed where each test says.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GameRules.h"

namespace {

using TRows = std::array<std::string_view, GridSize>;

// 20 rows of 20 characters, top row first: '.' empty, '#' wall, 'o' body, '*' food, '5' and '7' those codes,
// '-' the code -1.
TLevelGrid Art(const TRows& Rows) {
  // Cells start at 0, so a cell that a short row or an unknown character leaves unset still has a
  // definite value.
  TLevelGrid Grid{};
  for (int Y = 0; Y < GridSize; ++Y) {
    EXPECT_EQ(Rows[Y].size(), size_t(GridSize)) << "row " << Y;
    // A failed EXPECT does not stop the function, so the loop also stops at the row's real length;
    // otherwise a short row would be read past its end.
    for (int X = 0; X < GridSize && X < int(Rows[Y].size()); ++X) {
      switch (Rows[Y][X]) {
        // The text is indexed row first and the grid column first: character 3 of row 7 lands in
        // Grid[3][7].
        case '.': Grid[X][Y] = ccEmpty; break;
        case '#': Grid[X][Y] = ccWall; break;
        case 'o': Grid[X][Y] = ccBody; break;
        case '*': Grid[X][Y] = ccFood; break;
        case '5': Grid[X][Y] = 5; break;
        case '7': Grid[X][Y] = 7; break;
        case '-': Grid[X][Y] = -1; break;
        default: ADD_FAILURE() << "unknown cell '" << Rows[Y][X] << "'";
      }
    }
  }
  return Grid;
}

const TRows OpenRows = {
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
};

// Answers with the queued values in turn, then with 0, and keeps the bounds it was asked for. Far more draws than
// any placement needs means the rules are searching without end, so it stops them.
class TScriptedRandom final : public TRandomSource {
 public:
  // Values are appended, so the first food can be queued through Start and later ones once the
  // game runs; they are used in the order queued.
  void Queue(std::initializer_list<int32_t> More) { Values.insert(Values.end(), More); }
  // One placement takes two draws, the column before the row.
  void QueueFood(TGridPoint P) { Queue({P.X, P.Y}); }
  int32_t Random(int32_t Bound) override {
    // The bound is kept before anything can throw or fail, so Bounds holds one entry per draw, in
    // order.
    Bounds.push_back(Bound);
    if (Bounds.size() > 100000) throw std::runtime_error("the rules keep drawing random numbers: an endless search");
    // Once the queue is used up each draw gives 0, so a placement nobody planned for tries (0,0).
    int32_t V = Next < Values.size() ? Values[Next++] : 0;
    // A real source never returns its bound or more. Such a queued value is a mistake in the test:
    // it is reported and replaced by 0, so the rules do not index the field with it.
    if (V >= Bound) {
      ADD_FAILURE() << "queued " << V << " for a draw below " << Bound;
      V = 0;
    }
    return V;
  }
  // Public so that a test can check how many draws were made and over which ranges.
  std::vector<int32_t> Bounds;

 private:
  std::vector<int32_t> Values;
  size_t Next = 0;
};

// The snake sits in Body from index 1: the head is Body[1], the tail Body[SnakeLength]. Slot 0 and
// whatever lies beyond the tail are left out, so stale entries cannot upset a comparison.
std::vector<TGridPoint> SnakeOf(const TGameRules& G) {
  return std::vector<TGridPoint>(G.Body.begin() + 1, G.Body.begin() + 1 + G.SnakeLength);
}

int CountCode(const TLevelGrid& Field, int32_t Code) {
  int N = 0;
  for (const auto& Column : Field) N += int(std::count(Column.begin(), Column.end(), Code));
  return N;
}

// Field and body together, so that "nothing moved" is one comparison.
std::pair<TLevelGrid, std::vector<TGridPoint>> Picture(const TGameRules& G) { return {G.Field, SnakeOf(G)}; }

}  // namespace

// This stands outside the unnamed namespace because GoogleTest looks a printer up by the type's
// own namespace. With it, failures show points as (6,7), inside vectors too.
std::ostream& operator<<(std::ostream& Out, const TGridPoint& P) { return Out << '(' << P.X << ',' << P.Y << ')'; }

namespace {

// A game in progress on Level: the snake's cells from head to tail, the heading, and the food at Food.
void Position(TGameRules& G, TLevelGrid Level, const std::vector<TGridPoint>& Snake, void (TGameRules::*Turn)(),
              TGridPoint Food) {
  // The state is written directly instead of through StartGame, which puts the snake in row 7 and
  // draws a food. The level goes in first, since it would wipe the marks made below. NoRoomForFood
  // is left alone, so G must not have run out of room before.
  G.Field = Level;
  G.SnakeLength = int32_t(Snake.size());
  for (size_t I = 0; I < Snake.size(); ++I) {
    G.Body[I + 1] = Snake[I];
    G.Field[Snake[I].X][Snake[I].Y] = ccBody;
  }
  G.Food = Food;
  // The food is marked after the snake and would overwrite a body mark, so Food must lie off the
  // snake.
  G.Field[Food.X][Food.Y] = ccFood;
  (G.*Turn)();
  G.Score = 0;
  G.Level = 1;
  G.Playing = true;
}

// GoogleTest builds a new fixture for each test, so no queued value, recorded bound or game state
// passes from one test to the next.
class Rules : public ::testing::Test {
 protected:
  // Starts a game on Level with the first food at Food.
  void Start(const TLevelGrid& Level, TGridPoint Food) {
    // StartGame takes the level from Field and draws the first food itself, so both the level and
    // the queued food must be in place before the call.
    G.Field = Level;
    Rnd.QueueFood(Food);
    G.StartGame();
  }
  // Declared before G, because members are built in this order and G is constructed from it.
  TScriptedRandom Rnd;
  TGameRules G{Rnd};
};

TEST_F(Rules, BeforeTheFirstStartNothingHappens) {
  EXPECT_FALSE(G.Playing);
  EXPECT_EQ(G.Tick(), TTickOutcome::Idle);
  EXPECT_EQ(G.Field, TLevelGrid{});
}

TEST_F(Rules, StartPutsTheSnakeInRowSevenHeadingRight) {
  Start(Art(OpenRows), {10, 10});
  EXPECT_TRUE(G.Playing);
  EXPECT_EQ(SnakeOf(G), (std::vector<TGridPoint>{{5, 7}, {4, 7}, {3, 7}}));
  // The heading is held in four separate flags, so setting one has to clear the others; checking
  // GoingRight alone would miss a second heading.
  EXPECT_TRUE(G.GoingRight && !G.GoingUp && !G.GoingDown && !G.GoingLeft);
  EXPECT_EQ(G.Score, 0);
  EXPECT_EQ(G.Level, 1);
  EXPECT_EQ(G.TickInterval(), 900);
  EXPECT_EQ(G.Food, (TGridPoint{10, 10}));
  EXPECT_EQ(G.Field[10][10], ccFood);
  EXPECT_EQ(CountCode(G.Field, ccBody), 3);
}

TEST_F(Rules, FirstStepMovesTheHeadAndClearsTheOldTail) {
  Start(Art(OpenRows), {10, 10});
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
  EXPECT_EQ(SnakeOf(G), (std::vector<TGridPoint>{{6, 7}, {5, 7}, {4, 7}}));
  EXPECT_EQ(G.Field[6][7], ccBody);
  EXPECT_EQ(G.Field[3][7], ccEmpty);
  // Field and Body record the snake separately. The count catches a mark left on the field for a
  // cell that is no longer in Body.
  EXPECT_EQ(CountCode(G.Field, ccBody), 3);
  EXPECT_EQ(G.Field[10][10], ccFood);
  EXPECT_EQ(G.Score, 0);
}

TEST_F(Rules, EatingGrowsAtTheHeadAndLeavesTheTailWhereItWas) {
  Start(Art(OpenRows), {6, 7});
  // Eating draws the next food within the same step, so its place must be queued before Tick.
  Rnd.QueueFood({12, 3});
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
  EXPECT_EQ(SnakeOf(G), (std::vector<TGridPoint>{{6, 7}, {5, 7}, {4, 7}, {3, 7}}));
  EXPECT_EQ(G.Field[6][7], ccBody);
  EXPECT_EQ(G.Field[3][7], ccBody);
  EXPECT_EQ(G.Score, PointsPerFood);
  EXPECT_EQ(G.Food, (TGridPoint{12, 3}));
  EXPECT_EQ(G.Field[12][3], ccFood);
  // The old food's mark has become body, so the only food mark left is the new one at (12,3).
  EXPECT_EQ(CountCode(G.Field, ccFood), 1);
}

TEST_F(Rules, TheTailsCellIsAnObstacleEvenThoughItWouldBeVacated) {
  Start(Art(OpenRows), {6, 7});
  Rnd.QueueFood({15, 15});
  ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);  // eats: (6,7) (5,7) (4,7) (3,7)
  G.TurnDown();
  ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);  // (6,8) (6,7) (5,7) (4,7)
  G.TurnLeft();
  ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);  // (5,8) (6,8) (6,7) (5,7): the tail sits just above the head
  // From (5,8) the step up leads to (5,7), the tail's cell. The tail would leave it in that very
  // step, yet the check is made before anything moves, so the game ends.
  G.TurnUp();
  auto Before = Picture(G);
  EXPECT_EQ(G.Tick(), TTickOutcome::GameOver);
  EXPECT_FALSE(G.Playing);
  EXPECT_EQ(Picture(G), Before);
  EXPECT_EQ(G.Tick(), TTickOutcome::Idle);
}

TEST_F(Rules, TurningBackOntoTheNeckEndsTheGame) {
  Start(Art(OpenRows), {10, 10});
  // The head is at (5,7) and the neck at (4,7). A reversal is accepted as a turn like any other,
  // and the step then runs into the body.
  G.TurnByKey(vkLeft);
  auto Before = Picture(G);
  EXPECT_EQ(G.Tick(), TTickOutcome::GameOver);
  EXPECT_EQ(Picture(G), Before);
}

TEST_F(Rules, TheLastTurnBeforeAStepCounts) {
  Start(Art(OpenRows), {10, 10});
  // Each turn replaces the one before and none is queued. Had the first counted, the step would
  // hit the neck at (4,7); the last one takes the head from (5,7) to (5,6).
  G.TurnLeft();
  G.TurnDown();
  G.TurnUp();
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
  EXPECT_EQ(G.Body[1], (TGridPoint{5, 6}));
}

TEST_F(Rules, ArrowKeysTurnAndOtherKeysDoNotEvenBeforeAGame) {
  struct TRow {
    int Key;
    bool Up, Down, Left, Right;
  };
  // In the last six rows no flag is set: a game that was never started has no heading, and other
  // keys do not give it one.
  const TRow Rows[] = {{vkLeft, 0, 0, 1, 0}, {vkUp, 1, 0, 0, 0}, {vkRight, 0, 0, 0, 1}, {vkDown, 0, 1, 0, 0},
                       {9, 0, 0, 0, 0},      {32, 0, 0, 0, 0},   {36, 0, 0, 0, 0},      {41, 0, 0, 0, 0},
                       {0, 0, 0, 0, 0},      {-1, 0, 0, 0, 0}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE("key " + std::to_string(Row.Key));
    // A new game for each key, so that a heading set by one row cannot show up in the next.
    TScriptedRandom Fresh;
    TGameRules Idle(Fresh);
    Idle.TurnByKey(Row.Key);
    EXPECT_EQ(Idle.GoingUp, Row.Up);
    EXPECT_EQ(Idle.GoingDown, Row.Down);
    EXPECT_EQ(Idle.GoingLeft, Row.Left);
    EXPECT_EQ(Idle.GoingRight, Row.Right);
  }
}

TEST_F(Rules, CrossingAnEdgeComesInAtTheOppositeOne) {
  enum TAhead { Free, Wall, Food };
  struct TRow {
    const char* Case;
    std::vector<TGridPoint> Snake;
    void (TGameRules::*Turn)();
    TGridPoint Across;
  };
  const TRow Rows[] = {
      {"up from row 0", {{4, 0}, {4, 1}, {4, 2}}, &TGameRules::TurnUp, {4, 19}},
      {"down from row 19", {{4, 19}, {4, 18}, {4, 17}}, &TGameRules::TurnDown, {4, 0}},
      {"left from column 0", {{0, 9}, {1, 9}, {2, 9}}, &TGameRules::TurnLeft, {19, 9}},
      {"right from column 19", {{19, 9}, {18, 9}, {17, 9}}, &TGameRules::TurnRight, {0, 9}},
  };
  // Off every snake and every cell across the edge in the table, so only the Food case eats.
  const TGridPoint ElsewhereFood{10, 12};
  for (const TRow& Row : Rows) {
    for (TAhead Ahead : {Free, Wall, Food}) {
      SCOPED_TRACE(std::string(Row.Case) + (Ahead == Free ? ", free" : Ahead == Wall ? ", wall" : ", food"));
      TScriptedRandom Draws;
      TGameRules G(Draws);
      TLevelGrid Level{};
      if (Ahead == Wall) Level[Row.Across.X][Row.Across.Y] = ccWall;
      Position(G, Level, Row.Snake, Row.Turn, Ahead == Food ? Row.Across : ElsewhereFood);
      // Only the Food case draws this; in the other two it stays in the queue.
      Draws.QueueFood({7, 7});
      auto Before = Picture(G);
      TTickOutcome Outcome = G.Tick();
      if (Ahead == Wall) {
        EXPECT_EQ(Outcome, TTickOutcome::GameOver);
        EXPECT_EQ(Picture(G), Before);
      } else {
        EXPECT_EQ(Outcome, TTickOutcome::Stepped);
        EXPECT_EQ(G.Body[1], Row.Across);
        EXPECT_EQ(G.Field[Row.Across.X][Row.Across.Y], ccBody);
        // Taken from the table, because Tick has already changed G.Body.
        TGridPoint OldTail = Row.Snake.back();
        EXPECT_EQ(G.Field[OldTail.X][OldTail.Y], Ahead == Food ? ccBody : ccEmpty);
        EXPECT_EQ(G.SnakeLength, Ahead == Food ? 4 : 3);
        EXPECT_EQ(G.Score, Ahead == Food ? PointsPerFood : 0);
      }
    }
  }
}

TEST_F(Rules, TheFourthFoodRaisesTheLevelInTheSameStep) {
  Start(Art(OpenRows), {6, 7});
  // The next three foods lie straight ahead at (7,7), (8,7) and (9,7), so each of the four steps
  // eats. The last pair is the food drawn after the fourth.
  Rnd.Queue({7, 7, 8, 7, 9, 7, 15, 15});
  for (int Food = 1; Food <= 3; ++Food) {
    ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);
    EXPECT_EQ(G.Score, Food * PointsPerFood);
    EXPECT_EQ(G.Level, 1);
    EXPECT_EQ(G.TickInterval(), 900);
  }
  ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);
  // Four foods of 150 points reach 600, the total at which level 1 ends, and the new interval
  // holds from the same step.
  EXPECT_EQ(G.Score, 600);
  EXPECT_EQ(G.Level, 2);
  EXPECT_EQ(G.TickInterval(), 800);
}

TEST_F(Rules, LevelsRiseOneAtATimeOnTotalsAndStopAtNine) {
  struct TRow {
    int32_t Score, Level, After;
  };
  // Level L is left at a total of 600 * L: 1199 is short of 1200 at level 2, and 4800 is enough at
  // level 8. One call rises by one level at most, so 1800 at level 1 gives 2, not 4.
  const TRow Rows[] = {{0, 1, 1},       {599, 1, 1},      {600, 1, 2},      {1800, 1, 2}, {1199, 2, 2},
                       {1200, 2, 3},    {4799, 8, 8},     {4800, 8, 9},     {4800, 9, 9}, {60000, 9, 9}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE("score " + std::to_string(Row.Score) + " at level " + std::to_string(Row.Level));
    G.Score = Row.Score;
    G.Level = Row.Level;
    G.CheckLevelUp();
    EXPECT_EQ(G.Level, Row.After);
  }
}

TEST_F(Rules, EatingAtLevelNineKeepsLevelNine) {
  Position(G, TLevelGrid{}, {{5, 7}, {4, 7}, {3, 7}}, &TGameRules::TurnRight, {6, 7});
  G.Level = TopLevel;
  // By the rule of 600 points per level, level 9 would be left at 5400, so at 6000 only the cap
  // holds it. The interval drops by 100 per level, from 900 at level 1 to 100 here; a tenth level
  // would bring it to 0.
  G.Score = 5 * 1200;
  Rnd.QueueFood({1, 1});
  ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);
  EXPECT_EQ(G.Level, TopLevel);
  EXPECT_EQ(G.TickInterval(), 100);
}

TEST_F(Rules, TheSnakeReplacesWallsOnItsStartCells) {
  Start(Art({
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "...###..............",
            "......#.............",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
          }),
        {10, 10});
  EXPECT_EQ(G.Field[3][7], ccBody);
  EXPECT_EQ(G.Field[4][7], ccBody);
  EXPECT_EQ(G.Field[5][7], ccBody);
  // The wall next to the start cells stays, so the start clears just the three cells it needs.
  EXPECT_EQ(G.Field[6][8], ccWall);
  ASSERT_EQ(G.Tick(), TTickOutcome::Stepped);
  // The wall is gone for good: once the tail leaves, its cell becomes empty and does not turn back
  // into wall.
  EXPECT_EQ(G.Field[3][7], ccEmpty);
}

TEST_F(Rules, BodyAndFoodInALevelFileAreClearedAtStart) {
  Start(Art({
            "o..................*",
            "....................",
            "..o.....*...........",
            "....................",
            "....................",
            "....................",
            "....................",
            "......o*............",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "*..................o",
          }),
        {8, 2});
  // The drawing holds four body and four food marks. What remains is the snake's own three cells
  // and the one food drawn at (8,2), a cell that held a food mark in the drawing.
  EXPECT_EQ(CountCode(G.Field, ccBody), 3);
  EXPECT_EQ(CountCode(G.Field, ccFood), 1);
  EXPECT_EQ(G.Field[8][2], ccFood);
  // The cell ahead held body in the file: the snake goes on into it.
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
  // And a food the file held is no food: walking onto it does not eat.
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
  EXPECT_EQ(G.Body[1], (TGridPoint{7, 7}));
  EXPECT_EQ(G.Score, 0);
  EXPECT_EQ(G.SnakeLength, 3);
}

TEST_F(Rules, OtherCodesArePassableFoodGroundAndStay) {
  Start(Art({
            "5...................",
            "....................",
            "....................",
            "..........7.........",
            "....................",
            "....................",
            "....................",
            "......75-...........",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "....................",
            "...................-",
          }),
        {10, 3});
  // The cell held code 7, so a code that is neither wall nor body does not keep food away.
  EXPECT_EQ(G.Field[10][3], ccFood);
  EXPECT_EQ(G.Field[0][0], 5);
  EXPECT_EQ(G.Field[19][19], -1);
  // The three steps cross the codes 7, 5 and -1 at (6,7), (7,7) and (8,7).
  for (int Step = 0; Step < 3; ++Step) EXPECT_EQ(G.Tick(), TTickOutcome::Stepped) << "step " << Step;
  EXPECT_EQ(SnakeOf(G), (std::vector<TGridPoint>{{8, 7}, {7, 7}, {6, 7}}));
  EXPECT_EQ(G.Field[0][0], 5);
}

TEST_F(Rules, FoodIsRedrawnUntilItMissesWallsAndBody) {
  TLevelGrid Level = Art(OpenRows);
  Level[2][2] = ccWall;
  G.Field = Level;
  // A wall, then the body, then a free cell.
  Rnd.Queue({2, 2, 4, 7, 18, 18});
  G.StartGame();
  EXPECT_EQ(G.Food, (TGridPoint{18, 18}));
  EXPECT_EQ(G.Field[18][18], ccFood);
  EXPECT_EQ(G.Field[2][2], ccWall);
  // Three tries of two draws each. The second is turned down at (4,7), a start cell, which shows
  // that the snake is on the field before the food is drawn.
  EXPECT_EQ(Rnd.Bounds, std::vector<int32_t>(6, FoodRange));
}

TEST_F(Rules, OnACrowdedLevelFoodReachesEveryFreeCellAndNoOther) {
  // Free in columns and rows 0 ... 18: only (2,5), (7,1) and (16,18). Column 19 and row 19 are free but out of reach.
  const TLevelGrid Level = Art({
            "###################.",
            "#######.###########.",
            "###################.",
            "###################.",
            "###################.",
            "##.################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "################.##.",
            "....................",
          });
  std::set<std::pair<int, int>> Reached;
  for (int32_t Pick = 0; Pick < 3; ++Pick) {
    TScriptedRandom Draws;
    // Every plain draw hits the wall at (0,0); then the pick among the free cells.
    for (int Try = 0; Try < 64; ++Try) Draws.Queue({0, 0});
    // This is the 129th value, after 64 tries of two draws. It depends on the rules making exactly
    // 64 plain tries: with fewer, the pick would read a queued 0; with more, Pick would be used up
    // as a coordinate. Either way Reached would come out short.
    Draws.Queue({Pick});
    TGameRules Game(Draws);
    Game.Field = Level;
    Game.StartGame();
    EXPECT_FALSE(Game.NoRoomForFood);
    EXPECT_EQ(Game.Field[Game.Food.X][Game.Food.Y], ccFood);
    Reached.insert({Game.Food.X, Game.Food.Y});
    // The last draw is bounded by the number of free cells in reach, so one draw settles the place
    // and the search cannot go on without end.
    EXPECT_EQ(Draws.Bounds.back(), 3);
  }
  // Compared as a set, so the order in which the rules list the free cells does not matter.
  EXPECT_EQ(Reached, (std::set<std::pair<int, int>>{{2, 5}, {7, 1}, {16, 18}}));
}

TEST_F(Rules, NoRoomForFoodAtStartEndsTheGameAtTheFirstStep) {
  Start(Art({
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "....................",
          }),
        {0, 0});
  // The start does not end the game itself. It leaves the game playing without food, and the first
  // Tick reports the end.
  EXPECT_TRUE(G.Playing);
  EXPECT_EQ(CountCode(G.Field, ccFood), 0);
  auto Before = Picture(G);
  EXPECT_EQ(G.Tick(), TTickOutcome::GameOver);
  EXPECT_FALSE(G.Playing);
  EXPECT_EQ(Picture(G), Before);
  EXPECT_EQ(G.Tick(), TTickOutcome::Idle);

  // Nothing of that carries into the next game.
  G.Field = Art(OpenRows);
  // The failed placement has used up the earlier values, so these are the next to be drawn.
  Rnd.QueueFood({10, 10});
  G.StartGame();
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
}

TEST_F(Rules, NoRoomForFoodAfterEatingEndsTheGameInThatStep) {
  Start(Art({
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "######.############.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "###################.",
            "....................",
          }),
        {6, 7});
  // (6,7) was the one free cell in reach, and the snake now covers it. As it grew, the tail did
  // not free a cell either, so the next food has nowhere to go.
  EXPECT_EQ(G.Tick(), TTickOutcome::GameOver);
  EXPECT_FALSE(G.Playing);
  EXPECT_EQ(G.Score, PointsPerFood);
  // Unlike a step into a wall or the body, this one is carried out in full: the snake has moved
  // and grown and the points count, although the outcome is GameOver.
  EXPECT_EQ(SnakeOf(G), (std::vector<TGridPoint>{{6, 7}, {5, 7}, {4, 7}, {3, 7}}));
  EXPECT_EQ(CountCode(G.Field, ccFood), 0);
  EXPECT_EQ(G.Tick(), TTickOutcome::Idle);
}

}  // namespace
