// The controls a form holds: image, label, shape, button, status bar, main menu, and the timer.
#include "FormsWin32.h"

#include <commctrl.h>

#include <algorithm>

// ---- any control ----

int NewCommandId() {
  // Ids from 100 up stay clear of IDOK, IDCANCEL and the system's other dialog ids; WM_COMMAND carries 16 bits.
  static int Next = 100;
  const int Id = Next;
  Next = Next >= 0xFFFF ? 100 : Next + 1;
  return Id;
}

namespace {

// Loaded from the system, where the program's manifest points the name at version 6: by name, never from the
// program's folder or the current one.
void LoadCommonControls() {
  static const bool Loaded = [] {
    const HMODULE Library = ::LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!Library) throw EOutOfResources("comctl32.dll could not be loaded: error " + std::to_string(::GetLastError()));
    const FARPROC Address = ::GetProcAddress(Library, "InitCommonControlsEx");
    if (!Address) throw EOutOfResources("comctl32.dll has no InitCommonControlsEx");
    const auto Init = reinterpret_cast<decltype(&::InitCommonControlsEx)>(reinterpret_cast<void*>(Address));
    INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    Init(&Controls);
    return true;
  }();
  (void)Loaded;
}

}  // namespace

HWND CreateChild(TForm& Owner, const wchar_t* Class, DWORD Style, DWORD ExStyle) {
  LoadCommonControls();
  const HWND W = ::CreateWindowExW(ExStyle, Class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | Style, 0, 0, 0, 0,
                                   Owner.Widget(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(NewCommandId())),
                                   ::GetModuleHandleW(nullptr), nullptr);
  if (!W) throw EOutOfResources("Error creating window: error " + std::to_string(::GetLastError()));
  return W;
}

namespace {

RECT DeviceRect(const TRect& R, int Scale) {
  return {R.Left * Scale, R.Top * Scale, R.Right * Scale, R.Bottom * Scale};
}

}  // namespace

void TPiece::Invalidate() const {
  if (!Windowless()) return;
  const RECT R = DeviceRect(Bounds, Form->Scale);
  ::InvalidateRect(Form->Window, &R, FALSE);
}

void TPiece::Place() const {
  if (Windowless()) {
    Invalidate();
    return;
  }
  const RECT R = DeviceRect(Bounds, Form->Scale);
  ::MoveWindow(Window, R.left, R.top, R.right - R.left, R.bottom - R.top, TRUE);
}

HWND Join(TPiece& Piece, HWND Window) {
  TFormCore& F = *Piece.Form;
  Piece.Window = Window;
  // A child window takes the form's font; a windowless piece paints with it.
  if (Window != F.Window) ::SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(F.Font), FALSE);
  F.Pieces.push_back(&Piece);
  return Window;
}

// A windowless control's window is its form's; a child window is its own. Both come with the form's (Join).
TControl::TControl(TForm& Owner, HWND Widget) : Owner(Owner), W(Widget), Impl(std::make_unique<TImpl>()) {
  Impl->Control = this;
  Impl->Form = &CoreOf(Owner);
}

TControl::~TControl() {
  TFormCore& F = *Impl->Form;
  F.Forget(this);
  if (Impl->Font) ::DeleteObject(Impl->Font);
  if (!W) return;
  F.Pieces.erase(std::remove(F.Pieces.begin(), F.Pieces.end(), Impl.get()), F.Pieces.end());
  if (F.MouseOwner == Impl.get()) F.MouseOwner = nullptr;
  if (F.KeyPiece == Impl.get()) F.KeyPiece = nullptr;
  if (Impl->Windowless()) {
    Impl->Invalidate();
  } else {
    if (F.DefaultButton == W) F.DefaultButton = nullptr;
    if (F.SavedFocus == W) F.SavedFocus = nullptr;
    F.Commands.erase(::GetDlgCtrlID(W));
    ::DestroyWindow(W);
  }
}

TNativeWindow TControl::Widget() const {
  Impl->Form->Make();
  return W;
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  if (Impl->Form->Later(this, [=, this] { SetBounds(Left, Top, Width, Height); })) return;
  Impl->Invalidate();
  Impl->Bounds = {Left, Top, Left + Width, Top + Height};
  Impl->Place();
  BoundsChanged();
}

void TControl::SetVisible(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetVisible(On); })) return;
  if (Impl->Visible == On) return;
  Impl->Visible = On;
  if (Impl->Windowless()) Impl->Invalidate();
  else ::ShowWindow(W, On ? SW_SHOW : SW_HIDE);
}

