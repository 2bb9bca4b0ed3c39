// The level file's Windows side: the system's codes passed through, device names, files held by other handles,
// read-only files, the length limit, and names beyond ASCII.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LevelFileTestSupport.h"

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

// The error a load raised (code 0: none), and whether the grid it was given is as it was.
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
  } catch (const EInOutError& E) {
    R.Code = E.ErrorCode();
    R.Text = E.what();
  }
  R.GridKept = Grid == SentinelGrid();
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
  // Relative names resolve in the scratch folder, so that a name wrongly taken for a file lands there.
  fs::current_path(FromUtf8(Dir));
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


// Makes Path and the folders above it, however long: the \\?\ form passes the length limit that the folder calls have
// below that of the file calls.
void MakeFolders(const std::wstring& Path) {
  for (size_t At = Path.find(L'\\', 3); ; At = Path.find(L'\\', At + 1)) {
    ::CreateDirectoryW((L"\\\\?\\" + Path.substr(0, At)).c_str(), nullptr);
    if (At == std::wstring::npos) break;
  }
}

TEST_F(LevelFile, PathsUpToTheLimitWorkWholeAndLongerOnesAreRefusedUncut) {
  const std::wstring Root = Wide(Dir);
  // A folder that puts a one-character name at exactly the longest path: the save's temporary name is longer.
  const std::wstring Deep = Root + L"\\" + std::wstring(259 - Root.size() - 3, L'd');
  MakeFolders(Deep);
  const std::string DeepUtf8 = Utf8(fs::path(Deep));
  struct TRow {
    const char* Case;
    std::string Path;
    int Code;
  };
  const TRow Rows[] = {
      {"259 characters", DeepUtf8 + "\\a", 0},
      {"260 characters", DeepUtf8 + "\\ab", ioInvalidFilename},
      {"260 characters in the file's own name", Dir + "\\" + std::string(259 - Dir.size(), 'n'), ioInvalidFilename},
      {"short, but past the limit once made whole", "level.dat", ioInvalidFilename},
  };
  // The relative path is taken from a current folder near the limit.
  const std::wstring Near = Deep.substr(0, 250);
  MakeFolders(Near);
  ASSERT_TRUE(::SetCurrentDirectoryW(Near.c_str()));
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    TLevelGrid Grid{};
    Grid[19][19] = 42;
    const auto Before = Snapshot(Dir);
    std::string Text;
    EXPECT_EQ(SaveCode(Row.Path, &Text), Row.Code) << Text;
    TLoadResult R = Load(Row.Path);
    EXPECT_EQ(R.Code, Row.Code);
    if (Row.Code) {
      EXPECT_EQ(R.Text, TextInvalidName);
      EXPECT_TRUE(R.GridKept);
      EXPECT_EQ(Snapshot(Dir), Before);
    } else {
      EXPECT_EQ(ReadFile(Row.Path).size(), size_t(LevelFileSize));
      EXPECT_EQ(Snapshot(Dir).size(), Before.size() + 1) << "a temporary file was left behind";
    }
  }
}

TEST_F(LevelFile, NamesBeyondAsciiRoundTrip) {
  // Cyrillic, accents, CJK and a character outside the Basic Multilingual Plane, in the folder and in the name.
  const std::string Folder = At("Ниво ü 日本");
  fs::create_directory(FromUtf8(Folder));
  const std::string Path = Folder + "\\ćevapčići \U0001F40D.dat";
  TLevelGrid Grid{};
  Grid[7][11] = -7;
  SaveLevel(Path, Grid);
  TLevelGrid Back = SentinelGrid();
  LoadLevel(Path, Back);
  EXPECT_EQ(Back, Grid);
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(FromUtf8(Folder))) Names.push_back(Utf8(E.path().filename()));
  EXPECT_EQ(Names, std::vector<std::string>{"ćevapčići \U0001F40D.dat"});
}

TEST_F(LevelFile, PathThatIsNoUtf8IsAnInvalidName) {
  // Put together byte by byte: std::filesystem would refuse these before the level file sees them.
  for (const std::string& Name : {std::string("\xFF.dat"), std::string("caf\xC3"), std::string("nul\0byte.dat", 12)}) {
    const std::string Path = Dir + "\\" + Name;
    const auto Before = Snapshot(Dir);
    std::string Text;
    EXPECT_EQ(SaveCode(Path, &Text), ioInvalidFilename);
    EXPECT_EQ(Text, TextInvalidName);
    EXPECT_EQ(Load(Path).Code, ioInvalidFilename);
    EXPECT_EQ(Snapshot(Dir), Before);
  }
}

TEST_F(LevelFile, ReplacedFileKeepsItsAttributes) {
  const std::string Path = MakeLevelFile(At("kept.dat"));
  for (DWORD Attributes : {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_ARCHIVE),
                           DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)}) {
    SCOPED_TRACE("attributes " + std::to_string(Attributes));
    ASSERT_TRUE(::SetFileAttributesW(Wide(Path).c_str(), Attributes));
    const DWORD Given = ::GetFileAttributesW(Wide(Path).c_str());
    SaveLevel(Path, TLevelGrid{});
    EXPECT_EQ(::GetFileAttributesW(Wide(Path).c_str()), Given);
    EXPECT_EQ(ReadFile(Path), TBytes(LevelFileSize, 0));
  }
}

}  // namespace
