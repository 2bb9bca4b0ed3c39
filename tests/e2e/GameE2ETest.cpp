// The real Coilrun in a private X server: window, chooser, first picture, turns, food, walls, errors, a key storm.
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

// Where things are in the game's client area.
constexpr int FieldLeft = 9, FieldTop = 9;
// The part of the field that the Game Over and Start labels cover (client (160, 80) and (184, 120)),
// and each label's own part of it, clear of row 7 where the snake starts.
constexpr int LabelsLeft = 150, LabelsTop = 75, LabelsW = 200, LabelsH = 78;
constexpr int GameOverLeft = 155, GameOverTop = 78, GameOverW = 190, GameOverH = 38;
constexpr int StartLeft = 180, StartTop = 118, StartW = 90, StartH = 30;

// The levels of our test tree, in the order the chooser lists them.
enum ELevel { OpenField, MarkedCorner, FoodRing, WallAhead3, WallAt67, TooShort };

class GameE2E : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Tree() / "bin");
    fs::copy_file(BinDir() / "Coilrun", Tree() / "bin" / "Coilrun");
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
  TDisplay& X() { return Session->X(); }

  void Start() {
    Session = std::make_unique<TSession>(Work.Path());
    Session->Launch(Tree() / "bin" / "Coilrun", Work.Path());
  }
  void Launch() {
    Start();
    WaitMain();
  }
  void WaitMain() {
    auto W = X().WaitFor("Snake", 15s);
    Require(W.has_value(), "the window \"Snake\" appears");
    Main = *W;
    // Mapped is not yet painted: until then the window shows the black of the screen behind it.
    Require(WaitUntil([&] { return Painted(Client()); }, 10s), "the window paints its frame and blank field");
  }
  static bool Painted(const TImage& C) {
    return C.At(2, 2) != clBlack && C.At(8, 8) == clBlack && C.At(20, 20) == clWhite;
  }

  TImage Client() { return X().Grab(Main.X, Main.Y, Main.W, Main.H); }
  TImage Field() { return X().Grab(Main.X + FieldLeft, Main.Y + FieldTop, 400, 400); }
  static TImage FieldOf(const TImage& C) { return C.Crop(FieldLeft, FieldTop, 400, 400); }
  static TImage LabelsOf(const TImage& C) { return C.Crop(LabelsLeft, LabelsTop, LabelsW, LabelsH); }
  static TImage GameOverOf(const TImage& C) { return C.Crop(GameOverLeft, GameOverTop, GameOverW, GameOverH); }
  static TImage StartOf(const TImage& C) { return C.Crop(StartLeft, StartTop, StartW, StartH); }
  static TImage ScoreOf(const TImage& C) { return C.Crop(416, 16, 184, 40); }
  TImage Settled() { return X().GrabSettled(Main.X, Main.Y, Main.W, Main.H); }

  TWindow OpenChooser() {
    X().Click(Main.X + 184 + 15, Main.Y + 120 + 12);
    auto C = X().WaitFor("Choose Level!!!", 5s);
    Require(C.has_value(), "clicking Start shows the chooser");
    return *C;
  }
  // Picks an entry of the chooser with the mouse and clicks Ok; returns when Ok was clicked.
  Clock::time_point PickWithMouse(int Entry) {
    const TWindow Chooser = OpenChooser();
    X().Click(Chooser.X + 40, Chooser.Y + 16 + 13 * Entry);
    X().Click(Chooser.X + 16 + 37, Chooser.Y + 152 + 12);
    const auto Picked = Clock::now();
    Require(X().WaitGone(Chooser.Id, 5s), "Ok closes the chooser");
    return Picked;
  }
  // Waits for the first picture of a game: the snake's head at (6, 7). Returns the whole window.
  TImage WaitFirstPicture() {
    Require(WaitUntil([&] { return GameCell(Field(), 6, 7) == ECell::Snake; }, 5s),
            "the snake appears with its head at (6, 7)");
    return Settled();
  }
  // Waits until the field differs from the one in Before, i.e. the game has stepped; returns the window.
  std::optional<TImage> WaitStep(const TImage& Before, Ms Timeout) {
    const TImage Old = FieldOf(Before);
    if (!WaitUntil([&] { return Field() != Old; }, Timeout)) return std::nullopt;
    return Settled();
  }
  TImage Step(const TImage& Before, const std::string& Key) {
    X().Key(Key);
    auto C = WaitStep(Before, 2s);
    Require(C.has_value(), "the key \"" + Key + "\" makes the snake step");
    return *C;
  }
  void Focus(const TWindow& W) { Require(X().Focus(W.Id), "the window \"" + W.Title + "\" takes the focus"); }

  // A cell of the field in a picture of the whole window.
  static ECell Cell(const TImage& C, int X, int Y) { return GameCell(C, X, Y, FieldLeft, FieldTop); }
  static int Count(const TImage& C, ECell Kind) {
    int N = 0;
    for (int X = 0; X < GridSize; ++X)
      for (int Y = 0; Y < GridSize; ++Y) N += Cell(C, X, Y) == Kind;
    return N;
  }

  TTempDir Work;
  std::unique_ptr<TSession> Session;
  TWindow Main;
};

