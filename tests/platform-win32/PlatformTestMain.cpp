// The Windows layer's test program: one application, a main form, and the error box swapped for a recorder.
#include "PlatformTest.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

TShownErrors Shown;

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
  std::deque<std::function<bool(HWND)>> Left;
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

void AnswerModals(std::vector<std::function<bool(HWND)>> Steps, const std::function<void()>& Action) {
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

TLater::TLater(int Milliseconds, std::function<void()> Action)
    : Id(::SetTimer(nullptr, 0, static_cast<UINT>(Milliseconds), RunPending)) {
  Pending()[Id] = std::move(Action);
}

TLater::~TLater() {
  ::KillTimer(nullptr, Id);
  Pending().erase(Id);
}

TRect BoundsOf(TControl& Control) {
  for (const TPiece* P : TFormCore::Of(Control.Widget())->Pieces)
    if (P->Control == &Control) return P->Bounds;
  ADD_FAILURE() << "a control its form does not know";
  return {};
}

// ---- a user's hands and eyes ----

void ShowActive(TForm& Form) {
  Form.Show();
  ::SetForegroundWindow(Form.Widget());
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == Form.Widget(); })) << "the form never became active";
  Pump(50);
}

void PressKeys(std::initializer_list<WORD> Keys) {
  std::vector<INPUT> Inputs;
  for (WORD Key : Keys) {
    INPUT I{};
    I.type = INPUT_KEYBOARD;
    I.ki.wVk = Key;
    Inputs.push_back(I);
  }
  for (auto It = Keys.end(); It != Keys.begin();) {
    INPUT I{};
    I.type = INPUT_KEYBOARD;
    I.ki.wVk = *--It;
    I.ki.dwFlags = KEYEVENTF_KEYUP;
    Inputs.push_back(I);
  }
  ::SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
}

void PointAt(HWND Window, int X, int Y) {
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

void MouseButton(DWORD Event) {
  INPUT I{};
  I.type = INPUT_MOUSE;
  I.mi.dwFlags = Event;
  ::SendInput(1, &I, sizeof(INPUT));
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

// ---- scratch folders ----

TScratchFolder::TScratchFolder() {
  namespace fs = std::filesystem;
  static int Count = 0;
  const fs::path Base = fs::temp_directory_path() /
                        (L"coil-Ünïcødé-Змейка-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                         std::to_wstring(++Count));
  fs::create_directories(Base);
  Folder = Narrow(Base.wstring());
}

TScratchFolder::~TScratchFolder() {
  std::error_code Ignored;
  std::filesystem::remove_all(Widen(Folder), Ignored);
}

void TScratchFolder::Touch(const std::string& Name) const {
  std::ofstream(std::filesystem::path(Widen(In(Name)))) << "x";
}

bool TScratchFolder::Exists(const std::string& Name) const {
  return std::filesystem::exists(std::filesystem::path(Widen(In(Name))));
}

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
