// The real Coilwork in a private X server, Linux's and Windows' under Wine: window, drawing with the mouse and with
// the keys alone, the system's own open and save dialogs, Exit; a level drawn by keys played by the real Coilrun.
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

class Editor : public testing::Test {
 protected:
  explicit Editor(EKind Kind) : Kind(Kind) {}

  void SetUp() override {
    if (const std::string Why = Unavailable(Kind); !Why.empty()) GTEST_SKIP() << Why;
  }
  void TearDown() override {
    if (HasFailure() && Session) std::cout << Session->Logs();
  }

  TEditorScreen& Launch(const fs::path& Program = {}) {
    Session = std::make_unique<TSession>(Kind, Work.Path());
    Session->Launch(Program.empty() ? ProgramFile(Kind, "Coilwork") : Program, Work.Path());
    Screen = std::make_unique<TEditorScreen>(*Session);
    return *Screen;
  }

  const EKind Kind;
  TTempDir Work;
  std::unique_ptr<TSession> Session;
  std::unique_ptr<TEditorScreen> Screen;
};

KIND_TEST(Editor, WindowShowsAnEmptyGrid) {
  TEditorScreen& E = Launch();
  TDisplay& X = Session->X();
  EXPECT_EQ(PlacedAt(X, Kind, E.Main, false), std::pair(377, 161));
  EXPECT_EQ(E.Main.W, 404);
  EXPECT_EQ(E.Main.H - E.MenuHeight(), 422) << "client area below the menu bar";
  EXPECT_GT(E.MenuHeight(), 10);
  auto Hints = X.NormalHints(E.Main.Id);
  ASSERT_TRUE(Hints.has_value());
  ASSERT_TRUE(Hints->HasMin && Hints->HasMax) << "no size limits: resizable";
  EXPECT_EQ(Hints->MinW, Hints->MaxW);
  EXPECT_EQ(Hints->MinH, Hints->MaxH);
  const TImage G = E.Grid();
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) EXPECT_EQ(EditorCell(G, X, Y), ECell::Empty) << X << "," << Y;
}

KIND_TEST(Editor, LeftClickDrawsAWallRightClickClearsItOtherButtonsDoNothing) {
  TEditorScreen& E = Launch();
  E.ClickCell(1, 0, 1);
  ASSERT_TRUE(E.WaitCell(1, 0, ECell::Wall));
  E.ClickCell(7, 12, 1);
  ASSERT_TRUE(E.WaitCell(7, 12, ECell::Wall));
  E.ClickCell(1, 0, 3);
  ASSERT_TRUE(E.WaitCell(1, 0, ECell::Empty)) << "a right press empties the cell";
  const TImage Before = E.Grid();
  E.ClickCell(7, 12, 2);
  E.ClickCell(3, 3, 2);
  EXPECT_FALSE(WaitUntil([&] { return E.Grid() != Before; }, 500ms)) << "a middle press changed the grid";
  EXPECT_EQ(EditorCell(E.Grid(), 7, 12), ECell::Wall);
}

// Every cell that the grid's picture shows other than empty, with what it shows.
std::vector<std::pair<std::pair<int, int>, ECell>> Marked(const TImage& Grid) {
  std::vector<std::pair<std::pair<int, int>, ECell>> Cells;
  for (int Y = 0; Y < GridSize; ++Y)
    for (int X = 0; X < GridSize; ++X)
      if (const ECell Cell = EditorCell(Grid, X, Y); Cell != ECell::Empty) Cells.push_back({{X, Y}, Cell});
  return Cells;
}

// Presses on a cell's first or last pixel, on the image's edges among them: a pointer placed one pixel off either
// way, as Wine places it inside a window manager's frame border, sets the neighbouring cell or nothing at all for
// one of each pair.
KIND_TEST(Editor, APressOnACellsEdgePixelSetsThatCell) {
  struct TCase {
    int X, Y;    // pixel of the grid's picture
    int CX, CY;  // the cell it lies in
  };
  const TCase Cases[] = {
      // The picture's corners: one pixel further out is off it.
      {0, 0, 0, 0}, {399, 0, 19, 0}, {0, 399, 0, 19}, {399, 399, 19, 19},
      // A cell's last pixel beside the next cell's first, across, down and diagonally.
      {39, 0, 1, 0}, {40, 0, 2, 0}, {0, 39, 0, 1}, {0, 40, 0, 2}, {19, 19, 0, 0}, {20, 20, 1, 1},
      // The last cell's first pixel.
      {380, 380, 19, 19},
  };
  TEditorScreen& E = Launch();
  TDisplay& X = Session->X();
  for (const TCase& C : Cases) {
    SCOPED_TRACE("press at (" + std::to_string(C.X) + ", " + std::to_string(C.Y) + ")");
    const std::vector<std::pair<std::pair<int, int>, ECell>> Wall = {{{C.CX, C.CY}, ECell::Wall}};
    X.Click(E.ScreenX(C.X), E.ScreenY(C.Y), 1);
    WaitUntil([&] { return Marked(E.Grid()) == Wall; }, 3s);
    EXPECT_EQ(Marked(E.Grid()), Wall) << "a left press makes cell (" << C.CX << ", " << C.CY << ") a wall, alone";
    // The same pixel empties again what the left press set, wherever that was, so each press starts afresh.
    X.Click(E.ScreenX(C.X), E.ScreenY(C.Y), 3);
    ASSERT_TRUE(WaitUntil([&] { return Marked(E.Grid()).empty(); }, 3s)) << "a right press empties the cell again";
  }
}

