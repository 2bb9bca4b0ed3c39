// Xvfb, child processes, XTEST input, window lookup and screenshots for the end-to-end tests.
#include "XHarness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Runs programs on a virtual X server and drives them as a user would, then reads back what they
// show. TXvfb starts the server through TProcess and learns its display name, with which a
// TDisplay connects, finds windows, sends input and grabs pixels as TImage values. Windows and
// pictures change on their own schedule, so the waiting methods poll through WaitUntil instead of
// listening for X events. X errors land in one process-wide variable, LastXError, which a method
// must clear before its requests and read only after a round trip to the server. Child processes
// and the temporary folder are cleaned up by their owners' destructors.
extern char** environ;

namespace e2e {

namespace {

// Reads errno, so call it straight after the failing call, before anything else can overwrite the
// value.
std::runtime_error SysError(const std::string& What) {
  return std::runtime_error(What + ": " + std::strerror(errno));
}

// Windows come and go while we look at them (menus close, dialogs end); Xlib's default handler
// would end the test process on the first BadWindow, so errors are noted and checked by the caller.
int LastXError = 0;
// Keeps only the latest code. Errors arrive asynchronously, so LastXError means something only
// after XSync or a request that waits for its reply.
int NoteXError(Display*, XErrorEvent* Event) {
  LastXError = Event->error_code;
  return 0;
}

}  // namespace

// Cond is tried at least once, even with a zero Timeout, and once more after the last sleep. The
// wait can overrun Timeout by up to one Step plus the time Cond itself takes.
bool WaitUntil(const std::function<bool()>& Cond, Ms Timeout, Ms Step) {
  const auto Deadline = Clock::now() + Timeout;
  for (;;) {
    if (Cond()) return true;
    if (Clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(Step);
  }
}

long long MsSince(Clock::time_point Start) {
  return std::chrono::duration_cast<Ms>(Clock::now() - Start).count();
}

// --- TTempDir ---

TTempDir::TTempDir() {
  std::string Pattern = (std::filesystem::temp_directory_path() / "coil-e2e-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, which is why Pattern is a mutable string
  // and is copied to Dir only afterwards.
  if (!mkdtemp(Pattern.data())) throw SysError("mkdtemp");
  Dir = Pattern;
}

TTempDir::~TTempDir() {
  std::error_code Ignored;  // a destructor has nobody to tell; a leftover temp folder harms nothing
  std::filesystem::remove_all(Dir, Ignored);
}

// --- TProcess ---

TProcess::TProcess(const TOptions& Options) {
  if (Options.Argv.empty()) throw std::invalid_argument("TProcess: no program");
  // Everything the child needs is built before fork, so the child only calls exec-safe functions.
  std::vector<std::string> EnvStrings;
  // Inherits the parent's environment except for names listed in Env or Unset. Leaving the old
  // entry out before adding the new one keeps a name from appearing twice, where the child might
  // read the stale value.
  for (char** E = environ; *E; ++E) {
    std::string Entry = *E;
    const std::string Key = Entry.substr(0, Entry.find('='));
    bool Replaced = false;
    for (const auto& [K, V] : Options.Env) Replaced = Replaced || K == Key;
    for (const auto& K : Options.Unset) Replaced = Replaced || K == Key;
    if (!Replaced) EnvStrings.push_back(Entry);
  }
  for (const auto& [K, V] : Options.Env) EnvStrings.push_back(K + "=" + V);
  std::vector<char*> Envp;
  // Pointers are taken only once EnvStrings is complete, because a growing vector moves its
  // strings and would leave earlier pointers dangling.
  for (auto& S : EnvStrings) Envp.push_back(S.data());
  Envp.push_back(nullptr);
  std::vector<std::string> ArgStrings = Options.Argv;
  std::vector<char*> Argv;
  for (auto& S : ArgStrings) Argv.push_back(S.data());
  Argv.push_back(nullptr);
  const std::string Log = Options.Log.empty() ? "/dev/null" : Options.Log.string();
  const std::string Cwd = Options.Cwd.string();
  // Taken before the fork so the child can tell whether its parent is still the one that started
  // it.
  const pid_t Parent = getpid();

  Child = fork();
  if (Child < 0) throw SysError("fork");
  if (Child == 0) {
    // Makes the child leader of its own process group, so Stop can signal it and its descendants
    // together without hitting the test process.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal set above covers only a parent that dies later. If the parent was gone
    // before prctl ran, the child has already been handed to another process and must quit by
    // itself.
    if (getppid() != Parent) _exit(127);
    int Null = open("/dev/null", O_RDONLY);
    // Opened before the chdir below, so a relative log path counts from the parent's folder, not
    // from Cwd. Appending keeps what an earlier process wrote to the same log.
    int Out = open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time.
    if (Null < 0 || Out < 0) _exit(127);
    dup2(Null, 0);
    dup2(Out, 1);
    dup2(Out, 2);
    // The program finds the passed descriptor at the fixed number 3. The duplicate does not
    // inherit close-on-exec, so it survives execve even when the original is marked to close.
    if (Options.PassFd >= 0) dup2(Options.PassFd, 3);
    if (!Cwd.empty() && chdir(Cwd.c_str()) != 0) _exit(127);
    // execve does not search PATH, so Argv[0] must be a path; a relative one counts from Cwd. It
    // returns only on failure, which the parent then sees as exit code 127.
    execve(Argv[0], Argv.data(), Envp.data());
    _exit(127);
  }
  setpgid(Child, Child);  // also from here, so a signal right after fork already reaches the group
}

TProcess::~TProcess() { Stop(); }

// Reaps the child without blocking. The status can be collected only once, so it is kept in Ended
// and later calls answer from there.
bool TProcess::Running() {
  if (Ended) return false;
  int S = 0;
  const pid_t R = waitpid(Child, &S, WNOHANG);
  if (R == Child) {
    // Death by a signal is reported as a shell does, 128 plus its number: SIGKILL, 9, gives 137.
    Ended = WIFEXITED(S) ? WEXITSTATUS(S) : 128 + WTERMSIG(S);
    return false;
  }
  return true;
}

// Empty when the child is still running at the timeout; the child is left alone, and the call can
// be repeated.
std::optional<int> TProcess::WaitExit(Ms Timeout) {
  WaitUntil([&] { return !Running(); }, Timeout, Ms(5));
  return Ended;
}

// Asks the group to end with SIGTERM, allows the leader two seconds, then kills. The guard matters
// because kill with a negated zero would signal the caller's own group.
void TProcess::Stop() {
  if (Child <= 0) return;
  if (Running()) {
    kill(-Child, SIGTERM);
    if (!WaitExit(Ms(2000))) {
      kill(-Child, SIGKILL);
      while (Running()) std::this_thread::sleep_for(Ms(5));
    }
  }
  kill(-Child, SIGKILL);  // whatever the leader left behind in its group
}

// --- TXvfb ---

TXvfb::TXvfb(const std::filesystem::path& LogFile, int Width, int Height) {
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) throw SysError("pipe");
  TProcess::TOptions Options;
  // With -displayfd the server picks a free display number itself and writes it to descriptor 3,
  // so parallel runs don't compete for a fixed one. -noreset keeps it from resetting when its last
  // client disconnects.
  Options.Argv = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                  std::to_string(Width) + "x" + std::to_string(Height) + "x24",
                  "-dpi", "96", "-nolisten", "tcp", "-noreset"};
  Options.Log = LogFile;
  Options.PassFd = Pipe[1];
  Server = std::make_unique<TProcess>(Options);
  // The parent must drop its write end, or a server that dies early would never cause end of file
  // and the loop below would sit out its whole timeout.
  close(Pipe[1]);

  std::string Number;
  const auto Start = Clock::now();
  for (;;) {
    pollfd P{Pipe[0], POLLIN, 0};
    // The 15 seconds cover the whole reply, not each byte, so the time left is worked out afresh
    // on every pass.
    const int Left = 15000 - static_cast<int>(MsSince(Start));
    if (Left <= 0 || poll(&P, 1, Left) <= 0) break;
    char C;
    // Ends at the newline or at end of file. The bytes 9, 7 and newline give the number 97 and the
    // display name :97.
    if (read(Pipe[0], &C, 1) != 1 || C == '\n') break;
    Number += C;
  }
  close(Pipe[0]);
  if (Number.empty()) throw std::runtime_error("Xvfb did not start; see " + LogFile.string());
  DisplayName = ":" + Number;
}

// --- TImage ---

TImage TImage::Crop(int X, int Y, int Width, int Height) const {
  TImage Part;
  Part.W = Width;
  Part.H = Height;
  Part.Px.reserve(static_cast<size_t>(Width) * Height);
  for (int Row = 0; Row < Height; ++Row)
    for (int Col = 0; Col < Width; ++Col) Part.Px.push_back(At(X + Col, Y + Row));
  return Part;
}

int TImage::Count(uint32_t Colour) const {
  int N = 0;
  for (uint32_t P : Px) N += P == Colour;
  return N;
}

// --- TDisplay ---

TDisplay::TDisplay(const std::string& Name) {
  // Xlib has one error handler per process, so this applies to every connection, and it is set
  // before the first request can fail.
  XSetErrorHandler(NoteXError);
  Dpy = XOpenDisplay(Name.c_str());
  if (!Dpy) throw std::runtime_error("cannot open display " + Name);
  int Event, Error, Major, Minor;
  if (!XTestQueryExtension(Dpy, &Event, &Error, &Major, &Minor))
    throw std::runtime_error("the X server has no XTEST extension");
}

TDisplay::~TDisplay() {
  if (Dpy) XCloseDisplay(Dpy);
}

int TDisplay::Width() const { return DisplayWidth(Dpy, DefaultScreen(Dpy)); }
int TDisplay::Height() const { return DisplayHeight(Dpy, DefaultScreen(Dpy)); }

// Prefers the UTF-8 title and falls back to the older WM_NAME when that request yields no data. A
// window with neither gets an empty title. The length 1024 counts 32-bit units, so up to 4096
// bytes are read.
std::string TDisplay::TitleOf(WindowId Id) {
  const Atom NetName = XInternAtom(Dpy, "_NET_WM_NAME", False);
  const Atom Utf8 = XInternAtom(Dpy, "UTF8_STRING", False);
  Atom Type;
  int Format;
  unsigned long Items, After;
  unsigned char* Data = nullptr;
  std::string Title;
  if (XGetWindowProperty(Dpy, Id, NetName, 0, 1024, False, Utf8, &Type, &Format, &Items, &After, &Data) ==
          Success &&
      Data) {
    Title.assign(reinterpret_cast<char*>(Data), Items);
    XFree(Data);
    return Title;
  }
  char* Name = nullptr;
  if (XFetchName(Dpy, Id, &Name) && Name) {
    Title = Name;
    XFree(Name);
  }
  return Title;
}

// A window manager marks the windows it manages with WM_STATE; its own frame around one has none.
bool TDisplay::Managed(WindowId Id) {
  Atom Type = 0;
  int Format;
  unsigned long Items, After;
  unsigned char* Data = nullptr;
  LastXError = 0;
  // Asks for zero bytes because only the type matters: it comes back as None, which is 0, when the
  // property is absent.
  XGetWindowProperty(Dpy, Id, XInternAtom(Dpy, "WM_STATE", False), 0, 0, False, AnyPropertyType, &Type, &Format,
                     &Items, &After, &Data);
  if (Data) XFree(Data);
  return Type != 0 && !LastXError;
}

// Searches depth first for the managed window inside a frame. If there is none, or the tree can't
// be read, it returns Frame itself, so the caller always has a window to describe.
WindowId TDisplay::ClientOf(WindowId Frame) {
  if (Managed(Frame)) return Frame;
  Window Root, Parent, *Children = nullptr;
  unsigned int N = 0;
  if (!XQueryTree(Dpy, Frame, &Root, &Parent, &Children, &N)) return Frame;
  WindowId Found = Frame;
  for (unsigned int I = 0; I < N && Found == Frame; ++I) {
    const WindowId Inner = ClientOf(Children[I]);
    // An unsuccessful inner search returns the child it was given, so the result has to be tested
    // again before it counts as found.
    if (Managed(Inner)) Found = Inner;
  }
  if (Children) XFree(Children);
  return Found;
}

// Lists the viewable windows directly under the root, with each frame replaced by its client.
// XQueryTree orders them bottom to top, so a search from the front meets the lowest match first.
std::vector<TWindow> TDisplay::TopLevels() {
  std::vector<TWindow> Result;
  Window Root, Parent, *Children = nullptr;
  unsigned int N = 0;
  XSync(Dpy, False);
  const Window RootWindow = DefaultRootWindow(Dpy);
  if (!XQueryTree(Dpy, RootWindow, &Root, &Parent, &Children, &N)) return Result;
  for (unsigned int I = 0; I < N; ++I) {
    LastXError = 0;
    XWindowAttributes A;
    if (!XGetWindowAttributes(Dpy, Children[I], &A) || LastXError) continue;
    if (A.map_state != IsViewable || A.c_class != InputOutput) continue;
    TWindow W;
    // evilwm's frames are override-redirect windows themselves.
    W.Id = ClientOf(Children[I]);
    // Refills A from the client, so the size and override-redirect flag stored below are the
    // client's and not the frame's.
    if (W.Id != Children[I] && (!XGetWindowAttributes(Dpy, W.Id, &A) || A.map_state != IsViewable)) continue;
    W.Title = TitleOf(W.Id);
    Window Child;
    // A window's own x and y are relative to its parent, here possibly a frame, so its corner is
    // translated to root coordinates, which input and Grab use.
    XTranslateCoordinates(Dpy, W.Id, RootWindow, 0, 0, &W.X, &W.Y, &Child);
    XSync(Dpy, False);
    // A window that vanished while it was being read is dropped rather than returned half filled.
    if (LastXError) continue;
    W.W = A.width;
    W.H = A.height;
    W.OverrideRedirect = A.override_redirect;
    Result.push_back(W);
  }
  if (Children) XFree(Children);
  return Result;
}

bool TDisplay::HasWindowManager() {
  Atom Type = 0;
  int Format;
  unsigned long Items = 0, After;
  unsigned char* Data = nullptr;
  XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                     XA_WINDOW, &Type, &Format, &Items, &After, &Data);
  if (Data) XFree(Data);
  return Items == 1;
}

