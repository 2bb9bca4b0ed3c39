// A private X server with one of our programs in it, and the readers for the programs' pictures.
#include "E2eSession.h"

#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;

fs::path BinDir() { return COIL_BIN_DIR; }
fs::path BuildDir() { return COIL_BUILD_DIR; }
fs::path SourceDir() { return COIL_SOURCE_DIR; }
fs::path WindowsBinDir() { return COIL_WINDOWS_BIN_DIR; }
// COIL_VERSION must be a string literal: it is joined to its neighbours at compile time. The
// archive lies beside the programs' folder, not in it.
fs::path WindowsZip() { return WindowsBinDir().parent_path() / ("Coilrun-" COIL_VERSION "-win64.zip"); }

std::string KindName(EKind Kind) { return Kind == EKind::Linux ? "Linux" : "Windows"; }

fs::path ProgramFile(EKind Kind, const std::string& Name) {
  return Kind == EKind::Linux ? BinDir() / Name : WindowsBinDir() / (Name + ".exe");
}

// Gives the reason why this kind cannot be tested here, or an empty string when it can. Only the
// first missing thing is named, and Linux is not checked at all.
std::string Unavailable(EKind Kind) {
  if (Kind == EKind::Linux) return {};
  for (const char* Name : {"Coilrun", "Coilwork"})
    if (!fs::is_regular_file(ProgramFile(Kind, Name)))
      return "no " + ProgramFile(Kind, Name).string() + ": make windows builds the Windows programs";
  if (access(Wine, X_OK) != 0) return std::string("no ") + Wine + ": tools/install-deps windows installs Wine";
  if (access("/usr/bin/evilwm", X_OK) != 0) return "no evilwm: tools/install-deps windows installs it";
  return {};
}

std::string ProgramPath(EKind Kind, const fs::path& File) {
  if (Kind == EKind::Linux) return File.string();
  // Wine maps drive Z: to the root folder, so the path has to be absolute first. /tmp/a/../b.dat
  // becomes Z:\tmp\b.dat; the dots are resolved by text alone, without following links.
  std::string Path = "Z:" + fs::absolute(File).lexically_normal().string();
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return Path;
}

namespace {

// Wine's metrics: a fixed frame 3 pixels wide, a caption 19 pixels high, a tool window's small caption 16.
constexpr int WineFrame = 3, WineCaption = 19, WineSmallCaption = 16;

}  // namespace

// Under Wine 3 pixels at the sides and below, and 3 + 16 = 19 above.
TFrame ToolFrame(EKind Kind) {
  return Kind == EKind::Linux ? TFrame{} : TFrame{WineFrame, WineFrame + WineSmallCaption, WineFrame};
}

// As ToolFrame, but with the full caption: 3 + 19 = 22 pixels above.
TFrame CaptionFrame(EKind Kind) {
  return Kind == EKind::Linux ? TFrame{} : TFrame{WineFrame, WineFrame + WineCaption, WineFrame};
}

// Takes the frame off an X window that includes it. With Wine's tool frame, a 200 x 150 window at
// (100, 50) gives a 194 x 128 area at (103, 69). The copy keeps the window's Id, so the result
// still serves for focus and for waiting until it is gone.
TWindow ClientArea(const TWindow& XWindow, TFrame Frame) {
  TWindow Client = XWindow;
  Client.X += Frame.Side;
  Client.Y += Frame.Top;
  Client.W -= 2 * Frame.Side;
  Client.H -= Frame.Top + Frame.Bottom;
  return Client;
}

