// What is Windows' own in the forms: windows made when a form first shows, a modal form's owner disabled while it
// shows, and Alt+F4.
#include "PlatformTest.h"

namespace {

using Win32Form = LayerTest;

// A form makes its windows when it first shows, so that one a program keeps hidden at start (the game's chooser) costs
// no window of the system's until then; what was set before shows as set.
TEST_F(Win32Form, AFormMakesItsWindowsWhenItFirstShows) {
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

TEST_F(Win32Form, AModalFormDisablesItsOwnerAndAltF4EndsIt) {
  struct TModalForm : TForm {
    int Closes = 0;
    TModalForm() {
      SetBorderStyle(bsToolWindow);
      SetClientSize(188, 185);
    }
    void FormClose() override { ++Closes; }
  } F;
  TForm Owner;
  ShowActive(Owner);
  bool OwnerWaited = false;
  TLater Act(50, [&] {
    OwnerWaited = !::IsWindowEnabled(Owner.Widget());
    ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == F.Widget(); }));
    PressKeys({VK_MENU, VK_F4});
  });
  TLater Watchdog(5000, [&] { F.Hide(); });
  F.ShowModal();
  EXPECT_EQ(F.Closes, 1);
  EXPECT_TRUE(OwnerWaited);
  EXPECT_TRUE(::IsWindowEnabled(Owner.Widget()));
  EXPECT_TRUE(WaitUntil([&] { return IsActive(Owner); }));
}

}  // namespace
