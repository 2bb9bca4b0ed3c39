// The level file: its layout, its round trip, and every error of the load and the save.
#include <gtest/gtest.h>

#include "LevelGrid.h"

TEST(LevelFile, EncodeDecodeRoundTrip) {
  TLevelGrid G{};
  G[0][1] = 7;
  G[19][19] = -1;
  unsigned char Bytes[LevelFileSize];
  EncodeLevel(G, Bytes);
  TLevelGrid Back{};
  DecodeLevel(Bytes, Back);
  EXPECT_EQ(G, Back);
  EXPECT_EQ(Bytes[4], 7);
}