KIND_TEST(Editor, SaveThroughTheDialogWritesTheDrawing) {
  TEditorScreen& E = Launch();
  const std::vector<std::pair<int, int>> Walls = {{0, 0},  {1, 0},  {19, 19}, {3, 3},   {4, 3},  {5, 3},
                                                  {3, 4},  {3, 5},  {14, 12}, {15, 12}, {16, 12}, {16, 13},
                                                  {16, 14}, {9, 9}, {10, 9},  {9, 10},  {10, 10}};
  ASSERT_EQ(E.DrawWalls(Walls), "") << "the cell that shows no wall";
  if (Kind == EKind::Linux) {
    // For the README: the editor with a few walls.
    Session->X().MoveTo(0, 0);
    Session->X().GrabSettled(E.Main.X, E.Main.Y, E.Main.W, E.Main.H).SavePng(BuildDir() / "e2e-coilwork.png");
  }
  const fs::path Saved = Work.Path() / "saved";
  fs::create_directories(Saved);
  E.Menu(miSave);
  E.AnswerDialog(Saved / "level1");

  const fs::path File = Saved / "level1.dat";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(File) && fs::file_size(File) == 1600; }, 5s))
      << "level1.dat of 1600 bytes";
  TLevelGrid Loaded = EmptyGrid();
  LoadLevel(File.string(), Loaded);
  TLevelGrid Expected = EmptyGrid();
  for (auto [X, Y] : Walls) Expected[X][Y] = ccWall;
  EXPECT_EQ(Loaded, Expected);
  EXPECT_FALSE(fs::exists(Saved / "level1")) << "the name without .dat was written too";
  EXPECT_TRUE(Session->App().Running());
}

// Tab brings the keyboard to the field; the arrows carry the cursor to (6, 7), where Space makes a wall; Enter walls
// the next cell and Delete empties it again. Saved, the level is the game's: its snake runs into that wall. Both
// programs run from a folder of their own, whose Levels folder the save dialog opens in, and the level is saved
// there by its name alone, as a player saves one.
KIND_TEST(Editor, ALevelDrawnWithTheKeysAloneIsSavedAndPlayed) {
  const fs::path Tree = Work.Path() / "tree";
  fs::create_directories(Tree / "bin");
  fs::create_directories(Tree / "Levels");
  auto InTree = [&](const char* Program) { return Tree / "bin" / ProgramFile(Kind, Program).filename(); };
  for (const char* Program : {"Coilwork", "Coilrun"}) fs::copy_file(ProgramFile(Kind, Program), InTree(Program));
  TEditorScreen& E = Launch(InTree("Coilwork"));
  TDisplay& X = Session->X();
  ASSERT_TRUE(X.Focus(E.Main.Id));
  X.Key("Tab");
  for (int I = 0; I < 6; ++I) X.Key("Right");
  for (int I = 0; I < 7; ++I) X.Key("Down");
  for (const char* Key : {"space", "Right", "Return", "Delete", "Right"}) X.Key(Key);
  ASSERT_TRUE(E.WaitCell(6, 7, ECell::Wall));
  ASSERT_TRUE(WaitUntil([&] { return EditorCell(E.Grid(), 7, 7) == ECell::Empty; }, 3s)) << "Delete empties";
  const TImage G = E.Grid();
  for (int CX = 0; CX < GridSize; ++CX)
    for (int CY = 0; CY < GridSize; ++CY) {
      const ECell Expected = CX == 6 && CY == 7 ? ECell::Wall : CX == 8 && CY == 7 ? ECell::Other : ECell::Empty;
      EXPECT_EQ(EditorCell(G, CX, CY), Expected) << CX << "," << CY << ": the cursor shows at (8, 7) alone";
    }

  E.Menu(miSave);
  E.TypeIntoDialog("keyed");
  const fs::path File = Tree / "Levels" / "keyed.dat";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(File) && fs::file_size(File) == 1600; }, 5s));
  TLevelGrid Expected = EmptyGrid();
  Expected[6][7] = ccWall;
  TLevelGrid Loaded = EmptyGrid();
  LoadLevel(File.string(), Loaded);
  EXPECT_EQ(Loaded, Expected);
  Screen.reset();
  Session.reset();

  Session = std::make_unique<TSession>(Kind, Work.Path());
  Session->Launch(InTree("Coilrun"), Work.Path());
  TGameScreen Played(*Session);
  Played.PickWithMouse(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNot(GameOverOf(Played.Client()), clWhite) > 30; }, 4s))
      << "the snake did not die on the wall";
}