std::optional<TWindow> TDisplay::Find(const std::string& Title) {
  for (const TWindow& W : TopLevels())
    if (W.Title == Title && !W.OverrideRedirect) return W;
  return std::nullopt;
}

// Polls every 20 ms and is empty on timeout. Find skips override-redirect windows, so a menu with
// the same title is no match.
std::optional<TWindow> TDisplay::WaitFor(const std::string& Title, Ms Timeout) {
  std::optional<TWindow> Found;
  WaitUntil([&] { return (Found = Find(Title)).has_value(); }, Timeout, Ms(20));
  return Found;
}

// Known should hold the ids listed before the action that opens the new window; the first ordinary
// window not among them is the answer, whatever its title.
std::optional<TWindow> TDisplay::WaitForOther(const std::vector<WindowId>& Known, Ms Timeout) {
  std::optional<TWindow> Found;
  WaitUntil(
      [&] {
        for (const TWindow& W : TopLevels()) {
          if (W.OverrideRedirect) continue;
          bool Old = false;
          for (WindowId K : Known) Old = Old || K == W.Id;
          if (!Old) {
            Found = W;
            return true;
          }
        }
        return false;
      },
      Timeout, Ms(20));
  return Found;
}

std::optional<TWindow> TDisplay::WaitForPopup(Ms Timeout) {
  std::optional<TWindow> Found;
  WaitUntil(
      [&] {
        // Menus and the like bypass the window manager through override-redirect; those 8 pixels
        // or less in either direction are passed over.
        for (const TWindow& W : TopLevels())
          if (W.OverrideRedirect && W.W > 8 && W.H > 8) {
            Found = W;
            return true;
          }
        return false;
      },
      Timeout, Ms(20));
  return Found;
}

