// The Win32 side of the window layer, shared by its sources and open to the layer's own tests.
#pragma once

// Forms.h comes before windows.h, whose VK_ macros would otherwise rewrite its key constants.
#include "Forms.h"
#include "WindowsToCome.h"

#include <windows.h>

#include "SystemText.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs a handler for a window procedure: whatever it throws ends in the error box. If the error box itself
// throws, the program stops here rather than let the exception cross the system's message dispatch.
void Deliver(const std::function<void()>& Handler) noexcept;

// Device pixels per layout pixel: the screen's dpi / 96 rounded to a whole number, at least 1, so that every
// pixel of an image stays a square of whole device pixels. Read once, when the first form is made.
int LayoutScale();
// What LayoutScale gives for a screen of Dpi dots per inch.
int LayoutScaleFor(int Dpi);
// Replaces the screen's scale for the forms and fonts made afterwards: the layer's tests use it to show a
// 144 dpi screen on one of 96 dpi.
void SetLayoutScale(int Scale);

// A font for the layer's windows at a scale (the current one when none is given); the caller deletes it.
HFONT MakeFont(const TFont& Font, int Scale);
HFONT MakeFont(const TFont& Font);

// One message through the layer's own dialog keys (Tab, Shift+Tab, Enter), then TranslateMessage and
// DispatchMessage: every message loop of the layer, and the tests' waits, go through here.
void DeliverMessage(MSG& Message);

// "Dat File|*.dat|All|*.*" -> "Dat File\0*.dat\0All\0*.*\0\0", as the common dialogs take a filter.
std::wstring DialogFilter(const std::string& Filter);

struct TFormCore;

enum TPieceKind { pkButton, pkListBox, pkStatusBar, pkImage, pkLabel, pkShape };

// A control as its form sees it. Child windows (buttons, list box, status bar) paint themselves; the image,
// the shape and the labels are windowless: the form paints them itself, in creation order, into one back
// buffer, so that a transparent label shows only its text over the image's pixels, with no flicker.
struct TPiece {
  TPieceKind Kind = pkButton;
  TControl* Control = nullptr;
  TFormCore* Form = nullptr;
  HWND Window = nullptr;   // the child window; the form's own window for a windowless control
  TRect Bounds;            // in layout pixels of the form's client area
  bool Visible = true;

  // Labels.
  std::wstring Text;
  HFONT Font = nullptr;     // owned; none: the form's font
  bool Transparent = false;
  bool AutoSize = true;
  bool WordWrap = false;
  bool Pressed = false;     // a left press on it has not been released yet
  TCursor Cursor = crDefault;
  // Shapes.
  TColor Brush = clWhite, Pen = clBlack;
  // Status bars: kept along the client area's bottom edge.
  bool AlignBottom = false;
  std::string SimpleText;
  // List boxes: the row height that a new font would otherwise reset.
  int ItemHeight = 0;

  // Windowless pieces: whether the keyboard's focus may come to it (the form's window then has the system's).
  bool TabStop = false;

  bool Windowless() const { return Kind == pkImage || Kind == pkLabel || Kind == pkShape; }
  bool TakesMouse() const { return Kind == pkImage || Kind == pkLabel; }
  // A piece the keyboard can reach now: a tab stop, shown and enabled.
  bool TakesFocus() const {
    if (Windowless()) return TabStop && Visible && ::IsWindowVisible(Window) && ::IsWindowEnabled(Window);
    return (::GetWindowLongW(Window, GWL_STYLE) & WS_TABSTOP) && ::IsWindowVisible(Window) &&
           ::IsWindowEnabled(Window);
  }
  // Asks the form to paint the piece's area again (windowless pieces) or moves the child window.
  void Invalidate() const;
  void Place() const;
};

// A form's window and what its window procedure needs. Its window, and its controls', are made when it first shows,
// when one of them is asked for, or at once for the main form: a form a program keeps hidden at start (the game's
// level chooser) costs no window of the system's until then. What the layer would do to them meanwhile waits, in
// order, and runs when they are made, so that they end as they would have had they been made at once.
struct TFormCore : TWindowsToCome {
  explicit TFormCore(TForm& Form) : Form(Form) {}
  TForm& Form;

