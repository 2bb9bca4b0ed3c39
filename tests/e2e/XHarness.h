// Drives the real programs from outside: a private Xvfb, the program as a child, XTEST input, windows, screenshots.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace e2e {

// Xlib's own headers define macros (Status, Bool, None) that clash with Qt and the standard library,
// so they stay inside XHarness.cpp; these are their types' plain equivalents.
using WindowId = unsigned long;
using KeySymbol = unsigned long;

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Polls Cond until it holds or Timeout has passed. A machine under load answers late, never early,
// so callers give generous timeouts and check early events against lower bounds separately.
bool WaitUntil(const std::function<bool()>& Cond, Ms Timeout, Ms Step = Ms(10));
long long MsSince(Clock::time_point Start);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return Dir; }

 private:
  std::filesystem::path Dir;
};

// A child process in a process group of its own, so everything it starts goes down with it.
// It also dies with this test process (parent-death signal), so a crashed test leaves nothing running.
class TProcess {
 public:
  struct TOptions {
    std::vector<std::string> Argv;
    std::vector<std::pair<std::string, std::string>> Env;  // added to (or replacing) ours
    std::vector<std::string> Unset;                        // names of ours left out
    std::filesystem::path Cwd;                             // empty: ours
    std::filesystem::path Log;                             // stdout and stderr; empty: /dev/null
    int PassFd = -1;  // handed to the child as descriptor 3
  };
  explicit TProcess(const TOptions& Options);
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Pid() const { return Child; }
  bool Running();
  // The exit code (128 + signal number when killed by a signal), once it has ended within Timeout.
  std::optional<int> WaitExit(Ms Timeout);
  // Asks politely first, so servers can remove their lock files, then kills the whole group.
  void Stop();

 private:
  pid_t Child = -1;
  std::optional<int> Ended;
};

// Xvfb on the first free display number, which the server picks itself (-displayfd), so parallel
// runs never collide over /tmp/.X<n>-lock.
class TXvfb {
 public:
  TXvfb(const std::filesystem::path& LogFile, int Width = 1024, int Height = 768);
  const std::string& Name() const { return DisplayName; }

 private:
  std::unique_ptr<TProcess> Server;
  std::string DisplayName;
};

// A screenshot: 0xRRGGBB pixels, row by row.
struct TImage {
  int W = 0, H = 0;
  std::vector<uint32_t> Px;
  uint32_t At(int X, int Y) const { return Px[static_cast<size_t>(Y) * W + X]; }
  TImage Crop(int X, int Y, int Width, int Height) const;
  int Count(uint32_t Colour) const;
  bool operator==(const TImage&) const = default;
  void SavePng(const std::filesystem::path& File) const;
};

// A program's top-level X window. Under a window manager that is the window inside the manager's frame.
struct TWindow {
  WindowId Id = 0;
  std::string Title;
  int X = 0, Y = 0, W = 0, H = 0;  // on the screen
  bool OverrideRedirect = false;   // popups: menus, completers, tool tips
};

// The size limits a window asks for (WM_NORMAL_HINTS); equal limits mean it can't be resized. Also the place
// the program asked for, which a window manager may disregard.
struct TSizeLimits {
  bool HasMin = false, HasMax = false, HasPosition = false;
  int MinW = 0, MinH = 0, MaxW = 0, MaxH = 0;
  int X = 0, Y = 0;
};

class TDisplay {
 public:
  explicit TDisplay(const std::string& Name);
  ~TDisplay();
  TDisplay(const TDisplay&) = delete;
  TDisplay& operator=(const TDisplay&) = delete;

  int Width() const;
  int Height() const;

  // The programs' viewable top-level windows: the root's children, or under a window manager the windows in
  // its frames.
  std::vector<TWindow> TopLevels();
  // Whether a window manager runs (it announces itself on the root window).
  bool HasWindowManager();
  std::optional<TWindow> Find(const std::string& Title);
  std::optional<TWindow> WaitFor(const std::string& Title, Ms Timeout);
  // A viewable top-level window other than those listed, not a popup.
  std::optional<TWindow> WaitForOther(const std::vector<WindowId>& Known, Ms Timeout);
  // A popup (override-redirect) window, e.g. an open menu.
  std::optional<TWindow> WaitForPopup(Ms Timeout);
  bool WaitGone(WindowId Id, Ms Timeout);
  std::optional<TSizeLimits> NormalHints(WindowId Id);
  // The icons a window offers the desktop (_NET_WM_ICON), their pixels 0xAARRGGBB.
  std::vector<TImage> Icons(WindowId Id);
  // WM_CLASS: the instance name, then the class, by which a taskbar groups windows with a menu entry.
  std::pair<std::string, std::string> Class(WindowId Id);

  // Keyboard focus as a window manager would give it; waits until the server reports it.
  bool Focus(WindowId Id);
  void Click(int X, int Y, unsigned Button = 1);
  void MoveTo(int X, int Y);
  void Button(unsigned Button, bool Down);
  // A key by its keysym name ("Up", "Return", "space", "a"), pressed and released.
  void Key(const std::string& KeysymName);
  void Key(KeySymbol Sym);
  // Sends a key event without waiting for the server; Flush() pushes them out.
  void KeyNoSync(KeySymbol Sym, bool Down);
  void Flush();
  void Type(const std::string& Text);

  TImage Grab(int X, int Y, int W, int H);
  // A repaint reaches the screen in pieces (a window's parts are flushed one by one), and a screenshot
  // may fall between them: this one waits until two grabs a moment apart agree.
  TImage GrabSettled(int X, int Y, int W, int H);

 private:
  struct TKey {
    unsigned char Code;
    bool Shift;
  };
  TKey KeyFor(KeySymbol Sym);
  std::string TitleOf(WindowId Id);
  bool Managed(WindowId Id);
  WindowId ClientOf(WindowId Frame);
  _XDisplay* Dpy = nullptr;
};

}  // namespace e2e
