// The window layer's test driver on Win32 (under Wine): a user's input through SendInput, pixels read off the screen,
// the system's dialogs answered from a thread timer; and the test program with its recorded error box.
#include "PlatformTest.h"

#include <commdlg.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

const TLayerValues Layer = {
    .TestTitle = "test_platform_win32",
    .TimerEarly = 16,  // one tick of the system's clock
    .DatFilterShown = "Dat File",
};

// ---- waiting ----

bool WaitUntil(const std::function<bool()>& Done, int Milliseconds) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  for (;;) {
    MSG M;
    while (::PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
      if (M.message == WM_QUIT) {
        // Not ours to take: the loop that waits for it gets it back.
        ::PostQuitMessage(static_cast<int>(M.wParam));
        return Done();
      }
      DeliverMessage(M);
      if (Done()) return true;
    }
    if (Done()) return true;
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(Left.count(), 5)),
                                QS_ALLINPUT);
  }
}

void Pump(int Milliseconds) { WaitUntil([] { return false; }, Milliseconds); }

// ---- answering modal windows ----

namespace {

struct TAnswering {
  std::deque<TModalStep> Left;
  std::chrono::steady_clock::time_point GiveUpAt;
  bool GaveUp = false;
};
TAnswering* Answering = nullptr;

// A thread timer: every message loop of the thread runs it, the system's dialogs' loops included.
void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
  if (!Answering) return;
  TAnswering& A = *Answering;
  const HWND Active = ::GetActiveWindow();
  if (std::chrono::steady_clock::now() > A.GiveUpAt) {
    if (!A.GaveUp) ADD_FAILURE() << "windows left unanswered, " << A.Left.size() << " steps to go";
    A.GaveUp = true;
    A.Left.clear();
    if (Active && Active != Application->MainForm()->Widget()) {
      // A dialog of the system's takes Cancel; a form of ours closes.
      wchar_t Class[64] = {};
      ::GetClassNameW(Active, Class, 64);
      if (std::wstring(Class) == L"#32770") ::PostMessageW(Active, WM_COMMAND, IDCANCEL, 0);
      else ::PostMessageW(Active, WM_CLOSE, 0, 0);
    }
    return;
  }
  if (!Active || !::IsWindowVisible(Active) || A.Left.empty()) return;
  // Taken off before it runs: a step may open a window with a loop of its own, inside which polling goes on.
  auto Step = A.Left.front();
  A.Left.pop_front();
  if (!Step(Active)) A.Left.push_front(Step);
}

}  // namespace

void AnswerModals(std::vector<TModalStep> Steps, const std::function<void()>& Action) {
  TAnswering A{{Steps.begin(), Steps.end()}, std::chrono::steady_clock::now() + std::chrono::seconds(10)};
  Answering = &A;
  const UINT_PTR Timer = ::SetTimer(nullptr, 0, 10, Poll);
  Action();
  ::KillTimer(nullptr, Timer);
  Answering = nullptr;
  EXPECT_TRUE(A.Left.empty()) << A.Left.size() << " windows never came";
}

namespace {

std::map<UINT_PTR, std::function<void()>>& Pending() {
  static std::map<UINT_PTR, std::function<void()>> All;
  return All;
}

void CALLBACK RunPending(HWND, UINT, UINT_PTR Id, DWORD) {
  ::KillTimer(nullptr, Id);
  const auto Found = Pending().find(Id);
  if (Found == Pending().end()) return;
  const std::function<void()> Action = std::move(Found->second);
  Pending().erase(Found);
  Action();
}

}  // namespace

struct TLater::TImpl {
  UINT_PTR Id;
};

TLater::TLater(int Milliseconds, std::function<void()> Action)
    : Impl(new TImpl{::SetTimer(nullptr, 0, static_cast<UINT>(Milliseconds), RunPending)}) {
  Pending()[Impl->Id] = std::move(Action);
}

TLater::~TLater() {
  ::KillTimer(nullptr, Impl->Id);
  Pending().erase(Impl->Id);
}

