// The real Coilrun in a private X server, Linux's and Windows' under Wine: window, chooser, first picture, turns,
// food, walls, errors, a key storm.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

void WriteLevel(const fs::path& File, int32_t (*Cell)(int X, int Y)) {
  TLevelGrid Grid = EmptyGrid();
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) Grid[X][Y] = Cell(X, Y);
  SaveLevel(File.string(), Grid);
}

// The levels of our test tree, in the order the chooser lists them.
enum ELevel { OpenField, MarkedCorner, FoodRing, WallAhead3, WallAt67, TooShort };

// The game of one kind, copied into a tree of its own (bin/, and Levels/ beside it holding our test levels).
class Game : public testing::Test {
 protected:
  explicit Game(EKind Kind) : Kind(Kind) {}

  void SetUp() override {
    if (const std::string Why = Unavailable(Kind); !Why.empty()) GTEST_SKIP() << Why;
    fs::create_directories(Tree() / "bin");
    fs::copy_file(ProgramFile(Kind, "Coilrun"), Exe());
    const fs::path Levels = Tree() / "Levels";
    fs::create_directories(Levels);
    WriteLevel(Levels / "a_open.dat", [](int, int) { return ccEmpty; });
    WriteLevel(Levels / "b_mark.dat", [](int X, int Y) { return X == 0 && Y == 0 ? ccWall : ccEmpty; });
    // Row 7 is a ring the snake runs round (through the edges); food can land nowhere else.
    WriteLevel(Levels / "c_ring.dat", [](int, int Y) { return Y == 7 ? ccEmpty : ccWall; });
    // Three steps of room ahead of the snake, then a wall.
    WriteLevel(Levels / "d_wall.dat", [](int X, int Y) { return Y == 7 && X <= 8 ? ccEmpty : ccWall; });
    WriteLevel(Levels / "e_wall67.dat", [](int X, int Y) { return X == 6 && Y == 7 ? ccWall : ccEmpty; });
    std::ofstream(Levels / "f_short.dat", std::ios::binary) << std::string(100, '\0');
  }

  void TearDown() override {
    if (HasFailure() && Session) std::cout << Session->Logs();
  }

  fs::path Tree() const { return Work.Path() / "tree"; }
  fs::path Exe() const { return Tree() / "bin" / ProgramFile(Kind, "Coilrun").filename(); }

  // Starts the program and nothing more.
  TDisplay& Start() {
    Session = std::make_unique<TSession>(Kind, Work.Path());
    Session->Launch(Exe(), Work.Path());
    return Session->X();
  }
  TGameScreen& WaitMain() {
    Screen = std::make_unique<TGameScreen>(*Session);
    return *Screen;
  }
  TGameScreen& Launch() {
    Start();
    return WaitMain();
  }

  const EKind Kind;
  TTempDir Work;
  std::unique_ptr<TSession> Session;
  std::unique_ptr<TGameScreen> Screen;
};

KIND_TEST(Game, MainWindowIsSnakeCentredFixedAndBlank) {
  TGameScreen& G = Launch();
  const TWindow& Main = G.Main;
  EXPECT_EQ(Main.W, 600);
  EXPECT_EQ(Main.H, 417);
  // Under Wine the system centres the whole window, frame and caption included.
  const auto Placed = PlacedAt(G.X, Kind, Main, false);
  ASSERT_TRUE(Placed) << "the window's size hints say where the program placed it";
  const TFrame Frame = CaptionFrame(Kind);
  EXPECT_NEAR(Placed->first, (G.X.Width() - 600 - 2 * Frame.Side) / 2, 1);
  EXPECT_NEAR(Placed->second, (G.X.Height() - 417 - Frame.Top - Frame.Bottom) / 2, 1);
  auto Hints = G.X.NormalHints(Main.Id);
  ASSERT_TRUE(Hints.has_value());
  ASSERT_TRUE(Hints->HasMin && Hints->HasMax) << "no size limits: resizable";
  EXPECT_EQ(Hints->MinW, 600);
  EXPECT_EQ(Hints->MaxW, 600);
  EXPECT_EQ(Hints->MinH, 417);
  EXPECT_EQ(Hints->MaxH, 417);

  const TImage C = G.Settled();
  // The frame around the field, white inside: no picture before the first game.
  EXPECT_EQ(C.At(8, 8), clBlack);
  EXPECT_EQ(C.At(409, 409), clBlack);
  EXPECT_EQ(C.At(8 + 200, 409), clBlack);
  EXPECT_EQ(FieldOf(C).Count(clWhite) + CountNot(LabelsOf(C), clWhite), 400 * 400) << "only the Start label on white";
  EXPECT_GT(CountNot(StartOf(C), clWhite), 30) << "the Start label shows";
  EXPECT_EQ(CountNot(GameOverOf(C), clWhite), 0) << "the Game Over label shows";
}

