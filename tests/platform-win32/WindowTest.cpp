// The form's window: its border styles, client size below a menu bar, place on the screen, caption in any script,
// the status bar along the bottom, and the menu's items reaching their handlers.
#include "PlatformTest.h"

#include <commctrl.h>

namespace {

using Window = LayerTest;

RECT ClientRect(HWND W) {
  RECT R;
  ::GetClientRect(W, &R);
  return R;
}

TEST_F(Window, EachBorderStyleIsFixedInSizeWithItsOwnCaptionButtons) {
  const struct {
    TBorderStyle Style;
    bool Minimize, Tool;
  } Cases[] = {{bsSingleFixed, true, false}, {bsToolWindow, false, true}};
  for (const auto& C : Cases) {
    TForm F;
    F.SetBorderStyle(C.Style);
    F.SetClientSize(188, 185);
    F.Show();
    const LONG Style = ::GetWindowLongW(F.Widget(), GWL_STYLE);
    const LONG ExStyle = ::GetWindowLongW(F.Widget(), GWL_EXSTYLE);
    EXPECT_EQ(Style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0) << C.Style;  // no sizing border, no maximize
    EXPECT_EQ((Style & WS_CAPTION) == WS_CAPTION && (Style & WS_SYSMENU), true) << C.Style;
    EXPECT_EQ((Style & WS_MINIMIZEBOX) != 0, C.Minimize) << C.Style;
    EXPECT_EQ((ExStyle & WS_EX_TOOLWINDOW) != 0, C.Tool) << C.Style;
    const RECT R = ClientRect(F.Widget());
    EXPECT_EQ(R.right, 188) << C.Style;
    EXPECT_EQ(R.bottom, 185) << C.Style;
    // Asked by the frame where the pointer is: nowhere on the border does it offer to size the window.
    RECT Outer;
    ::GetWindowRect(F.Widget(), &Outer);
    for (const POINT P : {POINT{Outer.left, Outer.top + 40}, POINT{Outer.right - 1, Outer.bottom - 1},
                          POINT{Outer.left + 40, Outer.bottom - 1}}) {
      const LRESULT Hit = ::SendMessageW(F.Widget(), WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y));
      EXPECT_TRUE(Hit < HTSIZEFIRST || Hit > HTSIZELAST) << C.Style << " offers sizing: " << Hit;
    }
  }
}

// Checked before showing: once shown, a window manager under Wine may place a window where it likes.
TEST_F(Window, PlacedWhereAskedOrCentredOnTheWorkArea) {
  TForm Placed;
  Placed.SetPosition(477, 239);
  Placed.SetClientSize(188, 185);
  RECT R;
  ::GetWindowRect(Placed.Widget(), &R);
  EXPECT_EQ(R.left, 477);
  EXPECT_EQ(R.top, 239);

  TForm Centred;
  Centred.SetCentred();
  Centred.SetClientSize(600, 417);  // centred with the size it has at last
  ::GetWindowRect(Centred.Widget(), &R);
  RECT Work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
  EXPECT_NEAR((R.left + R.right) / 2, (Work.left + Work.right) / 2, 1);
  EXPECT_NEAR((R.top + R.bottom) / 2, (Work.top + Work.bottom) / 2, 1);
}

TEST_F(Window, CaptionInAnyScript) {
  TForm F;
  const std::string Caption = "Choose Level!!! — Змейка, 蛇, ñ";
  F.SetCaption(Caption);
  EXPECT_EQ(TextOf(F.Widget()), L"Choose Level!!! — Змейка, 蛇, ñ");
  EXPECT_EQ(F.Caption(), Caption);
}

struct TMenuForm : TForm {
  TImage Image{*this};
  TStatusBar Status{*this};
  TMainMenu Menu{*this};
  TMenuItem Editor{"Editor"}, Open{"Open"}, Save{"Save"}, Exit{"Exit"};
  TMenuForm() {
    Editor.Add(Open);
    Editor.Add(Save);
    Editor.Add(Exit);
    Menu.Add(Editor);
    SetClientSize(404, 422);
    Image.SetBounds(1, 1, 400, 400);
    Status.SetBounds(0, 403, 404, 19);
  }
};

TEST_F(Window, ClientSizeExcludesTheMenuBarAndTheStatusBarKeepsToTheBottom) {
  TMenuForm F;
  F.Show();
  const RECT R = ClientRect(F.Widget());
  EXPECT_EQ(R.right, 404);
  EXPECT_EQ(R.bottom, 422);
  RECT Status;
  ::GetWindowRect(F.Status.Widget(), &Status);
  ::MapWindowPoints(nullptr, F.Widget(), reinterpret_cast<POINT*>(&Status), 2);
  EXPECT_EQ(Status.left, 0);
  EXPECT_EQ(Status.top, 403);
  EXPECT_EQ(Status.right, 404);
  EXPECT_EQ(Status.bottom, 422);
}

TEST_F(Window, MenuItemsInOrderReachTheirHandlers) {
  TMenuForm F;
  std::vector<std::string> Chosen;
  for (TMenuItem* Item : {&F.Open, &F.Save, &F.Exit}) Item->OnClick = [&, Item] { Chosen.push_back(Item->Caption); };
  const HMENU Bar = ::GetMenu(F.Widget());
  ASSERT_EQ(::GetMenuItemCount(Bar), 1);
  wchar_t Text[32] = {};
  ::GetMenuStringW(Bar, 0, Text, 32, MF_BYPOSITION);
  EXPECT_STREQ(Text, L"Editor");
  const HMENU Popup = ::GetSubMenu(Bar, 0);
  ASSERT_EQ(::GetMenuItemCount(Popup), 3);
  // As the menu sends a chosen item: Save, then Exit.
  for (int Position : {1, 2})
    ::SendMessageW(F.Widget(), WM_COMMAND, MAKEWPARAM(::GetMenuItemID(Popup, Position), 0), 0);
  EXPECT_EQ(Chosen, (std::vector<std::string>{"Save", "Exit"}));
}

TEST_F(Window, StatusBarShowsItsTextInOneSimplePanel) {
  TMenuForm F;
  const std::string Text = "Left mouse button = WALL, right mouse button = EMPTY";
  F.Status.SetSimpleText(Text);
  EXPECT_EQ(F.Status.SimpleText(), Text);
  EXPECT_TRUE(::SendMessageW(F.Status.Widget(), SB_ISSIMPLE, 0, 0));
  wchar_t Shown[128] = {};
  ::SendMessageW(F.Status.Widget(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(Shown));
  EXPECT_EQ(std::wstring(Shown), Widen(Text));
}

}  // namespace
