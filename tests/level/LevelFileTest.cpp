// The level file on real files in a scratch folder: layout, round trip, and every error of the load and the save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LevelGrid.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<unsigned char>;

const std::string TextNotFound = "File not found";
const std::string TextInvalidName = "Invalid filename";
const std::string TextTooManyFiles = "Too many open files";
const std::string TextAccessDenied = "File access denied";
const std::string TextBeyondEnd = "Read beyond end of file";
const std::string TextDiskFull = "Disk full";

// What a load starts from; a file never holds these values, so any cell a load touched shows.
TLevelGrid SentinelGrid() {
  TLevelGrid G;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) G[X][Y] = 0x5EED0000 + GridSize * X + Y;
  return G;
}

// The value the test files hold in record K: signs alternate and every byte varies.
int32_t RecordValue(int K) {
  return K % 2 ? -(K * 7919 + 1) : K * 104729 + 3;
}

TBytes LittleEndian(uint32_t U) {
  return {static_cast<unsigned char>(U), static_cast<unsigned char>(U >> 8), static_cast<unsigned char>(U >> 16),
          static_cast<unsigned char>(U >> 24)};
}

// Written byte by byte here rather than by the encoder under test.
TBytes FileOfRecords(size_t Size) {
  TBytes Bytes;
  for (int K = 0; Bytes.size() < Size; ++K) {
    TBytes R = LittleEndian(static_cast<uint32_t>(RecordValue(K)));
    Bytes.insert(Bytes.end(), R.begin(), R.end());
  }
  Bytes.resize(Size);
  return Bytes;
}

void WriteFile(const std::string& Path, const TBytes& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  ASSERT_TRUE(Out.good()) << Path;
}

TBytes ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& Path) {
  struct stat St;
  if (::stat(Path.c_str(), &St) != 0) return static_cast<mode_t>(-1);
  return St.st_mode & 07777;
}

// Every entry under Folder with its kind, mode and, for files, its bytes: a failed save must leave all of it as it was.
std::map<std::string, std::string> Snapshot(const std::string& Folder) {
  std::map<std::string, std::string> Entries;
  for (const auto& E : fs::recursive_directory_iterator(Folder)) {
    std::ostringstream What;
    What << std::oct << ModeOf(E.path()) << ' ';
    auto Kind = E.symlink_status().type();
    if (Kind == fs::file_type::regular) {
      TBytes Bytes = ReadFile(E.path());
      What << "file " << std::string(Bytes.begin(), Bytes.end());
    } else {
      What << "kind " << static_cast<int>(Kind);
    }
    Entries[fs::relative(E.path(), Folder)] = What.str();
  }
  return Entries;
}