// The control's own setting, whether or not its form is showing.
bool TControl::Visible() const {
  Impl->Form->Make();
  return Impl->Visible;
}

void TControl::SetFocus() {
  if (Impl->Form->Later(this, [this] { SetFocus(); })) return;
  TFormCore& F = *Impl->Form;
  if (Impl->Windowless() && Impl->TabStop) {
    if (::GetActiveWindow() == F.Window) {
      F.FocusPiece(*Impl, false);
    } else {
      F.KeyPiece = Impl.get();
      F.SavedFocus = nullptr;
    }
    return;
  }
  const HWND Target = Impl->Windowless() ? F.Window : W;
  // Focus on a window of an inactive form would activate it; the form takes it when it is next activated.
  if (::GetActiveWindow() == F.Window) ::SetFocus(Target);
  else F.SavedFocus = Target == F.Window ? nullptr : Target;
}

void FontChanged(TPiece& Piece) {
  if (!Piece.Windowless()) {
    ::SendMessageW(Piece.Window, WM_SETFONT, reinterpret_cast<WPARAM>(Piece.Form->Font), TRUE);
    // A list box takes its rows' height from a new font; the height set for them stays.
    if (Piece.Kind == pkListBox && Piece.ItemHeight > 0)
      ::SendMessageW(Piece.Window, LB_SETITEMHEIGHT, 0, Piece.ItemHeight * Piece.Form->Scale);
    return;
  }
  if (Piece.Kind == pkLabel && !Piece.Font) static_cast<TLabel*>(Piece.Control)->SetAutoSize(Piece.AutoSize);
}

// ---- painting and mouse of the windowless controls ----

