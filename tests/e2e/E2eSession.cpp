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

TSession::TSession(const std::filesystem::path& Work) : Work(Work) {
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
  const auto Home = Work / "home";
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

}  // namespace e2e
