// The application object, its error box and message loop, and the form: a fixed-size top-level window.
#include "FormsWin32.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

TApplication* Application = nullptr;

// ---- scale and fonts ----

namespace {

int ChosenScale = 0;

}  // namespace

int LayoutScaleFor(int Dpi) { return std::max(1, (Dpi + 48) / 96); }

int LayoutScale() {
  if (ChosenScale == 0) {
    HDC Screen = ::GetDC(nullptr);
    ChosenScale = LayoutScaleFor(Screen ? ::GetDeviceCaps(Screen, LOGPIXELSY) : 96);
    if (Screen) ::ReleaseDC(nullptr, Screen);
  }
  return ChosenScale;
}

void SetLayoutScale(int Scale) { ChosenScale = std::max(1, Scale); }

HFONT MakeFont(const TFont& Font) { return MakeFont(Font, LayoutScale()); }

HFONT MakeFont(const TFont& Font, int Scale) {
  // Negative: the character height, as the font's size means it, not the cell's.
  const int Height = Font.PixelHeight > 0 ? -Font.PixelHeight * Scale : -::MulDiv(Font.PointSize, 96 * Scale, 72);
  return ::CreateFontW(Height, 0, 0, 0, Font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Widen(Font.Name).c_str());
}

// ---- the message loop's dialog keys ----

namespace {

// Tab and Shift+Tab move the focus; Enter presses the focused button, or else the default one. Esc is left
// alone: nothing in the programs is bound to it.
bool DialogKey(const MSG& M) {
  TFormCore* F = TFormCore::Of(M.hwnd);
  if (!F) return false;
  const bool Ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const bool Alt = (HIWORD(M.lParam) & KF_ALTDOWN) != 0;
  const HWND Focus = ::GetFocus();
  TPiece* const KeyPiece = Focus == F->Window ? F->KeyPiece : nullptr;
  if (M.wParam == VK_TAB && !Ctrl && !Alt) {
    std::vector<TPiece*> Stops;
    for (TPiece* P : F->Pieces)
      if (P->TakesFocus()) Stops.push_back(P);
    if (Stops.empty()) return true;
    const bool Back = ::GetKeyState(VK_SHIFT) < 0;
    const auto At = std::find_if(Stops.begin(), Stops.end(),
                                 [&](TPiece* P) { return P->Windowless() ? P == KeyPiece : P->Window == Focus; });
    const int Count = static_cast<int>(Stops.size());
    int Next = Back ? Count - 1 : 0;
    if (At != Stops.end()) Next = (static_cast<int>(At - Stops.begin()) + (Back ? Count - 1 : 1)) % Count;
    F->FocusPiece(*Stops[Next], true);
    return true;
  }
  // A windowless piece with the focus takes Enter itself, as a focused button does.
  if (M.wParam == VK_RETURN && KeyPiece) return false;
  if (M.wParam == VK_RETURN && !Alt) {
    HWND Button = nullptr;
    for (TPiece* P : F->Pieces)
      if (P->Kind == pkButton && P->Window == Focus) Button = Focus;
    if (!Button && F->DefaultButton && ::IsWindowVisible(F->DefaultButton) && ::IsWindowEnabled(F->DefaultButton))
      Button = F->DefaultButton;
    if (!Button) return false;
    // As a click, without taking the focus the way a press of the button would.
    ::SendMessageW(F->Window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(Button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(Button));
    return true;
  }
  return false;
}

}  // namespace

void DeliverMessage(MSG& Message) {
  if ((Message.message == WM_KEYDOWN || Message.message == WM_SYSKEYDOWN) && DialogKey(Message)) return;
  ::TranslateMessage(&Message);
  ::DispatchMessageW(&Message);
}

// ---- the application ----

namespace {

std::wstring ModulePath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = ::GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length < Path.size()) {
      Path.resize(Length);
      return Path;
    }
    Path.resize(Path.size() * 2);
  }
}

}  // namespace

struct TApplication::TImpl {
  bool InRun = false;
  bool Terminated = false;
};