KIND_TEST(Editor, OpenThroughTheDialogShowsTheLevel) {
  const fs::path File = Work.Path() / "shape.dat";
  TLevelGrid Level = EmptyGrid();
  for (int I = 0; I < GridSize; ++I) Level[I][I] = ccWall;
  Level[19][0] = ccWall;
  SaveLevel(File.string(), Level);

  TEditorScreen& E = Launch();
  E.Menu(miOpen);
  E.AnswerDialog(File);
  ASSERT_TRUE(E.WaitCell(19, 0, ECell::Wall)) << "the opened level is shown";
  const TImage G = E.Grid();
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y)
      EXPECT_EQ(EditorCell(G, X, Y), Level[X][Y] == ccWall ? ECell::Wall : ECell::Empty) << X << "," << Y;
}

KIND_TEST(Editor, OpeningAMissingFileShowsTheErrorBoxAndKeepsTheDrawing) {
  TEditorScreen& E = Launch();
  E.ClickCell(4, 4, 1);
  ASSERT_TRUE(E.WaitCell(4, 4, ECell::Wall));
  const TImage Before = E.Grid();
  E.Menu(miOpen);
  E.AnswerDialog(Work.Path() / "nothere.dat");
  // The box's text ("File not found.") can't be read from outside; its caption can.
  auto Box = Session->X().WaitFor("Coilwork", 5s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilwork\"";
  ASSERT_TRUE(AnswerErrorBox(Session->X(), *Box));
  EXPECT_TRUE(Session->App().Running());
  EXPECT_TRUE(WaitUntil([&] { return E.Grid() == Before; }, 2s)) << "the drawing changed";
}

KIND_TEST(Editor, ExitFromTheMenuEndsTheProgram) {
  TEditorScreen& E = Launch();
  TDisplay& X = Session->X();
  X.Click(E.Main.X + 20, E.Main.Y + E.MenuHeight() / 2);
  auto Popup = X.WaitForPopup(3s);
  ASSERT_TRUE(Popup) << "clicking \"Editor\" opens its menu";
  // Three items of equal height: the last one's middle.
  X.Click(Popup->X + Popup->W / 2, Popup->Y + Popup->H * 5 / 6);
  const auto Code = Session->App().WaitExit(5s);
  ASSERT_TRUE(Code) << "Exit did not end the program";
  EXPECT_EQ(*Code, 0);
}

// The editor's window and its file dialog offer our icon and the window class its menu entry names: the Linux
// desktop's. The Windows programs' icon is a resource of theirs, checked in the Windows build's own tests.
TEST(EditorDesktopE2E, EveryWindowCarriesOurIconAndTheMenuEntrysClass) {
  const std::string Id = "io.github.coilrun.Coilwork";
  const std::string Class = DesktopEntryValue(SourceDir() / "share/applications" / (Id + ".desktop"), "StartupWMClass");
  ASSERT_FALSE(Class.empty()) << "the menu entry names no StartupWMClass";
  TTempDir Work;
  TSession Session(EKind::Linux, Work.Path());
  Session.Launch(BinDir() / "Coilwork", Work.Path());
  TEditorScreen E(Session);
  E.Menu(miOpen);
  auto Dialog = Session.X().WaitForOther({E.Main.Id}, 5s);
  ASSERT_TRUE(Dialog) << "a file dialog appears";
  for (const TWindow& W : {E.Main, *Dialog}) {
    EXPECT_TRUE(ShowsOurIcon(Session.X(), W.Id, Id)) << W.Title << ": " << Session.X().Icons(W.Id).size()
                                                     << " icons, not ours";
    EXPECT_EQ(Session.X().Class(W.Id).second, Class) << W.Title;
  }
  if (HasFailure()) std::cout << Session.Logs();
}

}  // namespace