// Leaves a socket file at Path, the one kind of file that open() itself refuses.
void MakeSocketFile(const std::string& Path) {
  int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(Fd, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  ASSERT_LT(Path.size(), sizeof Address.sun_path);
  std::strcpy(Address.sun_path, Path.c_str());
  int Bound = ::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
  ::close(Fd);
  ASSERT_EQ(Bound, 0) << std::strerror(errno);
}

// Conditions a child process sets for itself before the file call.
enum class TLimit { None, FewFiles, SmallFileSize, NoFileSize, Unprivileged };

// What a load or save in a child reported; Fault is set when the child did not finish by itself.
struct TOutcome {
  int Code = 0;  // 0: no error
  std::string Text;
  bool GridKept = true;
  std::string Fault;
};

std::string ApplyLimit(TLimit Limit) {
  switch (Limit) {
    case TLimit::None: return "";
    case TLimit::FewFiles: {
      rlimit L;
      ::getrlimit(RLIMIT_NOFILE, &L);
      L.rlim_cur = 32;
      if (::setrlimit(RLIMIT_NOFILE, &L) != 0) return "setrlimit NOFILE failed";
      while (::open("/dev/null", O_RDONLY) >= 0) {
      }
      return errno == EMFILE ? "" : "could not fill the descriptor table";
    }
    case TLimit::SmallFileSize:
    case TLimit::NoFileSize: {
      // Ignored, the signal turns an oversized write into a failing one instead of ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit L;
      ::getrlimit(RLIMIT_FSIZE, &L);
      L.rlim_cur = Limit == TLimit::SmallFileSize ? 1000 : 0;
      return ::setrlimit(RLIMIT_FSIZE, &L) == 0 ? "" : "setrlimit FSIZE failed";
    }
    case TLimit::Unprivileged:
      // Root ignores file modes, so a root test becomes nobody for this one call.
      if (::geteuid() != 0) return "";
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return "cannot drop root";
      return "";
  }
  return "unknown limit";
}

// Runs Body in a child process so that limits and ignored signals stay there, and a hang is cut off by an alarm
// and reported instead of stopping the whole test run.
TOutcome RunInChild(TLimit Limit, const std::function<TOutcome()>& Body) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return {0, "", true, "pipe failed"};
  pid_t Pid = ::fork();
  if (Pid < 0) return {0, "", true, "fork failed"};
  if (Pid == 0) {
    ::close(Pipe[0]);
    // UndefinedBehaviorSanitizer checks the error's type on first use through a pipe; done once here, before the
    // descriptor table may be filled, its answer is cached.
    try {
      throw InOutError(ioTooManyOpenFiles);
    } catch (const EInOutError& E) {
      (void)E.ErrorCode();
    }
    TOutcome Out;
    Out.Fault = ApplyLimit(Limit);
    if (Out.Fault.empty()) {
      ::alarm(5);
      Out = Body();
    }
    std::string Report =
        std::to_string(Out.Code) + '\n' + Out.Text + '\n' + (Out.GridKept ? "1" : "0") + '\n' + Out.Fault;
    ssize_t Written = ::write(Pipe[1], Report.data(), Report.size());
    ::_exit(Written == static_cast<ssize_t>(Report.size()) ? 0 : 1);
  }
  ::close(Pipe[1]);
  std::string Report;
  char Buffer[512];
  for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) != 0;) {
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) break;
    Report.append(Buffer, static_cast<size_t>(N));
  }
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  if (WIFSIGNALED(Status)) return {0, "", true, "child killed by signal " + std::to_string(WTERMSIG(Status))};
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return {0, "", true, "child failed to report"};
  std::istringstream In(Report);
  TOutcome Out;
  std::string Line;
  std::getline(In, Line);
  Out.Code = std::stoi(Line);
  std::getline(In, Out.Text);
  std::getline(In, Line);
  Out.GridKept = Line == "1";
  std::getline(In, Out.Fault);
  return Out;
}

TOutcome LoadInChild(const std::string& Path, TLimit Limit = TLimit::None) {
  return RunInChild(Limit, [&] {
    TOutcome Out;
    TLevelGrid Grid = SentinelGrid();
    try {
      LoadLevel(Path, Grid);
    } catch (const EInOutError& E) {
      Out.Code = E.ErrorCode();
      Out.Text = E.what();
    }
    Out.GridKept = Grid == SentinelGrid();
    return Out;
  });
}

TOutcome SaveInChild(const std::string& Path, TLimit Limit = TLimit::None) {
  return RunInChild(Limit, [&] {
    TOutcome Out;
    try {
      SaveLevel(Path, SentinelGrid());
    } catch (const EInOutError& E) {
      Out.Code = E.ErrorCode();
      Out.Text = E.what();
    }
    return Out;
  });
}

class LevelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Tmp = std::getenv("TMPDIR");
    std::string Template = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/coil-level-XXXXXX";
    ASSERT_NE(::mkdtemp(Template.data()), nullptr) << std::strerror(errno);
    Dir = Template;
  }
  void TearDown() override {
    // Some tests take write permission away from a folder; give it back so that everything can go.
    std::error_code Ignored;
    for (const auto& E : fs::recursive_directory_iterator(Dir, Ignored))
      if (E.is_directory()) ::chmod(E.path().c_str(), 0700);
    fs::remove_all(Dir);
  }
  std::string At(const std::string& Name) const { return Dir + "/" + Name; }

  std::string Dir;
};

