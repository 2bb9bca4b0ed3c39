// The main window driven by real clicks and keys: the road of one game, the chooser's ways out, the keys and the timer.
#include "GameWindowTest.h"

#include <QKeyEvent>

#include "GameRules.h"

namespace GameTest {
namespace {

enum THeading { hRight, hUp, hDown };

int KeyOf(THeading H) { return H == hRight ? Qt::Key_Right : H == hUp ? Qt::Key_Up : Qt::Key_Down; }

// Levels as the chooser lists them: a.dat, b.DAT, c.dat, d.dat.
constexpr int TopWallLevel = 0;   // a wall all along row 0
constexpr int OpenLevel = 1;
constexpr int WallAheadLevel = 2; // a wall at (6, 7), the first cell the snake enters
constexpr int ShortLevel = 3;     // 10 bytes: unreadable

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

  // Presses QtKey (none when 0), ticks once, and finds the head: the one cell that turned green.
  TGridPoint Step(int QtKey) {
    TLevelGrid Before = Form1->imgField.HasPicture() ? Picture() : TLevelGrid{};
    if (QtKey) Press(QtKey);
    Tick();
    TLevelGrid After = Picture();
    std::vector<TGridPoint> New;
    for (TGridPoint P : CellsHolding(After, ccBody))
      if (Before[P.X][P.Y] != ccBody) New.push_back(P);
    EXPECT_EQ(New.size(), 1u) << "one cell turns green per step";
    return New.empty() ? TGridPoint{-1, -1} : New.front();
  }

  // Starts a game on Entry and takes its first step. Food may land on (6, 7) and be eaten at once;
  // then that game is ended (a turn back into the neck) and another started, so that the first
  // picture is the plain one.
  void StartAndFirstStep(int Entry) {
    for (int Try = 0; Try < 20; ++Try) {
      ClickStartAndOk(Entry);
      Tick();
      if (Score() == "Score: 0") {
        Head = {6, 7};
        Heading = hRight;
        return;
      }
      Press(Qt::Key_Left);
      Tick();
      ASSERT_TRUE(Form1->lblGameover.Visible());
    }
    FAIL() << "food landed on (6, 7) in every try";
  }

  // Steers to the food without ever reversing or crossing row 0, and eats it.
  void EatOne() {
    for (int I = 0; I < 100; ++I) {
      std::vector<TGridPoint> Food = CellsHolding(Picture(), ccFood);
      ASSERT_EQ(Food.size(), 1u);
      TGridPoint F = Food.front();
      THeading Want = Head.X != F.X ? hRight : F.Y < Head.Y ? hUp : hDown;
      if ((Want == hUp && Heading == hDown) || (Want == hDown && Heading == hUp)) Want = hRight;
      Head = Step(KeyOf(Want));
      Heading = Want;
      ASSERT_FALSE(Form1->lblGameover.Visible());
      if (Head == F) return;
    }
    FAIL() << "the food was not reached";
  }

