// Coilrun's main window driven as a player drives it on every layer: the road of one game, the chooser's ways out,
// the keys and the timer's steps, the labels, Game Over, and a level that cannot be read.
#include "GameWindows.h"

#include <chrono>

#include "GameRules.h"

namespace GameTest {
namespace {

constexpr int VK_SHIFT = 16, VK_CONTROL = 17;

enum THeading { hRight, hUp, hDown };

int KeyOf(THeading H) { return H == hRight ? VK_RIGHT : H == hUp ? VK_UP : VK_DOWN; }

// Levels as the chooser lists them: a.dat, b.DAT, c.dat, d.dat.
constexpr int TopWallLevel = 0;    // a wall all along row 0
constexpr int OpenLevel = 1;
constexpr int WallAheadLevel = 2;  // a wall at (6, 7), the first cell the snake enters
constexpr int ShortLevel = 3;      // 10 bytes: unreadable

class MainWindow : public GameWindows {
 protected:
  void SetUp() override {
    GameWindows::SetUp();
    TLevelGrid TopWall{};
    for (int X = 0; X < GridSize; ++X) TopWall[X][0] = ccWall;
    SaveTestLevel("a.dat", TopWall);
    SaveTestLevel("b.DAT", TLevelGrid{});
    TLevelGrid WallAhead{};
    WallAhead[6][7] = ccWall;
    SaveTestLevel("c.dat", WallAhead);
    WriteBytes("d.dat", "0123456789");
    WriteBytes("readme.txt", "not a level");
    ListTestLevels();
  }

  std::string Score() const { return Form1->lblScore.Caption(); }
  std::string Level() const { return Form1->lblLevel.Caption(); }

  // Presses Key (none when 0), ticks once, and finds the head: the one cell that turned green.
  TGridPoint Step(int Key) {
    const TLevelGrid Before = Form1->imgField.HasPicture() ? Picture() : TLevelGrid{};
    if (Key) Press({Key});
    Tick();
    std::vector<TGridPoint> New;
    for (TGridPoint P : CellsHolding(Picture(), ccBody))
      if (Before[P.X][P.Y] != ccBody) New.push_back(P);
    EXPECT_EQ(New.size(), 1u) << "one cell turns green per step";
    return New.empty() ? TGridPoint{-1, -1} : New.front();
  }

  // Ends the game running: a turn back into the neck.
  void TurnBack(int Key) {
    Press({Key});
    Tick();
    ASSERT_TRUE(Form1->lblGameover.Visible());
  }

  // Starts a game on Entry and takes its first step. Food may land on (6, 7) and be eaten at once; then that game
  // is ended and another started, so that the first picture is the plain one.
  void StartAndFirstStep(int Entry) {
    for (int Try = 0; Try < 20; ++Try) {
      ClickStartAndOk(Entry);
      Tick();
      if (Score() == "Score: 0") {
        Head = {6, 7};
        Heading = hRight;
        return;
      }
      ASSERT_NO_FATAL_FAILURE(TurnBack(VK_LEFT));
    }
    FAIL() << "food landed on (6, 7) in every try";
  }

  // Steers to the food without ever reversing or crossing row 0, and eats it.
  void EatOne() {
    for (int I = 0; I < 100; ++I) {
      const std::vector<TGridPoint> Food = CellsHolding(Picture(), ccFood);
      ASSERT_EQ(Food.size(), 1u);
      const TGridPoint F = Food.front();
      THeading Want = Head.X != F.X ? hRight : F.Y < Head.Y ? hUp : hDown;
      if ((Want == hUp && Heading == hDown) || (Want == hDown && Heading == hUp)) Want = hRight;
      // A key only where the heading changes: keys cost a layer's input round trip.
      Head = Step(Want == Heading ? 0 : KeyOf(Want));
      Heading = Want;
      ASSERT_FALSE(Form1->lblGameover.Visible());
      if (Head == F) return;
    }
    FAIL() << "the food was not reached";
  }

