// Forms and their controls driven through the window system: keys, modal showing, the default button,
// mouse presses on an image, a label's click, painting, and the main form ending the message loop.
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "PlatformTest.h"

namespace {

using Form = LayerTest;

struct TKeyForm : TForm {
  std::vector<std::pair<int, bool>> Keys;  // code, Shift
  void KeyDown(int& Key, TShiftState Shift) override { Keys.emplace_back(Key, Shift.Shift); }
};

QWindow* WindowOf(TForm& F) { return F.Widget()->windowHandle(); }

TEST_F(Form, EveryKeyButTabReachesKeyDownAsAVirtualKey) {
  TKeyForm F;
  TLabel Label(F);  // labels take no focus: the form itself has it
  ShowActive(F);
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Code;
  } Cases[] = {
      {Qt::Key_Left, {}, VK_LEFT},     {Qt::Key_Up, {}, VK_UP},         {Qt::Key_Right, {}, VK_RIGHT},
      {Qt::Key_Down, {}, VK_DOWN},     {Qt::Key_Space, {}, VK_SPACE},   {Qt::Key_Return, {}, VK_RETURN},
      {Qt::Key_Escape, {}, VK_ESCAPE}, {Qt::Key_A, {}, 'A'},            {Qt::Key_Z, {}, 'Z'},
      {Qt::Key_7, {}, '7'},            {Qt::Key_F1, {}, 112},           {Qt::Key_F12, {}, 123},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
      {Qt::Key_Tab, Qt::ControlModifier, VK_TAB},  // with Ctrl it is not focus movement
  };
  // A modifier is a key of its own: Shift+1 is Shift (16), then '1' with Shift.
  for (const auto& C : Cases) {
    F.Keys.clear();
    QTest::keyClick(WindowOf(F), C.Key, C.Modifiers);
    ASSERT_FALSE(F.Keys.empty()) << C.Key;
    EXPECT_EQ(F.Keys.back().first, C.Code) << C.Key;
    EXPECT_EQ(F.Keys.back().second, C.Modifiers.testFlag(Qt::ShiftModifier)) << C.Key;
  }
  F.Keys.clear();
  QTest::keyClick(WindowOf(F), Qt::Key_Tab);
  QTest::keyClick(WindowOf(F), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(F.Keys, (std::vector<std::pair<int, bool>>{{16, true}}));
  EXPECT_TRUE(Shown.Boxes.empty());
}

TEST_F(Form, HeldKeyRepeatsReachKeyDown) {
  TKeyForm F;
  ShowActive(F);
  for (int I = 0; I < 3; ++I) {
    QKeyEvent Repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), I > 0);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : F.Widget(), &Repeat);
  }
  EXPECT_EQ(F.Keys.size(), 3u);
}

TEST_F(Form, TabMovesTheFocusAndNeverReachesKeyDown) {
  TKeyForm F;
  TButton First(F), Second(F);
  ShowActive(F);
  First.Widget()->setFocus();
  QTest::keyClick(WindowOf(F), Qt::Key_Tab);
  EXPECT_TRUE(Second.Widget()->hasFocus());
  QTest::keyClick(WindowOf(F), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(First.Widget()->hasFocus());
  for (const auto& K : F.Keys) EXPECT_NE(K.first, VK_TAB);
}

TEST_F(Form, EnterPressesTheDefaultButtonWhereverTheFocusIs) {
  TForm F;
  TFileListBox List(F);
  TButton Ok(F), Cancel(F);
  Ok.SetDefault(true);
  std::vector<std::string> Clicked;
  Ok.OnClick = [&] { Clicked.push_back("Ok"); };
  Cancel.OnClick = [&] { Clicked.push_back("Cancel"); };
  ShowActive(F);
  EXPECT_TRUE(List.Widget()->hasFocus());  // the first control that takes the focus
  QTest::keyClick(WindowOf(F), Qt::Key_Return);
  QTest::keyClick(WindowOf(F), Qt::Key_Enter, Qt::KeypadModifier);
  // A button that has the focus takes Enter itself, as on the system whose conventions the programs follow.
  Cancel.Widget()->setFocus();
  QTest::keyClick(WindowOf(F), Qt::Key_Return);
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Ok", "Ok", "Cancel"}));
}

struct TModalForm : TForm {
  TButton Close1{*this};
  int Shows = 0, Closes = 0;
  TModalForm() {
    SetBorderStyle(bsToolWindow);
    Close1.OnClick = [this] { Close(); };
  }
  void FormShow() override { ++Shows; }
  void FormClose() override { ++Closes; }
};

// Shows F modally while Act runs from inside its loop; fails instead of hanging if the loop never ends.
void ShowModalAndDo(TModalForm& F, const std::function<void()>& Act) {
  bool TimedOut = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(F.Widget()));
    Act();
  });
  QTimer Watchdog;
  Watchdog.setSingleShot(true);
  QObject::connect(&Watchdog, &QTimer::timeout, [&] {
    TimedOut = true;
    F.Hide();
  });
  Watchdog.start(5000);
  F.ShowModal();
  EXPECT_FALSE(TimedOut) << "the modal showing did not end";
  EXPECT_FALSE(F.Visible());
}