TEST_F(LevelFile, LoadsOnlyWhole1600ByteFilesAndIgnoresTheRest) {
  struct TRow {
    size_t Size;
    bool Loads;
  };
  const TRow Rows[] = {{0, false}, {1, false}, {4, false}, {1596, false}, {1599, false},
                       {1600, true}, {1601, true}, {1604, true}, {4000, true}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE("size " + std::to_string(Row.Size));
    std::string Path = At("level.dat");
    WriteFile(Path, FileOfRecords(Row.Size));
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
  TLevelGrid Grid = SentinelGrid();
  LoadLevel(At("empty.dat"), Grid);
  EXPECT_EQ(Grid, TLevelGrid{});
}

TEST_F(LevelFile, AnyValueIsStoredAsSigned32BitLittleEndianInRecordOne) {
  struct TRow {
    int32_t Value;
    TBytes Bytes;
  };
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
  ASSERT_EQ(Bytes.size(), size_t(LevelFileSize));
  struct TRow {
    size_t Offset;
    unsigned char Value;
  };
  for (const TRow& Row : {TRow{0, 11}, TRow{4, 22}, TRow{80, 33}, TRow{76, 44}, TRow{1596, 55}}) {
    EXPECT_EQ(Bytes[Row.Offset], Row.Value) << "offset " << Row.Offset;
  }
}

TEST_F(LevelFile, SaveThenLoadGivesTheGridBackWhateverStoodThereBefore) {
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
  const TRow Rows[] = {{"no file", false, 0},         {"an empty file", true, 0},
                       {"a shorter file", true, 10}, {"a longer file", true, 5000}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Before);
    std::string Path = At("trip.dat");
    fs::remove(Path);
    if (Row.Exists) WriteFile(Path, TBytes(Row.Size, 0xCD));
    SaveLevel(Path, Grid);
    EXPECT_EQ(fs::file_size(Path), uintmax_t(LevelFileSize));
    TLevelGrid Back = SentinelGrid();
    LoadLevel(Path, Back);
    EXPECT_EQ(Back, Grid);
    EXPECT_EQ(Snapshot(Dir).size(), 1u) << "a temporary file was left behind";
  }
}

TEST_F(LevelFile, ReplacedFileKeepsItsPermissionBits) {
  for (mode_t Mode : {0600, 0640, 0604, 0755, 0444, 0660}) {
    SCOPED_TRACE("mode " + std::to_string(Mode));
    std::string Path = At("kept.dat");
    WriteFile(Path, TBytes(LevelFileSize, 1));
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
    SaveLevel(Path, TLevelGrid{});
    EXPECT_EQ(ModeOf(Path), Mode);
    EXPECT_EQ(ReadFile(Path), TBytes(LevelFileSize, 0));
    fs::remove(Path);
  }
}

TEST_F(LevelFile, NewFileGetsReadWriteLessTheUmask) {
  for (mode_t Mask : {022, 077, 002, 0, 0266}) {
    SCOPED_TRACE("umask " + std::to_string(Mask));
    std::string Path = At("new.dat");
    mode_t Old = ::umask(Mask);
    SaveLevel(Path, TLevelGrid{});
    ::umask(Old);
    EXPECT_EQ(ModeOf(Path), 0666 & ~Mask);
    fs::remove(Path);
  }
}

struct TErrorRow {
  const char* Case;
  // Makes what the row needs under the scratch folder and returns the path to use.
  std::function<std::string(const std::string& Dir)> Make;
  TLimit Limit;
  int Code;
  std::string Text;
};

std::string MakeLevelFile(const std::string& Path) {
  WriteFile(Path, FileOfRecords(LevelFileSize));
  return Path;
}

// The path of a file whose folder exists, made longer than the system takes by "./" steps that change nothing else.
std::string OverlongPath(const std::string& Dir) {
  std::string Path = Dir;
  while (Path.size() <= PATH_MAX) Path += "/.";
  return Path + "/level.dat";
}