  // Runs up into the wall along row 0 and checks that the step that hits it draws nothing.
  void CrashIntoTopWall() {
    if (Heading == hDown) {
      Head = Step(Qt::Key_Right);
      Heading = hRight;
    }
    for (int I = 0; I < GridSize; ++I) {
      std::vector<uint32_t> Last = PictureBits();
      std::string LastScore = Score(), LastLevel = Level();
      Press(Qt::Key_Up);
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
}

// The two windows' controls where a player sees them, in the game's fonts; the main window keeps its size.
TEST_F(MainWindow, WindowsAreLaidOutAsDrawn) {
  struct TCase {
    const char* Name;
    QWidget* W;
    QRect Expected;  // a zero size: sized to its text
  };
  const TCase Cases[] = {
      {"Form1 client", Form1->ClientWidget(), {0, 0, 600, 417}},
      {"shPozadina", Form1->shPozadina.Widget(), {8, 8, 402, 402}},
      {"imgField", Form1->imgField.Widget(), {9, 9, 400, 400}},
      {"lblScore", Form1->lblScore.Widget(), {416, 16, 0, 0}},
      {"lblLevel", Form1->lblLevel.Widget(), {416, 64, 0, 0}},
      {"lblptsfornext", Form1->lblptsfornext.Widget(), {416, 112, 169, 65}},
      {"lblStart", Form1->lblStart.Widget(), {184, 120, 0, 0}},
      {"lblGameover", Form1->lblGameover.Widget(), {160, 80, 0, 0}},
      {"Form2 client", Form2->ClientWidget(), {0, 0, 188, 185}},
      {"FileLstBox", Form2->FileLstBox.Widget(), {8, 8, 169, 129}},
      {"btnOk", Form2->btnOk.Widget(), {16, 152, 75, 25}},
      {"btnCancel", Form2->btnCancel.Widget(), {104, 152, 75, 25}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    QRect Got = C.W->geometry();
    EXPECT_EQ(Got.topLeft(), C.Expected.topLeft());
    if (C.Expected.width()) EXPECT_EQ(Got.size(), C.Expected.size());
    else EXPECT_EQ(Got.size(), C.W->sizeHint()) << "sized to its text";
  }
  for (TLabel* L : {&Form1->lblScore, &Form1->lblLevel, &Form1->lblptsfornext, &Form1->lblStart,
                    &Form1->lblGameover}) {
    QFont F = L->Widget()->font();
    EXPECT_EQ(F.family(), "Comic Sans MS");
    EXPECT_EQ(F.pixelSize(), 21);
    EXPECT_TRUE(F.bold());
  }
  EXPECT_EQ(Form2->Caption(), "Choose Level!!!");
  QWidget* Main = Form1->Widget();
  EXPECT_EQ(Main->minimumSize(), Main->maximumSize()) << "not resizable";
}

TEST_F(MainWindow, RoadOfOneGame) {
  ClickStart([this] {
    EXPECT_EQ(Form2->FileLstBox.Items(), (std::vector<std::string>{"a.dat", "b.DAT", "c.dat", "d.dat"}));
    EXPECT_EQ(Form2->FileLstBox.ItemIndex(), 0);
    QTest::mouseClick(Form2->btnOk.Widget(), Qt::LeftButton);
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
    Press(Qt::Key_Left);
    Tick();
    StartAndFirstStep(TopWallLevel);
  }
  EXPECT_EQ(Form1->Timer1.Interval(), 900);
  TLevelGrid Seen = Picture();
  EXPECT_EQ(CellsHolding(Seen, ccBody), (std::vector<TGridPoint>{{4, 7}, {5, 7}, {6, 7}}));
  EXPECT_EQ(CellsHolding(Seen, ccFood).size(), 1u);
  EXPECT_EQ(CellsHolding(Seen, ccWall).size(), std::size_t(GridSize));
  for (int X = 0; X < GridSize; ++X) EXPECT_EQ(Seen[X][0], ccWall);
  EXPECT_EQ(Score(), "Score: 0");
  EXPECT_EQ(Level(), "Level: 1");
  EXPECT_EQ(Form1->lblptsfornext.Caption(), "Points for next level: 600");

  // An arrow key turns and brings the step at once; the step restores the level's interval.
  Press(Qt::Key_Down);
  EXPECT_EQ(Form1->Timer1.Interval(), 10);
  Head = Step(0);
  Heading = hDown;
  EXPECT_EQ(Head, (TGridPoint{6, 8}));
  EXPECT_EQ(Form1->Timer1.Interval(), 900);

  int Length = 3;
  std::string Scores[] = {"Score: 150", "Score: 300"};
  for (const std::string& Expected : Scores) {
    ASSERT_NO_FATAL_FAILURE(EatOne());
    Length += 1;
    EXPECT_EQ(CellsHolding(Picture(), ccBody).size(), std::size_t(Length));
    EXPECT_EQ(Score(), Expected);
    EXPECT_EQ(Level(), "Level: 1");
  }

  ASSERT_NO_FATAL_FAILURE(CrashIntoTopWall());
  EXPECT_TRUE(Form1->Timer1.Enabled()) << "stays on, ticking idly";
  EXPECT_TRUE(Boxes.empty());
}

// Cancel and the caption's close button both back out: nothing chosen, nothing started.
TEST_F(MainWindow, BackingOutOfTheChooserStartsNothing) {
  const std::pair<const char*, std::function<void()>> WaysOut[] = {
      {"Cancel", [] { QTest::mouseClick(Form2->btnCancel.Widget(), Qt::LeftButton); }},
      {"close button", [] { Form2->Widget()->close(); }},
      {"Esc, then Cancel", [] {
         QTest::keyClick(Form2->Widget(), Qt::Key_Escape);
         EXPECT_TRUE(Form2->Visible()) << "Esc is not bound to Cancel";
         QTest::mouseClick(Form2->btnCancel.Widget(), Qt::LeftButton);
       }},
  };
  for (const auto& [Name, WayOut] : WaysOut) {
    SCOPED_TRACE(Name);
    ClickStart(WayOut);
    EXPECT_EQ(Form2->ChosenFile, "");
    EXPECT_FALSE(Form2->Confirmed);
    EXPECT_TRUE(Form1->lblStart.Visible());
    EXPECT_FALSE(Form1->Timer1.Enabled());
    EXPECT_FALSE(Form1->imgField.HasPicture());
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(MainWindow, BackingOutAfterAGameKeepsItsPicture) {
  ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(OpenLevel));
  Press(Qt::Key_Left);
  Tick();
  ASSERT_TRUE(Form1->lblGameover.Visible());
  std::vector<uint32_t> Last = PictureBits();
  std::string LastScore = Score();

  ClickStart([] { QTest::mouseClick(Form2->btnCancel.Widget(), Qt::LeftButton); });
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
    QTest::mouseClick(Form2->btnCancel.Widget(), Qt::LeftButton);
  });
  ASSERT_EQ(Form2->ChosenFile, "");
  ClickStart([] {
    EXPECT_EQ(Form2->FileLstBox.ItemIndex(), OpenLevel);
    QTest::mouseClick(Form2->btnOk.Widget(), Qt::LeftButton);
  });
  EXPECT_EQ(Form2->ChosenFile, Levels + "b.DAT");
  EXPECT_TRUE(Form2->Confirmed);
  EXPECT_FALSE(Form1->lblStart.Visible());
  EXPECT_TRUE(Form1->Timer1.Enabled());
}

// Every showing hands the list the keyboard: Up and Down move the selection and Enter presses Ok, also when the
// mouse clicked a button the time before (a clicked button keeps the focus, and would take Enter itself).
TEST_F(MainWindow, KeysReachTheListOnEveryShowing) {
  auto Keys = [](std::vector<Qt::Key> Keys) {
    return [Keys] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(Form2->Widget()));
      for (Qt::Key Key : Keys) QTest::keyClick(Form2->Widget()->windowHandle(), Key);
    };
  };
  auto Click = [](TButton TForm2::*Button) {
    return [Button] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(Form2->Widget()));
      QTest::mouseClick((Form2->*Button).Widget(), Qt::LeftButton);
    };
  };
  // One showing after another, each with the selection the one before left.
  const struct {
    const char* Way;
    std::function<void()> Act;
    const char* Chosen;  // empty: nothing
  } Showings[] = {
      {"Down, Enter", Keys({Qt::Key_Down, Qt::Key_Return}), "b.DAT"},
      {"Cancel clicked", Click(&TForm2::btnCancel), ""},
      {"Enter", Keys({Qt::Key_Return}), "b.DAT"},
      {"Ok clicked", Click(&TForm2::btnOk), "b.DAT"},
      {"Up, Enter", Keys({Qt::Key_Up, Qt::Key_Return}), "a.dat"},
      {"Cancel clicked", Click(&TForm2::btnCancel), ""},
      {"Down, Down, Enter", Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}), "c.dat"},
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
  Head = Step(Qt::Key_Down);
  Press(Qt::Key_Up);  // back into the neck
  Tick();
  ASSERT_TRUE(Form1->lblGameover.Visible());
  std::vector<uint32_t> Last = PictureBits();

  ClickStartAndOk(WallAheadLevel);
  EXPECT_FALSE(Form1->lblGameover.Visible());
  Tick();
  EXPECT_TRUE(Form1->lblGameover.Visible());
  EXPECT_EQ(PictureBits(), Last);
}