KIND_TEST(Game, KeyboardPickShowsTheSnakeAfterASecondAndArrowsTurnIt) {
  TGameScreen& G = Launch();
  const TWindow Chooser = G.OpenChooser();
  EXPECT_EQ(PlacedAt(G.X, Kind, Chooser, true), std::pair(477, 239));
  EXPECT_EQ(Chooser.W, 188);
  EXPECT_EQ(Chooser.H, 185);
  G.Focus(Chooser);
  G.X.Key("Down");
  G.X.Key("Return");
  const auto Picked = Clock::now();
  ASSERT_TRUE(G.X.WaitGone(Chooser.Id, 5s)) << "Enter presses Ok";

  const TImage First = G.WaitFirstPicture();
  const long long Delay = MsSince(Picked);
  // The first step of the first game comes a second after Start: the chooser's keys are not the game's.
  EXPECT_GE(Delay, 900);
  EXPECT_LE(Delay, 3000);
  for (int X : {4, 5, 6}) EXPECT_EQ(FieldCell(First, X, 7), ECell::Snake) << X;
  EXPECT_EQ(FieldCell(First, 0, 0), ECell::Wall) << "the second entry (Down) was loaded";
  EXPECT_EQ(CountCells(First, ECell::Food), 1);

  G.Focus(G.Main);
  const auto Up = Clock::now();
  TImage C = G.Step(First, "Up");
  EXPECT_LT(MsSince(Up), 600) << "an arrow key steps at once";
  EXPECT_EQ(FieldCell(C, 6, 6), ECell::Snake);
  EXPECT_EQ(FieldCell(C, 6, 7), ECell::Snake);
  C = G.Step(C, "Left");
  EXPECT_EQ(FieldCell(C, 5, 6), ECell::Snake);
  EXPECT_EQ(FieldCell(C, 6, 6), ECell::Snake);
}

KIND_TEST(Game, CancelInTheChooserStartsNothing) {
  TGameScreen& G = Launch();
  const TImage Before = G.Settled();
  const TWindow Chooser = G.OpenChooser();
  G.ClickCancel(Chooser);
  ASSERT_TRUE(G.X.WaitGone(Chooser.Id, 5s));
  G.X.MoveTo(0, 0);
  EXPECT_TRUE(WaitUntil([&] { return G.Client() == Before; }, 1s)) << "the window did not come back as it was";
  EXPECT_FALSE(WaitUntil([&] { return G.Client() != Before; }, 1500ms)) << "something changed after Cancel";
}

KIND_TEST(Game, EatingFoodScores) {
  TGameScreen& G = Launch();
  const TImage AtStart = ScoreOf(G.Settled());
  G.PickWithMouse(FoodRing);
  TImage C = G.WaitFirstPicture();
  ASSERT_EQ(FieldCell(C, 10, 3), ECell::Wall) << "the ring level was loaded";
  G.Focus(G.Main);
  // Food can only be in row 7, so the snake running round it must reach the food. The first step may
  // already have eaten; then the score before is the label's text before any game.
  TImage Before = CountCells(C, ECell::Snake) == 3 ? ScoreOf(C) : AtStart;
  for (int Steps = 0; CountCells(C, ECell::Snake) == 3 && Steps < 20; ++Steps) {
    Before = ScoreOf(C);
    C = G.Step(C, "space");
    if (CountCells(C, ECell::Snake) == 3) {
      EXPECT_EQ(ScoreOf(C), Before) << "the score changed without food";
    }
  }
  ASSERT_EQ(CountCells(C, ECell::Snake), 4) << "the snake grew by one cell";
  const TImage After = ScoreOf(C);
  EXPECT_NE(After, Before);
  // "Score: 150" is longer than "Score: 0" (and "Score:").
  EXPECT_GT(Ink(After).Width(), Ink(Before).Width() + 10);
}

