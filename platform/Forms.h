// The window layer the two programs are written against: application, forms and their controls.
// Built on Qt Widgets (qt/) on Linux, on Win32 (win32/) on Windows and on the page (web/) in the browser; nothing
// of any of them shows here, so the windows' own code stays free of all three.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Canvas.h"

// The system's own window behind a form or a control, for the layer and its tests.
#if defined(_WIN32)
struct HWND__;
using TNativeWindow = HWND__*;
#elif defined(__EMSCRIPTEN__)
// The page element's handle, which the page side of the layer keeps.
using TNativeWindow = int;
#else
class QWidget;
using TNativeWindow = QWidget*;
#endif

// What separates the folders of a path, and ends a folder's name where a folder is meant.
#if defined(_WIN32)
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

class TForm;
class TControl;

using TNotifyEvent = std::function<void()>;

enum TMouseButton { mbLeft, mbRight, mbMiddle, mbOther };
// Shift state of a key or mouse event.
struct TShiftState {
  bool Shift = false, Ctrl = false, Alt = false;
};
enum TBorderStyle { bsSingleFixed, bsToolWindow };
enum TCursor { crDefault, crHandPoint };

// Virtual-key codes as the programs know them (Qt's keys are translated to these).
constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32;
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_DELETE = 46;

// Raised when the system refuses a resource such as a timer.
class EOutOfResources : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int PointSize = 8;   // used when PixelHeight is 0
  int PixelHeight = 0; // character height in pixels, when set
  bool Bold = false;
};

// The error box's rules, open to tests.
// The program's title: the executable's name without folder and without everything from its first
// full stop on, every character after the first in lower case (GAME.EXE -> Game, coilrun -> coilrun).
std::string ApplicationTitle(const std::string& ExePath);
// The text shown for an exception: a full stop is added when the text is not empty and its last
// character's code is above that of the full stop.
std::string ErrorBoxText(const std::string& ExceptionText);
// The folder that holds Folder (which may end in PathDelim), ending in PathDelim; empty when the path names
// no folder above it (a bare name). The root is its own parent.
std::string ParentFolder(const std::string& Folder);
// The Levels folder beside the folder that holds the program (ExeFolder, which may end in PathDelim), ending in
// PathDelim, whatever that folder is called: where every layer's LevelsFolder starts from.
std::string ProgramLevelsFolder(const std::string& ExeFolder);

class TApplication {
 public:
  TApplication(int& Argc, char** Argv);
  ~TApplication();

  // Creates a form, runs its FormCreate (an exception there is shown in the error box and the form is
  // created regardless); the first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T();
    Adopt(Reference);
  }
  // Shows the main form and runs the message loop until the main form closes or Terminate is called.
  int Run();
  // Runs Handler; whatever it throws is shown in the error box, and the caller carries on.
  // Every event the layer delivers to a program goes through here. A template, so that each handler a layer hands
  // it is called in place: a std::function would give every one of them a wrapper class, its table of methods and,
  // on the page, the code that lets each of those calls wait for a box.
  template <class THandler>
  void Guard(THandler&& Handler) {
    try {
      Handler();
    } catch (const std::exception& E) {
      ShowException(E.what());
    } catch (...) {
      ShowException("Unknown exception");
    }
  }
  void ShowException(const std::string& Text);

  // Where the error box goes: tests put a recorder here. Receives the caption and the text as shown.
  // When empty, a message box with the error icon and a single OK button shows them.
  std::function<void(const std::string& Caption, const std::string& Text)> ErrorBox;
  std::string Title() const;
  // Full path of the folder holding the running executable, ending in PathDelim.
  std::string ExeFolder() const;
  // The Levels folder the programs list and save levels in, ending in PathDelim: the one beside the executable's
  // folder, except where a system install keeps that one from the player and the layer gives the player a folder of
  // their own, which it fills with the shipped levels they lack.
  std::string LevelsFolder() const;
  TForm* MainForm() const { return Main; }
  // Ends Run's loop, and the modal loops running inside it; called before Run, Run returns at once.
  void Terminate();

 private:
  void Adopt(TForm* Form);
  TForm* Main = nullptr;
  std::vector<std::unique_ptr<TForm>> Forms;
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

extern TApplication* Application;

