// One end-to-end run (a private X server with one of our programs in it) and how to read the programs' pictures.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "LevelGrid.h"
#include "XHarness.h"

namespace e2e {

// Where the build put things; set by CMake.
std::filesystem::path BinDir();
std::filesystem::path BuildDir();

// Owns, in this order, the server, our connection to it and the program, so the program goes first and
// the server last, whatever way the test ends. Logs are kept in Work and printed when a test fails.
class TSession {
 public:
  explicit TSession(const std::filesystem::path& Work);
  ~TSession();
  // Starts Exe with Cwd as its current folder, on our display, with a home of its own (Qt's file
  // dialog keeps its history there).
  void Launch(const std::filesystem::path& Exe, const std::filesystem::path& Cwd);
  TDisplay& X() { return *Display; }
  TProcess& App() { return *Program; }
  std::string Logs() const;

 private:
  std::filesystem::path Work;
  std::unique_ptr<TXvfb> Server;
  std::unique_ptr<TDisplay> Display;
  std::unique_ptr<TProcess> Program;
};

constexpr uint32_t clWhite = 0xFFFFFF, clBlack = 0x000000, clSilver = 0xC0C0C0, clMoneyGreen = 0xC0DCC0,
                   clSkyBlue = 0xA6CAF0;
constexpr int CellPx = 20;

enum class ECell { Empty, Wall, Snake, Food, Other };
std::ostream& operator<<(std::ostream& Out, ECell Cell);
// For failure messages: a picture's size, not its pixels.
std::ostream& operator<<(std::ostream& Out, const TImage& Picture);

// A cell of the game's 400 x 400 field picture: walls are black cross-hatching on silver, the snake
// white lines on green, food white cross-hatching on blue, each with a black outline; empty cells
// are plain white, apart from the 2-pixel shadow band a left or upper neighbour casts into them.
// Left and Top: where the field lies in the picture.
ECell GameCell(const TImage& Picture, int X, int Y, int Left = 0, int Top = 0);
// A cell of the editor's grid picture: empty cells are white squares with a black outline, walls
// black cross-hatching on silver inside the same outline.
ECell EditorCell(const TImage& Grid, int X, int Y);

// Bounding box of the pixels that differ from the picture's most common colour (its background).
struct TBox {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool Empty() const { return Right < Left; }
  int Width() const { return Right - Left + 1; }
};
TBox Ink(const TImage& Picture);
int CountNot(const TImage& Picture, uint32_t Colour);

TLevelGrid EmptyGrid();

// Stops a test's set-up with What when Cond fails.
inline void Require(bool Cond, const std::string& What) {
  if (!Cond) throw std::runtime_error(What);
}

}  // namespace e2e
