// Thousands of seeded games with random steering on random levels, and games that fill the board, checked after
// every step against what the test counts for itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "GameRules.h"

namespace {

enum class THeading { Up, Down, Left, Right };

// The test's own reading of the wrap-around, kept apart from the rules' CellAhead.
TGridPoint StepFrom(TGridPoint P, THeading H) {
  switch (H) {
    case THeading::Up: return {P.X, (P.Y + GridSize - 1) % GridSize};
    case THeading::Down: return {P.X, (P.Y + 1) % GridSize};
    case THeading::Left: return {(P.X + GridSize - 1) % GridSize, P.Y};
    case THeading::Right: return {(P.X + 1) % GridSize, P.Y};
  }
  return P;
}

THeading HeadingOf(const TGameRules& G) {
  return G.GoingUp ? THeading::Up : G.GoingDown ? THeading::Down : G.GoingLeft ? THeading::Left : THeading::Right;
}

void Turn(TGameRules& G, THeading H) {
  switch (H) {
    case THeading::Up: G.TurnUp(); break;
    case THeading::Down: G.TurnDown(); break;
    case THeading::Left: G.TurnLeft(); break;
    case THeading::Right: G.TurnRight(); break;
  }
}

bool Blocks(int32_t Code) { return Code == ccWall || Code == ccBody; }

int32_t CodeAt(const TGameRules& G, TGridPoint P) { return G.Field[P.X][P.Y]; }

// Appended piece by piece: mingw's g++ 12 takes the "(" + string form for an overlapping copy (-Wrestrict).
std::string Where(TGridPoint P) {
  std::string Text = "(";
  Text += std::to_string(P.X);
  Text += ',';
  Text += std::to_string(P.Y);
  Text += ')';
  return Text;
}

// The first rule the game's state breaks, or "" when it keeps them all. Eaten is the test's own count.
std::string BrokenRule(const TGameRules& G, int Eaten) {
  if (G.SnakeLength != 3 + Eaten || G.SnakeLength > FieldCells)
    return "length " + std::to_string(G.SnakeLength) + " after " + std::to_string(Eaten) + " foods";
  if (G.Score != PointsPerFood * Eaten) return "score " + std::to_string(G.Score);
  if (G.Level != std::min(TopLevel, 1 + Eaten / 4)) return "level " + std::to_string(G.Level);
  if (G.GoingUp + G.GoingDown + G.GoingLeft + G.GoingRight != 1) return "not exactly one heading";

  bool InBody[GridSize][GridSize] = {};
  for (int I = 1; I <= G.SnakeLength; ++I) {
    TGridPoint P = G.Body[I];
    if (P.X < 0 || P.X >= GridSize || P.Y < 0 || P.Y >= GridSize) return "body off the field at " + Where(P);
    if (InBody[P.X][P.Y]) return "body crosses itself at " + Where(P);
    InBody[P.X][P.Y] = true;
    if (CodeAt(G, P) != ccBody) return "body cell " + Where(P) + " not marked 2";
  }
  bool FoodShown = !G.NoRoomForFood;
  bool RoomLeft = false;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) {
      int32_t Code = G.Field[X][Y];
      if (Code == ccBody && !InBody[X][Y]) return "2 outside the body at " + Where({X, Y});
      if (Code == ccFood && !(FoodShown && G.Food == TGridPoint{X, Y}))
        return "3 away from the food at " + Where({X, Y});
      if (X < FoodRange && Y < FoodRange && !Blocks(Code)) RoomLeft = true;
    }
  if (FoodShown) {
    if (G.Food.X < 0 || G.Food.X >= FoodRange || G.Food.Y < 0 || G.Food.Y >= FoodRange)
      return "food out of its range at " + Where(G.Food);
    if (CodeAt(G, G.Food) != ccFood) return "food at " + Where(G.Food) + " not marked 3";
  } else if (RoomLeft) {
    return "no room for food claimed while a cell is free";
  }
  return "";
}

struct TGameRun {
  int Eaten = 0;
  int Steps = 0;
  bool Over = false;
};