TEST_F(GameE2E, MainWindowIsSnakeCentredFixedAndBlank) {
  Launch();
  EXPECT_EQ(Main.W, 600);
  EXPECT_EQ(Main.H, 417);
  EXPECT_NEAR(Main.X, (X().Width() - 600) / 2, 1);
  EXPECT_NEAR(Main.Y, (X().Height() - 417) / 2, 1);
  auto Hints = X().NormalHints(Main.Id);
  ASSERT_TRUE(Hints.has_value());
  ASSERT_TRUE(Hints->HasMin && Hints->HasMax) << "no size limits: resizable";
  EXPECT_EQ(Hints->MinW, 600);
  EXPECT_EQ(Hints->MaxW, 600);
  EXPECT_EQ(Hints->MinH, 417);
  EXPECT_EQ(Hints->MaxH, 417);

  const TImage C = Settled();
  // The frame around the field, white inside: no picture before the first game.
  EXPECT_EQ(C.At(8, 8), clBlack);
  EXPECT_EQ(C.At(409, 409), clBlack);
  EXPECT_EQ(C.At(8 + 200, 409), clBlack);
  EXPECT_EQ(FieldOf(C).Count(clWhite) + CountNot(LabelsOf(C), clWhite), 400 * 400) << "only the Start label on white";
  EXPECT_GT(CountNot(StartOf(C), clWhite), 30) << "the Start label shows";
  EXPECT_EQ(CountNot(GameOverOf(C), clWhite), 0) << "the Game Over label shows";
}

TEST_F(GameE2E, KeyboardPickShowsTheSnakeAfterASecondAndArrowsTurnIt) {
  Launch();
  const TWindow Chooser = OpenChooser();
  EXPECT_EQ(Chooser.X, 477);
  EXPECT_EQ(Chooser.Y, 239);
  EXPECT_EQ(Chooser.W, 188);
  EXPECT_EQ(Chooser.H, 185);
  Focus(Chooser);
  X().Key("Down");
  X().Key("Return");
  const auto Picked = Clock::now();
  ASSERT_TRUE(X().WaitGone(Chooser.Id, 5s)) << "Enter presses Ok";

  const TImage First = WaitFirstPicture();
  const long long Delay = MsSince(Picked);
  // The first step of the first game comes a second after Start: the chooser's keys are not the game's.
  EXPECT_GE(Delay, 900);
  EXPECT_LE(Delay, 3000);
  for (int X : {4, 5, 6}) EXPECT_EQ(Cell(First, X, 7), ECell::Snake) << X;
  EXPECT_EQ(Cell(First, 0, 0), ECell::Wall) << "the second entry (Down) was loaded";
  EXPECT_EQ(Count(First, ECell::Food), 1);

  Focus(Main);
  const auto Up = Clock::now();
  TImage C = Step(First, "Up");
  EXPECT_LT(MsSince(Up), 600) << "an arrow key steps at once";
  EXPECT_EQ(Cell(C, 6, 6), ECell::Snake);
  EXPECT_EQ(Cell(C, 6, 7), ECell::Snake);
  C = Step(C, "Left");
  EXPECT_EQ(Cell(C, 5, 6), ECell::Snake);
  EXPECT_EQ(Cell(C, 6, 6), ECell::Snake);
}

TEST_F(GameE2E, CancelInTheChooserStartsNothing) {
  Launch();
  const TImage Before = Settled();
  const TWindow Chooser = OpenChooser();
  X().Click(Chooser.X + 104 + 37, Chooser.Y + 152 + 12);
  ASSERT_TRUE(X().WaitGone(Chooser.Id, 5s));
  X().MoveTo(0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Client() == Before; }, 1s)) << "the window did not come back as it was";
  EXPECT_FALSE(WaitUntil([&] { return Client() != Before; }, 1500ms)) << "something changed after Cancel";
}

