// The level file on real files in a scratch folder, as on every system: layout, round trip, and the errors that
// every system reports alike.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "LevelFileTestSupport.h"

namespace {

// The longest path and file name the system takes.
#if defined(_WIN32)
constexpr size_t LongestPath = 259;
#else
// POSIX counts the terminating null in PATH_MAX, so a string of exactly this many characters is
// already too long there; OverlongPath goes past the value, which covers both systems.
constexpr size_t LongestPath = PATH_MAX;
#endif
// A limit on one component of a path; the error tables use a name of 256 characters to go one past
// it.
constexpr size_t LongestName = 255;

TEST_F(LevelFile, LoadsOnlyWhole1600ByteFilesAndIgnoresTheRest) {
  struct TRow {
    size_t Size;
    bool Loads;
  };
  // A whole level is 400 records of 4 bytes. 1596 is one record short and 1599 one byte short, so
  // both must fail; 1601 ends in a broken record and 1604 in a whole extra one, and neither may
  // disturb the load.
  const TRow Rows[] = {{0, false}, {1, false}, {4, false}, {1596, false}, {1599, false},
                       {1600, true}, {1601, true}, {1604, true}, {4000, true}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE("size " + std::to_string(Row.Size));
    std::string Path = At("level.dat");
    WriteFile(Path, FileOfRecords(Row.Size));
    // Starting from a known non-result lets the same grid show both outcomes: a refused load must
    // leave it equal to SentinelGrid(), a successful one must overwrite it.
    TLevelGrid Grid = SentinelGrid();
    if (!Row.Loads) {
      try {
        LoadLevel(Path, Grid);
        ADD_FAILURE() << "loaded a short file";
      } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode(), ioReadBeyondEnd);
        EXPECT_EQ(E.what(), TextBeyondEnd);
      }
      EXPECT_EQ(Grid, SentinelGrid());
      continue;
    }
    LoadLevel(Path, Grid);
    // Record k is cell [k div 20][k mod 20]: each column from the top row down, column after column.
    for (int X = 0; X < GridSize; ++X)
      for (int Y = 0; Y < GridSize; ++Y) ASSERT_EQ(Grid[X][Y], RecordValue(GridSize * X + Y)) << X << "," << Y;
  }
}

TEST_F(LevelFile, ZeroBytesLoadAsAnEmptyGrid) {
  WriteFile(At("empty.dat"), TBytes(LevelFileSize, 0));
  // Starting from a zeroed grid would prove nothing here, since a load that skipped cells would
  // pass as well.
  TLevelGrid Grid = SentinelGrid();
  LoadLevel(At("empty.dat"), Grid);
  EXPECT_EQ(Grid, TLevelGrid{});
}