// Gone means no longer listed by TopLevels, so a window that is merely unmapped counts too.
bool TDisplay::WaitGone(WindowId Id, Ms Timeout) {
  return WaitUntil(
      [&] {
        for (const TWindow& W : TopLevels())
          if (W.Id == Id) return false;
        return true;
      },
      Timeout, Ms(20));
}

std::optional<TSizeLimits> TDisplay::NormalHints(WindowId Id) {
  XSizeHints Hints{};
  long Supplied = 0;
  LastXError = 0;
  if (!XGetWMNormalHints(Dpy, Id, &Hints, &Supplied) || LastXError) return std::nullopt;
  TSizeLimits L;
  // The flags tell which fields the window really set; a limit whose Has flag is false carries no
  // meaning.
  L.HasMin = Hints.flags & PMinSize;
  L.HasMax = Hints.flags & PMaxSize;
  L.HasPosition = Hints.flags & (PPosition | USPosition);
  L.X = Hints.x;
  L.Y = Hints.y;
  L.MinW = Hints.min_width;
  L.MinH = Hints.min_height;
  L.MaxW = Hints.max_width;
  L.MaxH = Hints.max_height;
  return L;
}

std::vector<TImage> TDisplay::Icons(WindowId Id) {
  std::vector<TImage> Found;
  Atom Type;
  int Format;
  unsigned long Items = 0, After;
  unsigned char* Data = nullptr;
  LastXError = 0;
  if (XGetWindowProperty(Dpy, Id, XInternAtom(Dpy, "_NET_WM_ICON", False), 0, 1L << 24, False, XA_CARDINAL, &Type,
                         &Format, &Items, &After, &Data) != Success ||
      LastXError || !Data)
    return Found;
  // Xlib hands 32-bit items over as longs: width, height, then the pixels, for each icon in turn.
  const auto* Item = reinterpret_cast<const unsigned long*>(Data);
  // A 16 x 16 icon takes 2 + 256 = 258 items, so the next one's width is at index 258. A format
  // other than 32 yields no icons.
  for (unsigned long At = 0; Format == 32 && At + 2 <= Items;) {
    TImage Icon;
    Icon.W = static_cast<int>(Item[At]);
    Icon.H = static_cast<int>(Item[At + 1]);
    At += 2;
    const unsigned long Size = static_cast<unsigned long>(Icon.W) * static_cast<unsigned long>(Icon.H);
    // Comparing with what remains, instead of adding Size to At, can't overflow on a huge claimed
    // size. A truncated icon ends the list and the complete ones before it are kept.
    if (Icon.W <= 0 || Icon.H <= 0 || Items - At < Size) break;
    for (unsigned long I = 0; I < Size; ++I) Icon.Px.push_back(static_cast<uint32_t>(Item[At + I]));
    At += Size;
    Found.push_back(std::move(Icon));
  }
  XFree(Data);
  return Found;
}

