// The level file's Windows side: the system's codes passed through, device names, files held by other handles,
// read-only files, the length limit, and names beyond ASCII.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LevelFileTestSupport.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

std::wstring Wide(const std::string& Utf8Text) { return FromUtf8(Utf8Text).wstring(); }

// A handle on a file held for the length of a test, as another program would hold it.
class THeld {
 public:
  THeld(const std::string& Path, DWORD Access, DWORD Share)
      : H(::CreateFileW(Wide(Path).c_str(), Access, Share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~THeld() {
    if (H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
  }
  bool Valid() const { return H != INVALID_HANDLE_VALUE; }

 private:
  HANDLE H;
};

// The error a load raised, or 0; the grid must be as it was whenever there was one.
struct TLoadResult {
  int Code = 0;
  std::string Text;
  bool GridKept = true;
};

TLoadResult Load(const std::string& Path) {
  TLoadResult R;
  TLevelGrid Grid = SentinelGrid();
  try {
    LoadLevel(Path, Grid);
    R.GridKept = false;
  } catch (const EInOutError& E) {
    R.Code = E.ErrorCode();
    R.Text = E.what();
    R.GridKept = Grid == SentinelGrid();
  }
  return R;
}

int SaveCode(const std::string& Path, std::string* Text = nullptr) {
  try {
    SaveLevel(Path, SentinelGrid());
  } catch (const EInOutError& E) {
    if (Text) *Text = E.what();
    return E.ErrorCode();
  }
  return 0;
}

TEST(LevelFileErrors, SystemCodesPassThroughWithTheTextOfTheirCause) {
  struct TRow {
    int Code;
    std::string Text;
  };
  // 100 and 101 are the system's numbers here (too many semaphores, a semaphore owned elsewhere), not a short read or
  // write; 1 is an invalid function, not a failing close.
  const TRow Rows[] = {
      {ERROR_FILE_NOT_FOUND, TextNotFound},          {ERROR_PATH_NOT_FOUND, TextInvalidName},
      {ERROR_TOO_MANY_OPEN_FILES, TextTooManyFiles}, {ERROR_ACCESS_DENIED, TextAccessDenied},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},     {ERROR_INVALID_FUNCTION, "I/O error 1"},
      {ERROR_TOO_MANY_SEMAPHORES, "I/O error 100"},  {ERROR_EXCL_SEM_ALREADY_OWNED, "I/O error 101"},
      {ERROR_DISK_FULL, "I/O error 112"},            {ERROR_INVALID_NAME, "I/O error 123"},
  };
  for (const TRow& Row : Rows) {
    EInOutError E = InOutErrorFromSystem(Row.Code, "C:\\level.dat");
    EXPECT_EQ(E.ErrorCode(), Row.Code);
    EXPECT_EQ(E.what(), Row.Text);
  }
}

TEST_F(LevelFile, LoadSharesTheFileWithReadersAndWritersOnly) {
  const std::string Path = MakeLevelFile(At("held.dat"));
  struct TRow {
    const char* Case;
    DWORD Access, Share;
    int Code;
    std::string Text;
  };
  const TRow Rows[] = {
      {"held by a reader that shares it with readers and writers", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
       0, ""},
      {"held by a writer that shares it with readers", GENERIC_WRITE, FILE_SHARE_READ, 0, ""},
      {"held by a reader that shares it with nobody", GENERIC_READ, 0, ERROR_SHARING_VIOLATION, "I/O error 32"},
      {"held by a reader that shares it with writers only", GENERIC_READ, FILE_SHARE_WRITE, ERROR_SHARING_VIOLATION,
       "I/O error 32"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    THeld Other(Path, Row.Access, Row.Share);
    ASSERT_TRUE(Other.Valid());
    TLoadResult R = Load(Path);
    EXPECT_EQ(R.Code, Row.Code);
    EXPECT_EQ(R.Text, Row.Text);
    if (R.Code) {
      EXPECT_TRUE(R.GridKept);
    }
  }
}

TEST_F(LevelFile, DeviceNamesAndTheDeviceNamespaceAreRefusedUnopened) {
  fs::create_directory(FromUtf8(At("sub")));
  struct TRow {
    std::string Path;
    bool Device;
  };
  const TRow Rows[] = {
      {"CON", true},
      {"nul", true},
      {"Aux.dat", true},
      {"com1.txt", true},
      {"LPT9.DAT", true},
      {"prn.level.dat", true},
      {"COM1 .dat", true},
      {"conin$", true},
      {"CONOUT$.dat", true},
      {"com\u00B9.dat", true},
      {At("NUL.dat"), true},
      {At("sub/Con.dat"), true},
      {At("missing/lpt1.dat"), true},
      {"\\\\.\\PhysicalDrive0", true},
      {"//./nul", true},
      {"\\\\.\\pipe\\coilrun", true},
      {"\\\\?\\" + At("long-form.dat"), true},
      // Names that only begin like a device's are ordinary files.
      {At("console.dat"), false},
      {At("com10.dat"), false},
      {At("lpt.dat"), false},
      {At("nul_level.dat"), false},
      {At("con-sub/level.dat"), false},
  };
  fs::create_directory(FromUtf8(At("con-sub")));
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Path);
    auto Before = Snapshot(Dir);
    std::string Text;
    const int Saved = SaveCode(Row.Path, &Text);
    if (!Row.Device) {
      EXPECT_EQ(Saved, 0) << Text;
      EXPECT_EQ(Load(Row.Path).Code, 0);
      continue;
    }
    EXPECT_EQ(Saved, ioAccessDenied);
    EXPECT_EQ(Text, TextAccessDenied);
    EXPECT_EQ(Snapshot(Dir), Before);
    TLoadResult R = Load(Row.Path);
    EXPECT_EQ(R.Code, ioAccessDenied);
    EXPECT_EQ(R.Text, TextAccessDenied);
    EXPECT_TRUE(R.GridKept);
  }
}

TEST_F(LevelFile, TargetThatCannotBeReplacedIsLeftAsItWasWithNoTemporaryFile) {
  struct TRow {
    const char* Case;
    DWORD Attributes;     // given to the target
    DWORD Access, Share;  // of another handle on it; no handle when Access is 0
  };
  const TRow Rows[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY, 0, 0},
      {"held by a reader that shares it with nobody", FILE_ATTRIBUTE_NORMAL, GENERIC_READ, 0},
      {"held by a writer that shares it with readers", FILE_ATTRIBUTE_NORMAL, GENERIC_WRITE, FILE_SHARE_READ},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const std::string Path = MakeLevelFile(At("target.dat"));
    ASSERT_TRUE(::SetFileAttributesW(Wide(Path).c_str(), Row.Attributes));
    const auto Before = Snapshot(Dir);
    int Code = 0;
    std::string Text;
    {
      std::unique_ptr<THeld> Other;
      if (Row.Access) Other = std::make_unique<THeld>(Path, Row.Access, Row.Share);
      Code = SaveCode(Path, &Text);
    }
    // The system refuses to rename over a file held open without leave to delete it, as over a read-only one.
    EXPECT_EQ(Code, ioAccessDenied);
    EXPECT_EQ(Text, TextAccessDenied);
    EXPECT_EQ(Snapshot(Dir), Before);
    ::SetFileAttributesW(Wide(Path).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(FromUtf8(Path));
  }
}

TEST_F(LevelFile, ReadOnlyFileLoads) {
  const std::string Path = MakeLevelFile(At("readonly.dat"));
  ASSERT_TRUE(::SetFileAttributesW(Wide(Path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Load(Path).Code, 0);
}

}  // namespace
