// One end-to-end run (a private X server with one of our programs in it) and how to read the programs' pictures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LevelGrid.h"
#include "XHarness.h"

namespace e2e {

// Where the build put things, and the sources; set by CMake.
std::filesystem::path BinDir();
std::filesystem::path BuildDir();
std::filesystem::path SourceDir();
// The 64-bit Windows build's programs, and its zip for players.
std::filesystem::path WindowsBinDir();
std::filesystem::path WindowsZip();

// The builds whose programs the scenarios drive: this Linux build's, and the 64-bit Windows build's under Wine.
enum class EKind { Linux, Windows };
std::string KindName(EKind Kind);
// Our program Name ("Coilrun", "Coilwork") as that kind's build makes it.
std::filesystem::path ProgramFile(EKind Kind, const std::string& Name);
// Why that kind's programs can't be run here; empty when they can.
std::string Unavailable(EKind Kind);
// A file of ours as a program of that kind names it: under Wine the machine's root is drive Z:.
std::string ProgramPath(EKind Kind, const std::filesystem::path& File);

// Registers the scenario Test of the fixture Suite once for each kind, named Suite/Linux.Name and
// Suite/Windows.Name: a typed test's name would not say the kind where CTest lists it.
template <class Suite, class Test>
bool RegisterForEachKind(const char* SuiteName, const char* Name, const char* File, int Line) {
  for (EKind Kind : {EKind::Linux, EKind::Windows})
    testing::RegisterTest((std::string(SuiteName) + "/" + KindName(Kind)).c_str(), Name, nullptr, nullptr, File, Line,
                          [Kind]() -> Suite* { return new Test(Kind); });
  return true;
}

}  // namespace e2e

// As TEST_F, for a fixture whose constructor takes the kind of programs: the scenario runs once for each kind.
#define KIND_TEST(Suite, Name)                                                                         \
  class Suite##_##Name##_Scenario : public Suite {                                                     \
   public:                                                                                             \
    explicit Suite##_##Name##_Scenario(::e2e::EKind Kind) : Suite(Kind) {}                             \
                                                                                                       \
   private:                                                                                            \
    void TestBody() override;                                                                          \
  };                                                                                                   \
  [[maybe_unused]] const bool Suite##_##Name##_Registered =                                            \
      ::e2e::RegisterForEachKind<Suite, Suite##_##Name##_Scenario>(#Suite, #Name, __FILE__, __LINE__); \
  void Suite##_##Name##_Scenario::TestBody()

namespace e2e {

// How a kind's windows lie in their X windows. Linux runs here without a window manager: a top-level X window is
// the client area, with the menu bar above it, placed where the program asked. Wine needs a window manager (evilwm,
// which draws no title bar): a captioned window's X window is again menu bar and client area, while the frame and
// small caption of a tool window are Wine's own, drawn inside its X window; evilwm places windows as it likes, so
// where the program asked for one is read from its size hints.
struct TFrame {
  int Side = 0, Top = 0, Bottom = 0;
};
// The frame and small caption around a tool window's client area, inside its X window.
TFrame ToolFrame(EKind Kind);
// The frame and caption around a captioned window's client area, outside its X window, where evilwm would have
// drawn its own.
TFrame CaptionFrame(EKind Kind);
// The client area of a window whose X window has that frame inside it.
TWindow ClientArea(const TWindow& XWindow, TFrame Frame);
// Where the program placed a window, as its outer top-left corner (frame and caption included), which is what the
// window tables give; Tool: a tool window. Empty when it can't be told.
std::optional<std::pair<int, int>> PlacedAt(TDisplay& X, EKind Kind, const TWindow& XWindow, bool Tool);

// Owns, in this order, the server, our connection to it, its window manager (for Wine) and the program, so the
// program goes first and the server last, whatever way the test ends. Logs are kept in Work and printed when a test
// fails.
class TSession {
 public:
  // Home: the programs' home folder; empty: Work/home.
  TSession(EKind Kind, const std::filesystem::path& Work, const std::filesystem::path& Home = {});
  ~TSession();
  // Starts Exe with Cwd as its current folder, on our display, with a home of its own (Qt's file
  // dialog keeps its history there); a Windows program under Wine, in the build folder's Wine prefix.
  void Launch(const std::filesystem::path& Exe, const std::filesystem::path& Cwd);
  // Runs the Linux command line Command as the user User (uid and gid alike), with PATH as a login of that user has
  // it, in the session's home, which the user owns: as a player starts an installed program. Needs root.
  void LaunchAs(uid_t User, const std::vector<std::string>& Command);
  EKind Kind() const { return ProgramKind; }
  TDisplay& X() { return *Display; }
  TProcess& App() { return *Program; }
  std::string Logs() const;