  HWND Window = nullptr;
  HMENU Menu = nullptr;
  HFONT Font = nullptr;             // owned; the controls' font unless they have their own
  bool ButtonFace = true;           // the background: the buttons' colour, or else the windows'
  int ClientWidth = 320, ClientHeight = 240;  // layout pixels
  SIZE Outer{};                     // the window's size that gives that client area
  int Scale = 1;
  bool Centred = false;
  bool PlacedOnce = false;
  bool Closing = false;             // inside WM_CLOSE: its FormClose has run or is running
  bool Painting = false;            // inside WM_PAINT: drawing into an image needs no repaint
  std::vector<TPiece*> Pieces;      // creation order: later ones lie on top
  TPiece* MouseOwner = nullptr;     // the piece a held button was pressed on
  HWND DefaultButton = nullptr;
  HWND SavedFocus = nullptr;        // the focused control while the form is not active
  // The windowless piece that has the keyboard while the form's own window has the system's focus, or had it when
  // the form was last active.
  TPiece* KeyPiece = nullptr;
  bool FocusByKeys = false;         // the focus now coming to KeyPiece comes by Tab
  std::map<int, std::function<void()>> Commands;  // WM_COMMAND ids of buttons and menu items
  // Modal showing.
  bool Modal = false;
  bool ModalEnded = false;
  std::vector<HWND> Disabled;       // the windows its modal showing disabled
  // The back buffer.
  HDC Buffer = nullptr;
  HBITMAP BufferBitmap = nullptr;
  HGDIOBJ BufferOld = nullptr;
  int BufferWidth = 0, BufferHeight = 0;

  // Sizes the window so that its client area is the client size at the current scale, below the menu.
  void FitWindow();
  void AlignBottom();
  // Centres the window on its screen's work area, when it is to be centred and has not been shown yet.
  void Centre();
  void EndModal();
  TPiece* PieceAt(int X, int Y) const;
  // Gives the keyboard to a piece: a child window's own focus, or the form's window's for a windowless piece.
  void FocusPiece(TPiece& Piece, bool ByKeys);
  void PaintInto(HDC Dc);
  void ReleaseBuffer();
  HBRUSH Background() const { return ::GetSysColorBrush(ButtonFace ? COLOR_BTNFACE : COLOR_WINDOW); }
  // The form of one of the layer's windows (the form's own or a control's), or nullptr.
  static TFormCore* Of(HWND Window);
};

struct TForm::TImpl : TFormCore {
  using TFormCore::TFormCore;
};

// The layer's part of any form, for the layer's own code that is no friend of TForm.
TFormCore& CoreOf(TForm& Form);

struct TControl::TImpl : TPiece {};

// A child window of the layer's, with a WM_COMMAND id of its own, on the form's client area. The first loads the
// common controls, which no window of the main form of the game needs: not at start, then.
HWND CreateChild(TForm& Owner, const wchar_t* Class, DWORD Style, DWORD ExStyle);
// Makes Window the piece's, takes the piece into its form's pieces and returns the window: the form's own for a
// windowless piece, else a child window. Each control's constructor asks its form to do this when the form's windows
// are made (TFormCore::WhenMade).
HWND Join(TPiece& Piece, HWND Window);
// WM_COMMAND ids for buttons and menu items, the same for no two of them.
int NewCommandId();

// Windowless pieces' painting and mouse, in Controls.cpp.
void PaintPiece(TPiece& Piece, HDC Dc, int Scale);
// The form's font has changed: child windows take it, labels that use it take its size again.
void FontChanged(TPiece& Piece);
// The modifier keys held as the message being handled was sent.
TShiftState ShiftNow();
// The keyboard's focus came to a windowless piece or left it.
void PieceFocus(TPiece& Piece, bool Focused, bool ByKeyboard);
// A key for a windowless piece that has the focus; false when the piece leaves its keys to the form.
bool PieceKey(TPiece& Piece, int Key, TShiftState Shift);
// A mouse message for the piece, with the pointer in layout pixels relative to its top-left corner.
void PieceMouse(TPiece& Piece, UINT Message, int X, int Y);