TEST_F(Form, ModalShowingEndsEveryWayItClosesAndFormCloseRunsEachTime) {
  TModalForm F;
  const struct {
    const char* Way;
    std::function<void()> Act;
  } Ways[] = {
      {"a button calling Close", [&] { QTest::mouseClick(F.Close1.Widget(), Qt::LeftButton); }},
      {"the caption's close button", [&] { WindowOf(F)->close(); }},
      {"Hide", [&] { F.Hide(); }},
  };
  int Round = 0;
  for (const auto& W : Ways) {
    ++Round;
    ShowModalAndDo(F, W.Act);
    EXPECT_EQ(F.Shows, Round) << W.Way;
    EXPECT_EQ(F.Closes, Round) << W.Way;
  }
  EXPECT_TRUE(Shown.Boxes.empty());
}

// A form makes its widgets when it first shows, so that one a program keeps hidden at start (the game's chooser) costs
// nothing of Qt's until then; what was set before shows as set.
TEST_F(Form, AFormMakesItsWidgetsWhenItFirstShows) {
  const auto Widgets = QApplication::allWidgets().size();
  TForm F;
  F.SetCaption("Later");
  TButton Ok(F);
  Ok.SetCaption("Ok");
  Ok.SetBounds(16, 152, 75, 25);
  Ok.SetDefault(true);
  EXPECT_EQ(QApplication::allWidgets().size(), Widgets);
  ShowActive(F);
  EXPECT_EQ(F.Widget()->windowTitle(), "Later");
  const auto* Button = static_cast<QPushButton*>(Ok.Widget());
  EXPECT_EQ(Button->text(), "Ok");
  EXPECT_EQ(Button->geometry(), QRect(16, 152, 75, 25));
  EXPECT_TRUE(Button->isDefault());
}

TEST_F(Form, ClosingTheMainFormEndsRunWhileOtherFormsStayOpen) {
  TForm Other;
  Other.Show();
  bool TimedOut = false;
  QTimer::singleShot(0, [] { Application->MainForm()->Close(); });
  QTimer Watchdog;
  Watchdog.setSingleShot(true);
  QObject::connect(&Watchdog, &QTimer::timeout, [&] {
    TimedOut = true;
    QApplication::exit(1);
  });
  Watchdog.start(5000);
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_FALSE(TimedOut);
  EXPECT_TRUE(Other.Visible());
}

struct TMouseForm : TForm {
  TImage Image{*this};
  std::vector<std::tuple<TMouseButton, int, int>> Presses;
  TMouseForm() {
    SetClientSize(200, 150);
    Image.SetBounds(20, 10, 100, 100);
    Image.OnMouseDown = [this](TMouseButton B, TShiftState, int X, int Y) { Presses.emplace_back(B, X, Y); };
  }
  QPoint At(int X, int Y) { return Image.Widget()->mapTo(Widget(), QPoint(X, Y)); }
};

TEST_F(Form, ImagePressesCarryButtonAndPixelAlsoOutsideWhileAButtonIsHeld) {
  TMouseForm F;
  ShowActive(F);
  QWindow* Win = WindowOf(F);
  QTest::mouseClick(Win, Qt::MiddleButton, {}, F.At(0, 99));
  QTest::mousePress(Win, Qt::LeftButton, {}, F.At(39, 0));
  QTest::mousePress(Win, Qt::RightButton, Qt::NoModifier, F.At(-15, 120));  // off the image, left still down
  QTest::mouseRelease(Win, Qt::RightButton, {}, F.At(-15, 120));
  QTest::mouseRelease(Win, Qt::LeftButton, {}, F.At(-15, 120));
  QTest::mouseDClick(Win, Qt::LeftButton, {}, F.At(5, 5));
  using P = std::tuple<TMouseButton, int, int>;
  const std::vector<P> Expected = {P{mbMiddle, 0, 99}, P{mbLeft, 39, 0}, P{mbRight, -15, 120}, P{mbLeft, 5, 5},
                                   P{mbLeft, 5, 5}};
  EXPECT_EQ(F.Presses, Expected);
}

