// The rules of one step of the game.
#include "GameRules.h"

namespace {

bool IsFoodGround(int32_t Code) { return Code != ccWall && Code != ccBody; }

// Tries the plain random draw this many times before counting the free cells; on a nearly full
// board that draw could go on for ever, and the count ends it with the same uniform choice.
constexpr int RandomFoodTries = 64;

}  // namespace

void TGameRules::TurnByKey(int Key) {
  switch (Key) {
    case vkUp: TurnUp(); break;
    case vkLeft: TurnLeft(); break;
    case vkDown: TurnDown(); break;
    case vkRight: TurnRight(); break;
    default: break;
  }
}

TGridPoint TGameRules::CellAhead() const {
  TGridPoint P = Body[1];
  if (GoingUp) P.Y = P.Y == 0 ? GridSize - 1 : P.Y - 1;
  else if (GoingLeft) P.X = P.X == 0 ? GridSize - 1 : P.X - 1;
  else if (GoingDown) P.Y = P.Y == GridSize - 1 ? 0 : P.Y + 1;
  else if (GoingRight) P.X = P.X == GridSize - 1 ? 0 : P.X + 1;
  return P;
}

bool TGameRules::CanMove() const {
  int32_t Code = At(CellAhead());
  return Code != ccWall && Code != ccBody;
}

bool TGameRules::TryEat() {
  if (At(CellAhead()) != ccFood) return false;
  Score += PointsPerFood;
  SnakeLength += 1;
  for (int I = SnakeLength; I >= 2; --I) Body[I] = Body[I - 1];
  Body[1] = Food;
  At(Food) = ccBody;
  if (PlaceFood()) At(Food) = ccFood;
  else NoRoomForFood = true;
  return true;
}

void TGameRules::MoveSnake() {
  At(Body[SnakeLength]) = ccEmpty;
  TGridPoint Head = CellAhead();
  for (int I = SnakeLength; I >= 2; --I) Body[I] = Body[I - 1];
  Body[1] = Head;
  At(Head) = ccBody;
}

bool TGameRules::PlaceFood() {
  for (int Try = 0; Try < RandomFoodTries; ++Try) {
    TGridPoint P;
    P.X = Rnd.Random(FoodRange);
    P.Y = Rnd.Random(FoodRange);
    if (IsFoodGround(At(P))) {
      Food = P;
      return true;
    }
  }
  int Free = 0;
  for (int X = 0; X < FoodRange; ++X)
    for (int Y = 0; Y < FoodRange; ++Y) Free += IsFoodGround(Field[X][Y]);
  if (Free == 0) return false;
  int Pick = Rnd.Random(Free);
  for (int X = 0; X < FoodRange; ++X)
    for (int Y = 0; Y < FoodRange; ++Y)
      if (IsFoodGround(Field[X][Y]) && Pick-- == 0) {
        Food = {X, Y};
        return true;
      }
  return false;  // not reached: Pick < Free
}

void TGameRules::CheckLevelUp() {
  if (Score >= Level * PointsPerLevel && Level < TopLevel) Level += 1;
}

void TGameRules::StartGame() {
  // Body and food come only from the game, never from the level file.
  for (auto& Column : Field)
    for (auto& Cell : Column)
      if (Cell == ccBody || Cell == ccFood) Cell = ccEmpty;
  SnakeLength = 3;
  Body[1] = {5, 7};
  Body[2] = {4, 7};
  Body[3] = {3, 7};
  for (int I = 1; I <= SnakeLength; ++I) At(Body[I]) = ccBody;
  Score = 0;
  Level = 1;
  TurnRight();
  NoRoomForFood = !PlaceFood();
  if (!NoRoomForFood) At(Food) = ccFood;
  Playing = true;
}

TTickOutcome TGameRules::Tick() {
  if (!Playing) return TTickOutcome::Idle;
  if (NoRoomForFood || !CanMove()) {
    Playing = false;
    return TTickOutcome::GameOver;
  }
  if (!TryEat()) MoveSnake();
  CheckLevelUp();
  if (NoRoomForFood) {
    Playing = false;
    return TTickOutcome::GameOver;
  }
  return TTickOutcome::Stepped;
}