class TForm {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  void SetCaption(const std::string& Caption);
  std::string Caption() const;
  void SetClientSize(int Width, int Height);  // below the menu bar, above nothing else
  void SetPosition(int Left, int Top);        // screen position of the window
  void SetCentred();                          // centred on the screen when first shown
  void SetBorderStyle(TBorderStyle Style);    // fixed size; system menu and minimize, or a tool window
  void SetDoubleBuffered(bool On);
  void SetColor(bool ButtonFace);             // the system's button-face background
  void SetFont(const TFont& Font);

  void Show();
  void Hide();
  void Close();
  bool Visible() const;
  // Shows the form modally; returns when it has closed (or been hidden: that closes it too).
  void ShowModal();
  // Asks for the client area to be painted again: FormPaint runs at the next paint.
  void Invalidate();

  // Handlers a form overrides; the layer calls them inside Application->Guard.
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormClose() {}
  virtual void FormPaint() {}
  virtual void KeyDown(int& Key, TShiftState Shift) { (void)Key, (void)Shift; }

  TNativeWindow Widget() const;        // the window, for the layer and GUI tests
  TNativeWindow ClientWidget() const;  // the client area that holds the controls

 private:
  friend class TControl;
  friend class TMainMenu;
  friend class TButton;
  friend class TStatusBar;
  friend class TFormWindow;
  friend class TClientArea;
  struct TImpl;  // the Qt side, defined where Qt is
  std::unique_ptr<TImpl> Impl;
};

// A control lives on a form for the form's whole life; positions are in the form's client area.
class TControl {
 public:
  virtual ~TControl();
  void SetBounds(int Left, int Top, int Width, int Height);
  void SetVisible(bool On);
  bool Visible() const;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Gives the control the keyboard focus (within its form, when the form is not active).
  void SetFocus();
  // A layer may put off making a form's windows until the form first shows: asking for one makes them now.
  TNativeWindow Widget() const;

 protected:
  TControl(TForm& Owner, TNativeWindow Widget);
  // Runs after SetBounds, for controls that size or place themselves.
  virtual void BoundsChanged() {}
  TForm& Owner;
  TNativeWindow W;  // none while the layer puts the form's windows off
  struct TImpl;  // what a control needs beyond its window on one system; may stay empty
  std::unique_ptr<TImpl> Impl;
};

// A raster with a canvas, shown unscaled; created all white the first time its canvas is used.
class TImage : public TControl {
 public:
  explicit TImage(TForm& Owner);
  ~TImage() override;
  // Drawing through it marks the image for repainting.
  TCanvas& Canvas();
  bool HasPicture() const { return Picture != nullptr; }
  const TBitmap* Bitmap() const { return Picture.get(); }
  // A press of a mouse button over the image, with the pixel inside it; presses outside it arrive
  // while a button is held from a press on it.
  std::function<void(TMouseButton, TShiftState, int X, int Y)> OnMouseDown;

  // Lets the image take the keyboard focus as other controls do: by Tab and Shift+Tab, and by a press on it. Off
  // at first: an image that takes no keys leaves them all to its form.
  void SetTabStop(bool On);
  // A key pressed while the image has the focus, in place of the form's KeyDown. Tab still moves the focus, and
  // Enter goes here rather than to a default button.
  std::function<void(int Key, TShiftState Shift)> OnKeyDown;
  // The focus came to the image (ByKeyboard: by Tab or Shift+Tab, where a program may show where it is) or left it.
  std::function<void(bool Focused, bool ByKeyboard)> OnFocusChange;
  // What the image shows, in words, for a screen reader: the image's accessible name, spoken as it changes while
  // the image has the focus where the system speaks such changes (the page does).
  void SetAccessibleText(const std::string& Text);

 private:
  std::unique_ptr<TBitmap> Picture;
  std::unique_ptr<TCanvas> PictureCanvas;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TForm& Owner);
  void SetCaption(const std::string& Caption);
  std::string Caption() const;
  void SetFont(const TFont& Font);
  void SetTransparent(bool On);
  void SetAutoSize(bool On);            // sized to its text
  void SetWordWrap(bool On);            // with a fixed size, words wrap inside it
  void SetCursor(TCursor Cursor);
  TNotifyEvent OnClick;

 protected:
  void BoundsChanged() override;  // an auto-sized label keeps its place and takes its text's size
};

// A rectangle with a white fill and a black 1-pixel outline.
class TShape : public TControl {
 public:
  explicit TShape(TForm& Owner);
  void SetBrushColor(TColor Color);
  void SetPenColor(TColor Color);
};