// Plays Game to its end or to MaxSteps, steering with Steer before each step and checking each step.
// Returns the failure, or "" with the run's figures in Run.
template <class TSteer>
std::string Play(TGameRules& G, int MaxSteps, TSteer Steer, TGameRun& Run) {
  G.StartGame();
  if (std::string Why = BrokenRule(G, 0); !Why.empty()) return "at start: " + Why;
  for (Run.Steps = 0; Run.Steps < MaxSteps; ++Run.Steps) {
    Steer(G);
    TGridPoint Head = G.Body[1];
    TGridPoint Next = StepFrom(Head, HeadingOf(G));
    int32_t CodeAhead = CodeAt(G, Next);
    bool FoodBefore = !G.NoRoomForFood;
    TGridPoint FoodWas = G.Food;
    TGridPoint TailWas = G.Body[G.SnakeLength];
    int32_t LengthWas = G.SnakeLength;

    TTickOutcome Outcome = G.Tick();
    auto At = [&](const std::string& Why) { return "step " + std::to_string(Run.Steps) + ": " + Why; };
    if (!FoodBefore || Blocks(CodeAhead)) {
      if (Outcome != TTickOutcome::GameOver || G.Playing) return At("went on into " + Where(Next));
      if (G.Body[1] != Head || G.SnakeLength != LengthWas) return At("moved in a step that ended the game");
      Run.Over = true;
      std::string Why = BrokenRule(G, Run.Eaten);
      return Why.empty() ? "" : At(Why);
    }
    if (G.Body[1] != Next) return At("head at " + Where(G.Body[1]) + ", not " + Where(Next));
    bool Ate = Next == FoodWas;
    Run.Eaten += Ate;
    if (!Ate && CodeAt(G, TailWas) != ccEmpty) return At("old tail " + Where(TailWas) + " not cleared");
    TTickOutcome Expected = G.NoRoomForFood ? TTickOutcome::GameOver : TTickOutcome::Stepped;
    if (Outcome != Expected || G.Playing != (Expected == TTickOutcome::Stepped)) return At("wrong outcome");
    if (std::string Why = BrokenRule(G, Run.Eaten); !Why.empty()) return At(Why);
    if (Outcome == TTickOutcome::GameOver) {
      Run.Over = true;
      return "";
    }
  }
  return "";
}

// Mostly open levels, some crowded, a few nearly solid; now and then a code the game does not draw, and body and
// food codes that a start must clear.
TLevelGrid RandomLevel(std::mt19937& Rng) {
  static const double Densities[] = {0, 0, 0.02, 0.08, 0.2, 0.35, 0.7, 0.97, 1};
  double Density = Densities[Rng() % std::size(Densities)];
  static const int32_t Odd[] = {ccBody, ccFood, 5, 7, -1};
  std::uniform_real_distribution<double> U(0, 1);
  TLevelGrid Level{};
  for (auto& Column : Level)
    for (auto& Cell : Column) {
      if (U(Rng) < Density) Cell = ccWall;
      else if (U(Rng) < 0.03) Cell = Odd[Rng() % std::size(Odd)];
    }
  return Level;
}

// Random steering with a per-game temper: how often a key is pressed (arrows and others, reversals included), how
// often a doomed step is avoided, and how often the snake heads for the food.
struct TTemper {
  double Press, Care, Greed;
};

void SteerRandomly(TGameRules& G, std::mt19937& Rng, const TTemper& T) {
  static const int Keys[] = {vkLeft, vkUp, vkRight, vkDown, vkLeft, vkUp, vkRight, vkDown, 9, 13, 32, 65};
  static const THeading All[] = {THeading::Up, THeading::Down, THeading::Left, THeading::Right};
  std::uniform_real_distribution<double> U(0, 1);
  if (U(Rng) < T.Press) G.TurnByKey(Keys[Rng() % std::size(Keys)]);

  THeading Choices[4];
  int N = 0;
  if (U(Rng) < T.Greed && !G.NoRoomForFood) {
    auto Distance = [](TGridPoint A, TGridPoint B) {
      int DX = std::abs(A.X - B.X), DY = std::abs(A.Y - B.Y);
      return std::min(DX, GridSize - DX) + std::min(DY, GridSize - DY);
    };
    for (THeading H : All) {
      TGridPoint Next = StepFrom(G.Body[1], H);
      if (!Blocks(CodeAt(G, Next)) && Distance(Next, G.Food) < Distance(G.Body[1], G.Food)) Choices[N++] = H;
    }
  }
  if (N == 0 && U(Rng) < T.Care && Blocks(CodeAt(G, StepFrom(G.Body[1], HeadingOf(G))))) {
    for (THeading H : All)
      if (!Blocks(CodeAt(G, StepFrom(G.Body[1], H)))) Choices[N++] = H;
  }
  if (N > 0) Turn(G, Choices[Rng() % N]);
}