// The outer top left corner the program asked for, or nothing if a Windows program gave no
// position. On Linux the window's actual place is the answer.
std::optional<std::pair<int, int>> PlacedAt(TDisplay& X, EKind Kind, const TWindow& XWindow, bool Tool) {
  if (Kind == EKind::Linux) return std::pair(XWindow.X, XWindow.Y);
  const auto Hints = X.NormalHints(XWindow.Id);
  if (!Hints || !Hints->HasPosition) return std::nullopt;
  // Wine asks for the X window's place, which for a captioned window lies inside the frame and below the caption.
  const TFrame Outside = Tool ? TFrame{} : CaptionFrame(Kind);
  // A captioned window that asks for (103, 122) is placed at (100, 100): 3 off for the side, 22
  // for the top.
  return std::pair(Hints->X - Outside.Side, Hints->Y - Outside.Top);
}

std::vector<std::pair<std::string, std::string>> WineEnvironment() {
  // Makes the prefix on first use (the tests' CTest fixture has made it before), and starts the persistent
  // wineserver that keeps a program's start under a second, unless they run already.
  TProcess::TOptions Start;
  Start.Argv = {COIL_WINE_RUN, "--start", BuildDir().string()};
  Start.Unset = {"DISPLAY"};  // the prefix's own X server serves Wine's background processes
  Start.Log = BuildDir() / "wine" / "e2e-start.log";
  fs::create_directories(Start.Log.parent_path());
  TProcess Starting(Start);
  // No code at all means the five minutes ran out; that fails just as a nonzero exit does.
  const auto Code = Starting.WaitExit(std::chrono::minutes(5));
  Require(Code && *Code == 0, "tools/wine-run --start " + BuildDir().string() + " failed; see " + Start.Log.string());
  // Launch must hand these to the program, or it would run in another prefix than the one just
  // started. The overrides switch off mscoree and mshtml, so Wine does not offer to install Mono
  // and Gecko.
  return {{"WINEPREFIX", (BuildDir() / "wine" / "prefix").string()},
          {"WINEARCH", "win64"},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml="},
          {"WINESERVER", "/usr/lib/wine/wineserver64"},
          // Wine names the machine's files in its locale's character set: UTF-8, whatever the caller's.
          {"LC_ALL", "C.UTF-8"}};
}

// An empty Home means a folder inside Work. Sessions given the same Home see each other's saved
// files, which is how a level saved in the editor reaches the game.
TSession::TSession(EKind Kind, const fs::path& Work, const fs::path& Home)
    : ProgramKind(Kind), Work(Work), Home(Home.empty() ? Work / "home" : Home) {
  // The server comes first, since the display connection and each program need its name.
  Server = std::make_unique<TXvfb>(Work / "xvfb.log");
  Display = std::make_unique<TDisplay>(Server->Name());
  if (Kind == EKind::Windows) {
    // Without a window manager Wine waits two seconds for one at every window that closes. No frame border
    // (--bw 0): with evilwm's default 1-pixel border Wine places every pointer event one pixel off, so a press on
    // a cell's last pixel lands in the next cell. The X server's built-in font: evilwm's own ("variable") is in no
    // package the tests install, and without a font it does not start.
    TProcess::TOptions Options;
    Options.Argv = {"/usr/bin/evilwm", "--bw", "0", "--fn", "fixed"};
    Options.Env = {{"DISPLAY", Server->Name()}};
    Options.Log = Work / "wm.log";
    WindowManager = std::make_unique<TProcess>(Options);
    Require(WaitUntil([&] { return Display->HasWindowManager(); }, Ms(5000)), "evilwm manages the screen\n" + Logs());
  }
}

// Takes things down in the reverse order of their making, so that no client outlives the server it
// is connected to. Without a launch or a window manager the pointer is null and reset does
// nothing.
TSession::~TSession() {
  Program.reset();
  WindowManager.reset();
  Display.reset();
  Server.reset();
}