namespace {

COLORREF ColorRef(TColor C) { return RGB((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF); }

void FillColor(HDC Dc, const RECT& R, TColor Color) {
  ::SetDCBrushColor(Dc, ColorRef(Color));
  ::FillRect(Dc, &R, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void PaintImage(const TImage& Image, HDC Dc, const RECT& Area, int Scale) {
  const TBitmap* B = Image.Bitmap();
  if (!B || B->Width() == 0 || B->Height() == 0) return;
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
  Info.bmiHeader.biWidth = B->Width();
  Info.bmiHeader.biHeight = -B->Height();  // top-down, as the raster's rows are
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  const int Saved = ::SaveDC(Dc);
  ::IntersectClipRect(Dc, Area.left, Area.top, Area.right, Area.bottom);
  if (Scale == 1) {
    ::SetDIBitsToDevice(Dc, Area.left, Area.top, static_cast<DWORD>(B->Width()), static_cast<DWORD>(B->Height()), 0,
                        0, 0, static_cast<UINT>(B->Height()), B->Bits(), &Info, DIB_RGB_COLORS);
  } else {
    // Every pixel a square of whole device pixels, never blended with its neighbours.
    ::SetStretchBltMode(Dc, COLORONCOLOR);
    ::StretchDIBits(Dc, Area.left, Area.top, B->Width() * Scale, B->Height() * Scale, 0, 0, B->Width(), B->Height(),
                    B->Bits(), &Info, DIB_RGB_COLORS, SRCCOPY);
  }
  ::RestoreDC(Dc, Saved);
}

UINT LabelFormat(const TPiece& Piece) {
  return DT_LEFT | DT_TOP | DT_NOPREFIX | DT_EXPANDTABS | (Piece.WordWrap ? DT_WORDBREAK : 0);
}

void PaintLabel(const TPiece& Piece, HDC Dc, RECT Area) {
  if (!Piece.Transparent)
    ::FillRect(Dc, &Area, Piece.Form->Background());
  const HGDIOBJ Old = ::SelectObject(Dc, Piece.Font ? Piece.Font : Piece.Form->Font);
  ::SetBkMode(Dc, TRANSPARENT);
  ::SetTextColor(Dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::DrawTextW(Dc, Piece.Text.c_str(), static_cast<int>(Piece.Text.size()), &Area, LabelFormat(Piece));
  ::SelectObject(Dc, Old);
}

void PaintShape(const TPiece& Piece, HDC Dc, RECT Area, int Scale) {
  FillColor(Dc, Area, Piece.Pen);
  if (Area.right - Area.left > 2 * Scale && Area.bottom - Area.top > 2 * Scale) {
    ::InflateRect(&Area, -Scale, -Scale);
    FillColor(Dc, Area, Piece.Brush);
  }
}

}  // namespace

TShiftState ShiftNow() {
  return {::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_MENU) < 0};
}

void PaintPiece(TPiece& Piece, HDC Dc, int Scale) {
  const RECT Area = DeviceRect(Piece.Bounds, Scale);
  switch (Piece.Kind) {
    case pkImage: PaintImage(*static_cast<TImage*>(Piece.Control), Dc, Area, Scale); break;
    case pkLabel: PaintLabel(Piece, Dc, Area); break;
    case pkShape: PaintShape(Piece, Dc, Area, Scale); break;
    default: break;
  }
}

void PieceFocus(TPiece& Piece, bool Focused, bool ByKeyboard) {
  if (Piece.Kind != pkImage) return;
  auto& Image = *static_cast<TImage*>(Piece.Control);
  Deliver([&] {
    if (Image.OnFocusChange) Image.OnFocusChange(Focused, ByKeyboard);
  });
}

bool PieceKey(TPiece& Piece, int Key, TShiftState Shift) {
  if (Piece.Kind != pkImage) return false;
  auto& Image = *static_cast<TImage*>(Piece.Control);
  if (!Image.OnKeyDown) return false;
  Deliver([&] {
    if (Image.OnKeyDown) Image.OnKeyDown(Key, Shift);
  });
  return true;
}

void PieceMouse(TPiece& Piece, UINT Message, int X, int Y) {
  if (Piece.Kind == pkImage) {
    TMouseButton Button;
    switch (Message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: Button = mbLeft; break;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK: Button = mbRight; break;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK: Button = mbMiddle; break;
      case WM_XBUTTONDOWN:
      case WM_XBUTTONDBLCLK: Button = mbOther; break;
      default: return;  // releases
    }
    auto& Image = *static_cast<TImage*>(Piece.Control);
    const TShiftState Shift = ShiftNow();
    Deliver([&] {
      if (Image.OnMouseDown) Image.OnMouseDown(Button, Shift, X, Y);
    });
    return;
  }
  if (Piece.Kind != pkLabel) return;
  // A click is a left press and release on the label.
  if (Message == WM_LBUTTONDOWN || Message == WM_LBUTTONDBLCLK) {
    Piece.Pressed = true;
    return;
  }
  if (Message != WM_LBUTTONUP || !Piece.Pressed) return;
  Piece.Pressed = false;
  if (X < 0 || Y < 0 || X >= Piece.Bounds.Right - Piece.Bounds.Left || Y >= Piece.Bounds.Bottom - Piece.Bounds.Top)
    return;
  auto& Label = *static_cast<TLabel*>(Piece.Control);
  Deliver([&] {
    if (Label.OnClick) Label.OnClick();
  });
}

// ---- image ----

TImage::TImage(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Kind = pkImage;
  Impl->Form->WhenMade(this, [this] { W = Join(*Impl, Impl->Form->Window); });
}

TImage::~TImage() = default;

void TImage::SetTabStop(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetTabStop(On); })) return;
  Impl->TabStop = On;
}

// The image has no window of its own for the system's screen readers to name: only the page speaks this.
void TImage::SetAccessibleText(const std::string&) {}

TCanvas& TImage::Canvas() {
  Impl->Form->Make();
  if (!Picture) {
    const TRect& B = Impl->Bounds;
    Picture = std::make_unique<TBitmap>(std::max(0, B.Right - B.Left), std::max(0, B.Bottom - B.Top));
    PictureCanvas = std::make_unique<TCanvas>(*Picture);
  }
  // Inside the form's paint the image is painted next anyway; asking again would paint forever.
  if (!Impl->Form->Painting) Impl->Invalidate();
  return *PictureCanvas;
}

// ---- label ----

TLabel::TLabel(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Kind = pkLabel;
  Impl->Form->WhenMade(this, [this] { W = Join(*Impl, Impl->Form->Window); });
}

void TLabel::SetCaption(const std::string& Caption) {
  if (Impl->Form->Later(this, [this, Caption] { SetCaption(Caption); })) return;
  Impl->Text = Widen(Caption);
  BoundsChanged();
}

std::string TLabel::Caption() const {
  Impl->Form->Make();
  return Narrow(Impl->Text);
}

