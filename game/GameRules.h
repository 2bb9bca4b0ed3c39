// The rules of a running game: the snake, the food, the score and the level, one step at a time.
// Window-free: the window owns one of these, calls Tick on its timer and the turns on its keys.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "LevelGrid.h"

// A uniform integer in 0 ... Bound - 1. Passed in, so that tests can choose where food lands.
class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  virtual int32_t Random(int32_t Bound) = 0;
};

// The program's source, seeded once from the clock by the window.
class TSeededRandom final : public TRandomSource {
 public:
  explicit TSeededRandom(uint32_t Seed) : Engine(Seed) {}
  int32_t Random(int32_t Bound) override {
    return std::uniform_int_distribution<int32_t>(0, Bound - 1)(Engine);
  }

 private:
  std::minstd_rand Engine;
};

// Body[1] is the head and Body[SnakeLength] the tail; Body[0] is unused so that indices read as the rules do.
using TSnakeBody = std::array<TGridPoint, FieldCells + 1>;

enum class TTickOutcome { Idle, Stepped, GameOver };

// Virtual-key codes of the arrow keys.
constexpr int vkLeft = 37;
constexpr int vkUp = 38;
constexpr int vkRight = 39;
constexpr int vkDown = 40;

constexpr int32_t PointsPerFood = 150;
constexpr int32_t PointsPerLevel = 600;
constexpr int32_t TopLevel = 9;
constexpr int FoodRange = GridSize - 1;  // food lands in columns and rows 0 ... 18 only

class TGameRules {
 public:
  explicit TGameRules(TRandomSource& Random) : Rnd(Random) {}

  void TurnUp() { SetHeading(true, false, false, false); }
  void TurnDown() { SetHeading(false, true, false, false); }
  void TurnLeft() { SetHeading(false, false, true, false); }
  void TurnRight() { SetHeading(false, false, false, true); }
  // The arrow keys turn; any other key turns nothing.
  void TurnByKey(int Key);

  TGridPoint CellAhead() const;
  bool CanMove() const;
  bool TryEat();
  void MoveSnake();
  // Picks the next food cell; false when no cell of columns and rows 0 ... 18 is free of walls and body.
  bool PlaceFood();
  void CheckLevelUp();
  int32_t TickInterval() const { return 1000 - 100 * Level; }

  // Starts a game on the level loaded into Field.
  void StartGame();
  TTickOutcome Tick();

  // The state, open to the drawing and to tests that set up a position.
  TLevelGrid Field{};
  TSnakeBody Body{};
  int32_t SnakeLength = 0;
  TGridPoint Food{};
  bool GoingUp = false, GoingDown = false, GoingLeft = false, GoingRight = false;
  int32_t Score = 0;
  int32_t Level = 0;
  bool Playing = false;
  // Set when food could not be placed: the game ends at the step that finds it so.
  bool NoRoomForFood = false;

 private:
  void SetHeading(bool Up, bool Down, bool Left, bool Right) {
    GoingUp = Up;
    GoingDown = Down;
    GoingLeft = Left;
    GoingRight = Right;
  }
  int32_t& At(TGridPoint P) { return Field[P.X][P.Y]; }
  int32_t At(TGridPoint P) const { return Field[P.X][P.Y]; }

  TRandomSource& Rnd;
};