// Starts the program and returns without waiting for its window; the constructors of TGameScreen
// and TEditorScreen do that.
void TSession::Launch(const fs::path& Exe, const fs::path& Cwd) {
  if (!fs::is_regular_file(Exe)) throw std::runtime_error("no program " + Exe.string());
  const auto Runtime = Work / "runtime";
  fs::create_directories(Home);
  fs::create_directories(Runtime);
  // Replaces the folder's mode with 0700, which the XDG rules demand of a runtime folder.
  fs::permissions(Runtime, fs::perms::owner_all);
  TProcess::TOptions Options;
  Options.Env = {{"DISPLAY", Server->Name()}, {"HOME", Home.string()}};
  if (ProgramKind == EKind::Linux) {
    Options.Argv = {Exe.string()};
    // Forces Qt onto the private X server even when the caller sits in a Wayland session, and
    // keeps the settings under Home instead of the caller's own.
    Options.Env.insert(Options.Env.end(), {{"QT_QPA_PLATFORM", "xcb"},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"XDG_CONFIG_HOME", (Home / ".config").string()},
                                           {"XDG_RUNTIME_DIR", Runtime.string()},
                                           {"NO_AT_BRIDGE", "1"}});
  } else {
    Options.Argv = {Wine, Exe.string()};
    // The first call may take minutes while the prefix is made, so it comes before the program
    // starts and not within a test's wait for a window.
    const auto Environment = WineEnvironment();
    Options.Env.insert(Options.Env.end(), Environment.begin(), Environment.end());
  }
  Options.Cwd = Cwd;
  Options.Log = Work / "program.log";
  Program = std::make_unique<TProcess>(Options);
}

// Runs an installed command as another user, found through PATH as a menu entry would be. Needs
// root for the chown and the change of user, and sets up the Linux environment only.
void TSession::LaunchAs(uid_t User, const std::vector<std::string>& Command) {
  // The player's own runtime folder: Qt refuses one another user owns.
  const auto Runtime = Home / ".runtime";
  fs::create_directories(Runtime);
  if (::chown(Runtime.c_str(), User, User) != 0) throw std::runtime_error("chown " + Runtime.string());
  fs::permissions(Runtime, fs::perms::owner_all);
  TProcess::TOptions Options;
  // The group gets the user's number, so the two must be equal, as TFreshUser checks. Root's
  // supplementary groups are dropped, and "--" keeps setpriv from reading the command's own
  // options.
  Options.Argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(User), "--regid=" + std::to_string(User),
                  "--clear-groups", "--"};
  Options.Argv.insert(Options.Argv.end(), Command.begin(), Command.end());
  // Debian's /etc/profile gives every user but root this PATH, with the games in it.
  Options.Env = {{"DISPLAY", Server->Name()},
                 {"HOME", Home.string()},
                 {"PATH", "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"},
                 {"QT_QPA_PLATFORM", "xcb"},
                 {"WAYLAND_DISPLAY", ""},
                 {"XDG_RUNTIME_DIR", Runtime.string()},
                 {"NO_AT_BRIDGE", "1"}};
  // With these unset the programs fall back on .local/share and .config under HOME, where the
  // tests look for the player's levels.
  Options.Unset = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  Options.Cwd = Home;
  Options.Log = Work / "program.log";
  Program = std::make_unique<TProcess>(Options);
}

std::string TSession::Logs() const {
  std::ostringstream Out;
  for (const char* Name : {"program.log", "xvfb.log", "wm.log"}) {
    std::ifstream In(Work / Name);
    // A Linux session starts no window manager and so writes no wm.log; before a launch there is
    // no program.log either.
    if (!In) continue;
    Out << "--- " << Name << " ---\n" << In.rdbuf() << "\n";
  }
  return Out.str();
}

void TImage::SavePng(const std::filesystem::path& File) const {
  QImage Picture(W, H, QImage::Format_RGB32);
  // The picture's pixels are compared as plain RGB, so the opaque alpha byte is added here.
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) Picture.setPixel(X, Y, 0xFF000000u | At(X, Y));
  if (!Picture.save(QString::fromStdString(File.string()), "PNG"))
    throw std::runtime_error("cannot write " + File.string());
}