KIND_TEST(Game, RunningIntoAWallEndsTheGame) {
  TGameScreen& G = Launch();
  G.PickWithMouse(WallAhead3);
  TImage C = G.WaitFirstPicture();
  G.Focus(G.Main);
  C = G.Step(C, "space");
  C = G.Step(C, "space");
  ASSERT_EQ(FieldCell(C, 8, 7), ECell::Snake);
  ASSERT_EQ(FieldCell(C, 9, 7), ECell::Wall);
  const TImage Before = C;
  G.X.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return LabelsOf(G.Client()) != LabelsOf(Before); }, 2s)) << "the game did not end";
  const TImage After = G.Settled();
  EXPECT_NE(GameOverOf(After), GameOverOf(Before)) << "Game Over does not show";
  EXPECT_NE(StartOf(After), StartOf(Before)) << "Start does not show";
  // The last picture stays under the labels.
  int Changed = 0;
  for (int Y = FieldTop; Y < FieldTop + 400; ++Y)
    for (int X = FieldLeft; X < FieldLeft + 400; ++X) {
      const bool UnderLabels =
          X >= LabelsLeft && X < LabelsLeft + LabelsW && Y >= LabelsTop && Y < LabelsTop + LabelsH;
      Changed += !UnderLabels && After.At(X, Y) != Before.At(X, Y);
    }
  EXPECT_EQ(Changed, 0) << "pixels of the field changed at the crash";
  EXPECT_FALSE(WaitUntil([&] { return G.Client() != After; }, 1200ms)) << "the game went on after the crash";
  // Start is back and works.
  const TWindow Chooser = G.OpenChooser();
  G.ClickCancel(Chooser);
  EXPECT_TRUE(G.X.WaitGone(Chooser.Id, 5s));
}

KIND_TEST(Game, WallAtTheFirstCellAheadEndsTheGameWithNothingDrawn) {
  TGameScreen& G = Launch();
  ASSERT_GT(CountNot(StartOf(G.Settled()), clWhite), 30) << "Start shows";
  const auto Picked = G.PickWithMouse(WallAt67);
  ASSERT_TRUE(WaitUntil([&] { return G.Field().Count(clWhite) == 400 * 400; }, 900ms))
      << "the labels hide and the field stays blank";
  EXPECT_LT(MsSince(Picked), 900);
  ASSERT_TRUE(WaitUntil([&] { return CountNot(LabelsOf(G.Client()), clWhite) > 30; }, 4s)) << "the game did not end";
  EXPECT_GE(MsSince(Picked), 800) << "the game ended before its first step was due";
  const TImage C = G.Settled();
  EXPECT_GT(CountNot(GameOverOf(C), clWhite), 30) << "Game Over does not show";
  EXPECT_GT(CountNot(StartOf(C), clWhite), 30) << "Start does not show";
  EXPECT_EQ(FieldOf(C).Count(clWhite) + CountNot(LabelsOf(C), clWhite), 400 * 400)
      << "something of the game was drawn";
  EXPECT_EQ(FieldCell(C, 6, 7), ECell::Empty) << "the level's wall was drawn";
}

