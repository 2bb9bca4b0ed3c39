// The real Coilwork in a private X server: window, drawing with the mouse, the real open and save dialogs, Exit.
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

enum EMenuItem { miOpen = 1, miSave = 2, miExit = 3 };

class EditorE2E : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && Session) std::cout << Session->Logs();
  }

  TDisplay& X() { return Session->X(); }

  void Launch() {
    Session = std::make_unique<TSession>(Work.Path());
    Session->Launch(BinDir() / "Coilwork", Work.Path());
    auto W = X().WaitFor("EditorForm", 15s);
    Require(W.has_value(), "the window \"EditorForm\" appears");
    Main = *W;
    // The menu bar lies inside the window above the client area; find the grid's top outline below it.
    Require(WaitUntil([&] { return FindGrid(); }, 5s), "a 20 x 20 grid of white squares at (1, 1) of the client area");
  }

  bool FindGrid() {
    const TImage W = X().Grab(Main.X, Main.Y, Main.W, Main.H);
    if (W.W < 401 || W.H < 401) return false;
    for (int Y = 0; Y + 400 <= W.H; ++Y) {
      bool Grid = W.At(10, Y + 10) == clWhite;
      for (int I = 1; Grid && I <= 400; ++I) Grid = W.At(I, Y) == clBlack && W.At(1, Y + I - 1) == clBlack;
      if (Grid) {
        GridTop = Y;
        return true;
      }
    }
    return false;
  }

  TImage Grid() { return X().Grab(Main.X + 1, Main.Y + GridTop, 400, 400); }
  int MenuHeight() const { return GridTop - 1; }
  // A pixel of the image, on the screen.
  int ScreenX(int X) const { return Main.X + 1 + X; }
  int ScreenY(int Y) const { return Main.Y + GridTop + Y; }
  void ClickCell(int CX, int CY, unsigned Button) { X().Click(ScreenX(20 * CX + 10), ScreenY(20 * CY + 10), Button); }
  bool WaitCell(int CX, int CY, ECell Kind) {
    return WaitUntil([&] { return EditorCell(Grid(), CX, CY) == Kind; }, 3s);
  }

  // Opens the menu "Editor" with the mouse and picks an item with the keyboard.
  void Menu(EMenuItem Item) {
    X().Click(Main.X + 20, Main.Y + MenuHeight() / 2);
    Require(X().WaitForPopup(3s).has_value(), "clicking \"Editor\" opens its menu");
    for (int I = 0; I < Item; ++I) X().Key("Down");
    X().Key("Return");
  }
  // Answers the file dialog that the menu item opened with a full path.
  void AnswerDialog(const fs::path& File) {
    auto Dialog = X().WaitForOther({Main.Id}, 5s);
    Require(Dialog.has_value(), "a file dialog appears");
    Require(X().Focus(Dialog->Id), "the dialog takes the focus");
    X().Type(File.string());
    X().Key("Return");
    Require(X().WaitGone(Dialog->Id, 5s), "the dialog closes");
  }

  TTempDir Work;
  std::unique_ptr<TSession> Session;
  TWindow Main;
  int GridTop = 0;
};

TEST_F(EditorE2E, WindowShowsAnEmptyGrid) {
  Launch();
  EXPECT_EQ(Main.X, 377);
  EXPECT_EQ(Main.Y, 161);
  EXPECT_EQ(Main.W, 404);
  EXPECT_EQ(Main.H - MenuHeight(), 422) << "client area below the menu bar";
  EXPECT_GT(MenuHeight(), 10);
  auto Hints = X().NormalHints(Main.Id);
  ASSERT_TRUE(Hints.has_value());
  ASSERT_TRUE(Hints->HasMin && Hints->HasMax) << "no size limits: resizable";
  EXPECT_EQ(Hints->MinW, Hints->MaxW);
  EXPECT_EQ(Hints->MinH, Hints->MaxH);
  const TImage G = Grid();
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) EXPECT_EQ(EditorCell(G, X, Y), ECell::Empty) << X << "," << Y;
}