std::ostream& operator<<(std::ostream& Out, ECell Cell) {
  switch (Cell) {
    case ECell::Empty: return Out << "empty";
    case ECell::Wall: return Out << "wall";
    case ECell::Snake: return Out << "snake";
    case ECell::Food: return Out << "food";
    case ECell::Other: return Out << "other";
  }
  // Reached only by a value outside the enumerators. Without a default label above, a compiler can
  // warn when a new kind is not handled.
  return Out << "?";
}

// Gives the size alone, so a failed comparison does not print every pixel.
std::ostream& operator<<(std::ostream& Out, const TImage& Picture) {
  return Out << "picture " << Picture.W << "x" << Picture.H;
}

namespace {

// The colour counts cover the pixels inside the outline only; Outline speaks for the border only.
struct TCellCounts {
  int Green = 0, Blue = 0, Silver = 0, White = 0, Black = 0;
  bool Outline = true;
};

// The cell must lie wholly within the picture. With 20-pixel cells and no origin, cell (6, 7)
// spans x 120 to 139 and y 140 to 159, both ends included.
TCellCounts Count(const TImage& Picture, int X, int Y, int OriginX = 0, int OriginY = 0) {
  TCellCounts C;
  const int Left = OriginX + X * CellPx, Top = OriginY + Y * CellPx;
  const int Right = Left + CellPx - 1, Bottom = Top + CellPx - 1;
  // One index walks all four sides at once: as x along top and bottom, as y along left and right.
  for (int I = 0; I < CellPx; ++I) {
    C.Outline = C.Outline && Picture.At(Left + I, Top) == clBlack && Picture.At(Left + I, Bottom) == clBlack &&
                Picture.At(Left, Top + I) == clBlack && Picture.At(Right, Top + I) == clBlack;
  }
  for (int J = 1; J < CellPx - 1; ++J)
    for (int I = 1; I < CellPx - 1; ++I) {
      const uint32_t P = Picture.At(Left + I, Top + J);
      C.Green += P == clMoneyGreen;
      C.Blue += P == clSkyBlue;
      C.Silver += P == clSilver;
      C.White += P == clWhite;
      C.Black += P == clBlack;
    }
  return C;
}

// For 20-pixel cells 18 x 18 = 324, so a ground colour must hold more than 162 pixels.
constexpr int Inside = (CellPx - 2) * (CellPx - 2);

}  // namespace

// Two counts that add up to Inside prove that no third colour is present, so a half-painted cell
// or a stray shadow does not pass. The ground colour must also outnumber the hatch, and a wall
// needs some black, so plain silver is not one.
ECell GameCell(const TImage& Picture, int X, int Y, int Left, int Top) {
  const TCellCounts C = Count(Picture, X, Y, Left, Top);
  if (C.Outline && C.Green + C.White == Inside && C.Green > Inside / 2) return ECell::Snake;
  if (C.Outline && C.Blue + C.White == Inside && C.Blue > Inside / 2) return ECell::Food;
  if (C.Outline && C.Silver + C.Black == Inside && C.Silver > Inside / 2 && C.Black > 0) return ECell::Wall;
  // Skips the first two columns and rows, where a neighbour's two-pixel shadow may fall on an
  // empty cell. The last column and row are included, so a leftover outline gives Other.
  for (int J = 2; J < CellPx; ++J)
    for (int I = 2; I < CellPx; ++I)
      if (Picture.At(Left + X * CellPx + I, Top + Y * CellPx + J) != clWhite) return ECell::Other;
  return ECell::Empty;
}

// In the editor an empty cell has an outline too, so a missing outline is Other here, not Empty. A
// caller that polls simply tries again.
ECell EditorCell(const TImage& Grid, int X, int Y) {
  const TCellCounts C = Count(Grid, X, Y);
  if (!C.Outline) return ECell::Other;
  if (C.White == Inside) return ECell::Empty;
  if (C.Silver + C.Black == Inside && C.Silver > Inside / 2 && C.Black > 0) return ECell::Wall;
  return ECell::Other;
}