std::pair<std::string, std::string> TDisplay::Class(WindowId Id) {
  XClassHint Hint{};
  LastXError = 0;
  if (!XGetClassHint(Dpy, Id, &Hint) || LastXError) return {};
  // Instance name first, class name second. The strings are copied because Xlib's own have to be
  // freed here.
  std::pair<std::string, std::string> Names(Hint.res_name ? Hint.res_name : "", Hint.res_class ? Hint.res_class : "");
  if (Hint.res_name) XFree(Hint.res_name);
  if (Hint.res_class) XFree(Hint.res_class);
  return Names;
}

// Repeats the request because the server refuses focus to a window that is not viewable yet.
// Success needs both no error and the server naming Id as the focus.
bool TDisplay::Focus(WindowId Id) {
  return WaitUntil(
      [&] {
        LastXError = 0;
        XSetInputFocus(Dpy, Id, RevertToPointerRoot, CurrentTime);
        XSync(Dpy, False);
        Window Now;
        int Revert;
        XGetInputFocus(Dpy, &Now, &Revert);
        return LastXError == 0 && Now == Id;
      },
      Ms(3000), Ms(20));
}

void TDisplay::MoveTo(int X, int Y) {
  // The -1 means the screen the pointer is already on; X and Y are root coordinates.
  XTestFakeMotionEvent(Dpy, -1, X, Y, CurrentTime);
  XSync(Dpy, False);
}