void TLabel::SetFont(const TFont& Font) {
  if (Impl->Form->Later(this, [this, Font] { SetFont(Font); })) return;
  if (Impl->Font) ::DeleteObject(Impl->Font);
  Impl->Font = MakeFont(Font, Impl->Form->Scale);
  BoundsChanged();
}

void TLabel::SetTransparent(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetTransparent(On); })) return;
  Impl->Transparent = On;
  Impl->Invalidate();
}

void TLabel::SetAutoSize(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetAutoSize(On); })) return;
  Impl->AutoSize = On;
  BoundsChanged();
}

void TLabel::SetWordWrap(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetWordWrap(On); })) return;
  Impl->WordWrap = On;
  BoundsChanged();
}

void TLabel::SetCursor(TCursor Cursor) {
  if (Impl->Form->Later(this, [=, this] { SetCursor(Cursor); })) return;
  Impl->Cursor = Cursor;
}

void TLabel::BoundsChanged() {
  Impl->Invalidate();
  if (Impl->AutoSize) {
    // Measured in device pixels with the font as painted, then back to layout pixels, rounded up.
    const int Scale = Impl->Form->Scale;
    TRect& B = Impl->Bounds;
    HDC Dc = ::GetDC(nullptr);
    const HGDIOBJ Old = ::SelectObject(Dc, Impl->Font ? Impl->Font : Impl->Form->Font);
    RECT Text{0, 0, Impl->WordWrap ? (B.Right - B.Left) * Scale : 0, 0};
    if (Impl->Text.empty()) {
      TEXTMETRICW Metrics;
      ::GetTextMetricsW(Dc, &Metrics);
      Text.bottom = Metrics.tmHeight;
    } else {
      ::DrawTextW(Dc, Impl->Text.c_str(), static_cast<int>(Impl->Text.size()), &Text,
                  LabelFormat(*Impl) | DT_CALCRECT);
    }
    ::SelectObject(Dc, Old);
    ::ReleaseDC(nullptr, Dc);
    if (!Impl->WordWrap) B.Right = B.Left + (Text.right - Text.left + Scale - 1) / Scale;
    B.Bottom = B.Top + (Text.bottom - Text.top + Scale - 1) / Scale;
  }
  Impl->Invalidate();
}

// ---- shape ----

TShape::TShape(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Kind = pkShape;
  Impl->Form->WhenMade(this, [this] { W = Join(*Impl, Impl->Form->Window); });
}

void TShape::SetBrushColor(TColor Color) {
  if (Impl->Form->Later(this, [=, this] { SetBrushColor(Color); })) return;
  Impl->Brush = Color;
  Impl->Invalidate();
}

void TShape::SetPenColor(TColor Color) {
  if (Impl->Form->Later(this, [=, this] { SetPenColor(Color); })) return;
  Impl->Pen = Color;
  Impl->Invalidate();
}

// ---- button ----

TButton::TButton(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Kind = pkButton;
  Impl->Form->WhenMade(this, [this] {
    W = Join(*Impl, CreateChild(this->Owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0));
    Impl->Form->Commands[::GetDlgCtrlID(W)] = [this] {
      if (OnClick) OnClick();
    };
  });
}

void TButton::SetCaption(const std::string& Caption) {
  if (Impl->Form->Later(this, [this, Caption] { SetCaption(Caption); })) return;
  ::SetWindowTextW(W, Widen(Caption).c_str());
}