// Bounds of all pixels that differ from the commonest colour, with Right and Bottom inclusive. A
// picture of one colour gives Left = W, Top = H and -1 for the others, so Right < Left means no
// ink.
TBox Ink(const TImage& Picture) {
  std::map<uint32_t, int> Histogram;
  for (uint32_t P : Picture.Px) ++Histogram[P];
  uint32_t Background = 0;
  int Most = -1;
  // The map runs in order of colour value and the test is strict, so a tie goes to the lower
  // value.
  for (const auto& [Colour, N] : Histogram)
    if (N > Most) {
      Most = N;
      Background = Colour;
    }
  TBox Box{Picture.W, Picture.H, -1, -1};
  for (int Y = 0; Y < Picture.H; ++Y)
    for (int X = 0; X < Picture.W; ++X)
      if (Picture.At(X, Y) != Background) {
        Box.Left = std::min(Box.Left, X);
        Box.Top = std::min(Box.Top, Y);
        Box.Right = std::max(Box.Right, X);
        Box.Bottom = std::max(Box.Bottom, Y);
      }
  return Box;
}

int CountNot(const TImage& Picture, uint32_t Colour) {
  return static_cast<int>(Picture.Px.size()) - Picture.Count(Colour);
}

TLevelGrid EmptyGrid() {
  TLevelGrid Grid{};
  return Grid;
}

int CountCells(const TImage& C, ECell Kind) {
  int N = 0;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) N += FieldCell(C, X, Y) == Kind;
  return N;
}

namespace {

// Mapped is not yet painted: until then the window shows the black of the screen behind it.
bool Painted(const TImage& C) { return C.At(2, 2) != clBlack && C.At(8, 8) == clBlack && C.At(20, 20) == clWhite; }

}  // namespace

TGameScreen::TGameScreen(TSession& Session) : X(Session.X()), Kind(Session.Kind()) {
  auto W = X.WaitFor("Snake", std::chrono::seconds(15));
  Require(W.has_value(), "the window \"Snake\" appears");
  // Used as the client area as it stands, also under Wine, where a captioned window's X window
  // begins below the caption. It must be set before the wait below, which grabs pictures through
  // it.
  Main = *W;
  Require(WaitUntil([&] { return Painted(Client()); }, std::chrono::seconds(10)),
          "the window paints its frame and blank field");
}

TImage TGameScreen::Client() { return X.Grab(Main.X, Main.Y, Main.W, Main.H); }
TImage TGameScreen::Field() { return X.Grab(Main.X + FieldLeft, Main.Y + FieldTop, 400, 400); }
TImage TGameScreen::Settled() { return X.GrabSettled(Main.X, Main.Y, Main.W, Main.H); }

// The chooser's X window includes its tool frame under Wine, so the client area is returned and
// the click helpers' offsets hold for both kinds.
TWindow TGameScreen::OpenChooser() {
  X.Click(Main.X + 184 + 15, Main.Y + 120 + 12);
  auto C = X.WaitFor("Choose Level!!!", std::chrono::seconds(5));
  Require(C.has_value(), "clicking Start shows the chooser");
  return ClientArea(*C, ToolFrame(Kind));
}

// Entries count from 0 and are not scrolled to, so only a line in view can be hit. Entry 2 is
// clicked at 16 + 26 = 42 pixels down.
void TGameScreen::ClickEntry(const TWindow& Chooser, int Entry) {
  X.Click(Chooser.X + 40, Chooser.Y + 16 + 13 * Entry);
}
void TGameScreen::ClickOk(const TWindow& Chooser) { X.Click(Chooser.X + 16 + 37, Chooser.Y + 152 + 12); }
void TGameScreen::ClickCancel(const TWindow& Chooser) { X.Click(Chooser.X + 104 + 37, Chooser.Y + 152 + 12); }