TRect BoundsOf(TControl& Control) {
  for (const TPiece* P : TFormCore::Of(Control.Widget())->Pieces)
    if (P->Control == &Control) return P->Bounds;
  ADD_FAILURE() << "a control its form does not know";
  return {};
}

// ---- a user's hands and eyes ----

bool IsActive(TForm& Form) { return ::GetActiveWindow() == Form.Widget(); }

void ShowActive(TForm& Form) {
  Form.Show();
  ::SetForegroundWindow(Form.Widget());
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == Form.Widget(); })) << "the form never became active";
  Pump(50);
}

void PressKeys(std::initializer_list<int> Keys) {
  std::vector<INPUT> Inputs;
  for (const int Key : Keys) {
    INPUT I{};
    I.type = INPUT_KEYBOARD;
    I.ki.wVk = static_cast<WORD>(Key);
    Inputs.push_back(I);
  }
  for (auto It = Keys.end(); It != Keys.begin();) {
    INPUT I{};
    I.type = INPUT_KEYBOARD;
    I.ki.wVk = static_cast<WORD>(*--It);
    I.ki.dwFlags = KEYEVENTF_KEYUP;
    Inputs.push_back(I);
  }
  ::SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
}

namespace {

// Where PointAt put the pointer: the window and the point of its client area.
HWND PointerWindow = nullptr;
POINT PointerAt{};

}  // namespace

void PointAt(HWND Window, int X, int Y) {
  PointerWindow = Window;
  PointerAt = {X, Y};
  POINT P{X, Y};
  ::ClientToScreen(Window, &P);
  ::SetCursorPos(P.x, P.y);
  // A move of nothing, so that the windows under the pointer hear of it as of a user's move.
  INPUT I{};
  I.type = INPUT_MOUSE;
  I.mi.dwFlags = MOUSEEVENTF_MOVE;
  ::SendInput(1, &I, sizeof(INPUT));
  Pump(30);
}

void PointAt(TForm& Form, int X, int Y) { PointAt(Form.Widget(), X * LayoutScale(), Y * LayoutScale()); }

void MouseButton(TMouseButton Button, bool Down) {
  ASSERT_NE(PointerWindow, nullptr) << "the pointer was never put anywhere";
  DWORD Event = Down ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
  switch (Button) {
    case mbLeft: Event = Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP; break;
    case mbRight: Event = Down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP; break;
    case mbMiddle: Event = Down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP; break;
    case mbOther: break;
  }
  // At the point of the window PointAt chose, wherever the window is now, carried by the press itself: the window
  // manager places a window just shown in its own time, and Wine hears of the place later still, so that a window
  // may move between PointAt and the press.
  POINT P = PointerAt;
  ::ClientToScreen(PointerWindow, &P);
  const int Width = ::GetSystemMetrics(SM_CXSCREEN), Height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT I{};
  I.type = INPUT_MOUSE;
  I.mi.dwFlags = Event | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // The smallest normalized coordinates that the system maps back onto the pixel.
  I.mi.dx = static_cast<LONG>((P.x * 65536LL + Width - 1) / Width);
  I.mi.dy = static_cast<LONG>((P.y * 65536LL + Height - 1) / Height);
  ::SendInput(1, &I, sizeof(INPUT));
}

void DoubleClick() {
  for (int I = 0; I < 2; ++I) {
    MouseButton(mbLeft, true);
    MouseButton(mbLeft, false);
  }
}

void CloseByCaption(TForm& Form) { ::SendMessageW(Form.Widget(), WM_SYSCOMMAND, SC_CLOSE, 0); }

// A windowless control has the keyboard while its form's window has it and gives it to that control.
bool HasFocus(TControl& Control) {
  const HWND W = Control.Widget();
  if (::GetFocus() != W) return false;
  const TFormCore* F = TFormCore::Of(W);
  return !F || W != F->Window || (F->KeyPiece && F->KeyPiece->Control == &Control);
}