  // Runs up into the wall along row 0 and checks that the step that hits it draws nothing.
  void CrashIntoTopWall() {
    if (Heading == hDown) {
      Head = Step(VK_RIGHT);
      Heading = hRight;
    }
    if (Heading != hUp) Press({VK_UP});
    Heading = hUp;
    for (int I = 0; I < GridSize; ++I) {
      const std::vector<uint32_t> Last = PictureBits();
      const std::string LastScore = Score(), LastLevel = Level();
      Tick();
      if (Form1->lblGameover.Visible()) {
        EXPECT_TRUE(Form1->lblStart.Visible());
        EXPECT_EQ(PictureBits(), Last) << "the last picture stays";
        EXPECT_EQ(Score(), LastScore);
        EXPECT_EQ(Level(), LastLevel);
        return;
      }
    }
    FAIL() << "the wall was not reached";
  }

  TGridPoint Head{};
  THeading Heading = hRight;
};

TEST_F(MainWindow, StartsShowingStartOnABlankField) {
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_FALSE(Form1->lblGameover.Visible());
  EXPECT_FALSE(Form1->imgField.HasPicture());
  EXPECT_FALSE(Form1->Timer1.Enabled());
  EXPECT_EQ(Form1->Timer1.Interval(), 1000);
  EXPECT_EQ(Form1->Caption(), "Snake");
  EXPECT_EQ(Score(), "Score:");
  EXPECT_EQ(Level(), "Level:");
  EXPECT_EQ(Form1->lblptsfornext.Caption(), "Points for next level:");
  EXPECT_EQ(Form2->Caption(), "Choose Level!!!");
  EXPECT_EQ(CursorAt(*Form1, 190, 126), crHandPoint) << "over Start";
  EXPECT_TRUE(Shown.Boxes.empty());
}

// The two windows' client areas and controls where a player sees them; a label sized to its text keeps its place.
TEST_F(MainWindow, WindowsAreLaidOutAsDrawn) {
  const struct {
    const char* Name;
    TControl& Control;
    TRect Expected;  // Right and Bottom 0: sized to its text
  } Cases[] = {
      {"shPozadina", Form1->shPozadina, {8, 8, 410, 410}},
      {"imgField", Form1->imgField, {9, 9, 409, 409}},
      {"lblScore", Form1->lblScore, {416, 16, 0, 0}},
      {"lblLevel", Form1->lblLevel, {416, 64, 0, 0}},
      {"lblptsfornext", Form1->lblptsfornext, {416, 112, 585, 177}},
      {"lblStart", Form1->lblStart, {184, 120, 0, 0}},
      {"lblGameover", Form1->lblGameover, {160, 80, 0, 0}},
      {"FileLstBox", Form2->FileLstBox, {8, 8, 177, 137}},
      {"btnOk", Form2->btnOk, {16, 152, 91, 177}},
      {"btnCancel", Form2->btnCancel, {104, 152, 179, 177}},
  };
  // Game Over and the chooser as a player sees them: shown.
  Form1->lblGameover.Show();
  ShowActive(*Form2);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRect B = BoundsOf(C.Control);
    EXPECT_EQ(B.Left, C.Expected.Left);
    EXPECT_EQ(B.Top, C.Expected.Top);
    if (C.Expected.Right) {
      EXPECT_EQ(B.Right, C.Expected.Right);
      EXPECT_EQ(B.Bottom, C.Expected.Bottom);
    } else {
      EXPECT_GT(B.Right - B.Left, 20);
      EXPECT_GT(B.Bottom - B.Top, 10);
    }
  }
  const struct {
    const char* Name;
    TForm& Form;
    int Width, Height;
  } Clients[] = {{"Form1", *Form1, 600, 417}, {"Form2", *Form2, 188, 185}};
  for (const auto& C : Clients) {
    const TShot Shot = ScreenShot(C.Form);
    EXPECT_EQ(Shot.Width, C.Width) << C.Name;
    EXPECT_EQ(Shot.Height, C.Height) << C.Name;
  }
  Form2->Hide();
}

TEST_F(MainWindow, RoadOfOneGame) {
  ClickStart([] {
    EXPECT_EQ(Form2->FileLstBox.Items(), (std::vector<std::string>{"a.dat", "b.DAT", "c.dat", "d.dat"}));
    EXPECT_EQ(RowsShown(Form2->FileLstBox), (std::vector<std::string>{"a.dat", "b.DAT", "c.dat", "d.dat"}));
    EXPECT_EQ(Form2->FileLstBox.ItemIndex(), 0);
    ClickOn(*Form2, Form2->btnOk);
  });
  EXPECT_EQ(Form2->ChosenFile, Levels + "a.dat");
  // Started, but nothing drawn until the first step, which comes a full second later.
  EXPECT_FALSE(Form1->lblStart.Visible());
  EXPECT_FALSE(Form1->lblGameover.Visible());
  EXPECT_TRUE(Form1->Timer1.Enabled());
  EXPECT_EQ(Form1->Timer1.Interval(), 1000);
  EXPECT_FALSE(Form1->imgField.HasPicture());

  Tick();
  if (Score() != "Score: 0") {  // food on (6, 7), eaten at once: begin again
    ASSERT_NO_FATAL_FAILURE(TurnBack(VK_LEFT));
    ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(TopWallLevel));
  }
  EXPECT_EQ(Form1->Timer1.Interval(), 900);
  const TLevelGrid Seen = Picture();
  EXPECT_EQ(CellsHolding(Seen, ccBody), (std::vector<TGridPoint>{{4, 7}, {5, 7}, {6, 7}}));
  EXPECT_EQ(CellsHolding(Seen, ccFood).size(), 1u);
  EXPECT_EQ(CellsHolding(Seen, ccWall).size(), std::size_t(GridSize));
  for (int X = 0; X < GridSize; ++X) EXPECT_EQ(Seen[X][0], ccWall);
  EXPECT_EQ(Score(), "Score: 0");
  EXPECT_EQ(Level(), "Level: 1");
  EXPECT_EQ(Form1->lblptsfornext.Caption(), "Points for next level: 600");