void TDisplay::Button(unsigned Number, bool Down) {
  XTestFakeButtonEvent(Dpy, Number, Down ? True : False, CurrentTime);
  XSync(Dpy, False);
}

void TDisplay::Click(int X, int Y, unsigned Number) {
  MoveTo(X, Y);
  Button(Number, true);
  Button(Number, false);
}

TDisplay::TKey TDisplay::KeyFor(KeySymbol Sym) {
  const KeyCode Code = XKeysymToKeycode(Dpy, Sym);
  if (Code == 0) throw std::runtime_error("no key for keysym " + std::to_string(Sym));
  // Shift is needed only when the symbol is missing from the key's plain level and present on its
  // shifted one: on a US layout A shares the key of a, so A gets Shift and a does not.
  const bool Shift = XkbKeycodeToKeysym(Dpy, Code, 0, 0) != Sym && XkbKeycodeToKeysym(Dpy, Code, 0, 1) == Sym;
  return {Code, Shift};
}

// Sends a bare press or release, without Shift even where KeyFor calls for it. The event may wait
// in Xlib's buffer until Flush, so several can reach the server together.
void TDisplay::KeyNoSync(KeySymbol Sym, bool Down) {
  XTestFakeKeyEvent(Dpy, KeyFor(Sym).Code, Down ? True : False, CurrentTime);
}