TEST_F(Form, LabelClickIsALeftPressAndReleaseOnIt) {
  TForm F;
  TLabel Label(F);
  Label.SetCaption("Start");
  Label.SetBounds(10, 10, 0, 0);
  int Clicks = 0;
  Label.OnClick = [&] { ++Clicks; };
  ShowActive(F);
  QWidget* L = Label.Widget();
  EXPECT_EQ(L->pos(), QPoint(10, 10));
  EXPECT_GT(L->width(), 0);  // sized to its text
  QTest::mouseClick(L, Qt::LeftButton);
  EXPECT_EQ(Clicks, 1);
  QTest::mouseClick(L, Qt::RightButton);
  QTest::mousePress(L, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(L, Qt::LeftButton, {}, QPoint(L->width() + 5, 2));  // let go elsewhere
  EXPECT_EQ(Clicks, 1);
  Label.Hide();
  EXPECT_FALSE(Label.Visible());
}

struct TPaintForm : TForm {
  TShape Frame{*this};
  TImage Drawn{*this};
  TImage Empty{*this};
  int Paints = 0;
  TPaintForm() {
    SetClientSize(200, 100);
    Frame.SetBounds(0, 0, 100, 100);
    Empty.SetBounds(10, 10, 50, 50);  // over the frame, with no picture
    Drawn.SetBounds(100, 0, 100, 100);
  }
  void FormPaint() override {
    ++Paints;
    TCanvas& C = Drawn.Canvas();
    C.Brush = {clSkyBlue, bsSolid};
    C.FillRect({0, 0, 50, 100});
  }
};

TEST_F(Form, FormPaintDrawsIntoTheImageWhichShowsItsPixelsAndAnEmptyImageShowsWhatIsBeneath) {
  TPaintForm F;
  ShowActive(F);
  QTest::qWait(200);
  EXPECT_GE(F.Paints, 1);
  EXPECT_LE(F.Paints, 4) << "painting the image made the form paint again";
  ASSERT_NE(F.Drawn.Bitmap(), nullptr);
  EXPECT_EQ(F.Drawn.Bitmap()->Width(), 100);
  const QImage Shot = F.ClientWidget()->grab().toImage();
  auto At = [&](int X, int Y) { return Shot.pixel(X * Shot.width() / 200, Y * Shot.height() / 100) & 0xFFFFFF; };
  EXPECT_EQ(At(100, 50), clSkyBlue);
  EXPECT_EQ(At(149, 99), clSkyBlue);
  EXPECT_EQ(At(150, 0), clWhite);  // the raster starts white
  EXPECT_EQ(At(30, 30), clWhite);  // the frame's fill, through the empty image
  EXPECT_EQ(At(0, 30), clBlack);   // the frame's outline
}

// Also run on a screen of 144 dpi, where Qt would scale by 1.5 unless told to keep to whole pixels.
TEST_F(Form, ImagePixelsAreWholeSquaresOnAnyScreen) {
  struct THatchForm : TForm {
    TImage Image{*this};
    THatchForm() {
      SetClientSize(40, 40);
      Image.SetBounds(0, 0, 40, 40);
      TCanvas& C = Image.Canvas();
      C.Brush = {clBlack, bsDiagCross};
      C.FillRect({0, 0, 40, 40});
    }
  } F;
  ShowActive(F);
  const qreal Ratio = F.Widget()->devicePixelRatioF();
  ASSERT_EQ(Ratio, std::round(Ratio));
  const int Scale = int(Ratio);
  const QImage Shot = F.Image.Widget()->grab().toImage();
  ASSERT_EQ(Shot.size(), QSize(40 * Scale, 40 * Scale));
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X)
      ASSERT_EQ(Shot.pixel(X, Y) & 0xFFFFFF, F.Image.Bitmap()->Pixel(X / Scale, Y / Scale)) << X << ", " << Y;
}

TEST_F(Form, ClientSizeExcludesTheMenuBarAndTheStatusBarKeepsToTheBottom) {
  struct TMenuForm : TForm {
    TStatusBar Status{*this};
    TMainMenu Menu{*this};
    TMenuItem File{"File"}, Open{"Open"};
    TMenuForm() {
      File.Add(Open);
      Menu.Add(File);
      SetClientSize(404, 422);
    }
  } F;
  F.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Widget()));
  const QWidget* Bar = F.Widget()->findChild<QMenuBar*>();
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(F.ClientWidget()->size(), QSize(404, 422));
  EXPECT_EQ(F.Widget()->height(), 422 + Bar->height());
  EXPECT_EQ(F.Widget()->minimumSize(), F.Widget()->maximumSize());  // not resizable
  EXPECT_EQ(F.Status.Widget()->geometry(), QRect(0, 403, 404, 19));
}

}  // namespace