class TButton : public TControl {
 public:
  explicit TButton(TForm& Owner);
  void SetCaption(const std::string& Caption);
  void SetDefault(bool On);  // Enter presses it
  TNotifyEvent OnClick;
};

// A status bar along the form's bottom edge with one simple panel.
class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TForm& Owner);
  void SetSimpleText(const std::string& Text);
  std::string SimpleText() const;

 protected:
  void BoundsChanged() override;
};

class TMenuItem {
 public:
  TMenuItem(const std::string& Caption);
  ~TMenuItem();
  TNotifyEvent OnClick;
  void Add(TMenuItem& Item);
  std::string Caption;

 private:
  friend class TMainMenu;
  std::vector<TMenuItem*> Items;
};

// The form's menu bar; its top-level items are menus.
class TMainMenu {
 public:
  explicit TMainMenu(TForm& Owner);
  void Add(TMenuItem& Menu);  // builds the bar; call after the menu's items are added

 private:
  TForm& Owner;
};

class TTimer {
 public:
  explicit TTimer(TForm& Owner);
  ~TTimer();
  // Fires every interval while enabled. Enabling an enabled timer, or assigning the interval it
  // already has, changes nothing; assigning another interval restarts the countdown from now.
  void SetEnabled(bool On);
  bool Enabled() const;
  void SetInterval(int Milliseconds);
  int Interval() const;
  TNotifyEvent OnTimer;

 private:
  // Starts the countdown from now, also for a timer that runs; an interval of 0 or less stops it instead.
  void Restart();
  // Each window layer's own: the system's timer started from now (raising "Not enough timers available" when
  // the system has none to give), and stopped.
  void StartCountdown();
  void StopCountdown();

  bool IsOn = false;
  int IntervalMs = 1000;
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

// The names of the ordinary files of Folder that match Mask (such as "*.dat") without regard to case:
// no folders, no hidden or system files; sorted without regard to case. Raises the I/O error of a folder
// that cannot be read. Window-free, so that it can be checked on its own.
std::vector<std::string> ReadFileNames(const std::string& Folder, const std::string& Mask);
// The current folder, without a trailing PathDelim.
std::string CurrentFolder();
// Whether Folder (with or without a trailing PathDelim) is a folder that is there.
bool DirectoryExists(const std::string& Folder);

// The regular files of one folder whose names match the mask, sorted without regard to case.
class TFileListBox : public TControl {
 public:
  explicit TFileListBox(TForm& Owner);
  void SetMask(const std::string& Mask);   // e.g. "*.dat", matched without regard to case
  void SetItemHeight(int Pixels);
  // Reads the folder's names now (ReadFileNames). A folder that does not exist raises the I/O error with
  // code 2 (only the last folder is missing) or 3 (a folder above it is missing too).
  void SetDirectory(const std::string& Folder);
  std::string Directory() const;
  std::vector<std::string> Items() const;
  int ItemIndex() const;
  void SetItemIndex(int Index);
  // Folder + name of the selected entry, or empty when none is selected.
  std::string FileName() const;

 private:
  // Replaces the list with From's matching names; throws, leaving the list as it was, if From can't be read.
  void ReadNames(const std::string& From);
  void ShowNames();  // puts Names on the screen, nothing selected
  std::string Folder;  // without a trailing PathDelim; at first the folder current at creation
  std::string Mask = "*";
  std::vector<std::string> Names;
  bool FolderChosen = false;  // SetDirectory has read a folder
};

// The system's file dialogs, with one filter such as "Dat File|*.dat".
class TFileDialog {
 public:
  virtual ~TFileDialog() = default;
  std::string Filter;
  std::string FileName;
  // The folder the dialog opens in when FileName names none; empty: the system's choice.
  std::string InitialDir;
  // Runs the dialog; true with FileName set when the user confirmed a name.
  virtual bool Execute() = 0;
};

class TOpenDialog : public TFileDialog {
 public:
  explicit TOpenDialog(TForm& Owner) : Owner(Owner) {}
  bool Execute() override;

 private:
  TForm& Owner;
};

class TSaveDialog : public TFileDialog {
 public:
  explicit TSaveDialog(TForm& Owner) : Owner(Owner) {}
  bool Execute() override;
  // Asks before replacing an existing file; Resolve maps the typed name to the file that will be written.
  bool OverwritePrompt = false;
  std::function<std::string(const std::string&)> Resolve;

 private:
  TForm& Owner;
};