void TButton::SetDefault(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetDefault(On); })) return;
  HWND& Default = Owner.Impl->DefaultButton;
  if (On) {
    if (Default && Default != W) ::SendMessageW(Default, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    Default = W;
    ::SendMessageW(W, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (Default == W) {
    Default = nullptr;
    ::SendMessageW(W, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

// ---- status bar ----

namespace {

constexpr int StatusBarHeight = 19;

}  // namespace

// Placed by the form rather than by itself, so that it keeps the height it is given.
TStatusBar::TStatusBar(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Kind = pkStatusBar;
  Impl->AlignBottom = true;
  Impl->Bounds = {0, 0, 0, StatusBarHeight};
  Impl->Form->WhenMade(this, [this] {
    W = Join(*Impl, CreateChild(this->Owner, STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0));
    ::SendMessageW(W, SB_SIMPLE, TRUE, 0);
    Impl->Form->AlignBottom();
  });
}

void TStatusBar::SetSimpleText(const std::string& Text) {
  if (Impl->Form->Later(this, [this, Text] { SetSimpleText(Text); })) return;
  Impl->SimpleText = Text;
  ::SendMessageW(W, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Widen(Text).c_str()));
}

std::string TStatusBar::SimpleText() const {
  Impl->Form->Make();
  return Impl->SimpleText;
}

// Along the bottom edge whatever the bounds say: only the height is taken.
void TStatusBar::BoundsChanged() { Impl->Form->AlignBottom(); }

// ---- main menu ----

TMenuItem::TMenuItem(const std::string& Caption) : Caption(Caption) {}
TMenuItem::~TMenuItem() = default;
void TMenuItem::Add(TMenuItem& Item) { Items.push_back(&Item); }

namespace {

void MakeMenuBar(TFormCore& F) {
  if (F.Menu) return;
  F.Menu = ::CreateMenu();
  ::SetMenu(F.Window, F.Menu);
  // The client area keeps its size below the bar.
  F.FitWindow();
}

}  // namespace

// A menu lives as long as its form, so what waits for the form's window may hold it; its items are read when the
// menu bar is built.
TMainMenu::TMainMenu(TForm& Owner) : Owner(Owner) {
  TFormCore& F = *Owner.Impl;
  F.WhenMade(this, [&F] { MakeMenuBar(F); });
}

void TMainMenu::Add(TMenuItem& Menu) {
  TFormCore& F = *Owner.Impl;
  if (F.Later(this, [this, &Menu] { Add(Menu); })) return;
  std::function<void(HMENU, TMenuItem&)> Build = [&Build, &F](HMENU Into, TMenuItem& Item) {
    const std::wstring Caption = Widen(Item.Caption);
    if (!Item.Items.empty()) {
      const HMENU Sub = ::CreatePopupMenu();
      for (TMenuItem* Child : Item.Items) Build(Sub, *Child);
      ::AppendMenuW(Into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(Sub), Caption.c_str());
      return;
    }
    const int Id = NewCommandId();
    TMenuItem* Target = &Item;
    F.Commands[Id] = [Target] {
      if (Target->OnClick) Target->OnClick();
    };
    ::AppendMenuW(Into, MF_STRING, static_cast<UINT_PTR>(Id), Caption.c_str());
  };
  Build(F.Menu, Menu);
  ::DrawMenuBar(F.Window);
  F.FitWindow();
}

// ---- timer ----

namespace {

const wchar_t* const TimerClass = L"CoilTimers";

std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> All;
  return All;
}

LRESULT CALLBACK TimerProc(HWND H, UINT M, WPARAM W, LPARAM L) {
  if (M != WM_TIMER) return ::DefWindowProcW(H, M, W, L);
  const auto Found = Timers().find(W);
  if (Found != Timers().end()) {
    TTimer* Timer = Found->second;
    Deliver([Timer] {
      if (Timer->OnTimer) Timer->OnTimer();
    });
  }
  return 0;
}

// The one window all timers tick on, made with the first timer: timers belong to no form's window, so that
// a timer and its form may go in either order.
HWND TimerWindow() {
  static HWND Window = nullptr;
  if (Window) return Window;
  WNDCLASSW Class{};
  Class.lpfnWndProc = TimerProc;
  Class.hInstance = ::GetModuleHandleW(nullptr);
  Class.lpszClassName = TimerClass;
  ::RegisterClassW(&Class);
  Window = ::CreateWindowExW(0, TimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Class.hInstance, nullptr);
  if (!Window) throw EOutOfResources("Not enough timers available");
  return Window;
}

}  // namespace

struct TTimer::TImpl {
  UINT_PTR Id = 0;
  bool Running = false;
};

TTimer::TTimer(TForm&) : Impl(std::make_unique<TImpl>()) {
  // Never reused, so that a tick already on its way cannot reach a timer made later.
  static UINT_PTR NextId = 1;
  Impl->Id = NextId++;
  Timers()[Impl->Id] = this;
}

TTimer::~TTimer() {
  StopCountdown();
  Timers().erase(Impl->Id);
}

void TTimer::StartCountdown() {
  // For a timer that runs already, the system starts the countdown again from now.
  if (!::SetTimer(TimerWindow(), Impl->Id, static_cast<UINT>(IntervalMs), nullptr)) {
    Impl->Running = false;
    throw EOutOfResources("Not enough timers available");
  }
  Impl->Running = true;
}

void TTimer::StopCountdown() {
  if (Impl->Running) ::KillTimer(TimerWindow(), Impl->Id);
  Impl->Running = false;
}
