// What the window layer's tests ask of a system, so that they are written once against Forms.h and run on every
// layer: a user's keys and mouse, waiting through the layer's own message routing, what the screen shows, and the
// answers to the windows that open modally. Each layer's test program implements it once (its driver).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"

// Every error box since the last Clear, as (caption, text).
struct TShownErrors {
  std::vector<std::pair<std::string, std::string>> Boxes;
  void Clear() { Boxes.clear(); }
};
inline TShownErrors Shown;

// Starts each case with no error box recorded.
class LayerTest : public testing::Test {
 protected:
  void SetUp() override { Shown.Clear(); }
};

// Where the systems differ by design: each driver gives its own values, here and nowhere else.
struct TLayerValues {
  std::string TestTitle;       // the error box's caption for this test program
  int TimerEarly;              // how many milliseconds early the system's timers may fire (its clock's tick)
  std::string DatFilterShown;  // how the file dialogs show the filter "Dat File|*.dat"
  // Whether showing a form gives the focus to its first control that takes it; where not, the programs give it.
  bool FocusesFirstControlOnShow = true;
  // Whether F1 to F12, and keys pressed with Ctrl or Alt held, are the system's own and never reach a form.
  bool BrowserKeys = false;
  // What a layer cannot do by design, and why; empty where it can.
  std::string NoReturnFromRun = "";     // Run returning to its caller
  std::string NoFoldersInDialogs = "";  // file dialogs that show their folder and take a name in another
};
extern const TLayerValues Layer;

// ---- waiting ----

// Runs the layer's messages until Done holds, for at most Milliseconds; returns Done().
bool WaitUntil(const std::function<bool()>& Done, int Milliseconds = 5000);
// Runs the layer's messages for Milliseconds.
void Pump(int Milliseconds);

// Runs Action once, Milliseconds from now, from whichever loop runs then (a modal one included), unless it has gone
// out of scope by then.
class TLater {
 public:
  TLater(int Milliseconds, std::function<void()> Action);
  ~TLater();
  TLater(const TLater&) = delete;
  TLater& operator=(const TLater&) = delete;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

// ---- a user's hands ----

// Shows the form and waits until it is the active window, so that keys go where a user's would.
void ShowActive(TForm& Form);
bool IsActive(TForm& Form);
// Virtual keys as a user presses them on the active window: each pressed in order, then released in reverse order;
// a key pressed again while it is held repeats.
void PressKeys(std::initializer_list<int> Keys);
// The pointer to a point of the form's client area, in layout pixels.
void PointAt(TForm& Form, int X, int Y);
// A mouse button pressed or released where the pointer is.
void MouseButton(TMouseButton Button, bool Down);
// A double click of the left button where the pointer is.
void DoubleClick();
// The caption's close button.
void CloseByCaption(TForm& Form);

// ---- a user's eyes ----

// Where a control lies on its form's client area, in layout pixels.
TRect BoundsOf(TControl& Control);
bool HasFocus(TControl& Control);
// The rows a file list shows, top to bottom.
std::vector<std::string> RowsShown(TFileListBox& List);
// The pointer's shape over a point of the form's client area.
TCursor CursorAt(TForm& Form, int X, int Y);

// The client area's pixels as the system shows them, 0xRRGGBB, row by row, in layout pixels.
struct TShot {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};
TShot ScreenShot(TForm& Form);
// The background of a form (SetColor(true), as forms start).
uint32_t ButtonFace();

// ---- modal windows ----

// One answer to a window that opens modally: given the active modal window, it says whether it was the one it
// wanted (it is retried until it is).
using TModalStep = std::function<bool(TNativeWindow)>;
// Runs Action while answering the windows it opens, in order. Fails the test rather than hang when a window stays
// unanswered.
void AnswerModals(std::vector<TModalStep> Steps, const std::function<void()>& Action);
// A file dialog: Name typed into its name field and confirmed, keeping the filters it offers.
TModalStep TypeFileName(const std::string& Name, std::vector<std::string>* Filters = nullptr);
// A file dialog cancelled, keeping the folder it showed (ending in PathDelim).
TModalStep CancelFileDialog(std::string* Folder = nullptr);
// A question answered Yes or No, keeping its text.
TModalStep AnswerQuestion(bool Yes, std::string* Text);
// A message box as the user saw it, closed with its first button.
struct TBoxSeen {
  std::string Caption, Text;
  bool ErrorIcon = false;
  int Buttons = 0;
};
TModalStep CloseMessageBox(TBoxSeen* Seen);

// ---- folders ----

// A UTF-8 name as the standard library's path on this system, and back.
std::filesystem::path SystemPath(const std::string& Name);
std::string TextOfPath(const std::filesystem::path& Path);

// A folder of its own for one test, removed with everything in it at the end; its name is not ASCII.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::string& Path() const { return Folder; }  // UTF-8, without a trailing delimiter
  std::string In(const std::string& Name) const { return Folder + PathDelim + Name; }
  void Touch(const std::string& Name) const;
  void MakeFolder(const std::string& Name) const;

 private:
  std::string Folder;
};

// A left click on the middle of a control.
inline void ClickOn(TForm& Form, TControl& Control) {
  const TRect B = BoundsOf(Control);
  PointAt(Form, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  MouseButton(mbLeft, true);
  MouseButton(mbLeft, false);
}
