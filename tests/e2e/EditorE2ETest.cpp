// The real Coilwork in a private X server: window, drawing with the mouse, the real open and save dialogs, Exit.
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

class EditorE2E : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && Session) std::cout << Session->Logs();
  }

  TDisplay& X() { return Session->X(); }

  void Launch() {
    Session = std::make_unique<TSession>(Work.Path());
    Session->Launch(BinDir() / "Coilwork", Work.Path());
    Screen = std::make_unique<TEditorScreen>(X());
    Main = Screen->Main;
  }

  TImage Grid() { return Screen->Grid(); }
  int MenuHeight() const { return Screen->MenuHeight(); }
  int ScreenX(int X) const { return Screen->ScreenX(X); }
  int ScreenY(int Y) const { return Screen->ScreenY(Y); }
  void ClickCell(int CX, int CY, unsigned Button) { Screen->ClickCell(CX, CY, Button); }
  bool WaitCell(int CX, int CY, ECell Kind) { return Screen->WaitCell(CX, CY, Kind); }
  void Menu(EMenuItem Item) { Screen->Menu(Item); }
  void AnswerDialog(const fs::path& File) { Screen->AnswerDialog(File.string()); }

  TTempDir Work;
  std::unique_ptr<TSession> Session;
  std::unique_ptr<TEditorScreen> Screen;
  TWindow Main;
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

// The editor's window and its file dialog offer our icon and the window class its menu entry names.
TEST_F(EditorE2E, EveryWindowCarriesOurIconAndTheMenuEntrysClass) {
  const std::string Id = "io.github.coilrun.Coilwork";
  const std::string Class = DesktopEntryValue(SourceDir() / "share/applications" / (Id + ".desktop"), "StartupWMClass");
  ASSERT_FALSE(Class.empty()) << "the menu entry names no StartupWMClass";
  Launch();
  Menu(miOpen);
  auto Dialog = X().WaitForOther({Main.Id}, 5s);
  ASSERT_TRUE(Dialog) << "a file dialog appears";
  for (const TWindow& W : {Main, *Dialog}) {
    EXPECT_TRUE(ShowsOurIcon(X(), W.Id, Id)) << W.Title << ": " << X().Icons(W.Id).size() << " icons, not ours";
    EXPECT_EQ(X().Class(W.Id).second, Class) << W.Title;
  }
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