TEST_F(GameE2E, EatingFoodScores) {
  Launch();
  const TImage AtStart = ScoreOf(Settled());
  PickWithMouse(FoodRing);
  TImage C = WaitFirstPicture();
  ASSERT_EQ(Cell(C, 10, 3), ECell::Wall) << "the ring level was loaded";
  Focus(Main);
  // Food can only be in row 7, so the snake running round it must reach the food. The first step may
  // already have eaten; then the score before is the label's text before any game.
  TImage Before = Count(C, ECell::Snake) == 3 ? ScoreOf(C) : AtStart;
  for (int Steps = 0; Count(C, ECell::Snake) == 3 && Steps < 20; ++Steps) {
    Before = ScoreOf(C);
    C = Step(C, "space");
    if (Count(C, ECell::Snake) == 3) {
      EXPECT_EQ(ScoreOf(C), Before) << "the score changed without food";
    }
  }
  ASSERT_EQ(Count(C, ECell::Snake), 4) << "the snake grew by one cell";
  const TImage After = ScoreOf(C);
  EXPECT_NE(After, Before);
  // "Score: 150" is longer than "Score: 0" (and "Score:").
  EXPECT_GT(Ink(After).Width(), Ink(Before).Width() + 10);
}

TEST_F(GameE2E, RunningIntoAWallEndsTheGame) {
  Launch();
  PickWithMouse(WallAhead3);
  TImage C = WaitFirstPicture();
  Focus(Main);
  C = Step(C, "space");
  C = Step(C, "space");
  ASSERT_EQ(Cell(C, 8, 7), ECell::Snake);
  ASSERT_EQ(Cell(C, 9, 7), ECell::Wall);
  const TImage Before = C;
  X().Key("space");
  ASSERT_TRUE(WaitUntil([&] { return LabelsOf(Client()) != LabelsOf(Before); }, 2s)) << "the game did not end";
  const TImage After = Settled();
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
  EXPECT_FALSE(WaitUntil([&] { return Client() != After; }, 1200ms)) << "the game went on after the crash";
  // Start is back and works.
  const TWindow Chooser = OpenChooser();
  X().Click(Chooser.X + 104 + 37, Chooser.Y + 152 + 12);
  EXPECT_TRUE(X().WaitGone(Chooser.Id, 5s));
}

TEST_F(GameE2E, WallAtTheFirstCellAheadEndsTheGameWithNothingDrawn) {
  Launch();
  ASSERT_GT(CountNot(StartOf(Settled()), clWhite), 30) << "Start shows";
  const auto Picked = PickWithMouse(WallAt67);
  ASSERT_TRUE(WaitUntil([&] { return Field().Count(clWhite) == 400 * 400; }, 900ms))
      << "the labels hide and the field stays blank";
  EXPECT_LT(MsSince(Picked), 900);
  ASSERT_TRUE(WaitUntil([&] { return CountNot(LabelsOf(Client()), clWhite) > 30; }, 4s)) << "the game did not end";
  EXPECT_GE(MsSince(Picked), 800) << "the game ended before its first step was due";
  const TImage C = Settled();
  EXPECT_GT(CountNot(GameOverOf(C), clWhite), 30) << "Game Over does not show";
  EXPECT_GT(CountNot(StartOf(C), clWhite), 30) << "Start does not show";
  EXPECT_EQ(FieldOf(C).Count(clWhite) + CountNot(LabelsOf(C), clWhite), 400 * 400)
      << "something of the game was drawn";
  EXPECT_EQ(Cell(C, 6, 7), ECell::Empty) << "the level's wall was drawn";
}

TEST_F(GameE2E, TabDoesNothingAndSpaceStepsWithoutTurning) {
  Launch();
  PickWithMouse(OpenField);
  const TImage First = WaitFirstPicture();
  Focus(Main);
  // In step with the game's own rhythm first, so that a step that comes at once stands out.
  auto C = WaitStep(First, 3s);
  ASSERT_TRUE(C);
  const auto Stepped = Clock::now();
  ASSERT_EQ(Cell(*C, 7, 7), ECell::Snake);
  X().Key("Tab");
  EXPECT_FALSE(WaitStep(*C, 500ms)) << "Tab made the snake step";
  C = WaitStep(*C, 2s);
  ASSERT_TRUE(C) << "the game stopped stepping";
  const long long Rhythm = MsSince(Stepped);
  EXPECT_GE(Rhythm, 750);
  EXPECT_LE(Rhythm, 1300);
  EXPECT_EQ(Cell(*C, 8, 7), ECell::Snake) << "Tab turned the snake";

  const auto Pressed = Clock::now();
  const TImage Next = Step(*C, "space");
  EXPECT_LT(MsSince(Pressed), 450) << "space did not step at once";
  EXPECT_EQ(Cell(Next, 9, 7), ECell::Snake) << "space turned the snake";
}

