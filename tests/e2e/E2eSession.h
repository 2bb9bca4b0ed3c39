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

// Where the build put things, and the sources; set by CMake.
std::filesystem::path BinDir();
std::filesystem::path BuildDir();
std::filesystem::path SourceDir();

// Owns, in this order, the server, our connection to it and the program, so the program goes first and
// the server last, whatever way the test ends. Logs are kept in Work and printed when a test fails.
class TSession {
 public:
  // Home: the programs' home folder; empty: Work/home.
  explicit TSession(const std::filesystem::path& Work, const std::filesystem::path& Home = {});
  ~TSession();
  // Starts Exe with Cwd as its current folder, on our display, with a home of its own (Qt's file
  // dialog keeps its history there).
  void Launch(const std::filesystem::path& Exe, const std::filesystem::path& Cwd);
  TDisplay& X() { return *Display; }
  TProcess& App() { return *Program; }
  std::string Logs() const;

 private:
  std::filesystem::path Work, Home;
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

enum EMenuItem { miOpen = 1, miSave = 2, miExit = 3 };

// Coilwork's window seen from outside: its grid below the menu bar, the grid's cells, its menu and its file dialogs.
class TEditorScreen {
 public:
  // Waits for the window "EditorForm" and its grid; stops the test's set-up when they don't come.
  explicit TEditorScreen(TDisplay& X);
  TImage Grid();
  int MenuHeight() const { return GridTop - 1; }
  // A pixel of the image, on the screen.
  int ScreenX(int X) const { return Main.X + 1 + X; }
  int ScreenY(int Y) const { return Main.Y + GridTop + Y; }
  void ClickCell(int CX, int CY, unsigned Button);
  bool WaitCell(int CX, int CY, ECell Kind);
  // Opens the menu "Editor" with the mouse and picks an item with the keyboard.
  void Menu(EMenuItem Item);
  // Answers the file dialog that the menu item opened: types Typed (a full path, or a name in the folder the
  // dialog shows) and presses Enter.
  void AnswerDialog(const std::string& Typed);

  TWindow Main;

 private:
  bool FindGrid();
  TDisplay& X;
  int GridTop = 0;
};

// The value of Key in a menu entry (.desktop file), escapes undone; empty when it has none.
std::string DesktopEntryValue(const std::filesystem::path& Entry, const std::string& Key);
// Whether the window offers the desktop our icon Name: its 48-pixel picture, pixel for pixel, among its icons.
bool ShowsOurIcon(TDisplay& X, WindowId Id, const std::string& Name);

// Stops a test's set-up with What when Cond fails.
inline void Require(bool Cond, const std::string& What) {
  if (!Cond) throw std::runtime_error(What);
}

}  // namespace e2e
