// Turns a level drawn as text into a level file: MakeLevel <level.txt> <level.dat>.
// The text has 20 lines of 20 cells, '.' empty and '#' wall, line y holding row y from column 0 on the left.
// Lines starting with ';' are comments and may stand anywhere.
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "LevelGrid.h"

namespace {

constexpr char EmptyChar = '.';
constexpr char WallChar = '#';

// A fault in the text, with the place it was found.
class ELevelText : public std::runtime_error {
 public:
  ELevelText(const std::string& Path, int Line, const std::string& Text)
      : std::runtime_error(Path + (Line > 0 ? ":" + std::to_string(Line) : std::string()) + ": " + Text) {}
};

TLevelGrid ReadLevelText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw ELevelText(Path, 0, std::strerror(errno));
  TLevelGrid Grid{};
  int Rows = 0, LineNo = 0;
  std::string Line;
  while (std::getline(In, Line)) {
    ++LineNo;
    // Files saved on Windows end their lines in CR LF; the CR is no cell.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (!Line.empty() && Line[0] == ';') continue;
    if (Rows == GridSize) throw ELevelText(Path, LineNo, "more than " + std::to_string(GridSize) + " rows");
    if (Line.size() != size_t(GridSize))
      throw ELevelText(Path, LineNo, "row has " + std::to_string(Line.size()) + " cells, not " +
                                         std::to_string(GridSize));
    for (int X = 0; X < GridSize; ++X) {
      const char C = Line[X];
      if (C != EmptyChar && C != WallChar)
        throw ELevelText(Path, LineNo, std::string("unknown cell '") + C + "' in column " + std::to_string(X + 1) +
                                           " (use '" + EmptyChar + "' or '" + WallChar + "')");
      Grid[X][Rows] = C == WallChar ? ccWall : ccEmpty;
    }
    ++Rows;
  }
  if (In.bad()) throw ELevelText(Path, LineNo, std::strerror(errno));
  if (Rows != GridSize)
    throw ELevelText(Path, 0, std::to_string(Rows) + " rows, not " + std::to_string(GridSize));
  return Grid;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3) {
    std::cerr << "usage: MakeLevel <level.txt> <level.dat>\n";
    return 2;
  }
  try {
    SaveLevel(Argv[2], ReadLevelText(Argv[1]));
  } catch (const EInOutError& E) {
    std::cerr << "MakeLevel: " << Argv[2] << ": " << E.what() << " (code " << E.ErrorCode() << ")\n";
    return 1;
  } catch (const std::exception& E) {
    std::cerr << "MakeLevel: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