// Each window the game shows offers our icon and the window class its menu entry names, by which a taskbar puts
// it with that entry.
TEST_F(GameE2E, EveryWindowCarriesOurIconAndTheMenuEntrysClass) {
  const std::string Id = "io.github.coilrun.Coilrun";
  const std::string Class = DesktopEntryValue(SourceDir() / "share/applications" / (Id + ".desktop"), "StartupWMClass");
  ASSERT_FALSE(Class.empty()) << "the menu entry names no StartupWMClass";
  auto Check = [&](const TWindow& W) {
    EXPECT_TRUE(ShowsOurIcon(X(), W.Id, Id)) << W.Title << ": " << X().Icons(W.Id).size() << " icons, not ours";
    EXPECT_EQ(X().Class(W.Id).second, Class) << W.Title;
  };
  Launch();
  Check(Main);
  const TWindow Chooser = OpenChooser();
  Check(Chooser);
  X().Click(Chooser.X + 40, Chooser.Y + 16 + 13 * TooShort);
  X().Click(Chooser.X + 16 + 37, Chooser.Y + 152 + 12);
  auto Box = X().WaitFor("Coilrun", 5s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilrun\"";
  Check(*Box);
}

TEST_F(GameE2E, UnreadableLevelShowsTheErrorBoxAndStartsNothing) {
  Launch();
  const TImage Before = Settled();
  PickWithMouse(TooShort);
  auto Box = X().WaitFor("Coilrun", 5s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilrun\"";
  Focus(*Box);
  X().Key("Return");
  ASSERT_TRUE(X().WaitGone(Box->Id, 5s)) << "OK closes the box";
  EXPECT_TRUE(Session->App().Running());
  X().MoveTo(0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Client() == Before; }, 1s)) << "the window did not come back as it was";
  EXPECT_FALSE(WaitUntil([&] { return Client() != Before; }, 1500ms)) << "a game started";
}

TEST_F(GameE2E, MissingLevelsFolderShowsTheErrorBoxBeforeTheWindow) {
  fs::remove_all(Tree() / "Levels");
  Start();
  auto Box = X().WaitFor("Coilrun", 15s);
  ASSERT_TRUE(Box) << "an error box captioned \"Coilrun\"";
  EXPECT_FALSE(X().Find("Snake")) << "the main window showed before the error";
  Focus(*Box);
  X().Key("Return");
  ASSERT_TRUE(X().WaitGone(Box->Id, 5s));
  WaitMain();
  EXPECT_TRUE(Session->App().Running());
}

TEST_F(GameE2E, KeyStormLeavesTheGameSteppingAtItsRhythm) {
  Launch();
  PickWithMouse(OpenField);
  TImage F = FieldOf(WaitFirstPicture());
  Focus(Main);

  // Only Up and Right among the arrows: the snake then never reverses into its neck, and, shorter than
  // the field is wide, never meets its own body, so the game is still running after the storm.
  const KeySymbol Keys[] = {XK_Up,  XK_Right, XK_space, XK_a,    XK_Tab,     XK_Return,  XK_Escape,
                            XK_5,   XK_F1,    XK_Home,  XK_Next, XK_Shift_L, XK_Control_L, XK_Up,
                            XK_Right, XK_z,   XK_BackSpace, XK_Insert};
  std::mt19937 Random(6);
  constexpr int Taps = 3000;
  for (int I = 0; I < Taps; ++I) {
    const KeySymbol K = Keys[Random() % std::size(Keys)];
    X().KeyNoSync(K, true);
    X().KeyNoSync(K, false);
    if (I % 64 == 0) X().Flush();
  }
  X().Flush();

  // Once the storm has been taken in, steps must come at level 1's 900 ms again (not every 10 ms,
  // and not never). Steps come fast during the storm, so the field is compared raw, not settled.
  std::vector<long long> Intervals;
  auto Last = Clock::now();
  const auto Deadline = Clock::now() + 20s;
  while (Clock::now() < Deadline) {
    const TImage Old = F;
    ASSERT_TRUE(WaitUntil([&] { return (F = Field()) != Old; }, 3s, 5ms)) << "the game stopped stepping";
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

}  // namespace