std::vector<std::string> RowsShown(TFileListBox& List) {
  std::vector<std::string> Shown;
  const int Count = static_cast<int>(::SendMessageW(List.Widget(), LB_GETCOUNT, 0, 0));
  for (int I = 0; I < Count; ++I) {
    std::wstring Row(static_cast<size_t>(::SendMessageW(List.Widget(), LB_GETTEXTLEN, I, 0)) + 1, L'\0');
    Row.resize(static_cast<size_t>(::SendMessageW(List.Widget(), LB_GETTEXT, I, reinterpret_cast<LPARAM>(Row.data()))));
    Shown.push_back(Narrow(Row));
  }
  return Shown;
}

TCursor CursorAt(TForm& Form, int X, int Y) {
  PointAt(Form, X, Y);
  const HCURSOR Hand = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */);
  return ::GetCursor() == Hand ? crHandPoint : crDefault;
}

TShot ScreenShot(TForm& Form) {
  // A layout pixel is a square of Scale device pixels; its top left one stands for it.
  const int Scale = LayoutScale();
  const TShot Device = ScreenShot(Form.Widget());
  TShot Shot;
  Shot.Width = Device.Width / Scale;
  Shot.Height = Device.Height / Scale;
  for (int Y = 0; Y < Shot.Height; ++Y)
    for (int X = 0; X < Shot.Width; ++X) Shot.Pixels.push_back(Device.At(X * Scale, Y * Scale));
  return Shot;
}

uint32_t ButtonFace() {
  const COLORREF C = ::GetSysColor(COLOR_BTNFACE);
  return (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C);
}