 private:
  EKind ProgramKind;
  std::filesystem::path Work, Home;
  std::unique_ptr<TXvfb> Server;
  std::unique_ptr<TDisplay> Display;
  std::unique_ptr<TProcess> WindowManager;
  std::unique_ptr<TProcess> Program;
};

// The environment of a program under Wine in the build folder's prefix, which tools/wine-run makes and serves;
// makes sure that the prefix is there and its wineserver runs. DISPLAY is the caller's to add.
std::vector<std::pair<std::string, std::string>> WineEnvironment();
constexpr const char* Wine = "/usr/lib/wine/wine64";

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

// Where things are in the game's client area.
constexpr int FieldLeft = 9, FieldTop = 9;
// The part of the field that the Game Over and Start labels cover (client (160, 80) and (184, 120)),
// and each label's own part of it, clear of row 7 where the snake starts.
constexpr int LabelsLeft = 150, LabelsTop = 75, LabelsW = 200, LabelsH = 78;
constexpr int GameOverLeft = 155, GameOverTop = 78, GameOverW = 190, GameOverH = 38;
constexpr int StartLeft = 180, StartTop = 118, StartW = 90, StartH = 30;

// Parts of a picture of the game's client area.
inline TImage FieldOf(const TImage& C) { return C.Crop(FieldLeft, FieldTop, 400, 400); }
inline TImage LabelsOf(const TImage& C) { return C.Crop(LabelsLeft, LabelsTop, LabelsW, LabelsH); }
inline TImage GameOverOf(const TImage& C) { return C.Crop(GameOverLeft, GameOverTop, GameOverW, GameOverH); }
inline TImage StartOf(const TImage& C) { return C.Crop(StartLeft, StartTop, StartW, StartH); }
inline TImage ScoreOf(const TImage& C) { return C.Crop(416, 16, 184, 40); }
// A cell of the field in a picture of the game's client area, and how many cells are of a kind.
inline ECell FieldCell(const TImage& C, int X, int Y) { return GameCell(C, X, Y, FieldLeft, FieldTop); }
int CountCells(const TImage& C, ECell Kind);

// Coilrun's main window seen from outside: its client area, the chooser it shows, the steps of a game.
class TGameScreen {
 public:
  // Waits for the window "Snake", painted; stops the test's set-up when it doesn't come.
  explicit TGameScreen(TSession& Session);
  TImage Client();
  TImage Field();
  // The client area once a repaint has settled.
  TImage Settled();
  // Clicks Start and waits for the chooser; returns its client area.
  TWindow OpenChooser();
  void ClickEntry(const TWindow& Chooser, int Entry);
  void ClickOk(const TWindow& Chooser);
  void ClickCancel(const TWindow& Chooser);
  // Picks an entry of the chooser with the mouse and clicks Ok; returns when Ok was clicked.
  Clock::time_point PickWithMouse(int Entry);
  // Waits for the first picture of a game: the snake's head at (6, 7). Returns the client area.
  TImage WaitFirstPicture();
  // Waits until the field differs from the one in Before, i.e. the game has stepped; returns the client area.
  std::optional<TImage> WaitStep(const TImage& Before, Ms Timeout);
  // Presses Key and waits for the step it brings.
  TImage Step(const TImage& Before, const std::string& Key);
  void Focus(const TWindow& W);

  TDisplay& X;
  EKind Kind;
  TWindow Main;
};

enum EMenuItem { miOpen = 1, miSave = 2, miExit = 3 };

// Coilwork's window seen from outside: its grid below the menu bar, the grid's cells, its menu and its file dialogs.
class TEditorScreen {
 public:
  // Waits for the window "EditorForm" and its grid; stops the test's set-up when they don't come.
  explicit TEditorScreen(TSession& Session);
  TImage Grid();
  int MenuHeight() const { return GridTop - 1; }
  // A pixel of the image, on the screen.
  int ScreenX(int X) const { return Main.X + 1 + X; }
  int ScreenY(int Y) const { return Main.Y + GridTop + Y; }
  void ClickCell(int CX, int CY, unsigned Button);
  bool WaitCell(int CX, int CY, ECell Kind);
  // Clicks each cell with the left button and waits for its wall: the first cell that never shows one, as "x, y",
  // or empty.
  std::string DrawWalls(const std::vector<std::pair<int, int>>& Walls);
  // Opens the menu "Editor" with the mouse and picks an item with the keyboard.
  void Menu(EMenuItem Item);
  // Answers the file dialog that the menu item opened, the system's own: types Typed (a full path as the program
  // names it, or a name in the folder the dialog shows) and presses Enter.
  void TypeIntoDialog(const std::string& Typed);
  void AnswerDialog(const std::filesystem::path& File) { TypeIntoDialog(ProgramPath(Kind, File)); }

  TWindow Main;

 private:
  bool FindGrid();
  TDisplay& X;
  EKind Kind;
  int GridTop = 0;
};

// Closes the program's error box (captioned with the program's title) with Enter, as a person would; returns
// whether it went.
bool AnswerErrorBox(TDisplay& X, const TWindow& Box);

// The value of Key in a menu entry (.desktop file), escapes undone; empty when it has none.
std::string DesktopEntryValue(const std::filesystem::path& Entry, const std::string& Key);
// Whether the window offers the desktop our icon Name: its 48-pixel picture, pixel for pixel, among its icons.
bool ShowsOurIcon(TDisplay& X, WindowId Id, const std::string& Name);

// Stops a test's set-up with What when Cond fails.
inline void Require(bool Cond, const std::string& What) {
  if (!Cond) throw std::runtime_error(What);
}

}  // namespace e2e