TEST(RandomGames, KeepTheRulesInvariantsAtEveryStep) {
  constexpr int Games = 3000;
  constexpr int MaxSteps = 2000;
  int Finished = 0, Foods = 0, TopLevelReached = 0, NoRoomEnds = 0;
  for (int Game = 0; Game < Games; ++Game) {
    uint32_t Seed = 7000 + Game;
    std::mt19937 Rng(Seed);
    std::uniform_real_distribution<double> U(0, 1);
    TTemper Temper{U(Rng) * 0.3, U(Rng), U(Rng)};
    TSeededRandom Draws(Seed);
    TGameRules G(Draws);
    G.Field = RandomLevel(Rng);
    TGameRun Run;
    std::string Why = Play(G, MaxSteps, [&](TGameRules& Rules) { SteerRandomly(Rules, Rng, Temper); }, Run);
    ASSERT_EQ(Why, "") << "game with seed " << Seed;
    Finished += Run.Over;
    Foods += Run.Eaten;
    TopLevelReached += G.Level == TopLevel;
    NoRoomEnds += G.NoRoomForFood;
  }
  // The steering must give the run some reach, or the checks above say little.
  EXPECT_GT(Finished, Games / 2);
  EXPECT_GT(Foods, Games * 2);
  EXPECT_GT(TopLevelReached, 0);
  EXPECT_GT(NoRoomEnds, 0);
}

// A closed path through every cell: down column 0, then the rows from the bottom up, right and left in turn over
// columns 1 ... 19, and from (1,0) back to (0,0). Row 7 runs rightwards through the start cells (3,7) (4,7) (5,7).
TGridPoint Successor(TGridPoint P) {
  if (P.X == 0) return P.Y < GridSize - 1 ? TGridPoint{0, P.Y + 1} : TGridPoint{1, GridSize - 1};
  bool Rightwards = (GridSize - 1 - P.Y) % 2 == 0;
  if (Rightwards) return P.X < GridSize - 1 ? TGridPoint{P.X + 1, P.Y} : TGridPoint{P.X, P.Y - 1};
  if (P.X > 1) return {P.X - 1, P.Y};
  return P.Y > 0 ? TGridPoint{1, P.Y - 1} : TGridPoint{0, 0};
}

TEST(RandomGames, FollowingAPathThroughEveryCellFillsTheBoardAndEndsForWantOfRoom) {
  std::mt19937 Rng(1);
  TSeededRandom Draws(1);
  TGameRules G(Draws);
  // Open but for codes the snake passes over.
  for (auto& Column : G.Field)
    for (auto& Cell : Column) Cell = Rng() % 50 == 0 ? 7 : ccEmpty;
  TGameRun Run;
  std::string Why = Play(
      G, FieldCells * FieldCells,
      [](TGameRules& Rules) {
        TGridPoint From = Rules.Body[1], To = Successor(From);
        if (To.X > From.X) Rules.TurnRight();
        else if (To.X < From.X) Rules.TurnLeft();
        else if (To.Y > From.Y) Rules.TurnDown();
        else Rules.TurnUp();
      },
      Run);
  ASSERT_EQ(Why, "");
  EXPECT_TRUE(Run.Over);
  EXPECT_TRUE(G.NoRoomForFood);
  // Every cell of the food's range ends under the snake: 361 cells, though column 19 and row 19 may hold more.
  EXPECT_GE(G.SnakeLength, FoodRange * FoodRange);
  EXPECT_EQ(G.Level, TopLevel);
}

}  // namespace