// Every key hastens the next step; only the arrows turn; Tab and Shift+Tab do nothing at all.
TEST_F(MainWindow, KeysDuringPlay) {
  struct TCase {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Mods;
    bool Hastens;
    TGridPoint NextHead;  // from (6, 7) heading right
  };
  const TCase Cases[] = {
      {"Space", Qt::Key_Space, Qt::NoModifier, true, {7, 7}},
      {"letter", Qt::Key_A, Qt::NoModifier, true, {7, 7}},
      {"Up", Qt::Key_Up, Qt::NoModifier, true, {6, 6}},
      {"Down", Qt::Key_Down, Qt::NoModifier, true, {6, 8}},
      {"Right", Qt::Key_Right, Qt::NoModifier, true, {7, 7}},
      {"Shift", Qt::Key_Shift, Qt::ShiftModifier, true, {7, 7}},
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, true, {7, 7}},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, false, {7, 7}},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false, {7, 7}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_NO_FATAL_FAILURE(StartAndFirstStep(OpenLevel));
    ASSERT_EQ(Form1->Timer1.Interval(), 900);
    // The key alone, its modifiers already held: QTest would press them first, and a modifier's
    // own press is a key like any other (the "Shift" case).
    QKeyEvent Down(QEvent::KeyPress, C.Key, C.Mods), Up(QEvent::KeyRelease, C.Key, C.Mods);
    QApplication::sendEvent(Form1->Widget(), &Down);
    QApplication::sendEvent(Form1->Widget(), &Up);
    EXPECT_EQ(Form1->Timer1.Interval(), C.Hastens ? 10 : 900);
    EXPECT_EQ(Step(0), C.NextHead);
    // End this game: turning back into the neck.
    Press(C.NextHead.X == 7 ? Qt::Key_Left : C.NextHead.Y == 6 ? Qt::Key_Down : Qt::Key_Up);
    Tick();
    ASSERT_TRUE(Form1->lblGameover.Visible());
  }
}