Clock::time_point TGameScreen::PickWithMouse(int Entry) {
  const TWindow Chooser = OpenChooser();
  ClickEntry(Chooser, Entry);
  ClickOk(Chooser);
  // Taken before the wait for the chooser to close, so that wait does not eat into a caller's
  // timing.
  const auto Picked = Clock::now();
  Require(X.WaitGone(Chooser.Id, std::chrono::seconds(5)), "Ok closes the chooser");
  return Picked;
}

// Returns the whole client area, not just the field, in the form WaitStep expects as Before.
TImage TGameScreen::WaitFirstPicture() {
  Require(WaitUntil([&] { return GameCell(Field(), 6, 7) == ECell::Snake; }, std::chrono::seconds(5)),
          "the snake appears with its head at (6, 7)");
  return Settled();
}

// Only the field is compared, so a changed label does not count as a step. Nothing comes back when
// the field stays the same until the timeout.
std::optional<TImage> TGameScreen::WaitStep(const TImage& Before, Ms Timeout) {
  const TImage Old = FieldOf(Before);
  if (!WaitUntil([&] { return Field() != Old; }, Timeout)) return std::nullopt;
  // The change may have been seen in the middle of painting, so a settled picture is taken for the
  // result.
  return Settled();
}

// Before must show the field as it is when the key is sent: from an older picture the difference
// is there at once, and the key would seem to work without having done anything.
TImage TGameScreen::Step(const TImage& Before, const std::string& Key) {
  X.Key(Key);
  auto C = WaitStep(Before, std::chrono::seconds(2));
  Require(C.has_value(), "the key \"" + Key + "\" makes the snake step");
  return *C;
}

void TGameScreen::Focus(const TWindow& W) { Require(X.Focus(W.Id), "the window \"" + W.Title + "\" takes the focus"); }

TEditorScreen::TEditorScreen(TSession& Session) : X(Session.X()), Kind(Session.Kind()) {
  auto W = X.WaitFor("EditorForm", std::chrono::seconds(15));
  Require(W.has_value(), "the window \"EditorForm\" appears");
  Main = *W;
  // The menu bar lies inside the window above the client area; find the grid's top outline below it.
  Require(WaitUntil([&] { return FindGrid(); }, std::chrono::seconds(5)),
          "a 20 x 20 grid of white squares at (1, 1) of the client area");
}

// Searches downwards for the grid, because the menu bar's height is not known beforehand. GridTop
// is set only on success, and Grid relies on it.
bool TEditorScreen::FindGrid() {
  const TImage W = X.Grab(Main.X, Main.Y, Main.W, Main.H);
  // The outline is read up to column 400, which needs a width of 401. A window still too small
  // counts as not found, and the constructor tries again.
  if (W.W < 401 || W.H < 401) return false;
  for (int Y = 0; Y + 400 <= W.H; ++Y) {
    // A white pixel inside the first cell rules out an all-black area, which would pass the
    // outline test below.
    bool Grid = W.At(10, Y + 10) == clWhite;
    for (int I = 1; Grid && I <= 400; ++I) Grid = W.At(I, Y) == clBlack && W.At(1, Y + I - 1) == clBlack;
    if (Grid) {
      GridTop = Y;
      return true;
    }
  }
  return false;
}

TImage TEditorScreen::Grid() { return X.Grab(Main.X + 1, Main.Y + GridTop, 400, 400); }

// Clicks the middle of the cell: cell (3, 0) is hit at (70, 10) within the grid.
void TEditorScreen::ClickCell(int CX, int CY, unsigned Button) {
  X.Click(ScreenX(20 * CX + 10), ScreenY(20 * CY + 10), Button);
}

bool TEditorScreen::WaitCell(int CX, int CY, ECell Kind) {
  return WaitUntil([&] { return EditorCell(Grid(), CX, CY) == Kind; }, std::chrono::seconds(3));
}

