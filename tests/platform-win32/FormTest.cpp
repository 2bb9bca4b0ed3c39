// Forms driven as a user drives them, through the system's own input: keys, the dialog keys, modal showing and every
// way of closing, the end of the message loop, mouse presses on an image with capture, a label's click and cursor.
#include "PlatformTest.h"

namespace {

using Form = LayerTest;

struct TKeyForm : TForm {
  std::vector<std::pair<int, bool>> Keys;  // code, Shift
  void KeyDown(int& Key, TShiftState Shift) override { Keys.emplace_back(Key, Shift.Shift); }
};

TEST_F(Form, EveryKeyButTabReachesKeyDownWithTheSystemsCode) {
  TKeyForm F;
  TLabel Label(F);  // labels take no focus: the form itself has it
  ShowActive(F);
  const struct {
    std::initializer_list<WORD> Pressed;
    int Code;
    bool Shift;
  } Cases[] = {
      {{VK_LEFT}, VK_LEFT, false},       {{VK_UP}, VK_UP, false},
      {{VK_RIGHT}, VK_RIGHT, false},     {{VK_DOWN}, VK_DOWN, false},
      {{VK_SPACE}, VK_SPACE, false},     {{VK_RETURN}, VK_RETURN, false},  // no default button
      {{VK_ESCAPE}, VK_ESCAPE, false},   {{'A'}, 'A', false},
      {{'7'}, '7', false},               {{VK_F1}, VK_F1, false},
      {{VK_NUMPAD0}, VK_NUMPAD0, false}, {{VK_OEM_PLUS}, VK_OEM_PLUS, false},
      {{VK_SHIFT}, VK_SHIFT, true},      {{VK_CONTROL}, VK_CONTROL, false},  // a modifier alone
      {{VK_SHIFT, '1'}, '1', true},      {{VK_CONTROL, VK_TAB}, VK_TAB, false},  // with Ctrl it moves no focus
  };
  for (const auto& C : Cases) {
    F.Keys.clear();
    PressKeys(C.Pressed);
    ASSERT_TRUE(WaitUntil([&] { return !F.Keys.empty() && F.Keys.back().first == C.Code; })) << C.Code;
    EXPECT_EQ(F.Keys.back().second, C.Shift) << C.Code;
  }
  // A held key's repeats come as presses too.
  F.Keys.clear();
  PressKeys({VK_DOWN, VK_DOWN, VK_DOWN});
  EXPECT_TRUE(WaitUntil([&] { return F.Keys.size() == 3; }));
  // Tab with or without Shift does nothing; 'B' marks the end of what arrives.
  F.Keys.clear();
  PressKeys({VK_TAB});
  PressKeys({VK_SHIFT, VK_TAB});
  PressKeys({'B'});
  ASSERT_TRUE(WaitUntil([&] { return !F.Keys.empty() && F.Keys.back().first == 'B'; }));
  EXPECT_EQ(F.Keys, (std::vector<std::pair<int, bool>>{{VK_SHIFT, true}, {'B', false}}));
  EXPECT_TRUE(Shown.Boxes.empty());
}

TEST_F(Form, TabMovesTheFocusBetweenControlsAndNeverReachesKeyDown) {
  TKeyForm F;
  TButton First(F), Second(F);
  First.SetBounds(10, 10, 75, 25);
  Second.SetBounds(10, 40, 75, 25);
  ShowActive(F);
  EXPECT_EQ(::GetFocus(), First.Widget());  // the first control that takes the focus
  PressKeys({VK_TAB});
  EXPECT_TRUE(WaitUntil([&] { return ::GetFocus() == Second.Widget(); }));
  PressKeys({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(WaitUntil([&] { return ::GetFocus() == First.Widget(); }));
  PressKeys({VK_SHIFT, VK_TAB});  // round the back
  EXPECT_TRUE(WaitUntil([&] { return ::GetFocus() == Second.Widget(); }));
  PressKeys({VK_TAB});  // and round the front
  EXPECT_TRUE(WaitUntil([&] { return ::GetFocus() == First.Widget(); }));
  for (const auto& K : F.Keys) EXPECT_NE(K.first, VK_TAB);
}

TEST_F(Form, EnterPressesTheDefaultButtonWhereverTheFocusIsAndEscPressesNothing) {
  struct TDialogForm : TForm {
    int Closes = 0;
    void FormClose() override { ++Closes; }
  } F;
  TFileListBox List(F);
  TButton Ok(F), Cancel(F);
  List.SetBounds(8, 8, 169, 129);
  Ok.SetBounds(16, 152, 75, 25);
  Cancel.SetBounds(104, 152, 75, 25);
  Ok.SetDefault(true);
  std::vector<std::string> Clicked;
  Ok.OnClick = [&] { Clicked.push_back("Ok"); };
  Cancel.OnClick = [&] { Clicked.push_back("Cancel"); };
  ShowActive(F);
  EXPECT_EQ(::GetFocus(), List.Widget());
  PressKeys({VK_RETURN});
  EXPECT_TRUE(WaitUntil([&] { return Clicked.size() == 1; }));
  // A button that has the focus takes Enter itself.
  Cancel.SetFocus();
  EXPECT_EQ(::GetFocus(), Cancel.Widget());
  PressKeys({VK_RETURN});
  EXPECT_TRUE(WaitUntil([&] { return Clicked.size() == 2; }));
  PressKeys({VK_ESCAPE});
  List.SetFocus();
  PressKeys({VK_ESCAPE});
  Pump(200);
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Ok", "Cancel"}));
  EXPECT_EQ(F.Closes, 0);
  EXPECT_TRUE(F.Visible());
}

struct TModalForm : TForm {
  TButton Close1{*this};
  int Shows = 0, Closes = 0;
  TModalForm() {
    SetBorderStyle(bsToolWindow);
    SetClientSize(188, 185);
    Close1.SetBounds(16, 152, 75, 25);
    Close1.OnClick = [this] { Close(); };
  }
  void FormShow() override { ++Shows; }
  void FormClose() override { ++Closes; }
};

// Shows F modally while Act runs from inside its loop; fails instead of hanging if the loop never ends.
void ShowModalAndDo(TModalForm& F, const std::function<void()>& Act) {
  bool TimedOut = false, Acted = false;
  TLater Action(50, [&] {
    Acted = true;
    Act();
  });
  TLater Watchdog(5000, [&] {
    if (!F.Visible()) return;
    TimedOut = true;
    F.Hide();
  });
  F.ShowModal();
  EXPECT_TRUE(Acted);
  EXPECT_FALSE(TimedOut) << "the modal showing did not end";
  EXPECT_FALSE(F.Visible());
}

TEST_F(Form, ModalShowingEndsEveryWayItClosesAndFormCloseRunsEachTime) {
  TForm Owner;
  TModalForm F;
  const struct {
    const char* Way;
    std::function<void()> Act;
  } Ways[] = {
      {"a button calling Close", [&] { ::SendMessageW(F.Close1.Widget(), BM_CLICK, 0, 0); }},
      {"the caption's close button", [&] { ::SendMessageW(F.Widget(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Alt+F4",
       [&] {
         ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == F.Widget(); }));
         PressKeys({VK_MENU, VK_F4});
         WaitUntil([&] { return !F.Visible(); });
       }},
      {"Hide", [&] { F.Hide(); }},
  };
  int Round = 0;
  for (const auto& W : Ways) {
    ++Round;
    ShowActive(Owner);
    bool OwnerWaited = false;
    ShowModalAndDo(F, [&] {
      OwnerWaited = !::IsWindowEnabled(Owner.Widget());
      W.Act();
    });
    EXPECT_EQ(F.Shows, Round) << W.Way;
    EXPECT_EQ(F.Closes, Round) << W.Way;
    EXPECT_TRUE(OwnerWaited) << W.Way;
    EXPECT_TRUE(::IsWindowEnabled(Owner.Widget())) << W.Way;
    EXPECT_EQ(::GetActiveWindow(), Owner.Widget()) << W.Way;  // active again, as before
  }
  EXPECT_TRUE(Shown.Boxes.empty());
}

// A form makes its windows when it first shows, so that one a program keeps hidden at start (the game's chooser) costs
// no window of the system's until then; what was set before shows as set.
TEST_F(Form, AFormMakesItsWindowsWhenItFirstShows) {
  TForm F;
  F.SetCaption("Later");
  TButton Ok(F);
  Ok.SetCaption("Ok");
  Ok.SetDefault(true);
  EXPECT_EQ(::FindWindowW(L"CoilForm", L"Later"), nullptr);
  ShowActive(F);
  EXPECT_EQ(::FindWindowW(L"CoilForm", L"Later"), F.Widget());
  EXPECT_EQ(::GetParent(Ok.Widget()), F.Widget());
  wchar_t Text[8] = {};
  ::GetWindowTextW(Ok.Widget(), Text, 8);
  EXPECT_STREQ(Text, L"Ok");
  EXPECT_EQ(::GetWindowLongW(Ok.Widget(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

TEST_F(Form, ClosingTheMainFormEndsRunWhileOtherFormsStayOpen) {
  TForm Other;
  Other.Show();
  bool TimedOut = false;
  TLater Closing(50, [] { Application->MainForm()->Close(); });
  TLater Watchdog(5000, [&] {
    if (!Application->MainForm()->Visible()) return;
    TimedOut = true;
    ::PostQuitMessage(1);
  });
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_FALSE(TimedOut);
  EXPECT_TRUE(Other.Visible());
  EXPECT_FALSE(Application->MainForm()->Visible());
}

TEST_F(Form, TerminateEndsRunAndTheModalLoopInsideIt) {
  TModalForm Dialog;
  bool ModalReturned = false;
  TLater Modal(50, [&] {
    TLater Terminating(100, [] { Application->Terminate(); });
    Dialog.ShowModal();
    ModalReturned = true;
  });
  TLater Watchdog(5000, [&] { ::PostQuitMessage(1); });
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_TRUE(ModalReturned);
  EXPECT_FALSE(Dialog.Visible());
  Application->MainForm()->Hide();
}

struct TMouseForm : TForm {
  TImage Image{*this};
  std::vector<std::tuple<TMouseButton, int, int>> Presses;
  TMouseForm() {
    // A place of its own, away from the screen's edges. Left to the system, where it lands depends on the tests run
    // before it (by itself: the top left corner), and there a press off its left side is held to the screen's edge.
    SetPosition(200, 200);
    SetClientSize(200, 150);
    Image.SetBounds(20, 10, 100, 100);
    Image.OnMouseDown = [this](TMouseButton B, TShiftState, int X, int Y) { Presses.emplace_back(B, X, Y); };
  }
  // A point of the image, on the form's client area.
  void At(int X, int Y) { PointAt(Widget(), 20 + X, 10 + Y); }
};

TEST_F(Form, ImagePressesCarryButtonAndPixelAlsoOutsideWhileAButtonIsHeld) {
  TMouseForm F;
  ShowActive(F);
  F.At(150, 50);  // on the form, off the image: no press of the image's
  MouseButton(MOUSEEVENTF_LEFTDOWN);
  MouseButton(MOUSEEVENTF_LEFTUP);
  F.At(0, 99);
  MouseButton(MOUSEEVENTF_MIDDLEDOWN);
  MouseButton(MOUSEEVENTF_MIDDLEUP);
  F.At(39, 0);
  MouseButton(MOUSEEVENTF_LEFTDOWN);
  F.At(-60, 170);  // off the image and off the window, the left button still down
  MouseButton(MOUSEEVENTF_RIGHTDOWN);
  MouseButton(MOUSEEVENTF_RIGHTUP);
  MouseButton(MOUSEEVENTF_LEFTUP);
  F.At(5, 5);
  for (int I = 0; I < 2; ++I) {  // a double click
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    MouseButton(MOUSEEVENTF_LEFTUP);
  }
  using P = std::tuple<TMouseButton, int, int>;
  const std::vector<P> Expected = {P{mbMiddle, 0, 99}, P{mbLeft, 39, 0}, P{mbRight, -60, 170}, P{mbLeft, 5, 5},
                                   P{mbLeft, 5, 5}};
  WaitUntil([&] { return F.Presses.size() >= Expected.size(); });
  Pump(50);
  EXPECT_EQ(F.Presses, Expected);
  EXPECT_EQ(::GetCapture(), nullptr);  // let go with the last button
}

TEST_F(Form, LabelClickIsALeftPressAndReleaseOnItUnderAHandPointer) {
  TForm F;
  F.SetClientSize(200, 100);
  TLabel Label(F);
  Label.SetCaption("Start");
  Label.SetBounds(10, 10, 0, 0);
  Label.SetCursor(crHandPoint);
  int Clicks = 0;
  Label.OnClick = [&] { ++Clicks; };
  ShowActive(F);
  const TRect B = BoundsOf(Label);
  ASSERT_GT(B.Right - B.Left, 2);  // sized to its text
  ASSERT_GT(B.Bottom - B.Top, 2);
  const HCURSOR Hand = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */);
  PointAt(F.Widget(), 150, 50);
  EXPECT_NE(::GetCursor(), Hand);
  PointAt(F.Widget(), B.Left + 2, B.Top + 2);
  EXPECT_EQ(::GetCursor(), Hand);
  MouseButton(MOUSEEVENTF_LEFTDOWN);
  MouseButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(WaitUntil([&] { return Clicks == 1; }));
  MouseButton(MOUSEEVENTF_RIGHTDOWN);
  MouseButton(MOUSEEVENTF_RIGHTUP);
  MouseButton(MOUSEEVENTF_LEFTDOWN);
  PointAt(F.Widget(), B.Right + 20, B.Top + 2);  // let go elsewhere
  MouseButton(MOUSEEVENTF_LEFTUP);
  Label.Hide();
  EXPECT_FALSE(Label.Visible());
  PointAt(F.Widget(), B.Left + 2, B.Top + 2);
  MouseButton(MOUSEEVENTF_LEFTDOWN);
  MouseButton(MOUSEEVENTF_LEFTUP);
  Pump(200);
  EXPECT_EQ(Clicks, 1);
}

}  // namespace