void TDisplay::Flush() { XFlush(Dpy); }

// Shift goes down before the key and up after it, so it covers the whole stroke. XSync waits for
// the server to take the events, not for the program to act on them.
void TDisplay::Key(KeySymbol Sym) {
  const TKey K = KeyFor(Sym);
  const KeyCode ShiftCode = XKeysymToKeycode(Dpy, XK_Shift_L);
  if (K.Shift) XTestFakeKeyEvent(Dpy, ShiftCode, True, CurrentTime);
  XTestFakeKeyEvent(Dpy, K.Code, True, CurrentTime);
  XTestFakeKeyEvent(Dpy, K.Code, False, CurrentTime);
  if (K.Shift) XTestFakeKeyEvent(Dpy, ShiftCode, False, CurrentTime);
  XSync(Dpy, False);
}

void TDisplay::Key(const std::string& KeysymName) {
  const KeySym Sym = XStringToKeysym(KeysymName.c_str());
  if (Sym == NoSymbol) throw std::invalid_argument("unknown keysym " + KeysymName);
  Key(Sym);
}

// A character without a key makes KeyFor throw midway, when the ones before it have already been
// typed.
void TDisplay::Type(const std::string& Text) {
  // Latin-1 characters are their own keysyms.
  for (unsigned char C : Text) Key(static_cast<KeySymbol>(C));
}

TImage TDisplay::Grab(int X, int Y, int W, int H) {
  // Reads the root window, so the picture shows what is on the screen, overlapping windows
  // included. An area reaching off the screen fails.
  XImage* Raw = XGetImage(Dpy, DefaultRootWindow(Dpy), X, Y, W, H, AllPlanes, ZPixmap);
  if (!Raw) throw std::runtime_error("XGetImage failed");
  TImage Shot;
  Shot.W = W;
  Shot.H = H;
  Shot.Px.resize(static_cast<size_t>(W) * H);
  // The usual 32-bit layout can be copied a word at a time, dropping the unused top byte; other
  // layouts take the slower path through XGetPixel.
  const bool Plain = Raw->bits_per_pixel == 32 && Raw->red_mask == 0xFF0000 && Raw->green_mask == 0xFF00 &&
                     Raw->blue_mask == 0xFF && Raw->byte_order == LSBFirst;
  for (int Row = 0; Row < H; ++Row) {
    const auto* Line = reinterpret_cast<const uint32_t*>(Raw->data + static_cast<size_t>(Row) * Raw->bytes_per_line);
    for (int Col = 0; Col < W; ++Col) {
      uint32_t P;
      if (Plain) {
        P = Line[Col] & 0xFFFFFF;
      } else {
        const unsigned long V = XGetPixel(Raw, Col, Row);
        // Shifts the mask down to bit 0 and scales the channel to 0..255. For the 5-bit mask
        // 0xF800 the shift is 11 and the mask becomes 31, so 31 gives 255 and 16 gives 16 * 255 /
        // 31 = 131.
        auto Channel = [V](unsigned long Mask) {
          int Shift = 0;
          while (Mask && !(Mask & 1)) {
            Mask >>= 1;
            ++Shift;
          }
          return static_cast<uint32_t>(((V >> Shift) & Mask) * 255 / (Mask ? Mask : 1));
        };
        P = Channel(Raw->red_mask) << 16 | Channel(Raw->green_mask) << 8 | Channel(Raw->blue_mask);
      }
      Shot.Px[static_cast<size_t>(Row) * W + Col] = P;
    }
  }
  XDestroyImage(Raw);
  return Shot;
}

// Grabs until two pictures in a row are equal. After a second without such a pair it returns the
// newest one anyway, so a picture that keeps changing gives no error.
TImage TDisplay::GrabSettled(int X, int Y, int W, int H) {
  TImage Last = Grab(X, Y, W, H);
  WaitUntil(
      [&] {
        TImage Now = Grab(X, Y, W, H);
        // Last now holds the newer picture and Now the older, so the next pass compares neighbours
        // and the return value is the latest grab.
        std::swap(Now, Last);
        return Now == Last;
      },
      Ms(1000), Ms(25));
  return Last;
}

}  // namespace e2e