// Each wall must show before the next click. Returns an empty string when all do, or else the
// first cell that failed, such as "10, 3", leaving the rest undrawn.
std::string TEditorScreen::DrawWalls(const std::vector<std::pair<int, int>>& Walls) {
  for (auto [CX, CY] : Walls) {
    ClickCell(CX, CY, 1);
    if (!WaitCell(CX, CY, ECell::Wall)) return std::to_string(CX) + ", " + std::to_string(CY);
  }
  return "";
}

// The item's value is the number of Down presses, so EMenuItem must keep the menu's order. The
// keys wait for the popup; sent earlier they would miss it.
void TEditorScreen::Menu(EMenuItem Item) {
  X.Click(Main.X + 20, Main.Y + MenuHeight() / 2);
  Require(X.WaitForPopup(std::chrono::seconds(3)).has_value(), "clicking \"Editor\" opens its menu");
  for (int I = 0; I < Item; ++I) X.Key("Down");
  X.Key("Return");
}

void TEditorScreen::TypeIntoDialog(const std::string& Typed) {
  // Takes whatever window is not the main one, whatever its title, so no other window of the
  // program may be open.
  auto Dialog = X.WaitForOther({Main.Id}, std::chrono::seconds(5));
  Require(Dialog.has_value(), "a file dialog appears");
  Require(X.Focus(Dialog->Id), "the dialog takes the focus");
  X.Type(Typed);
  X.Key("Return");
  Require(X.WaitGone(Dialog->Id, std::chrono::seconds(5)), "the dialog closes");
}

// Reports failure as false instead of throwing, both when the box refuses the focus and when it
// stays open.
bool AnswerErrorBox(TDisplay& X, const TWindow& Box) {
  if (!X.Focus(Box.Id)) return false;
  X.Key("Return");
  return X.WaitGone(Box.Id, std::chrono::seconds(5));
}

// Value of the first line that starts with the key, in whatever group it stands; empty if the key
// is absent or the file cannot be read.
std::string DesktopEntryValue(const std::filesystem::path& Entry, const std::string& Key) {
  std::ifstream In(Entry);
  std::string Line;
  while (std::getline(In, Line)) {
    // The "=" must follow the key directly, so asking for Name passes over Name[de]=.
    if (Line.rfind(Key + "=", 0) != 0) continue;
    std::string Value;
    for (size_t I = Key.size() + 1; I < Line.size(); ++I) {
      // A backslash at the very end has nothing to escape and is kept.
      if (Line[I] != '\\' || I + 1 == Line.size()) {
        Value += Line[I];
        continue;
      }
      // Steps over the escaped character too, so in a\\sb the second backslash does not start a
      // new escape: the result is a\sb, while a\sb gives "a b".
      const char Escaped = Line[++I];
      Value += Escaped == 's' ? ' ' : Escaped == 'n' ? '\n' : Escaped == 't' ? '\t' : Escaped == 'r' ? '\r' : Escaped;
    }
    return Value;
  }
  return {};
}

// True if one of the window's icons equals our 48 x 48 file in size and in every pixel, alpha
// included.
bool ShowsOurIcon(TDisplay& X, WindowId Id, const std::string& Name) {
  const auto File = SourceDir() / "share/icons/hicolor/48x48/apps" / (Name + ".png");
  // Brought to unpremultiplied ARGB so the values can be compared directly. An unreadable file
  // gives a null image, which stays null through the conversion and is caught below.
  const QImage Png = QImage(QString::fromStdString(File.string())).convertToFormat(QImage::Format_ARGB32);
  if (Png.isNull()) throw std::runtime_error("cannot read " + File.string());
  TImage Ours;
  Ours.W = Png.width();
  Ours.H = Png.height();
  for (int Y = 0; Y < Ours.H; ++Y)
    for (int X = 0; X < Ours.W; ++X) Ours.Px.push_back(Png.pixel(X, Y));
  const auto Offered = X.Icons(Id);
  return std::find(Offered.begin(), Offered.end(), Ours) != Offered.end();
}

}  // namespace e2e
