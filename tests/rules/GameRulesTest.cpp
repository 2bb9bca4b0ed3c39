// The rules of a game, driven step by step on levels drawn as text.
#include <gtest/gtest.h>

#include "GameRules.h"

TEST(GameRules, FirstStepFromStart) {
  TSeededRandom R(1);
  TGameRules G(R);
  G.StartGame();
  EXPECT_EQ(G.Tick(), TTickOutcome::Stepped);
}