TShot ScreenShot(HWND Window) {
  // Whatever is waiting to be painted is painted first, and given a moment to reach the X server.
  ::RedrawWindow(Window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(100);
  RECT Client;
  ::GetClientRect(Window, &Client);
  TShot Shot;
  Shot.Width = Client.right;
  Shot.Height = Client.bottom;
  Shot.Pixels.resize(static_cast<size_t>(Shot.Width) * Shot.Height);
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
  Info.bmiHeader.biWidth = Shot.Width;
  Info.bmiHeader.biHeight = -Shot.Height;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  // From the window's own device context: what the system shows of it, wherever a window manager put it.
  HDC Screen = ::GetDC(Window);
  HDC Memory = ::CreateCompatibleDC(Screen);
  HBITMAP Bitmap = ::CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HGDIOBJ Old = ::SelectObject(Memory, Bitmap);
  ::BitBlt(Memory, 0, 0, Shot.Width, Shot.Height, Screen, 0, 0, SRCCOPY);
  ::GdiFlush();
  const auto* Row = static_cast<const uint32_t*>(Bits);
  for (size_t I = 0; I < Shot.Pixels.size(); ++I) Shot.Pixels[I] = Row[I] & 0xFFFFFF;
  ::SelectObject(Memory, Old);
  ::DeleteObject(Bitmap);
  ::DeleteDC(Memory);
  ::ReleaseDC(Window, Screen);
  return Shot;
}

namespace {

struct TClassSearch {
  std::wstring Class;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectOfClass(HWND Child, LPARAM Into) {
  auto* Search = reinterpret_cast<TClassSearch*>(Into);
  wchar_t Name[64] = {};
  ::GetClassNameW(Child, Name, 64);
  if (::lstrcmpiW(Name, Search->Class.c_str()) == 0) Search->Found.push_back(Child);
  return TRUE;
}

}  // namespace

std::vector<HWND> ChildrenOfClass(HWND Window, const std::wstring& Class) {
  TClassSearch Search{Class, {}};
  ::EnumChildWindows(Window, CollectOfClass, reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

std::wstring TextOf(HWND Window) {
  std::wstring Text(static_cast<size_t>(::GetWindowTextLengthW(Window)) + 1, L'\0');
  Text.resize(static_cast<size_t>(::GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
  return Text;
}

// ---- the system's dialogs and message boxes ----

namespace {

// The file name field: the explorer-style dialog's combo box (cmb13) with its edit, or the old-style edit (edt1).
HWND NameField(HWND Dialog) {
  if (const HWND Combo = ::GetDlgItem(Dialog, 0x47C)) {
    const HWND Edit = ::FindWindowExW(Combo, nullptr, L"Edit", nullptr);
    return Edit ? Edit : Combo;
  }
  return ::GetDlgItem(Dialog, 0x480);
}

}  // namespace

TModalStep TypeFileName(const std::string& Name, std::vector<std::string>* Filters) {
  return [Name, Filters](HWND D) {
    const HWND Field = NameField(D);
    if (!Field || !::IsWindowVisible(Field) || ::GetForegroundWindow() != D) return false;
    if (Filters) {
      const HWND Types = ::GetDlgItem(D, 0x470);  // cmb1, the file types
      const int Count = static_cast<int>(::SendMessageW(Types, CB_GETCOUNT, 0, 0));
      for (int I = 0; I < Count; ++I) {
        wchar_t Text[128] = {};
        ::SendMessageW(Types, CB_GETLBTEXT, I, reinterpret_cast<LPARAM>(Text));
        Filters->push_back(Narrow(Text));
      }
    }
    ::SetFocus(Field);
    ::SetWindowTextW(Field, Widen(Name).c_str());
    PressKeys({VK_RETURN});
    return true;
  };
}

TModalStep CancelFileDialog(std::string* Folder) {
  return [Folder](HWND D) {
    if (!NameField(D)) return false;
    if (Folder) {
      wchar_t Path[MAX_PATH] = {};
      ::SendMessageW(D, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(Path));
      *Folder = Narrow(Path) + PathDelim;
    }
    ::PostMessageW(D, WM_COMMAND, IDCANCEL, 0);
    return true;
  };
}

TModalStep AnswerQuestion(bool Yes, std::string* Text) {
  return [Yes, Text](HWND Box) {
    if (NameField(Box)) return false;
    for (HWND Static : ChildrenOfClass(Box, L"Static"))
      if (!TextOf(Static).empty()) *Text = Narrow(TextOf(Static));
    if (Text->empty()) return false;
    ::PostMessageW(Box, WM_COMMAND, Yes ? IDYES : IDNO, 0);
    return true;
  };
}

TModalStep CloseMessageBox(TBoxSeen* Seen) {
  return [Seen](HWND Box) {
    const std::vector<HWND> Pushed = ChildrenOfClass(Box, L"Button");
    if (Pushed.empty()) return false;
    Seen->Caption = Narrow(TextOf(Box));
    Seen->Buttons = static_cast<int>(Pushed.size());
    const HICON Error = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32513) /* IDI_ERROR */);
    for (HWND Static : ChildrenOfClass(Box, L"Static")) {
      if (::SendMessageW(Static, STM_GETICON, 0, 0) == reinterpret_cast<LRESULT>(Error)) Seen->ErrorIcon = true;
      if (!TextOf(Static).empty()) Seen->Text = Narrow(TextOf(Static));
    }
    ::PostMessageW(Box, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(Pushed[0]), BN_CLICKED),
                   reinterpret_cast<LPARAM>(Pushed[0]));
    return true;
  };
}

// ---- folders ----

// Through UTF-16: the standard library's narrow paths here are in the ANSI code page.
std::filesystem::path SystemPath(const std::string& Name) { return Widen(Name); }
std::string TextOfPath(const std::filesystem::path& Path) { return Narrow(Path.wstring()); }

// ---- the program ----

namespace {

// Run as a copy of itself from another folder: writes that copy's ExeFolder and Title, one a line, to the file.
constexpr const char* ReportFlag = "--report-exe-folder=";

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as the build does) needs no window system.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Dpi-aware, as the programs' manifest makes them.
  ::SetProcessDPIAware();
  TApplication App(argc, argv);
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg.rfind(ReportFlag, 0) == 0) {
      std::ofstream(Arg.substr(std::string(ReportFlag).size()), std::ios::binary)
          << App.ExeFolder() << "\n" << App.Title() << "\n";
      return 0;
    }
  }
  App.ErrorBox = [](const std::string& Caption, const std::string& Text) { Shown.Boxes.emplace_back(Caption, Text); };
  // Like the programs: a main form first, so that the forms of the tests are ordinary ones.
  TForm* Main = nullptr;
  App.CreateForm(Main);
  return RUN_ALL_TESTS();
}