  // An arrow key turns and brings the step at once; the step restores the level's interval.
  Press({VK_DOWN});
  EXPECT_EQ(Form1->Timer1.Interval(), 10);
  Head = Step(0);
  Heading = hDown;
  EXPECT_EQ(Head, (TGridPoint{6, 8}));
  EXPECT_EQ(Form1->Timer1.Interval(), 900);

  int Length = 3;
  for (const char* Expected : {"Score: 150", "Score: 300"}) {
    ASSERT_NO_FATAL_FAILURE(EatOne());
    Length += 1;
    EXPECT_EQ(CellsHolding(Picture(), ccBody).size(), std::size_t(Length));
    EXPECT_EQ(Score(), Expected);
    EXPECT_EQ(Level(), "Level: 1");
  }

  ASSERT_NO_FATAL_FAILURE(CrashIntoTopWall());
  EXPECT_TRUE(Form1->Timer1.Enabled()) << "stays on, ticking idly";
  EXPECT_TRUE(Shown.Boxes.empty());
}

// Cancel and the caption's close button both back out: nothing chosen, nothing started; Esc is not bound to Cancel.
TEST_F(MainWindow, BackingOutOfTheChooserStartsNothing) {
  const struct {
    const char* Way;
    std::function<void()> Act;
  } WaysOut[] = {
      {"Cancel", [] { ClickOn(*Form2, Form2->btnCancel); }},
      {"close button", [] { CloseByCaption(*Form2); }},
      {"Esc, then Cancel",
       [] {
         const int Index = Form2->FileLstBox.ItemIndex();
         // Down marks the end of what the Esc may have done.
         PressKeys({VK_ESCAPE});
         PressKeys({VK_DOWN});
         ASSERT_TRUE(WaitUntil([&] { return Form2->FileLstBox.ItemIndex() != Index; }));
         EXPECT_TRUE(Form2->Visible()) << "Esc closed the chooser";
         ClickOn(*Form2, Form2->btnCancel);
       }},
  };
  for (const auto& W : WaysOut) {
    SCOPED_TRACE(W.Way);
    ClickStart(W.Act);
    EXPECT_EQ(Form2->ChosenFile, "");
    EXPECT_FALSE(Form2->Confirmed);
    EXPECT_TRUE(Form1->lblStart.Visible());
    EXPECT_FALSE(Form1->Timer1.Enabled());
    EXPECT_FALSE(Form1->imgField.HasPicture());
  }
  EXPECT_TRUE(Shown.Boxes.empty());
}