TEST_F(LevelFile, EachFailingLoadRaisesItsCodeAndKeepsTheGrid) {
  const TErrorRow Rows[] = {
      {"missing file", [](auto& D) { return D + "/none.dat"; }, TLimit::None, ioFileNotFound, TextNotFound},
      {"missing folder", [](auto& D) { return D + "/nofolder/level.dat"; }, TLimit::None, ioInvalidFilename,
       TextInvalidName},
      {"path through a regular file", [](auto& D) { return MakeLevelFile(D + "/plain.dat") + "/level.dat"; },
       TLimit::None, ioInvalidFilename, TextInvalidName},
      {"name too long", [](auto& D) { return D + "/" + std::string(NAME_MAX + 1, 'n'); }, TLimit::None,
       ioInvalidFilename, TextInvalidName},
      {"path too long", [](auto& D) { return OverlongPath(D); }, TLimit::None, ioInvalidFilename, TextInvalidName},
      {"a folder", [](auto& D) { fs::create_directory(D + "/sub"); return D + "/sub"; }, TLimit::None,
       ioAccessDenied, TextAccessDenied},
      {"a FIFO with no writer", [](auto& D) { ::mkfifo((D + "/fifo").c_str(), 0644); return D + "/fifo"; },
       TLimit::None, ioAccessDenied, TextAccessDenied},
      {"a socket", [](auto& D) { MakeSocketFile(D + "/sock"); return D + "/sock"; }, TLimit::None, ioAccessDenied,
       TextAccessDenied},
      {"a device", [](auto&) { return std::string("/dev/null"); }, TLimit::None, ioAccessDenied, TextAccessDenied},
      {"too many open files", [](auto& D) { return MakeLevelFile(D + "/level.dat"); }, TLimit::FewFiles,
       ioTooManyOpenFiles, TextTooManyFiles},
  };
  for (const TErrorRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    std::string Path = Row.Make(Dir);
    TOutcome Out = LoadInChild(Path, Row.Limit);
    EXPECT_EQ(Out.Fault, "");
    EXPECT_EQ(Out.Code, Row.Code);
    EXPECT_EQ(Out.Text, Row.Text);
    EXPECT_TRUE(Out.GridKept);
  }
}

TEST_F(LevelFile, EachFailingSaveRaisesItsCodeAndLeavesTheFolderAsItWas) {
  const TErrorRow Rows[] = {
      {"a folder as the path",
       [](auto& D) {
         fs::create_directory(D + "/sub");
         MakeLevelFile(D + "/sub/inside.dat");
         return D + "/sub";
       },
       TLimit::None, ioAccessDenied, TextAccessDenied},
      {"a FIFO", [](auto& D) { ::mkfifo((D + "/fifo").c_str(), 0644); return D + "/fifo"; }, TLimit::None,
       ioAccessDenied, TextAccessDenied},
      {"a socket", [](auto& D) { MakeSocketFile(D + "/sock"); return D + "/sock"; }, TLimit::None, ioAccessDenied,
       TextAccessDenied},
      {"missing folder", [](auto& D) { return D + "/nofolder/level.dat"; }, TLimit::None, ioInvalidFilename,
       TextInvalidName},
      {"path through a regular file", [](auto& D) { return MakeLevelFile(D + "/plain.dat") + "/level.dat"; },
       TLimit::None, ioInvalidFilename, TextInvalidName},
      {"name too long", [](auto& D) { return D + "/" + std::string(NAME_MAX + 1, 'n'); }, TLimit::None,
       ioInvalidFilename, TextInvalidName},
      {"path too long", [](auto& D) { return OverlongPath(D); }, TLimit::None, ioInvalidFilename, TextInvalidName},
      {"too many open files", [](auto& D) { return MakeLevelFile(D + "/level.dat"); }, TLimit::FewFiles,
       ioTooManyOpenFiles, TextTooManyFiles},
      {"file size limit cuts the write short", [](auto& D) { return MakeLevelFile(D + "/level.dat"); },
       TLimit::SmallFileSize, ioDiskFull, TextDiskFull},
      {"file size limit of nothing, new file", [](auto& D) { return D + "/new.dat"; }, TLimit::NoFileSize,
       ioDiskFull, TextDiskFull},
  };
  for (const TErrorRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    fs::remove_all(Dir);
    fs::create_directory(Dir);
    MakeLevelFile(Dir + "/neighbour.dat");
    std::string Path = Row.Make(Dir);
    auto Before = Snapshot(Dir);
    TOutcome Out = SaveInChild(Path, Row.Limit);
    EXPECT_EQ(Out.Fault, "");
    EXPECT_EQ(Out.Code, Row.Code);
    EXPECT_EQ(Out.Text, Row.Text);
    EXPECT_EQ(Snapshot(Dir), Before);
  }
}

