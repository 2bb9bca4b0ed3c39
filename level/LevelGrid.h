// The 20 x 20 level grid, its cell codes, and the level file that both programs read and the editor writes.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>

constexpr int GridSize = 20;                  // cells across and down
constexpr int FieldCells = GridSize * GridSize;
constexpr int CellPixels = 20;                // every cell is 20 x 20 pixels on screen
constexpr int FieldPixels = GridSize * CellPixels;
constexpr int LevelRecordSize = 4;            // one signed 32-bit little-endian cell code
constexpr int LevelFileSize = FieldCells * LevelRecordSize;

// Cell codes. A loaded grid may hold any 32-bit value; these are the ones with a meaning.
constexpr int32_t ccEmpty = 0;
constexpr int32_t ccWall = 1;
constexpr int32_t ccBody = 2;
constexpr int32_t ccFood = 3;

// Indexed [x][y]: x is the column (outer index, first in memory and in the file), y the row.
using TLevelGrid = std::array<std::array<int32_t, GridSize>, GridSize>;

struct TGridPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TGridPoint&, const TGridPoint&) = default;
};

// The error every file operation raises: a numeric code and the text chosen by its cause.
class EInOutError : public std::exception {
 public:
  EInOutError(int Code, std::string Text) : Code(Code), Text(std::move(Text)) {}
  const char* what() const noexcept override { return Text.c_str(); }
  int ErrorCode() const noexcept { return Code; }

 private:
  int Code;
  std::string Text;
};

// Well-known codes of the level file's errors.
constexpr int ioFileNotFound = 2;
constexpr int ioInvalidFilename = 3;
constexpr int ioTooManyOpenFiles = 4;
constexpr int ioAccessDenied = 5;
constexpr int ioReadBeyondEnd = 100;
constexpr int ioDiskFull = 101;
constexpr int ioCloseFailed = 1;

// Builds the error for a failed system call on Path from the system's error number (errno on POSIX,
// GetLastError on Windows). POSIX numbers are mapped to the code and text of their cause, and Path tells
// a missing file (its folder exists: code 2) from a missing folder (code 3); Windows' own numbers are
// the codes already and pass through unchanged. On both, a circle of symbolic links is code 3.
EInOutError InOutErrorFromSystem(int SystemCode, const std::string& Path);
// The error for a code that has no errno behind it (100, 101, 1, ...), with the text of that code.
EInOutError InOutError(int Code);

// The file's bytes <-> a grid. DecodeLevel reads the first LevelFileSize bytes of Bytes.
void DecodeLevel(const unsigned char* Bytes, TLevelGrid& Grid);
void EncodeLevel(const TLevelGrid& Grid, unsigned char* Bytes);

// Paths are UTF-8; each system's file calls take them in its own form.
// Loads the level at Path into Grid. All or nothing: on any error Grid is left exactly as it was.
void LoadLevel(const std::string& Path, TLevelGrid& Grid);
// Saves Grid to Path through a temporary file renamed over the target, so a failed save leaves
// whatever stood at Path untouched and no temporary file behind. A symbolic link at Path is followed to the file
// it leads to, which is replaced in its own folder while the link stays; a link that leads nowhere raises code 2
// (3 when the folder it names is missing too) and a circle of links code 3, with nothing written. On POSIX the
// folder is synced after the rename (Windows' write-through rename makes the new name last by itself); an error
// of that sync is raised with the new level already in place.
void SaveLevel(const std::string& Path, const TLevelGrid& Grid);