TEST_F(MainWindow, BackingOutAfterAGameKeepsItsPicture) {
  ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(OpenLevel));
  ASSERT_NO_FATAL_FAILURE(TurnBack(VK_LEFT));
  const std::vector<uint32_t> Last = PictureBits();
  const std::string LastScore = Score();

  ClickStart([] { ClickOn(*Form2, Form2->btnCancel); });
  EXPECT_EQ(Form2->ChosenFile, "") << "the last game's choice is forgotten";
  EXPECT_EQ(PictureBits(), Last);
  EXPECT_EQ(Score(), LastScore);
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_TRUE(Form1->lblGameover.Visible());
  Tick();
  EXPECT_EQ(PictureBits(), Last) << "no game runs";
}

// The chooser keeps its selection across showings, and Ok after an earlier Cancel still chooses.
TEST_F(MainWindow, OkAfterCancelReturnsTheSelection) {
  ClickStart([] {
    Form2->FileLstBox.SetItemIndex(OpenLevel);
    ClickOn(*Form2, Form2->btnCancel);
  });
  ASSERT_EQ(Form2->ChosenFile, "");
  ClickStart([] {
    EXPECT_EQ(Form2->FileLstBox.ItemIndex(), OpenLevel);
    ClickOn(*Form2, Form2->btnOk);
  });
  EXPECT_EQ(Form2->ChosenFile, Levels + "b.DAT");
  EXPECT_TRUE(Form2->Confirmed);
  EXPECT_FALSE(Form1->lblStart.Visible());
  EXPECT_TRUE(Form1->Timer1.Enabled());
}

// Every showing hands the list the keyboard: Up and Down move the selection and Enter presses Ok, also when the
// mouse clicked a button the time before (a clicked button keeps the focus, and would take Enter itself).
TEST_F(MainWindow, KeysReachTheListOnEveryShowing) {
  auto Keys = [](std::vector<int> Keys) {
    return [Keys] {
      for (const int Key : Keys) PressKeys({Key});
    };
  };
  auto Click = [](TButton TForm2::*Button) { return [Button] { ClickOn(*Form2, Form2->*Button); }; };
  // One showing after another, each with the selection the one before left.
  const struct {
    const char* Way;
    std::function<void()> Act;
    const char* Chosen;  // empty: nothing
  } Showings[] = {
      {"Down, Enter", Keys({VK_DOWN, VK_RETURN}), "b.DAT"},
      {"Cancel clicked", Click(&TForm2::btnCancel), ""},
      {"Enter", Keys({VK_RETURN}), "b.DAT"},
      {"Ok clicked", Click(&TForm2::btnOk), "b.DAT"},
      {"Up, Enter", Keys({VK_UP, VK_RETURN}), "a.dat"},
      {"Cancel clicked", Click(&TForm2::btnCancel), ""},
      {"Down, Down, Enter", Keys({VK_DOWN, VK_DOWN, VK_RETURN}), "c.dat"},
  };
  for (const auto& S : Showings) {
    SCOPED_TRACE(S.Way);
    ClickStart(S.Act);
    EXPECT_EQ(Form2->ChosenFile, *S.Chosen ? Levels + S.Chosen : "");
  }
}

TEST_F(MainWindow, WallAheadEndsTheGameAtTheFirstStepDrawingNothing) {
  ClickStartAndOk(WallAheadLevel);
  ASSERT_FALSE(Form1->lblStart.Visible());
  Tick();
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_TRUE(Form1->lblGameover.Visible());
  EXPECT_FALSE(Form1->imgField.HasPicture()) << "the blank field stays";
  EXPECT_EQ(Score(), "Score:");
  EXPECT_EQ(Level(), "Level:");
}