// The labels' text lies at their places in the window table: each ink box starts a few pixels right of and below
// the label's corner (the font's side bearing and leading), and Points for next level wraps inside its 169 x 65.
KIND_TEST(Game, LabelsLieWhereTheWindowTablePutsThem) {
  TGameScreen& G = Launch();
  G.PickWithMouse(WallAt67);
  // Ink where Game Over goes is not enough: until the game's window repaints it, the screen there still shows the
  // chooser that just closed. This level ends with nothing on the field but the labels.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TImage C = G.Client();
        return CountNot(GameOverOf(C), clWhite) > 30 &&
               FieldOf(C).Count(clWhite) + CountNot(LabelsOf(C), clWhite) == 400 * 400;
      },
      4s))
      << "the game ends";
  G.X.MoveTo(0, 0);
  const TImage C = G.Settled();
  const struct {
    const char* Label;
    int Left, Top;              // the label's corner in the table
    int AreaW, AreaH;           // where its text may lie, from its corner
    bool Wraps;
  } Labels[] = {
      {"lblGameover", 160, 80, 190, 36, false}, {"lblStart", 184, 120, 90, 36, false},
      {"lblScore", 416, 16, 184, 40, false},    {"lblLevel", 416, 64, 184, 40, false},
      {"lblptsfornext", 416, 112, 169, 65, true},
  };
  for (const auto& L : Labels) {
    SCOPED_TRACE(L.Label);
    // From a little above and to the left of the corner, to see ink that starts too early.
    constexpr int Margin = 6;
    const TBox Box = Ink(C.Crop(L.Left - Margin, L.Top - Margin, L.AreaW + Margin, L.AreaH + Margin));
    ASSERT_FALSE(Box.Empty()) << "no text";
    EXPECT_GE(Box.Left - Margin, 0);
    EXPECT_LE(Box.Left - Margin, 3);
    EXPECT_GE(Box.Top - Margin, 2);
    EXPECT_LE(Box.Top - Margin, 9);
    EXPECT_LT(Box.Right - Margin, L.AreaW);
    EXPECT_LT(Box.Bottom - Margin, L.AreaH);
    if (L.Wraps) {
      EXPECT_GT(Box.Bottom - Box.Top, 30) << "one line: the words did not wrap";
    }
  }
}

KIND_TEST(Game, TabDoesNothingAndSpaceStepsWithoutTurning) {
  TGameScreen& G = Launch();
  G.PickWithMouse(OpenField);
  const TImage First = G.WaitFirstPicture();
  G.Focus(G.Main);
  // In step with the game's own rhythm first, so that a step that comes at once stands out.
  auto C = G.WaitStep(First, 3s);
  ASSERT_TRUE(C);
  const auto Stepped = Clock::now();
  ASSERT_EQ(FieldCell(*C, 7, 7), ECell::Snake);
  G.X.Key("Tab");
  EXPECT_FALSE(G.WaitStep(*C, 500ms)) << "Tab made the snake step";
  C = G.WaitStep(*C, 2s);
  ASSERT_TRUE(C) << "the game stopped stepping";
  const long long Rhythm = MsSince(Stepped);
  EXPECT_GE(Rhythm, 750);
  EXPECT_LE(Rhythm, 1300);
  EXPECT_EQ(FieldCell(*C, 8, 7), ECell::Snake) << "Tab turned the snake";

  const auto Pressed = Clock::now();
  const TImage Next = G.Step(*C, "space");
  EXPECT_LT(MsSince(Pressed), 450) << "space did not step at once";
  EXPECT_EQ(FieldCell(Next, 9, 7), ECell::Snake) << "space turned the snake";
}