TApplication::TApplication(int&, char**) : Impl(std::make_unique<TImpl>()) { Application = this; }

TApplication::~TApplication() {
  // Forms go first, the later ones before the earlier.
  while (!Forms.empty()) Forms.pop_back();
  Main = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::Adopt(TForm* Form) {
  Forms.emplace_back(Form);
  if (!Main) {
    Main = Form;
    // Shown first, before anything else: its windows are made now, as its FormCreate may well expect.
    Form->Widget();
  } else {
    // Owned by the main form: above it, out of the taskbar, and gone when it is minimized.
    TForm* Owner = Main;
    CoreOf(*Form).WhenMade(nullptr, [Form, Owner] {
      ::SetWindowLongPtrW(Form->Widget(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Owner->Widget()));
    });
  }
  Guard([Form] { Form->FormCreate(); });
}

int TApplication::Run() {
  int Result = 0;
  if (Main && !Impl->Terminated) {
    Main->Show();
    // Terminate may already have come from the main form's FormShow.
    if (!Impl->Terminated) {
      Impl->InRun = true;
      MSG M;
      while (::GetMessageW(&M, nullptr, 0, 0) > 0) DeliverMessage(M);
      if (M.message == WM_QUIT) Result = static_cast<int>(M.wParam);
      Impl->InRun = false;
    }
  }
  Impl->Terminated = false;
  return Result;
}

void TApplication::Terminate() {
  Impl->Terminated = true;
  // Outside Run there is no loop to end; a quit message now would end the next modal loop instead.
  if (Impl->InRun) ::PostQuitMessage(0);
}

void TApplication::ShowException(const std::string& Text) {
  const std::string Caption = Title(), Shown = ErrorBoxText(Text);
  if (ErrorBox) {
    ErrorBox(Caption, Shown);
    return;
  }
  // Over the active window; with none, every window of the program waits for the box all the same.
  const HWND Active = ::GetActiveWindow();
  ::MessageBoxW(Active, Widen(Shown).c_str(), Widen(Caption).c_str(),
                MB_ICONERROR | MB_OK | (Active ? 0 : MB_TASKMODAL));
}

std::string TApplication::Title() const { return ApplicationTitle(Narrow(ModulePath())); }

std::string TApplication::ExeFolder() const {
  const std::wstring Path = ModulePath();
  const size_t Delim = Path.find_last_of(L"\\/");
  return Narrow(Delim == std::wstring::npos ? std::wstring() : Path.substr(0, Delim)) + PathDelim;
}

// The folder a player unpacked or installed the programs into is theirs: its Levels folder is always the one.
std::string TApplication::LevelsFolder() const { return ProgramLevelsFolder(ExeFolder()); }

void Deliver(const std::function<void()>& Handler) noexcept {
  if (Application) {
    Application->Guard(Handler);
    return;
  }
  Handler();
}

// ---- the form's window ----

namespace {

const wchar_t* const FormClass = L"CoilForm";

LRESULT CALLBACK FormProc(HWND H, UINT M, WPARAM W, LPARAM L);

// The program's own icon when it has one: the first icon in its resources, whatever its id.
BOOL CALLBACK TakeFirstIcon(HMODULE Module, LPCWSTR, LPWSTR Name, LONG_PTR Into) {
  auto* Icons = reinterpret_cast<HICON*>(Into);
  Icons[0] = static_cast<HICON>(::LoadImageW(Module, Name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  Icons[1] = static_cast<HICON>(::LoadImageW(Module, Name, IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                             ::GetSystemMetrics(SM_CYSMICON), 0));
  return FALSE;
}

void RegisterFormClass() {
  static bool Registered = false;
  if (Registered) return;
  const HINSTANCE Instance = ::GetModuleHandleW(nullptr);
  HICON Icons[2] = {nullptr, nullptr};
  ::EnumResourceNamesW(Instance, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, TakeFirstIcon,
                       reinterpret_cast<LONG_PTR>(Icons));
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof(Class);
  Class.lpfnWndProc = FormProc;
  Class.hInstance = Instance;
  Class.hIcon = Icons[0] ? Icons[0] : ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */);
  Class.hIconSm = Icons[1];
  Class.lpszClassName = FormClass;
  if (!::RegisterClassExW(&Class)) throw EOutOfResources("Error creating window class: error " + std::to_string(::GetLastError()));
  Registered = true;
}

int FloorDiv(int A, int B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

void Paint(TFormCore& F, HDC Target, const RECT& Area) {
  RECT Client;
  ::GetClientRect(F.Window, &Client);
  const int Width = std::max<int>(1, Client.right), Height = std::max<int>(1, Client.bottom);
  if (!F.Buffer || F.BufferWidth != Width || F.BufferHeight != Height) {
    F.ReleaseBuffer();
    F.Buffer = ::CreateCompatibleDC(Target);
    F.BufferBitmap = ::CreateCompatibleBitmap(Target, Width, Height);
    F.BufferOld = ::SelectObject(F.Buffer, F.BufferBitmap);
    F.BufferWidth = Width;
    F.BufferHeight = Height;
  }
  F.PaintInto(F.Buffer);
  ::BitBlt(Target, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top, F.Buffer, Area.left, Area.top,
           SRCCOPY);
}

LRESULT CALLBACK FormProc(HWND H, UINT M, WPARAM W, LPARAM L) {
  if (M == WM_NCCREATE)
    ::SetWindowLongPtrW(H, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams));
  auto* F = reinterpret_cast<TFormCore*>(::GetWindowLongPtrW(H, GWLP_USERDATA));
  if (!F) return ::DefWindowProcW(H, M, W, L);
  switch (M) {
    case WM_ERASEBKGND: return 1;  // painted with everything else, from the back buffer
    case WM_PAINT: {
      PAINTSTRUCT PS;
      HDC Dc = ::BeginPaint(H, &PS);
      // First, so that what it draws into an image is in this very paint.
      F->Painting = true;
      Deliver([F] { F->Form.FormPaint(); });
      F->Painting = false;
      Paint(*F, Dc, PS.rcPaint);
      ::EndPaint(H, &PS);
      return 0;
    }
    case WM_PRINTCLIENT: {
      // Also asked by themed buttons for what lies behind their corners: the picture as it is, no FormPaint.
      F->PaintInto(reinterpret_cast<HDC>(W));
      return 0;
    }
    case WM_GETMINMAXINFO:
      // Not sizable by the user, so the system's least size for a captioned window need not hold: the client
      // area is exactly what the form asks for, however small.
      if (F->Outer.cx > 0) reinterpret_cast<MINMAXINFO*>(L)->ptMinTrackSize = {F->Outer.cx, F->Outer.cy};
      return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(F->Background());
    case WM_COMMAND: {
      const HWND Control = reinterpret_cast<HWND>(L);
      // Buttons' clicks and menu items; other controls' notifications mean nothing here.
      if (Control && HIWORD(W) != BN_CLICKED) break;
      const auto Command = F->Commands.find(LOWORD(W));
      if (Command == F->Commands.end()) return 0;
      const std::function<void()> Run = Command->second;
      Deliver(Run);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      int Key = static_cast<int>(W);
      const TShiftState Shift = ShiftNow();
      TPiece* const P = ::GetFocus() == H ? F->KeyPiece : nullptr;
      if (!(P && PieceKey(*P, Key, Shift))) Deliver([F, &Key, Shift] { F->Form.KeyDown(Key, Shift); });
      // Alt+F4, Alt+Space and F10 still do what they do everywhere.
      if (M == WM_SYSKEYDOWN) return ::DefWindowProcW(H, M, W, L);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK: {
      const int X = FloorDiv(GET_X_LPARAM(L), F->Scale), Y = FloorDiv(GET_Y_LPARAM(L), F->Scale);
      // While a button is held from a press on a piece, every press goes to that piece.
      TPiece* P = F->MouseOwner ? F->MouseOwner : F->PieceAt(X, Y);
      if (!P) return M == WM_XBUTTONDOWN || M == WM_XBUTTONDBLCLK ? TRUE : 0;
      // A press brings the focus to a piece that takes it, before the press itself arrives.
      if (P->Windowless() && P->TakesFocus()) F->FocusPiece(*P, false);
      if (!F->MouseOwner) {
        F->MouseOwner = P;
        ::SetCapture(H);
      }
      PieceMouse(*P, M, X - P->Bounds.Left, Y - P->Bounds.Top);
      return M == WM_XBUTTONDOWN || M == WM_XBUTTONDBLCLK ? TRUE : 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP: {
      TPiece* P = F->MouseOwner;
      // Let go before the piece hears of it: a click may open a modal window.
      if (!(GET_KEYSTATE_WPARAM(W) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2))) {
        F->MouseOwner = nullptr;
        if (::GetCapture() == H) ::ReleaseCapture();
      }
      if (P) {
        const int X = FloorDiv(GET_X_LPARAM(L), F->Scale), Y = FloorDiv(GET_Y_LPARAM(L), F->Scale);
        PieceMouse(*P, M, X - P->Bounds.Left, Y - P->Bounds.Top);
      }
      return M == WM_XBUTTONUP ? TRUE : 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(L) != H) F->MouseOwner = nullptr;
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(W) == H && LOWORD(L) == HTCLIENT) {
        POINT Pointer;
        ::GetCursorPos(&Pointer);
        ::ScreenToClient(H, &Pointer);
        const TPiece* P = F->PieceAt(FloorDiv(Pointer.x, F->Scale), FloorDiv(Pointer.y, F->Scale));
        const bool Hand = P && P->Cursor == crHandPoint;
        ::SetCursor(::LoadCursorW(nullptr, Hand ? MAKEINTRESOURCEW(32649) /* IDC_HAND */
                                                : MAKEINTRESOURCEW(32512) /* IDC_ARROW */));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(W) == WA_INACTIVE) {
        const HWND Focus = ::GetFocus();
        if (Focus && ::IsChild(H, Focus)) F->SavedFocus = Focus;
        else if (Focus == H && F->KeyPiece) F->SavedFocus = nullptr;  // KeyPiece says where it was
        return 0;
      }
      if (!HIWORD(W)) {
        // Back to the control that had the focus, or the first that takes it, or the form itself.
        HWND Target = nullptr;
        if (F->SavedFocus && ::IsChild(H, F->SavedFocus) && ::IsWindowVisible(F->SavedFocus) &&
            ::IsWindowEnabled(F->SavedFocus))
          Target = F->SavedFocus;
        else if (F->KeyPiece && F->KeyPiece->TakesFocus())
          Target = H;
        for (TPiece* P : F->Pieces) {
          if (Target) break;
          if (!P->TakesFocus()) continue;
          Target = P->Window;
          if (P->Windowless()) F->KeyPiece = P;
        }
        ::SetFocus(Target ? Target : H);
      }
      return 0;
    case WM_SETFOCUS:
      if (F->KeyPiece) {
        const bool ByKeys = F->FocusByKeys;
        F->FocusByKeys = false;
        PieceFocus(*F->KeyPiece, true, ByKeys);
      }
      return 0;
    case WM_KILLFOCUS:
      if (TPiece* P = F->KeyPiece) {
        // Moved to one of the form's child windows it has gone from the piece; to another window, it comes back to
        // the piece when the form is active again.
        const HWND To = reinterpret_cast<HWND>(W);
        if (To && ::IsChild(H, To)) F->KeyPiece = nullptr;
        PieceFocus(*P, false, false);
      }
      return 0;
    case WM_SHOWWINDOW:
      // Hiding a modal form ends its showing, which closes it, also when nobody called Close.
      if (!W && L == 0 && F->Modal && !F->ModalEnded) {
        if (!F->Closing) Deliver([F] { F->Form.FormClose(); });
        F->EndModal();
      }
      break;
    case WM_CLOSE:
      // The caption's close button, Alt+F4, the system menu and Close all come here; the window stays, hidden.
      F->Closing = true;
      Deliver([F] { F->Form.FormClose(); });
      ::ShowWindow(H, SW_HIDE);
      if (Application && Application->MainForm() == &F->Form) Application->Terminate();
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(H, GWLP_USERDATA, 0);
      break;
    default: break;
  }
  return ::DefWindowProcW(H, M, W, L);
}

}  // namespace

// The friend Forms.h names for the layer's reach into a form.
class TFormWindow {
 public:
  static TFormCore& Core(TForm& Form) { return *Form.Impl; }
};

TFormCore& CoreOf(TForm& Form) { return TFormWindow::Core(Form); }

TFormCore* TFormCore::Of(HWND Window) {
  if (!Window) return nullptr;
  const HWND Root = ::GetAncestor(Window, GA_ROOT);
  if (!Root || ::GetWindowLongPtrW(Root, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(FormProc)) return nullptr;
  return reinterpret_cast<TFormCore*>(::GetWindowLongPtrW(Root, GWLP_USERDATA));
}

void TFormCore::FitWindow() {
  const DWORD Style = static_cast<DWORD>(::GetWindowLongW(Window, GWL_STYLE));
  const DWORD ExStyle = static_cast<DWORD>(::GetWindowLongW(Window, GWL_EXSTYLE));
  const int Width = ClientWidth * Scale, Height = ClientHeight * Scale;
  RECT R{0, 0, Width, Height};
  ::AdjustWindowRectEx(&R, Style, Menu != nullptr, ExStyle);
  Outer = {R.right - R.left, R.bottom - R.top};
  const UINT Flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(Window, nullptr, 0, 0, Outer.cx, Outer.cy, Flags);
  // A menu bar that wraps onto a second line takes more than AdjustWindowRectEx counts.
  RECT Client;
  ::GetClientRect(Window, &Client);
  if (Client.right > 0 && (Client.right != Width || Client.bottom != Height)) {
    Outer.cx += Width - Client.right;
    Outer.cy += Height - Client.bottom;
    ::SetWindowPos(Window, nullptr, 0, 0, Outer.cx, Outer.cy, Flags);
  }
  AlignBottom();
  Centre();
}

void TFormCore::Centre() {
  if (!Centred || PlacedOnce) return;
  RECT Rect;
  ::GetWindowRect(Window, &Rect);
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof(Monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &Monitor);
  const RECT& Work = Monitor.rcWork;
  const int Width = Rect.right - Rect.left, Height = Rect.bottom - Rect.top;
  ::SetWindowPos(Window, nullptr, Work.left + (Work.right - Work.left - Width) / 2,
                 Work.top + (Work.bottom - Work.top - Height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormCore::AlignBottom() {
  for (TPiece* P : Pieces) {
    if (!P->AlignBottom) continue;
    const int Height = P->Bounds.Bottom - P->Bounds.Top;
    P->Bounds = {0, ClientHeight - Height, ClientWidth, ClientHeight};
    P->Place();
  }
}

void TFormCore::EndModal() {
  if (ModalEnded) return;
  ModalEnded = true;
  // Enabled again before this window goes, so that the system hands the activation back to one of them.
  for (HWND W : Disabled)
    if (::IsWindow(W)) ::EnableWindow(W, TRUE);
  Disabled.clear();
  // Wakes the modal loop if it waits for a message.
  ::PostMessageW(Window, WM_NULL, 0, 0);
}

void TFormCore::FocusPiece(TPiece& Piece, bool ByKeys) {
  if (!Piece.Windowless()) {
    ::SetFocus(Piece.Window);
    return;
  }
  if (::GetFocus() != Window) {
    KeyPiece = &Piece;
    FocusByKeys = ByKeys;
    ::SetFocus(Window);  // WM_SETFOCUS tells the piece
    FocusByKeys = false;
    return;
  }
  if (KeyPiece == &Piece) return;
  if (KeyPiece) PieceFocus(*KeyPiece, false, false);
  KeyPiece = &Piece;
  PieceFocus(Piece, true, ByKeys);
}

TPiece* TFormCore::PieceAt(int X, int Y) const {
  for (auto It = Pieces.rbegin(); It != Pieces.rend(); ++It) {
    TPiece* P = *It;
    if (P->Windowless() && P->Visible && P->TakesMouse() && X >= P->Bounds.Left && X < P->Bounds.Right &&
        Y >= P->Bounds.Top && Y < P->Bounds.Bottom)
      return P;
  }
  return nullptr;
}

void TFormCore::PaintInto(HDC Dc) {
  RECT Client;
  ::GetClientRect(Window, &Client);
  ::FillRect(Dc, &Client, Background());
  for (TPiece* P : Pieces)
    if (P->Windowless() && P->Visible) PaintPiece(*P, Dc, Scale);
}

void TFormCore::ReleaseBuffer() {
  if (!Buffer) return;
  ::SelectObject(Buffer, BufferOld);
  ::DeleteObject(BufferBitmap);
  ::DeleteDC(Buffer);
  Buffer = nullptr;
}

// ---- the form ----

TForm::TForm() : Impl(std::make_unique<TImpl>(*this)) {
  RegisterFormClass();
  Impl->Scale = LayoutScale();
  Impl->Font = MakeFont(TFont{}, Impl->Scale);
  Impl->WhenMade(nullptr, [this] {
    Impl->Window = ::CreateWindowExW(0, FormClass, L"", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), static_cast<TFormCore*>(Impl.get()));
    if (!Impl->Window) throw EOutOfResources("Error creating window: error " + std::to_string(::GetLastError()));
    Impl->FitWindow();
  });
}

TForm::~TForm() {
  if (Impl->Window) {
    // No message of the window's last moments reaches a form that is half gone.
    ::SetWindowLongPtrW(Impl->Window, GWLP_USERDATA, 0);
    // Its menu and child windows go with it.
    ::DestroyWindow(Impl->Window);
  }
  Impl->ReleaseBuffer();
  ::DeleteObject(Impl->Font);
}

void TForm::SetCaption(const std::string& Caption) {
  if (Impl->Later(nullptr, [this, Caption] { SetCaption(Caption); })) return;
  ::SetWindowTextW(Impl->Window, Widen(Caption).c_str());
}

std::string TForm::Caption() const {
  const HWND W = Widget();
  std::wstring Text(static_cast<size_t>(::GetWindowTextLengthW(W)) + 1, L'\0');
  Text.resize(static_cast<size_t>(::GetWindowTextW(W, Text.data(), static_cast<int>(Text.size()))));
  return Narrow(Text);
}

void TForm::SetClientSize(int Width, int Height) {
  if (Impl->Later(nullptr, [=, this] { SetClientSize(Width, Height); })) return;
  Impl->ClientWidth = Width;
  Impl->ClientHeight = Height;
  Impl->FitWindow();
}

void TForm::SetPosition(int Left, int Top) {
  if (Impl->Later(nullptr, [=, this] { SetPosition(Left, Top); })) return;
  Impl->Centred = false;
  ::SetWindowPos(Impl->Window, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetCentred() {
  if (Impl->Later(nullptr, [this] { SetCentred(); })) return;
  Impl->Centred = true;
  Impl->Centre();
}

void TForm::SetBorderStyle(TBorderStyle Style) {
  if (Impl->Later(nullptr, [=, this] { SetBorderStyle(Style); })) return;
  const LONG Visible = ::GetWindowLongW(Impl->Window, GWL_STYLE) & WS_VISIBLE;
  LONG NewStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | Visible;
  if (Style == bsSingleFixed) NewStyle |= WS_MINIMIZEBOX;
  ::SetWindowLongW(Impl->Window, GWL_STYLE, NewStyle);
  ::SetWindowLongW(Impl->Window, GWL_EXSTYLE, Style == bsToolWindow ? WS_EX_TOOLWINDOW : 0);
  ::SetWindowPos(Impl->Window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Impl->FitWindow();
}

// Every paint goes through the form's back buffer already, so there is nothing to switch.
void TForm::SetDoubleBuffered(bool) {}

void TForm::SetColor(bool ButtonFace) {
  if (Impl->Later(nullptr, [=, this] { SetColor(ButtonFace); })) return;
  Impl->ButtonFace = ButtonFace;
  ::InvalidateRect(Impl->Window, nullptr, FALSE);
}

void TForm::SetFont(const TFont& Font) {
  if (Impl->Later(nullptr, [=, this] { SetFont(Font); })) return;
  const HFONT Old = Impl->Font;
  Impl->Font = MakeFont(Font, Impl->Scale);
  for (TPiece* P : Impl->Pieces) FontChanged(*P);
  ::DeleteObject(Old);
  ::InvalidateRect(Impl->Window, nullptr, FALSE);
}

void TForm::Show() {
  const HWND W = Widget();
  const bool WasVisible = ::IsWindowVisible(W);
  if (!WasVisible) {
    Impl->Closing = false;
    Impl->Centre();
    Impl->PlacedOnce = true;
  }
  ::ShowWindow(W, ::IsIconic(W) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(W);
  if (!WasVisible) Deliver([this] { FormShow(); });
}

// A form whose window is not made yet is hidden, and nothing of it needs painting.
void TForm::Hide() {
  if (Impl->Made) ::ShowWindow(Impl->Window, SW_HIDE);
}

void TForm::Close() { ::SendMessageW(Widget(), WM_CLOSE, 0, 0); }
bool TForm::Visible() const { return Impl->Made && ::IsWindowVisible(Impl->Window); }

namespace {

struct TEnabledWindows {
  HWND Except;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectEnabled(HWND W, LPARAM Into) {
  auto* Windows = reinterpret_cast<TEnabledWindows*>(Into);
  if (W != Windows->Except && ::IsWindowVisible(W) && ::IsWindowEnabled(W)) Windows->Found.push_back(W);
  return TRUE;
}

}  // namespace

void TForm::ShowModal() {
  const HWND W = Widget();
  if (::IsWindowVisible(W) || Impl->Modal) throw std::logic_error("Cannot make a visible window modal");
  const HWND Before = ::GetActiveWindow();
  // Every other window of the program waits while this one is shown.
  TEnabledWindows Others{W, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&Others));
  for (HWND Other : Others.Found) ::EnableWindow(Other, FALSE);
  Impl->Disabled = std::move(Others.Found);
  Impl->Modal = true;
  Impl->ModalEnded = false;
  Show();
  bool Quit = false;
  WPARAM QuitCode = 0;
  // FormShow may have closed it already.
  while (!Impl->ModalEnded && ::IsWindowVisible(W)) {
    MSG M;
    if (::GetMessageW(&M, nullptr, 0, 0) <= 0) {
      Quit = true;
      QuitCode = M.wParam;
      break;
    }
    DeliverMessage(M);
  }
  Impl->Modal = false;
  Impl->EndModal();
  if (Quit) {
    // Terminate ends Run's loop too: the quit message goes on to it. The form goes without a FormClose, as
    // nobody closed it.
    ::PostQuitMessage(static_cast<int>(QuitCode));
    ::ShowWindow(W, SW_HIDE);
  }
  if (Before && Before != W && ::IsWindow(Before) && ::IsWindowVisible(Before)) {
    ::SetForegroundWindow(Before);
    ::SetActiveWindow(Before);
  }
}

void TForm::Invalidate() {
  if (Impl->Made) ::InvalidateRect(Impl->Window, nullptr, FALSE);
}

TNativeWindow TForm::Widget() const {
  Impl->Make();
  return Impl->Window;
}

// The form's own window holds the controls: its client area is the client area.
TNativeWindow TForm::ClientWidget() const { return Widget(); }