TEST_F(MainWindow, WallAheadAfterAGameLeavesTheOldPicture) {
  ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(OpenLevel));
  Head = Step(VK_DOWN);
  ASSERT_NO_FATAL_FAILURE(TurnBack(VK_UP));
  const std::vector<uint32_t> Last = PictureBits();

  ClickStartAndOk(WallAheadLevel);
  EXPECT_FALSE(Form1->lblGameover.Visible());
  Tick();
  EXPECT_TRUE(Form1->lblGameover.Visible());
  EXPECT_EQ(PictureBits(), Last);
}

// Every key that reaches the window hastens the next step; only the arrows turn; Tab and Shift+Tab never reach it.
TEST_F(MainWindow, KeysDuringPlay) {
  const struct {
    const char* Name;
    std::initializer_list<int> Pressed;
    std::vector<int> Arrive;
    TGridPoint NextHead;  // from (6, 7) heading right
  } Cases[] = {
      {"Space", {VK_SPACE}, {VK_SPACE}, {7, 7}},
      {"letter", {'A'}, {'A'}, {7, 7}},
      {"Up", {VK_UP}, {VK_UP}, {6, 6}},
      {"Down", {VK_DOWN}, {VK_DOWN}, {6, 8}},
      {"Right", {VK_RIGHT}, {VK_RIGHT}, {7, 7}},
      {"Shift", {VK_SHIFT}, {VK_SHIFT}, {7, 7}},
      {"Ctrl+Tab", {VK_CONTROL, VK_TAB},
       Layer.BrowserKeys ? std::vector<int>{VK_CONTROL} : std::vector<int>{VK_CONTROL, VK_TAB}, {7, 7}},
      {"Tab", {VK_TAB}, {}, {7, 7}},
      {"Shift+Tab", {VK_SHIFT, VK_TAB}, {VK_SHIFT}, {7, 7}},
  };
  constexpr int Marker = 'B';  // pressed after each case's keys, to know they have all come
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(OpenLevel));
    ASSERT_EQ(Form1->Timer1.Interval(), 900);
    Main->Keys.clear();
    ASSERT_TRUE(WaitUntil([] { return IsActive(*Form1); }));
    PressKeys(C.Pressed);
    PressKeys({Marker});
    ASSERT_TRUE(WaitUntil([&] { return !Main->Keys.empty() && Main->Keys.back() == Marker; }));
    std::vector<int> Arrived = Main->Keys;
    Arrived.pop_back();
    EXPECT_EQ(Arrived, C.Arrive);
    EXPECT_EQ(Form1->Timer1.Interval(), 10);
    EXPECT_EQ(Step(0), C.NextHead);
    ASSERT_NO_FATAL_FAILURE(TurnBack(C.NextHead.X == 7 ? VK_LEFT : C.NextHead.Y == 6 ? VK_DOWN : VK_UP));
  }
}

TEST_F(MainWindow, KeysBeforeAnyGameOnlySetTheInterval) {
  Press({VK_UP});
  EXPECT_EQ(Form1->Timer1.Interval(), 10);
  EXPECT_FALSE(Form1->Timer1.Enabled());
  // The first game's first step then comes 10 ms after Start, and the turn is forgotten: a game always sets out to
  // the right.
  ClickStartAndOk(OpenLevel);
  EXPECT_EQ(Form1->Timer1.Interval(), 10);
  Tick();
  const TLevelGrid Seen = Picture();
  EXPECT_EQ(Seen[6][7], ccBody);
  EXPECT_NE(Seen[5][6], ccBody);
}

