// Forms driven as a user drives them, through the system's own input: keys, the dialog keys, modal showing and the
// ways it ends, the end of the message loop, mouse presses on an image while a button is held, a label's click.
#include <tuple>

#include "LayerDriver.h"

namespace {

using Form = LayerTest;

constexpr int VK_SHIFT = 16, VK_CONTROL = 17, VK_NUMPAD0 = 96, VK_F1 = 112, VK_F12 = 123, VK_OEM_PLUS = 187;

struct TKeyForm : TForm {
  std::vector<std::pair<int, bool>> Keys;  // code, Shift
  void KeyDown(int& Key, TShiftState Shift) override { Keys.emplace_back(Key, Shift.Shift); }
};

TEST_F(Form, EveryKeyButTabReachesKeyDownAsAVirtualKey) {
  TKeyForm F;
  TLabel Label(F);  // labels take no focus: the form itself has it
  ShowActive(F);
  const struct {
    std::initializer_list<int> Pressed;
    int Code;
    bool Shift;
  } Cases[] = {
      {{VK_LEFT}, VK_LEFT, false},     {{VK_UP}, VK_UP, false},
      {{VK_RIGHT}, VK_RIGHT, false},   {{VK_DOWN}, VK_DOWN, false},
      {{VK_SPACE}, VK_SPACE, false},   {{VK_RETURN}, VK_RETURN, false},  // no default button
      {{VK_ESCAPE}, VK_ESCAPE, false}, {{'A'}, 'A', false},
      {{'Z'}, 'Z', false},             {{'7'}, '7', false},
      {{VK_F1}, VK_F1, false},         {{VK_F12}, VK_F12, false},
      {{VK_NUMPAD0}, VK_NUMPAD0, false}, {{VK_OEM_PLUS}, VK_OEM_PLUS, false},
      {{VK_SHIFT}, VK_SHIFT, true},    {{VK_CONTROL}, VK_CONTROL, false},  // a modifier alone
      {{VK_SHIFT, '1'}, '1', true},    {{VK_CONTROL, VK_TAB}, VK_TAB, false},  // with Ctrl it moves no focus
  };
  for (const auto& C : Cases) {
    const bool WithCtrl = *C.Pressed.begin() == VK_CONTROL && C.Code != VK_CONTROL;
    if (Layer.BrowserKeys && ((C.Code >= VK_F1 && C.Code <= VK_F12) || WithCtrl)) continue;
    F.Keys.clear();
    PressKeys(C.Pressed);
    ASSERT_TRUE(WaitUntil([&] { return !F.Keys.empty() && F.Keys.back().first == C.Code; })) << C.Code;
    EXPECT_EQ(F.Keys.back().second, C.Shift) << C.Code;
  }
  if (Layer.BrowserKeys) {
    // Of those the system keeps, only Ctrl pressed alone arrives; 'B' marks the end of what arrives.
    F.Keys.clear();
    PressKeys({VK_F1});
    PressKeys({VK_F12});
    PressKeys({VK_CONTROL, VK_TAB});
    PressKeys({'B'});
    ASSERT_TRUE(WaitUntil([&] { return !F.Keys.empty() && F.Keys.back().first == 'B'; }));
    EXPECT_EQ(F.Keys, (std::vector<std::pair<int, bool>>{{VK_CONTROL, false}, {'B', false}}));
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
  F.SetClientSize(100, 80);
  TButton First(F), Second(F);
  First.SetBounds(10, 10, 75, 25);
  Second.SetBounds(10, 40, 75, 25);
  ShowActive(F);
  if (!Layer.FocusesFirstControlOnShow) First.SetFocus();
  EXPECT_TRUE(HasFocus(First));  // the first control that takes the focus
  const struct {
    std::initializer_list<int> Pressed;
    TControl& Focused;
  } Steps[] = {
      {{VK_TAB}, Second},
      {{VK_SHIFT, VK_TAB}, First},
      {{VK_SHIFT, VK_TAB}, Second},  // round the back
      {{VK_TAB}, First},             // and round the front
  };
  for (const auto& S : Steps) {
    PressKeys(S.Pressed);
    EXPECT_TRUE(WaitUntil([&] { return HasFocus(S.Focused); }));
  }
  for (const auto& K : F.Keys) EXPECT_NE(K.first, VK_TAB);
}

TEST_F(Form, EnterPressesTheDefaultButtonWhereverTheFocusIsAndEscPressesNothing) {
  struct TDialogForm : TForm {
    int Closes = 0;
    void FormClose() override { ++Closes; }
  } F;
  F.SetClientSize(188, 185);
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
  if (!Layer.FocusesFirstControlOnShow) List.SetFocus();
  EXPECT_TRUE(HasFocus(List));  // the first control that takes the focus
  PressKeys({VK_RETURN});
  EXPECT_TRUE(WaitUntil([&] { return Clicked.size() == 1; }));
  // A button that has the focus takes Enter itself.
  Cancel.SetFocus();
  EXPECT_TRUE(HasFocus(Cancel));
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
      {"a button calling Close",
       [&] {
         ASSERT_TRUE(WaitUntil([&] { return IsActive(F); }));
         ClickOn(F, F.Close1);
       }},
      {"the caption's close button", [&] { CloseByCaption(F); }},
      {"Hide", [&] { F.Hide(); }},
  };
  int Round = 0;
  for (const auto& W : Ways) {
    ++Round;
    SCOPED_TRACE(W.Way);
    ShowActive(Owner);
    ShowModalAndDo(F, W.Act);
    EXPECT_EQ(F.Shows, Round) << W.Way;
    EXPECT_EQ(F.Closes, Round) << W.Way;
    EXPECT_TRUE(WaitUntil([&] { return IsActive(Owner); })) << W.Way;  // active again, as before
  }
  EXPECT_TRUE(Shown.Boxes.empty());
}

TEST_F(Form, ClosingTheMainFormEndsRunWhileOtherFormsStayOpen) {
  if (!Layer.NoReturnFromRun.empty()) GTEST_SKIP() << Layer.NoReturnFromRun;
  TForm Other;
  Other.Show();
  bool TimedOut = false;
  TLater Closing(50, [] { Application->MainForm()->Close(); });
  TLater Watchdog(5000, [&] {
    TimedOut = true;
    Application->Terminate();
  });
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_FALSE(TimedOut);
  EXPECT_TRUE(Other.Visible());
  EXPECT_FALSE(Application->MainForm()->Visible());
}

TEST_F(Form, TerminateEndsRunAndTheModalLoopInsideIt) {
  if (!Layer.NoReturnFromRun.empty()) GTEST_SKIP() << Layer.NoReturnFromRun;
  TModalForm Dialog;
  bool ModalReturned = false;
  TLater Modal(50, [&] {
    TLater Terminating(100, [] { Application->Terminate(); });
    Dialog.ShowModal();
    ModalReturned = true;
  });
  TLater Watchdog(5000, [&] { Dialog.Hide(); });
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_TRUE(ModalReturned);
  Application->MainForm()->Hide();
}

struct TMouseForm : TForm {
  TImage Image{*this};
  std::vector<std::tuple<TMouseButton, int, int>> Presses;
  TMouseForm() {
    // A place of its own, away from the screen's edges, where a press off its left side is not held to the edge.
    SetPosition(200, 200);
    SetClientSize(200, 150);
    Image.SetBounds(20, 10, 100, 100);
    Image.OnMouseDown = [this](TMouseButton B, TShiftState, int X, int Y) { Presses.emplace_back(B, X, Y); };
  }
  // A point of the image, on the form's client area.
  void At(int X, int Y) { PointAt(*this, 20 + X, 10 + Y); }
};

TEST_F(Form, ImagePressesCarryButtonAndPixelAlsoOutsideWhileAButtonIsHeld) {
  TMouseForm F;
  ShowActive(F);
  F.At(150, 50);  // on the form, off the image: no press of the image's
  MouseButton(mbLeft, true);
  MouseButton(mbLeft, false);
  F.At(0, 99);
  MouseButton(mbMiddle, true);
  MouseButton(mbMiddle, false);
  F.At(39, 0);
  MouseButton(mbLeft, true);
  F.At(-60, 170);  // off the image and off the window, the left button still down
  MouseButton(mbRight, true);
  MouseButton(mbRight, false);
  MouseButton(mbLeft, false);
  F.At(5, 5);
  DoubleClick();
  using P = std::tuple<TMouseButton, int, int>;
  const std::vector<P> Expected = {P{mbMiddle, 0, 99}, P{mbLeft, 39, 0}, P{mbRight, -60, 170}, P{mbLeft, 5, 5},
                                   P{mbLeft, 5, 5}};
  WaitUntil([&] { return F.Presses.size() >= Expected.size(); });
  Pump(50);
  EXPECT_EQ(F.Presses, Expected);
}

// An image that takes the focus is a tab stop in creation order like a button, takes the focus by a press, and
// while it has it hears every key but Tab in place of the form; an image that takes none never takes it.
TEST_F(Form, AnImageThatTakesTheFocusGetsItByTabAndByAPressAndHearsTheKeys) {
  TKeyForm F;
  F.SetClientSize(200, 150);
  TImage Plain(F), Keyed(F);
  TButton Button(F);
  Plain.SetBounds(110, 10, 60, 60);
  Keyed.SetBounds(10, 10, 60, 60);
  Button.SetBounds(10, 110, 75, 25);
  Keyed.SetTabStop(true);
  Plain.OnMouseDown = [](TMouseButton, TShiftState, int, int) {};
  int Presses = 0;
  Keyed.OnMouseDown = [&](TMouseButton, TShiftState, int, int) { ++Presses; };
  std::vector<std::pair<int, bool>> Keys;  // code, Shift
  Keyed.OnKeyDown = [&](int Key, TShiftState Shift) { Keys.emplace_back(Key, Shift.Shift); };
  std::vector<std::pair<bool, bool>> Focus;  // focused, by the keyboard
  Keyed.OnFocusChange = [&](bool Focused, bool ByKeyboard) { Focus.emplace_back(Focused, ByKeyboard); };
  ShowActive(F);
  Button.SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(Button); }));
  Focus.clear();

  PressKeys({VK_TAB});  // round the front to the first stop
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(Keyed); }));
  EXPECT_EQ(Focus, (std::vector<std::pair<bool, bool>>{{true, true}}));
  for (const int Key : {VK_LEFT, VK_DOWN, VK_SPACE, VK_RETURN, VK_DELETE, VK_BACK, int('A')}) PressKeys({Key});
  PressKeys({VK_SHIFT, 'B'});
  ASSERT_TRUE(WaitUntil([&] { return !Keys.empty() && Keys.back().first == 'B'; }));
  EXPECT_EQ(Keys, (std::vector<std::pair<int, bool>>{{VK_LEFT, false}, {VK_DOWN, false}, {VK_SPACE, false},
                                                      {VK_RETURN, false}, {VK_DELETE, false}, {VK_BACK, false},
                                                      {'A', false}, {VK_SHIFT, true}, {'B', true}}));
  EXPECT_TRUE(F.Keys.empty()) << "the form heard a key the image had";

  Focus.clear();
  PressKeys({VK_SHIFT, VK_TAB});  // round the back
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(Button); }));
  EXPECT_EQ(Focus, (std::vector<std::pair<bool, bool>>{{false, false}}));

  // A press on the image that takes none gives it no focus; on the other it brings it, not by keys.
  PointAt(F, 140, 40);
  MouseButton(mbLeft, true);
  MouseButton(mbLeft, false);
  Pump(50);
  EXPECT_FALSE(HasFocus(Plain));
  EXPECT_FALSE(HasFocus(Keyed));
  Focus.clear();
  PointAt(F, 40, 40);
  MouseButton(mbLeft, true);
  MouseButton(mbLeft, false);
  ASSERT_TRUE(WaitUntil([&] { return Presses == 1; }));
  EXPECT_TRUE(HasFocus(Keyed));
  EXPECT_EQ(Focus, (std::vector<std::pair<bool, bool>>{{true, false}}));

  // Without a handler of its own, its keys are the form's.
  Keyed.OnKeyDown = nullptr;
  PressKeys({'C'});
  EXPECT_TRUE(WaitUntil([&] { return !F.Keys.empty() && F.Keys.back().first == 'C'; }));
  EXPECT_TRUE(Shown.Boxes.empty());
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
  EXPECT_EQ(B.Left, 10);
  EXPECT_EQ(B.Top, 10);
  ASSERT_GT(B.Right - B.Left, 2);  // sized to its text
  ASSERT_GT(B.Bottom - B.Top, 2);
  EXPECT_EQ(CursorAt(F, 150, 50), crDefault);
  EXPECT_EQ(CursorAt(F, B.Left + 2, B.Top + 2), crHandPoint);
  PointAt(F, B.Left + 2, B.Top + 2);
  MouseButton(mbLeft, true);
  MouseButton(mbLeft, false);
  EXPECT_TRUE(WaitUntil([&] { return Clicks == 1; }));
  MouseButton(mbRight, true);
  MouseButton(mbRight, false);
  MouseButton(mbLeft, true);
  PointAt(F, B.Right + 20, B.Top + 2);  // let go elsewhere
  MouseButton(mbLeft, false);
  Label.Hide();
  EXPECT_FALSE(Label.Visible());
  PointAt(F, B.Left + 2, B.Top + 2);
  MouseButton(mbLeft, true);
  MouseButton(mbLeft, false);
  Pump(200);
  EXPECT_EQ(Clicks, 1);
}

}  // namespace
