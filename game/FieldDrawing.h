// Paints the game field from the rules' grid onto a canvas, and words the three status labels.
// Window-free, so that the picture and the texts can be checked without a window.
#pragma once

#include <cstdint>
#include <string>

#include "Canvas.h"
#include "LevelGrid.h"

// Repaints the whole image: white, then the silver shadows, then walls, snake and food in turn.
// Cells holding anything but 1, 2 or 3 stay white. Allocates nothing, so it can run on every step.
void PaintField(const TLevelGrid& Field, TCanvas& Canvas);

struct TStatusTexts {
  std::string Score, Level, PointsForNext;
};

// The captions of the score, level and next-level labels for this score and level.
TStatusTexts StatusTexts(int32_t Score, int32_t Level);