TEST_F(MainWindow, NewGameAfterGameOverStartsAtLevelOneScoreZero) {
  ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(TopWallLevel));
  for (int Food = 0; Food < 4; ++Food) ASSERT_NO_FATAL_FAILURE(EatOne());
  ASSERT_EQ(Score(), "Score: 600");
  ASSERT_EQ(Level(), "Level: 2");
  EXPECT_EQ(Form1->lblptsfornext.Caption(), "Points for next level: 1200");
  ASSERT_NO_FATAL_FAILURE(CrashIntoTopWall());
  ASSERT_EQ(Form1->Timer1.Interval(), 800);

  ClickStartAndOk(TopWallLevel);
  // The timer runs on from the last game: Start neither restarts it nor sets its interval.
  EXPECT_EQ(Form1->Timer1.Interval(), 800);
  EXPECT_EQ(Level(), "Level: 2") << "labels change only at the first step";
  Tick();
  if (Score() == "Score: 0") {
    EXPECT_EQ(Level(), "Level: 1");
    EXPECT_EQ(Form1->lblptsfornext.Caption(), "Points for next level: 600");
    EXPECT_EQ(CellsHolding(Picture(), ccBody).size(), 3u);
    EXPECT_EQ(Form1->Timer1.Interval(), 900);
  } else {  // food on (6, 7): the first step ate it
    EXPECT_EQ(Score(), "Score: 150");
    EXPECT_EQ(Level(), "Level: 1");
  }
}

TEST_F(MainWindow, UnreadableLevelShowsItsErrorAndStartsNothing) {
  std::string Expected;
  try {
    TLevelGrid G{};
    LoadLevel(Levels + "d.dat", G);
  } catch (const EInOutError& E) {
    Expected = E.what();
  }
  ASSERT_FALSE(Expected.empty());

  ClickStartAndOk(ShortLevel);
  ASSERT_EQ(Shown.Boxes.size(), 1u);
  EXPECT_EQ(Shown.Boxes[0].first, Layer.TestTitle);
  EXPECT_EQ(Shown.Boxes[0].second, ErrorBoxText(Expected));
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_FALSE(Form1->Timer1.Enabled());
  Tick();
  EXPECT_FALSE(Form1->imgField.HasPicture());
  EXPECT_EQ(Score(), "Score:");
}

TEST_F(MainWindow, EatingTheLastFoodTheBoardHasRoomForShowsThatBoardUnderGameOver) {
  // Walls everywhere but the snake's start and (6, 7), where the only food must land.
  TLevelGrid Full;
  for (auto& Column : Full) Column.fill(ccWall);
  for (int X = 3; X <= 6; ++X) Full[X][7] = ccEmpty;
  SaveTestLevel("e.dat", Full);
  ListTestLevels();
  ClickStartAndOk(4);
  Tick();
  EXPECT_TRUE(Form1->lblGameover.Visible());
  EXPECT_TRUE(Form1->lblStart.Visible());
  ASSERT_TRUE(Form1->imgField.HasPicture()) << "the board was not drawn";
  EXPECT_EQ(Picture()[6][7], ccBody) << "the head stands on the food it ate";
  EXPECT_EQ(Score(), "Score: 150");
}

// ---- the real timer ----

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point Start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
}

// The one test on the real timer: the first game's first step a second after Start, a later game's at the running
// timer's next tick, and a key's step at once.
TEST_F(MainWindow, RealTimerRhythm) {
  Form1->Timer1.OnTimer = TimerStep;
  ClickStartAndOk(WallAheadLevel);
  const auto Started = Clock::now();
  ASSERT_TRUE(WaitUntil([] { return Form1->lblGameover.Visible(); }));
  EXPECT_GE(MillisecondsSince(Started), 1000 - Layer.TimerEarly) << "the first step comes after 1000 ms";

  // That tick set level 1's 900 ms; half of it later a new game starts, and does not restart the timer.
  const auto Ticked = Clock::now();
  Pump(450);
  ClickStartAndOk(OpenLevel);
  ASSERT_TRUE(WaitUntil([] { return Form1->imgField.HasPicture(); }));
  EXPECT_LT(MillisecondsSince(Ticked), 900 + 450 - Layer.TimerEarly)
      << "the first step comes at the running timer's next tick";

  const std::vector<uint32_t> First = PictureBits();
  const auto Pressed = Clock::now();
  Press({VK_SPACE});
  ASSERT_TRUE(WaitUntil([&] { return PictureBits() != First; }));
  EXPECT_LT(MillisecondsSince(Pressed), 900 - Layer.TimerEarly) << "a key brings the step before the level's 900 ms";
  EXPECT_EQ(Form1->Timer1.Interval(), 900);
}

}  // namespace
}  // namespace GameTest