TEST_F(LevelFile, AnyValueIsStoredAsSigned32BitLittleEndianInRecordOne) {
  struct TRow {
    int32_t Value;
    TBytes Bytes;
  };
  // Values outside the cell codes must survive unchanged, as the file stores plain integers.
  // 0x01020304 has four different bytes, so any wrong byte order shows; the negative rows and the
  // two extremes check the sign bit.
  const TRow Rows[] = {
      {7, {0x07, 0x00, 0x00, 0x00}},         {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {INT32_MIN, {0x00, 0x00, 0x00, 0x80}}, {INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x01020304, {0x04, 0x03, 0x02, 0x01}}, {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {ccFood, {0x03, 0x00, 0x00, 0x00}},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE("value " + std::to_string(Row.Value));
    // [0][1] is the cell below [0][0]: record 1, bytes 4..7. The cell to its right, [1][0], would be record 20.
    TLevelGrid Grid{};
    Grid[0][1] = Row.Value;
    std::string Path = At("value.dat");
    SaveLevel(Path, Grid);
    TBytes Expected(LevelFileSize, 0);
    // The rest of the expected file stays zero, so the comparison also catches a value written to
    // a second place or to the wrong record.
    std::copy(Row.Bytes.begin(), Row.Bytes.end(), Expected.begin() + 4);
    EXPECT_EQ(ReadFile(Path), Expected);

    TLevelGrid Back = SentinelGrid();
    LoadLevel(Path, Back);
    EXPECT_EQ(Back, Grid);
  }
}

TEST_F(LevelFile, SavedRecordsRunDownEachColumnThenAcross) {
  TLevelGrid Grid{};
  Grid[0][0] = 11;
  Grid[0][1] = 22;
  Grid[1][0] = 33;
  Grid[0][19] = 44;
  Grid[19][19] = 55;
  SaveLevel(At("order.dat"), Grid);
  TBytes Bytes = ReadFile(At("order.dat"));
  // This has to stop the test, because the offsets below index up to byte 1596 without a bounds
  // check.
  ASSERT_EQ(Bytes.size(), size_t(LevelFileSize));
  struct TRow {
    size_t Offset;
    unsigned char Value;
  };
  // Cell [X][Y] starts at byte 4 * (20 * X + Y): [0][1] at 4, [0][19] at 76, [1][0] at 80 and
  // [19][19] at 4 * 399 = 1596. Each value fits in one byte, so looking at the record's first,
  // lowest byte is enough.
  for (const TRow& Row : {TRow{0, 11}, TRow{4, 22}, TRow{80, 33}, TRow{76, 44}, TRow{1596, 55}}) {
    EXPECT_EQ(Bytes[Row.Offset], Row.Value) << "offset " << Row.Offset;
  }
}

TEST_F(LevelFile, SaveThenLoadGivesTheGridBackWhateverStoodThereBefore) {
  // The fixed seed gives the same grid on every run, so a failure can be repeated. The two
  // extremes are set by hand afterwards, since random cells would hardly ever hit them.
  std::mt19937 Rng(20240607);
  TLevelGrid Grid;
  for (auto& Column : Grid)
    for (auto& Cell : Column) Cell = static_cast<int32_t>(Rng());
  Grid[3][4] = INT32_MIN;
  Grid[4][3] = INT32_MAX;

  struct TRow {
    const char* Before;
    bool Exists;
    size_t Size;
  };
  // Size counts only where Exists is true. The 5000-byte row catches a save that writes over the
  // old file without dropping its tail: the size would stay 5000 instead of 1600.
  const TRow Rows[] = {{"no file", false, 0},         {"an empty file", true, 0},
                       {"a shorter file", true, 10}, {"a longer file", true, 5000}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Before);
    std::string Path = At("trip.dat");
    // The rows share one path, so the file saved by the previous row must go first; removing a
    // file that does not exist is no error.
    fs::remove(FromUtf8(Path));
    if (Row.Exists) WriteFile(Path, TBytes(Row.Size, 0xCD));
    SaveLevel(Path, Grid);
    EXPECT_EQ(fs::file_size(FromUtf8(Path)), uintmax_t(LevelFileSize));
    TLevelGrid Back = SentinelGrid();
    LoadLevel(Path, Back);
    EXPECT_EQ(Back, Grid);
    EXPECT_EQ(Snapshot(Dir).size(), 1u) << "a temporary file was left behind";
  }
}

// One row of the load and save error tables below. Make runs just before the call under test, so a
// row can create files or folders of its own.
struct TErrorRow {
  const char* Case;
  // Makes what the row needs under the scratch folder and returns the path to use.
  std::function<std::string(const std::string& Dir)> Make;
  int Code;
  std::string Text;
};

// The path of a file whose folder exists, made longer than the system takes by "./" steps that change nothing else.
std::string OverlongPath(const std::string& Dir) {
  // Each step adds two characters, so the loop ends one or two past the limit. With a limit of
  // 259, a folder of 20 characters grows to 260, and the file name brings it to 270. As "/." stays
  // in the same existing folder, length is the one thing wrong with the path.
  std::string Path = Dir;
  while (Path.size() <= LongestPath) Path += "/.";
  return Path + "/level.dat";
}

TEST_F(LevelFile, EachFailingLoadRaisesItsCodeAndKeepsTheGrid) {
  const TErrorRow Rows[] = {
      {"missing file", [](auto& D) { return D + "/none.dat"; }, ioFileNotFound, TextNotFound},
      {"empty path", [](auto&) { return std::string(); }, ioFileNotFound, TextNotFound},
      {"missing folder", [](auto& D) { return D + "/nofolder/level.dat"; }, ioInvalidFilename, TextInvalidName},
      {"path through a regular file", [](auto& D) { return MakeLevelFile(D + "/plain.dat") + "/level.dat"; },
       ioInvalidFilename, TextInvalidName},
      {"name too long", [](auto& D) { return D + "/" + std::string(LongestName + 1, 'n'); }, ioInvalidFilename,
       TextInvalidName},
      {"path too long", [](auto& D) { return OverlongPath(D); }, ioInvalidFilename, TextInvalidName},
      {"a folder", [](auto& D) { fs::create_directory(FromUtf8(D + "/sub")); return D + "/sub"; }, ioAccessDenied,
       TextAccessDenied},
  };
  for (const TErrorRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    // The folder is not emptied between these rows, so names made by one row must not upset a
    // later one.
    std::string Path = Row.Make(Dir);
    TLevelGrid Grid = SentinelGrid();
    // ADD_FAILURE is reached when nothing was thrown and does not end the test, so the grid is
    // still compared below. An exception of another type is not caught here and fails the test.
    try {
      LoadLevel(Path, Grid);
      ADD_FAILURE() << "loaded " << Path;
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), Row.Code);
      EXPECT_EQ(E.what(), Row.Text);
    }
    EXPECT_EQ(Grid, SentinelGrid());
  }
}