TEST_F(LevelFile, PermissionDeniedRefusesLoadAndSave) {
  // The folders must be open to the unprivileged user the child becomes; only the file and the inner folder refuse.
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
  std::string Locked = MakeLevelFile(At("locked.dat"));
  ASSERT_EQ(::chmod(Locked.c_str(), 0), 0);
  fs::create_directory(At("readonly"));
  std::string Target = MakeLevelFile(At("readonly/level.dat"));
  ASSERT_EQ(::chmod(At("readonly").c_str(), 0555), 0);
  auto Before = Snapshot(Dir);

  TOutcome Load = LoadInChild(Locked, TLimit::Unprivileged);
  if (Load.Fault == "cannot drop root") GTEST_SKIP() << "running as root without the right to become nobody";
  EXPECT_EQ(Load.Fault, "");
  EXPECT_EQ(Load.Code, ioAccessDenied);
  EXPECT_EQ(Load.Text, TextAccessDenied);
  EXPECT_TRUE(Load.GridKept);

  TOutcome Save = SaveInChild(Target, TLimit::Unprivileged);
  EXPECT_EQ(Save.Fault, "");
  EXPECT_EQ(Save.Code, ioAccessDenied);
  EXPECT_EQ(Save.Text, TextAccessDenied);
  EXPECT_EQ(Snapshot(Dir), Before);
}

TEST_F(LevelFile, SystemErrorsMapToCodesByCause) {
  fs::create_directory(At("there"));
  struct TRow {
    int Errno;
    std::string Path;
    int Code;
    std::string Text;
  };
  // On Linux EPERM is 1, ESRCH 3, EINTR 4 and EIO 5: numbers that collide with the table's codes yet must map by
  // cause; ENETDOWN (100) and ENETUNREACH (101) must not borrow the texts of the read and write failures.
  const TRow Rows[] = {
      {ENOENT, At("there/level.dat"), ioFileNotFound, TextNotFound},
      {ENOENT, At("missing/level.dat"), ioInvalidFilename, TextInvalidName},
      {ENOTDIR, At("there/level.dat"), ioInvalidFilename, TextInvalidName},
      {ENAMETOOLONG, At("there/level.dat"), ioInvalidFilename, TextInvalidName},
      {EMFILE, At("there/level.dat"), ioTooManyOpenFiles, TextTooManyFiles},
      {ENFILE, At("there/level.dat"), ioTooManyOpenFiles, TextTooManyFiles},
      {EACCES, At("there/level.dat"), ioAccessDenied, TextAccessDenied},
      {EPERM, At("there/level.dat"), ioAccessDenied, TextAccessDenied},
      {EROFS, At("there/level.dat"), ioAccessDenied, TextAccessDenied},
      {EISDIR, At("there"), ioAccessDenied, TextAccessDenied},
      {ENOSPC, At("there/level.dat"), ioDiskFull, TextDiskFull},
      {EFBIG, At("there/level.dat"), ioDiskFull, TextDiskFull},
      {EDQUOT, At("there/level.dat"), ioDiskFull, TextDiskFull},
      {EIO, At("there/level.dat"), 5, "I/O error 5"},
      {ESRCH, At("there/level.dat"), 3, "I/O error 3"},
      {EINTR, At("there/level.dat"), 4, "I/O error 4"},
      {ELOOP, At("there/level.dat"), ELOOP, "I/O error " + std::to_string(ELOOP)},
      {ENETDOWN, At("there/level.dat"), 100, "I/O error 100"},
      {ENETUNREACH, At("there/level.dat"), 101, "I/O error 101"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(std::string(strerrorname_np(Row.Errno)) + " on " + Row.Path);
    EInOutError E = InOutErrorFromSystem(Row.Errno, Row.Path);
    EXPECT_EQ(E.ErrorCode(), Row.Code);
    EXPECT_EQ(E.what(), Row.Text);
  }
}

TEST(LevelFileErrors, CodesWithoutASystemCauseCarryTheirOwnText) {
  struct TRow {
    int Code;
    std::string Text;
  };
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
