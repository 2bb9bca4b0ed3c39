// What the Windows layer's tests share: the error box recorder, waiting through the layer's own message routing,
// answering modal windows, and a user's keys, mouse and eyes (input the system delivers, pixels read off the screen).
#pragma once

#include <gtest/gtest.h>

#include "FormsWin32.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Every error box since the last Clear, as (caption, text).
struct TShownErrors {
  std::vector<std::pair<std::string, std::string>> Boxes;
  void Clear() { Boxes.clear(); }
};
extern TShownErrors Shown;

// The program's title as the error box shows it for this test program.
inline const std::string TestTitle = "test_platform_win32";

// Starts each case with no error box recorded.
class LayerTest : public testing::Test {
 protected:
  void SetUp() override { Shown.Clear(); }
};

// Runs messages through the layer's routing until Done holds, for at most Milliseconds; returns Done().
bool WaitUntil(const std::function<bool()>& Done, int Milliseconds = 5000);
// Runs messages for Milliseconds.
void Pump(int Milliseconds);

// Runs Action while answering the windows it opens, in order: each step gets the thread's active window and says
// whether it was the one it wanted (it is retried until it is). Fails the test rather than hang when a window stays
// unanswered.
void AnswerModals(std::vector<std::function<bool(HWND)>> Steps, const std::function<void()>& Action);

// Runs Action once, Milliseconds from now, from whichever message loop runs then (a modal one included), unless
// it has gone out of scope by then.
class TLater {
 public:
  TLater(int Milliseconds, std::function<void()> Action);
  ~TLater();
  TLater(const TLater&) = delete;
  TLater& operator=(const TLater&) = delete;

 private:
  UINT_PTR Id;
};

// Where a control lies on its form's client area, in layout pixels; for windowless controls only the layer knows.
TRect BoundsOf(TControl& Control);

// Shows the form and waits until it is the active window, so that keys go where a user's would.
void ShowActive(TForm& Form);

// Keys as the system delivers a user's: each pressed in order, then released in reverse order.
void PressKeys(std::initializer_list<WORD> Keys);
// The pointer to a point of Window's client area (in device pixels).
void PointAt(HWND Window, int X, int Y);
// A mouse button pressed (MOUSEEVENTF_LEFTDOWN ...) or released where the pointer is.
void MouseButton(DWORD Event);

// Device pixels of Window's client area as the system shows them, 0xRRGGBB, row by row.
struct TShot {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};
TShot ScreenShot(HWND Window);

// The children of Window of one window class (such as L"Button"), in z order.
std::vector<HWND> ChildrenOfClass(HWND Window, const std::wstring& Class);
std::wstring TextOf(HWND Window);

// A folder of its own for one test, removed with everything in it at the end; its name is not ASCII.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  const std::string& Path() const { return Folder; }  // UTF-8, without a trailing delimiter
  std::string In(const std::string& Name) const { return Folder + "\\" + Name; }
  void Touch(const std::string& Name) const;
  bool Exists(const std::string& Name) const;

 private:
  std::string Folder;
};