TEST_F(LevelFile, EachFailingSaveRaisesItsCodeAndLeavesTheFolderAsItWas) {
  const TErrorRow Rows[] = {
      {"a folder as the path",
       [](auto& D) {
         fs::create_directory(FromUtf8(D + "/sub"));
         // The snapshot covers subfolders, so this file shows whether a refused save disturbed the
         // contents of the folder it was pointed at.
         MakeLevelFile(D + "/sub/inside.dat");
         return D + "/sub";
       },
       ioAccessDenied, TextAccessDenied},
      {"missing folder", [](auto& D) { return D + "/nofolder/level.dat"; }, ioInvalidFilename, TextInvalidName},
      {"path through a regular file", [](auto& D) { return MakeLevelFile(D + "/plain.dat") + "/level.dat"; },
       ioInvalidFilename, TextInvalidName},
      {"name too long", [](auto& D) { return D + "/" + std::string(LongestName + 1, 'n'); }, ioInvalidFilename,
       TextInvalidName},
      {"path too long", [](auto& D) { return OverlongPath(D); }, ioInvalidFilename, TextInvalidName},
  };
  for (const TErrorRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    // A clean folder for each row keeps leftovers of the previous one out of the snapshot. The
    // neighbour stands for a file that the save has no business with.
    fs::remove_all(FromUtf8(Dir));
    fs::create_directory(FromUtf8(Dir));
    MakeLevelFile(Dir + "/neighbour.dat");
    std::string Path = Row.Make(Dir);
    // Taken after Make, so what the row itself created counts as the state to keep; a temporary
    // file left by the failed save would then appear as a difference.
    auto Before = Snapshot(Dir);
    try {
      SaveLevel(Path, SentinelGrid());
      ADD_FAILURE() << "saved " << Path;
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), Row.Code);
      EXPECT_EQ(E.what(), Row.Text);
    }
    EXPECT_EQ(Snapshot(Dir), Before);
  }
}

TEST(LevelFileErrors, CodesWithoutASystemCauseCarryTheirOwnText) {
  struct TRow {
    int Code;
    std::string Text;
  };
  // Codes with no text of their own fall back to "I/O error" and the number, as the first row and
  // the unlisted 42 show. No file is touched, so this test does without the scratch folder's
  // fixture.
  const TRow Rows[] = {{ioCloseFailed, "I/O error 1"}, {ioFileNotFound, TextNotFound},
                       {ioInvalidFilename, TextInvalidName}, {ioTooManyOpenFiles, TextTooManyFiles},
                       {ioAccessDenied, TextAccessDenied}, {ioReadBeyondEnd, TextBeyondEnd},
                       {ioDiskFull, TextDiskFull}, {42, "I/O error 42"}};
  for (const TRow& Row : Rows) {
    EInOutError E = InOutError(Row.Code);
    EXPECT_EQ(E.ErrorCode(), Row.Code);
    EXPECT_EQ(E.what(), Row.Text);
  }
}

}  // namespace