TEST_F(MainWindow, KeysBeforeAnyGameOnlySetTheInterval) {
  Press(Qt::Key_Up);
  EXPECT_EQ(Form1->Timer1.Interval(), 10);
  EXPECT_FALSE(Form1->Timer1.Enabled());
  // The first game's first step then comes 10 ms after Start, and the turn is forgotten: a game
  // always sets out to the right.
  ClickStartAndOk(OpenLevel);
  EXPECT_EQ(Form1->Timer1.Interval(), 10);
  Tick();
  TLevelGrid Seen = Picture();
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
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, Application->Title());
  EXPECT_EQ(Boxes[0].Text, ErrorBoxText(Expected));
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_FALSE(Form1->Timer1.Enabled());
  Tick();
  EXPECT_FALSE(Form1->imgField.HasPicture());
  EXPECT_EQ(Score(), "Score:");
}

// The one test on the real timer: the first game's first step a second after Start, a later game's at
// the running timer's next tick, and a key's step at once.
TEST_F(MainWindow, RealTimerRhythm) {
  QElapsedTimer Clock;
  ClickStartAndOk(WallAheadLevel);
  Clock.start();
  QTest::qWait(700);
  EXPECT_FALSE(Form1->lblGameover.Visible()) << "the first step comes after 1000 ms";
  ASSERT_TRUE(WaitUntil([] { return Form1->lblGameover.Visible(); }, 5000));
  EXPECT_GE(Clock.elapsed(), 900);

  // That tick set level 1's 900 ms; half of it later a new game starts, and does not restart the timer.
  Clock.restart();
  QTest::qWait(450);
  ClickStartAndOk(OpenLevel);
  ASSERT_TRUE(WaitUntil([] { return Form1->imgField.HasPicture(); }, 5000));
  EXPECT_LT(Clock.elapsed(), 900 + 250) << "the first step comes at the running timer's next tick";

  std::vector<uint32_t> First = PictureBits();
  Clock.restart();
  Press(Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return PictureBits() != First; }, 5000));
  EXPECT_LT(Clock.elapsed(), 600) << "a key brings the step well before the level's 900 ms";
  EXPECT_EQ(Form1->Timer1.Interval(), 900);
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

}  // namespace
}  // namespace GameTest
