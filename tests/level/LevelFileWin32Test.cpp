// The level file's Windows side: the system's codes passed through, device names, files held by other handles,
// read-only files, the length limit, names beyond ASCII, and saves through symbolic links and junctions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LevelFileTestSupport.h"

#include <windows.h>
#include <winioctl.h>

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
  // The one number that does not pass through: a circle of links names no file, as on POSIX.
  EInOutError Circle = InOutErrorFromSystem(ERROR_CANT_RESOLVE_FILENAME, "C:\\level.dat");
  EXPECT_EQ(Circle.ErrorCode(), ioInvalidFilename);
  EXPECT_EQ(Circle.what(), TextInvalidName);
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

// Who makes a test's links. Windows makes them for an administrator or in developer mode. Wine 8's
// CreateSymbolicLinkW reports success and makes nothing, but Wine shows the Unix links it finds as the files and
// folders they lead to, and runs Unix programs: there ln makes them.
enum class TLinkMaker { Windows, WineLn, Nobody };

using TWineUnixName = char*(__cdecl*)(const wchar_t*);
using TWineDosName = wchar_t*(__cdecl*)(const char*);

TWineUnixName WineUnixName() {
  return reinterpret_cast<TWineUnixName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
}

bool IsLink(const std::wstring& Path) {
  const DWORD Attributes = ::GetFileAttributesW(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TLinkMaker FindLinkMaker(const std::string& Dir) {
  const std::wstring Probe = Wide(Dir) + L"\\probe.lnk";
  ::CreateSymbolicLinkW(Probe.c_str(), L"nowhere.dat", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // A link to nothing is there all the same on Windows.
  if (IsLink(Probe)) {
    ::DeleteFileW(Probe.c_str());
    return TLinkMaker::Windows;
  }
  return WineUnixName() ? TLinkMaker::WineLn : TLinkMaker::Nobody;
}

std::string UnixName(const std::wstring& Path) {
  char* Name = WineUnixName()(Path.c_str());
  if (!Name) return {};
  std::string Copy = Name;
  ::HeapFree(::GetProcessHeap(), 0, Name);
  return Copy;
}

// Makes the link with ln under Wine. Target is relative to the link's folder unless it holds a drive. Wine starts a
// Unix program without a handle to wait on, so the shell leaves a file beside the link once ln has made it, and
// that file, which Wine can see where it may not see a link, is waited for.
bool WineLn(const std::wstring& Target, const std::wstring& Link) {
  std::string UnixTarget;
  if (Target.find(L':') != std::wstring::npos) {
    UnixTarget = UnixName(Target);
  } else {
    for (wchar_t C : Target) UnixTarget += C == L'\\' ? '/' : static_cast<char>(C);
  }
  const std::wstring Made = Link + L".made";
  const auto DosName = reinterpret_cast<TWineDosName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  wchar_t* Shell = DosName ? DosName("/bin/sh") : nullptr;
  if (!Shell) return false;
  std::wstring Command = L"\"" + std::wstring(Shell) + L"\" -c \"ln -s -- '" + Wide(UnixTarget) + L"' '" +
                         Wide(UnixName(Link)) + L"' && : > '" + Wide(UnixName(Made)) + L"'\"";
  ::HeapFree(::GetProcessHeap(), 0, Shell);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!::CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
    return false;
  if (Process.hProcess) ::CloseHandle(Process.hProcess);
  if (Process.hThread) ::CloseHandle(Process.hThread);
  for (int Tries = 0; Tries < 1000; ++Tries) {
    if (::DeleteFileW(Made.c_str())) return true;
    ::Sleep(10);
  }
  return false;
}

// A junction at Link to the folder Target (a whole path), as mklink /J makes one.
bool MakeJunction(const std::wstring& Target, const std::wstring& Link) {
  if (!::CreateDirectoryW(Link.c_str(), nullptr)) return false;
  const std::wstring Substitute = L"\\??\\" + Target;
  // The reparse point's header, then the substitute name and the name to print, each closed by a null.
  std::vector<WORD> Buffer(8 + Substitute.size() + 1 + Target.size() + 1, 0);
  const WORD Names = static_cast<WORD>((Substitute.size() + 1 + Target.size() + 1) * sizeof(wchar_t));
  *reinterpret_cast<DWORD*>(Buffer.data()) = IO_REPARSE_TAG_MOUNT_POINT;
  Buffer[2] = static_cast<WORD>(8 + Names);                                    // data after the tag's 8 bytes
  Buffer[5] = static_cast<WORD>(Substitute.size() * sizeof(wchar_t));          // substitute name's length
  Buffer[6] = static_cast<WORD>((Substitute.size() + 1) * sizeof(wchar_t));    // print name's offset
  Buffer[7] = static_cast<WORD>(Target.size() * sizeof(wchar_t));              // print name's length
  std::copy(Substitute.begin(), Substitute.end(), Buffer.begin() + 8);
  std::copy(Target.begin(), Target.end(), Buffer.begin() + 8 + Substitute.size() + 1);
  HANDLE Folder = ::CreateFileW(Link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD Returned = 0;
  const bool Made = Folder != INVALID_HANDLE_VALUE &&
                    ::DeviceIoControl(Folder, FSCTL_SET_REPARSE_POINT, Buffer.data(),
                                      static_cast<DWORD>(Buffer.size() * sizeof(WORD)), nullptr, 0, &Returned, nullptr);
  if (Folder != INVALID_HANDLE_VALUE) ::CloseHandle(Folder);
  if (!Made) ::RemoveDirectoryW(Link.c_str());
  return Made;
}

bool MakeLink(TLinkMaker Maker, const std::wstring& Target, const std::wstring& Link, bool ToFolder) {
  if (Maker == TLinkMaker::WineLn) return WineLn(Target, Link);
  if (ToFolder) return MakeJunction(Target, Link);
  return ::CreateSymbolicLinkW(Link.c_str(), Target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
         IsLink(Link);
}

// Where the system finds Path in the end, after every link; empty when it finds nothing.
std::wstring FinalNameOf(const std::wstring& Path) {
  HANDLE File = ::CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (File == INVALID_HANDLE_VALUE) return {};
  wchar_t Name[1024];
  const DWORD Length = ::GetFinalPathNameByHandleW(File, Name, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(File);
  return std::wstring(Name, Length < 1024 ? Length : 0);
}

std::vector<std::string> NamesIn(const std::map<std::string, std::string>& Entries) {
  std::vector<std::string> Names;
  for (const auto& Entry : Entries) Names.push_back(Entry.first);
  return Names;
}

TEST_F(LevelFile, SaveThroughSymbolicLinksReplacesTheFileTheyLeadToAndKeepsThem) {
  const TLinkMaker Maker = FindLinkMaker(Dir);
  if (Maker == TLinkMaker::Nobody) GTEST_SKIP() << "this system makes no symbolic links for this user";
  struct TRow {
    const char* Case;
    // Adds links to a folder that holds Levels\ and Synced\level.dat, and returns the path to save to.
    std::function<std::string(const std::string& Base)> Make;
    int Code;  // 0: saved
    std::string Text;
    std::string Written;  // below the row's folder, the file that holds the new level; empty when nothing may change
    bool UnderWine;       // false: Wine cannot show the case
  };
  const std::string LongName = std::string(250 - Dir.size(), 'n') + ".dat";
  auto Link = [&](const std::string& Target, const std::string& At, bool ToFolder = false) {
    ASSERT_TRUE(MakeLink(Maker, Wide(Target), Wide(At), ToFolder)) << At;
  };
  // The level in Levels\ as a link to Target; the path to save to.
  auto LinkedLevel = [&](const std::string& B, const std::string& Target) {
    Link(Target, B + "\\Levels\\level.dat");
    return B + "\\Levels\\level.dat";
  };
  const TRow Rows[] = {
      {"absolute link", [&](auto& B) { return LinkedLevel(B, B + "\\Synced\\level.dat"); }, 0, "",
       "Synced\\level.dat", true},
      {"relative link", [&](auto& B) { return LinkedLevel(B, "..\\Synced\\level.dat"); }, 0, "", "Synced\\level.dat",
       true},
      {"two links, the second relative to its own folder",
       [&](auto& B) {
         Link("level.dat", B + "\\Synced\\hop.dat");
         return LinkedLevel(B, "..\\Synced\\hop.dat");
       },
       0, "", "Synced\\level.dat", true},
      {"level in a folder reached through a junction",
       [&](auto& B) {
         Link(B + "\\Synced", B + "\\Linked", true);
         return B + "\\Linked\\level.dat";
       },
       0, "", "Synced\\level.dat", true},
      // Only the given path must keep to the length limit; the file it leads to is named in the long form. Wine 8
      // gives no name past the limit (GetFinalPathNameByHandleW fails with ERROR_MORE_DATA whatever the room).
      {"link to a file whose whole name is past the length limit",
       [&](auto& B) {
         MakeLevelFile("\\\\?\\" + B + "\\Synced\\" + LongName);
         return LinkedLevel(B, "..\\Synced\\" + LongName);
       },
       0, "", "Synced\\" + LongName, false},
      // Wine shows no dangling Unix link at all and saves over it as over a missing file.
      {"dangling link", [&](auto& B) { return LinkedLevel(B, "..\\Synced\\gone.dat"); }, ioFileNotFound, TextNotFound,
       "", false},
      {"two links leading to each other",
       [&](auto& B) {
         Link("level.dat", B + "\\Levels\\loop.dat");
         return LinkedLevel(B, "loop.dat");
       },
       ioInvalidFilename, TextInvalidName, "", true},
      {"read-only target",
       [&](auto& B) {
         ::SetFileAttributesW(Wide(B + "\\Synced\\level.dat").c_str(), FILE_ATTRIBUTE_READONLY);
         return LinkedLevel(B, "..\\Synced\\level.dat");
       },
       ioAccessDenied, TextAccessDenied, "", true},
  };
  int Number = 0;
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    if (Maker == TLinkMaker::WineLn && !Row.UnderWine) {
      GTEST_LOG_(INFO) << Row.Case << ": skipped, Wine cannot show it";
      continue;
    }
    const std::string Base = At(std::to_string(Number++));
    fs::create_directories(FromUtf8(Base + "\\Synced"));
    fs::create_directories(FromUtf8(Base + "\\Levels"));
    const std::string Target = MakeLevelFile(Base + "\\Synced\\level.dat");
    const std::string Path = Row.Make(Base);
    if (HasFatalFailure()) return;
    const std::wstring Final = FinalNameOf(Wide(Path));
    const auto Before = Snapshot(Base);
    const TBytes Old = ReadFile(Target);

    std::string Text;
    EXPECT_EQ(SaveCode(Path, &Text), Row.Code) << Text;
    EXPECT_EQ(Text, Row.Text);
    // The link still leads where it led, and no temporary file is left in either folder.
    EXPECT_EQ(FinalNameOf(Wide(Path)), Final);
    if (!Row.Written.empty()) {
      EXPECT_NE(Final, L"");
      EXPECT_EQ(ReadFile("\\\\?\\" + Base + "\\" + Row.Written), SentinelBytes());
      // Wine and std::filesystem read a link as the file it leads to: only the names can be compared.
      EXPECT_EQ(NamesIn(Snapshot(Base)), NamesIn(Before));
    } else {
      EXPECT_EQ(ReadFile(Target), Old);
      EXPECT_EQ(Snapshot(Base), Before);
    }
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
