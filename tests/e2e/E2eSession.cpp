// A private X server with one of our programs in it, and the readers for the programs' pictures.
#include "E2eSession.h"

#include <QImage>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace e2e {

std::filesystem::path BinDir() { return COIL_BIN_DIR; }
std::filesystem::path BuildDir() { return COIL_BUILD_DIR; }
std::filesystem::path SourceDir() { return COIL_SOURCE_DIR; }

TSession::TSession(const std::filesystem::path& Work, const std::filesystem::path& Home)
    : Work(Work), Home(Home.empty() ? Work / "home" : Home) {
  Server = std::make_unique<TXvfb>(Work / "xvfb.log");
  Display = std::make_unique<TDisplay>(Server->Name());
}

TSession::~TSession() {
  Program.reset();
  Display.reset();
  Server.reset();
}

void TSession::Launch(const std::filesystem::path& Exe, const std::filesystem::path& Cwd) {
  if (!std::filesystem::is_regular_file(Exe)) throw std::runtime_error("no program " + Exe.string());
  const auto Runtime = Work / "runtime";
  std::filesystem::create_directories(Home);
  std::filesystem::create_directories(Runtime);
  std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all);
  TProcess::TOptions Options;
  Options.Argv = {Exe.string()};
  Options.Env = {{"DISPLAY", Server->Name()},
                 {"QT_QPA_PLATFORM", "xcb"},
                 {"WAYLAND_DISPLAY", ""},
                 {"HOME", Home.string()},
                 {"XDG_CONFIG_HOME", (Home / ".config").string()},
                 {"XDG_RUNTIME_DIR", Runtime.string()},
                 {"NO_AT_BRIDGE", "1"}};
  Options.Cwd = Cwd;
  Options.Log = Work / "program.log";
  Program = std::make_unique<TProcess>(Options);
}

std::string TSession::Logs() const {
  std::ostringstream Out;
  for (const char* Name : {"program.log", "xvfb.log"}) {
    std::ifstream In(Work / Name);
    if (!In) continue;
    Out << "--- " << Name << " ---\n" << In.rdbuf() << "\n";
  }
  return Out.str();
}

void TImage::SavePng(const std::filesystem::path& File) const {
  QImage Picture(W, H, QImage::Format_RGB32);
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
  return Out << "?";
}

std::ostream& operator<<(std::ostream& Out, const TImage& Picture) {
  return Out << "picture " << Picture.W << "x" << Picture.H;
}

namespace {

struct TCellCounts {
  int Green = 0, Blue = 0, Silver = 0, White = 0, Black = 0;
  bool Outline = true;
};

TCellCounts Count(const TImage& Picture, int X, int Y, int OriginX = 0, int OriginY = 0) {
  TCellCounts C;
  const int Left = OriginX + X * CellPx, Top = OriginY + Y * CellPx;
  const int Right = Left + CellPx - 1, Bottom = Top + CellPx - 1;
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

constexpr int Inside = (CellPx - 2) * (CellPx - 2);

}  // namespace

ECell GameCell(const TImage& Picture, int X, int Y, int Left, int Top) {
  const TCellCounts C = Count(Picture, X, Y, Left, Top);
  if (C.Outline && C.Green + C.White == Inside && C.Green > Inside / 2) return ECell::Snake;
  if (C.Outline && C.Blue + C.White == Inside && C.Blue > Inside / 2) return ECell::Food;
  if (C.Outline && C.Silver + C.Black == Inside && C.Silver > Inside / 2 && C.Black > 0) return ECell::Wall;
  for (int J = 2; J < CellPx; ++J)
    for (int I = 2; I < CellPx; ++I)
      if (Picture.At(Left + X * CellPx + I, Top + Y * CellPx + J) != clWhite) return ECell::Other;
  return ECell::Empty;
}

ECell EditorCell(const TImage& Grid, int X, int Y) {
  const TCellCounts C = Count(Grid, X, Y);
  if (!C.Outline) return ECell::Other;
  if (C.White == Inside) return ECell::Empty;
  if (C.Silver + C.Black == Inside && C.Silver > Inside / 2 && C.Black > 0) return ECell::Wall;
  return ECell::Other;
}

TBox Ink(const TImage& Picture) {
  std::map<uint32_t, int> Histogram;
  for (uint32_t P : Picture.Px) ++Histogram[P];
  uint32_t Background = 0;
  int Most = -1;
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

TEditorScreen::TEditorScreen(TDisplay& Display) : X(Display) {
  auto W = X.WaitFor("EditorForm", std::chrono::seconds(15));
  Require(W.has_value(), "the window \"EditorForm\" appears");
  Main = *W;
  // The menu bar lies inside the window above the client area; find the grid's top outline below it.
  Require(WaitUntil([&] { return FindGrid(); }, std::chrono::seconds(5)),
          "a 20 x 20 grid of white squares at (1, 1) of the client area");
}

bool TEditorScreen::FindGrid() {
  const TImage W = X.Grab(Main.X, Main.Y, Main.W, Main.H);
  if (W.W < 401 || W.H < 401) return false;
  for (int Y = 0; Y + 400 <= W.H; ++Y) {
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

void TEditorScreen::ClickCell(int CX, int CY, unsigned Button) {
  X.Click(ScreenX(20 * CX + 10), ScreenY(20 * CY + 10), Button);
}

bool TEditorScreen::WaitCell(int CX, int CY, ECell Kind) {
  return WaitUntil([&] { return EditorCell(Grid(), CX, CY) == Kind; }, std::chrono::seconds(3));
}

void TEditorScreen::Menu(EMenuItem Item) {
  X.Click(Main.X + 20, Main.Y + MenuHeight() / 2);
  Require(X.WaitForPopup(std::chrono::seconds(3)).has_value(), "clicking \"Editor\" opens its menu");
  for (int I = 0; I < Item; ++I) X.Key("Down");
  X.Key("Return");
}

void TEditorScreen::AnswerDialog(const std::string& Typed) {
  auto Dialog = X.WaitForOther({Main.Id}, std::chrono::seconds(5));
  Require(Dialog.has_value(), "a file dialog appears");
  Require(X.Focus(Dialog->Id), "the dialog takes the focus");
  X.Type(Typed);
  X.Key("Return");
  Require(X.WaitGone(Dialog->Id, std::chrono::seconds(5)), "the dialog closes");
}

std::string DesktopEntryValue(const std::filesystem::path& Entry, const std::string& Key) {
  std::ifstream In(Entry);
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.rfind(Key + "=", 0) != 0) continue;
    std::string Value;
    for (size_t I = Key.size() + 1; I < Line.size(); ++I) {
      if (Line[I] != '\\' || I + 1 == Line.size()) {
        Value += Line[I];
        continue;
      }
      const char Escaped = Line[++I];
      Value += Escaped == 's' ? ' ' : Escaped == 'n' ? '\n' : Escaped == 't' ? '\t' : Escaped == 'r' ? '\r' : Escaped;
    }
    return Value;
  }
  return {};
}

bool ShowsOurIcon(TDisplay& X, WindowId Id, const std::string& Name) {
  const auto File = SourceDir() / "share/icons/hicolor/48x48/apps" / (Name + ".png");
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