TEST_F(EditorE2E, LeftClickDrawsAWallRightClickClearsItOtherButtonsDoNothing) {
  Launch();
  X().Click(ScreenX(39), ScreenY(0), 1);
  ASSERT_TRUE(WaitCell(1, 0, ECell::Wall)) << "a left press at (39, 0) makes cell (1, 0) a wall";
  ClickCell(7, 12, 1);
  ASSERT_TRUE(WaitCell(7, 12, ECell::Wall));
  ClickCell(1, 0, 3);
  ASSERT_TRUE(WaitCell(1, 0, ECell::Empty)) << "a right press empties the cell";
  const TImage Before = Grid();
  ClickCell(7, 12, 2);
  ClickCell(3, 3, 2);
  EXPECT_FALSE(WaitUntil([&] { return Grid() != Before; }, 500ms)) << "a middle press changed the grid";
  EXPECT_EQ(EditorCell(Grid(), 7, 12), ECell::Wall);
}

TEST_F(EditorE2E, SaveThroughTheDialogWritesTheDrawing) {
  Launch();
  const std::vector<std::pair<int, int>> Walls = {{0, 0},  {1, 0},  {19, 19}, {3, 3},   {4, 3},  {5, 3},
                                                  {3, 4},  {3, 5},  {14, 12}, {15, 12}, {16, 12}, {16, 13},
                                                  {16, 14}, {9, 9}, {10, 9},  {9, 10},  {10, 10}};
  for (auto [X, Y] : Walls) {
    ClickCell(X, Y, 1);
    ASSERT_TRUE(WaitCell(X, Y, ECell::Wall)) << X << "," << Y;
  }
  // For the README: the editor with a few walls.
  X().MoveTo(0, 0);
  X().GrabSettled(Main.X, Main.Y, Main.W, Main.H).SavePng(BuildDir() / "e2e-coilwork.png");
  const fs::path Saved = Work.Path() / "saved";
  fs::create_directories(Saved);
  Menu(miSave);
  AnswerDialog(Saved / "level1");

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

TEST_F(EditorE2E, OpenThroughTheDialogShowsTheLevel) {
  const fs::path File = Work.Path() / "shape.dat";
  TLevelGrid Level = EmptyGrid();
  for (int I = 0; I < GridSize; ++I) Level[I][I] = ccWall;
  Level[19][0] = ccWall;
  SaveLevel(File.string(), Level);

  Launch();
  Menu(miOpen);
  AnswerDialog(File);
  ASSERT_TRUE(WaitCell(19, 0, ECell::Wall)) << "the opened level is shown";
  const TImage G = Grid();
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y)
      EXPECT_EQ(EditorCell(G, X, Y), Level[X][Y] == ccWall ? ECell::Wall : ECell::Empty) << X << "," << Y;
}

TEST_F(EditorE2E, OpeningAMissingFileShowsTheErrorBoxAndKeepsTheDrawing) {
  Launch();
  ClickCell(4, 4, 1);
  ASSERT_TRUE(WaitCell(4, 4, ECell::Wall));
  const TImage Before = Grid();
  Menu(miOpen);
  AnswerDialog(Work.Path() / "nothere.dat");
  // The box's text ("File not found.") can't be read from outside; its caption can.
  auto Box = X().WaitFor("Coilwork", 5s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilwork\"";
  ASSERT_TRUE(X().Focus(Box->Id));
  X().Key("Return");
  ASSERT_TRUE(X().WaitGone(Box->Id, 5s));
  EXPECT_TRUE(Session->App().Running());
  EXPECT_TRUE(WaitUntil([&] { return Grid() == Before; }, 2s)) << "the drawing changed";
}

TEST_F(EditorE2E, ExitFromTheMenuEndsTheProgram) {
  Launch();
  X().Click(Main.X + 20, Main.Y + MenuHeight() / 2);
  auto Popup = X().WaitForPopup(3s);
  ASSERT_TRUE(Popup) << "clicking \"Editor\" opens its menu";
  // Three items of equal height: the last one's middle.
  X().Click(Popup->X + Popup->W / 2, Popup->Y + Popup->H * 5 / 6);
  const auto Code = Session->App().WaitExit(5s);
  ASSERT_TRUE(Code) << "Exit did not end the program";
  EXPECT_EQ(*Code, 0);
}

}  // namespace