KIND_TEST(Game, UnreadableLevelShowsTheErrorBoxAndStartsNothing) {
  TGameScreen& G = Launch();
  const TImage Before = G.Settled();
  G.PickWithMouse(TooShort);
  auto Box = G.X.WaitFor("Coilrun", 5s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilrun\"";
  ASSERT_TRUE(AnswerErrorBox(G.X, *Box)) << "OK closes the box";
  EXPECT_TRUE(Session->App().Running());
  G.X.MoveTo(0, 0);
  EXPECT_TRUE(WaitUntil([&] { return G.Client() == Before; }, 1s)) << "the window did not come back as it was";
  EXPECT_FALSE(WaitUntil([&] { return G.Client() != Before; }, 1500ms)) << "a game started";
}

KIND_TEST(Game, MissingLevelsFolderShowsTheErrorBoxBeforeTheWindow) {
  fs::remove_all(Tree() / "Levels");
  TDisplay& X = Start();
  auto Box = X.WaitFor("Coilrun", 15s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilrun\"";
  EXPECT_FALSE(X.Find("Snake")) << "the main window showed before the error";
  ASSERT_TRUE(AnswerErrorBox(X, *Box));
  WaitMain();
  EXPECT_TRUE(Session->App().Running());
}

KIND_TEST(Game, KeyStormLeavesTheGameSteppingAtItsRhythm) {
  TGameScreen& G = Launch();
  G.PickWithMouse(OpenField);
  TImage F = FieldOf(G.WaitFirstPicture());
  G.Focus(G.Main);

  // Only Up and Right among the arrows: the snake then never reverses into its neck, and, shorter than
  // the field is wide, never meets its own body, so the game is still running after the storm.
  const KeySymbol Keys[] = {XK_Up,  XK_Right, XK_space, XK_a,    XK_Tab,     XK_Return,  XK_Escape,
                            XK_5,   XK_F1,    XK_Home,  XK_Next, XK_Shift_L, XK_Control_L, XK_Up,
                            XK_Right, XK_z,   XK_BackSpace, XK_Insert};
  std::mt19937 Random(6);
  constexpr int Taps = 3000;
  for (int I = 0; I < Taps; ++I) {
    const KeySymbol K = Keys[Random() % std::size(Keys)];
    G.X.KeyNoSync(K, true);
    G.X.KeyNoSync(K, false);
    if (I % 64 == 0) G.X.Flush();
  }
  G.X.Flush();

  // Once the storm has been taken in, steps must come at level 1's 900 ms again (not every 10 ms,
  // and not never). Steps come fast during the storm, so the field is compared raw, not settled.
  std::vector<long long> Intervals;
  auto Last = Clock::now();
  const auto Deadline = Clock::now() + 20s;
  while (Clock::now() < Deadline) {
    const TImage Old = F;
    // Under Wine the field stays as it was while the storm's keys wait in the queue (timer and paint come only when
    // no input is pending), and on a busy machine taking them in takes seconds: 2.7 to 5.8 s measured at a load of 8
    // on two cores. From then on a step is due every 900 ms.
    const Ms Limit = Intervals.empty() ? Ms(10s) : Ms(3s);
    ASSERT_TRUE(WaitUntil([&] { return (F = G.Field()) != Old; }, Limit, 5ms)) << "the game stopped stepping";
    Intervals.push_back(MsSince(Last));
    Last = Clock::now();
    const size_t N = Intervals.size();
    if (N >= 4 && Intervals[N - 1] > 500 && Intervals[N - 2] > 500 && Intervals[N - 3] > 500) break;
  }
  ASSERT_TRUE(Session->App().Running()) << "the game died";
  ASSERT_GE(Intervals.size(), 4u) << "the rhythm did not come back";
  for (size_t I = Intervals.size() - 3; I < Intervals.size(); ++I) {
    EXPECT_GE(Intervals[I], 700);
    EXPECT_LE(Intervals[I], 1200);
  }
  std::cout << "key storm: " << 2 * Taps << " key events; then steps every " << Intervals[Intervals.size() - 3]
            << ", " << Intervals[Intervals.size() - 2] << ", " << Intervals.back() << " ms\n";
}

// Each window the game shows offers our icon and the window class its menu entry names, by which a taskbar puts
// it with that entry: the Linux desktop's. The Windows programs' icon is a resource of theirs, checked in the
// Windows build's own tests.
TEST(GameDesktopE2E, EveryWindowCarriesOurIconAndTheMenuEntrysClass) {
  const std::string Id = "io.github.coilrun.Coilrun";
  const std::string Class = DesktopEntryValue(SourceDir() / "share/applications" / (Id + ".desktop"), "StartupWMClass");
  ASSERT_FALSE(Class.empty()) << "the menu entry names no StartupWMClass";
  TTempDir Work;
  const fs::path Levels = Work.Path() / "Levels";
  fs::create_directories(Levels);
  std::ofstream(Levels / "short.dat", std::ios::binary) << std::string(100, '\0');
  fs::create_directories(Work.Path() / "bin");
  fs::copy_file(BinDir() / "Coilrun", Work.Path() / "bin" / "Coilrun");
  TSession Session(EKind::Linux, Work.Path());
  Session.Launch(Work.Path() / "bin" / "Coilrun", Work.Path());
  TGameScreen G(Session);
  auto Check = [&](const TWindow& W) {
    EXPECT_TRUE(ShowsOurIcon(G.X, W.Id, Id)) << W.Title << ": " << G.X.Icons(W.Id).size() << " icons, not ours";
    EXPECT_EQ(G.X.Class(W.Id).second, Class) << W.Title;
  };
  Check(G.Main);
  const TWindow Chooser = G.OpenChooser();
  Check(Chooser);
  G.ClickEntry(Chooser, 0);
  G.ClickOk(Chooser);
  auto Box = G.X.WaitFor("Coilrun", 5s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilrun\"";
  Check(*Box);
  if (HasFailure()) std::cout << Session.Logs();
}

}  // namespace
