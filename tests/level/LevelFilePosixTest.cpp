// The level file's POSIX side: modes, kinds of file only POSIX has, saves through symbolic links, errno's mapping,
// and the errors that need a process of their own (resource limits, an unprivileged user).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LevelFileTestSupport.h"

namespace {

mode_t ModeOf(const std::string& Path) {
  struct stat St;
  if (::stat(Path.c_str(), &St) != 0) return static_cast<mode_t>(-1);
  return St.st_mode & 07777;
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
    case TLimit::SmallFileSize: return LimitFileSize(1000);
    case TLimit::NoFileSize: return LimitFileSize(0);
    // Root ignores file modes, so a root test becomes nobody for this one call.
    case TLimit::Unprivileged: return BecomeNobody();
  }
  return "unknown limit";
}

// Runs Body in a child process under Limit; a hang is cut off by an alarm and reported instead of stopping the
// whole test run.
TOutcome RunUnderLimit(TLimit Limit, const std::function<TOutcome()>& Body) {
  const TChildReport Report = RunInChild([&]() -> std::vector<std::string> {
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
    return {std::to_string(Out.Code), Out.Text, Out.GridKept ? "1" : "0", Out.Fault};
  });
  if (!Report.Fault.empty()) return {0, "", true, Report.Fault};
  const std::vector<std::string>& Line = Report.Lines;
  return {std::stoi(Line.at(0)), Line.at(1), Line.at(2) == "1", Line.at(3)};
}

TOutcome LoadInChild(const std::string& Path, TLimit Limit = TLimit::None) {
  return RunUnderLimit(Limit, [&] {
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
  return RunUnderLimit(Limit, [&] {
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

TEST_F(LevelFile, ReplacedFileKeepsItsPermissionBits) {
  for (mode_t Mode : {0600, 0640, 0604, 0755, 0660}) {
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

struct TChildErrorRow {
  const char* Case;
  // Makes what the row needs under the scratch folder and returns the path to use.
  std::function<std::string(const std::string& Dir)> Make;
  TLimit Limit;
  int Code;
  std::string Text;
};

TEST_F(LevelFile, EachFailingLoadOfAPosixKindOrLimitRaisesItsCodeAndKeepsTheGrid) {
  const TChildErrorRow Rows[] = {
      {"a FIFO with no writer", [](auto& D) { ::mkfifo((D + "/fifo").c_str(), 0644); return D + "/fifo"; },
       TLimit::None, ioAccessDenied, TextAccessDenied},
      {"a socket", [](auto& D) { MakeSocketFile(D + "/sock"); return D + "/sock"; }, TLimit::None, ioAccessDenied,
       TextAccessDenied},
      {"a device", [](auto&) { return std::string("/dev/null"); }, TLimit::None, ioAccessDenied, TextAccessDenied},
      {"too many open files", [](auto& D) { return MakeLevelFile(D + "/level.dat"); }, TLimit::FewFiles,
       ioTooManyOpenFiles, TextTooManyFiles},
  };
  for (const TChildErrorRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    std::string Path = Row.Make(Dir);
    TOutcome Out = LoadInChild(Path, Row.Limit);
    EXPECT_EQ(Out.Fault, "");
    EXPECT_EQ(Out.Code, Row.Code);
    EXPECT_EQ(Out.Text, Row.Text);
    EXPECT_TRUE(Out.GridKept);
  }
}

TEST_F(LevelFile, EachFailingSaveOfAPosixKindOrLimitRaisesItsCodeAndLeavesTheFolderAsItWas) {
  const TChildErrorRow Rows[] = {
      {"a FIFO", [](auto& D) { ::mkfifo((D + "/fifo").c_str(), 0644); return D + "/fifo"; }, TLimit::None,
       ioAccessDenied, TextAccessDenied},
      {"a socket", [](auto& D) { MakeSocketFile(D + "/sock"); return D + "/sock"; }, TLimit::None, ioAccessDenied,
       TextAccessDenied},
      {"too many open files", [](auto& D) { return MakeLevelFile(D + "/level.dat"); }, TLimit::FewFiles,
       ioTooManyOpenFiles, TextTooManyFiles},
      {"file size limit cuts the write short", [](auto& D) { return MakeLevelFile(D + "/level.dat"); },
       TLimit::SmallFileSize, ioDiskFull, TextDiskFull},
      {"file size limit of nothing, new file", [](auto& D) { return D + "/new.dat"; }, TLimit::NoFileSize,
       ioDiskFull, TextDiskFull},
  };
  for (const TChildErrorRow& Row : Rows) {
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

// A save replaces the file by a rename, which the folder's permissions alone allow: each row is a file that the
// saving user could or could not have opened for writing, in a folder open to everyone.
TEST_F(LevelFile, SaveIsRefusedWhereTheUserCouldNotOpenTheFileForWriting) {
  const bool Root = ::geteuid() == 0;
  const struct {
    const char* Case;
    mode_t Mode;
    bool OthersFile;  // owned by root rather than by the user who saves
    TLimit Limit;     // Unprivileged: saved by nobody when the test runs as root, else by the test's own user
    int Code;         // 0: saved
  } Rows[] = {
      {"the user's own file, read-only", 0444, false, TLimit::Unprivileged, ioAccessDenied},
      {"the user's own file, write bit only for others", 0466, false, TLimit::Unprivileged, ioAccessDenied},
      {"the user's own file, writable", 0644, false, TLimit::Unprivileged, 0},
      {"another's file, writable only by its owner", 0644, true, TLimit::Unprivileged, ioAccessDenied},
      {"another's file, writable by all", 0666, true, TLimit::Unprivileged, 0},
      {"root saving a read-only file", 0444, false, TLimit::None, 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    if (!Root && (Row.OthersFile || Row.Limit == TLimit::None)) {
      std::cout << "[ SKIPPED  ] " << Row.Case << ": needs root\n";
      continue;
    }
    fs::remove_all(Dir);
    fs::create_directory(Dir);
    ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
    const std::string Path = MakeLevelFile(At("level.dat"));
    // The file's owner: nobody saves it (or the test's own user, who then also owns it).
    if (Root && !Row.OthersFile && Row.Limit == TLimit::Unprivileged) {
      ASSERT_EQ(::chown(Path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(Path.c_str(), Row.Mode), 0);
    const auto Before = Snapshot(Dir);

    const TOutcome Out = SaveInChild(Path, Row.Limit);
    if (Out.Fault == "cannot drop root") GTEST_SKIP() << "running as root without the right to become nobody";
    EXPECT_EQ(Out.Fault, "");
    EXPECT_EQ(Out.Code, Row.Code);
    EXPECT_EQ(ModeOf(Path), Row.Mode) << "the file's permissions stay as they were";
    if (Row.Code == 0) {
      EXPECT_EQ(ReadFile(Path), SentinelBytes());
    } else {
      EXPECT_EQ(Out.Text, TextAccessDenied);
      EXPECT_EQ(Snapshot(Dir), Before) << "no file changed, none left behind";
    }
  }
}

std::string LinkText(const std::string& Link) {
  std::error_code Error;
  return fs::read_symlink(Link, Error).string();
}

TEST_F(LevelFile, SaveThroughSymbolicLinksReplacesTheFileTheyLeadToAndKeepsThem) {
  struct TRow {
    const char* Case;
    // Adds links to a folder that holds Levels/ and Synced/level.dat, and returns the path to save to.
    std::function<std::string(const std::string& Base)> Make;
    TLimit Limit;
    int Code;  // 0: saved
    std::string Text;
    const char* Written;  // below the row's folder, the file that holds the new level; null when nothing may change
  };
  auto Link = [](const std::string& Text, const std::string& At) { ASSERT_EQ(::symlink(Text.c_str(), At.c_str()), 0); };
  // The level in Levels/ as a link with Text; the path to save to.
  auto LinkedLevel = [&](const std::string& B, const std::string& Text) {
    Link(Text, B + "/Levels/level.dat");
    return B + "/Levels/level.dat";
  };
  const TRow Rows[] = {
      {"absolute link", [&](auto& B) { return LinkedLevel(B, B + "/Synced/level.dat"); }, TLimit::None, 0, "",
       "Synced/level.dat"},
      {"relative link", [&](auto& B) { return LinkedLevel(B, "../Synced/level.dat"); }, TLimit::None, 0, "",
       "Synced/level.dat"},
      {"two links, the second relative to its own folder",
       [&](auto& B) {
         Link("level.dat", B + "/Synced/hop.dat");
         return LinkedLevel(B, "../Synced/hop.dat");
       },
       TLimit::None, 0, "", "Synced/level.dat"},
      // ".." from a folder reached through a link leaves the folder the link leads to, not the one the path names.
      {"relative link in a folder reached through a folder link",
       [&](auto& B) {
         fs::create_directories(B + "/Deep/Inner");
         fs::create_directories(B + "/Deep/Synced");
         MakeLevelFile(B + "/Deep/Synced/level.dat");
         Link("Deep/Inner", B + "/Linked");
         Link("../Synced/level.dat", B + "/Deep/Inner/level.dat");
         return B + "/Linked/level.dat";
       },
       TLimit::None, 0, "", "Deep/Synced/level.dat"},
      {"dangling link", [&](auto& B) { return LinkedLevel(B, "../Synced/gone.dat"); }, TLimit::None, ioFileNotFound,
       TextNotFound, nullptr},
      {"dangling link into a missing folder", [&](auto& B) { return LinkedLevel(B, "../Gone/level.dat"); },
       TLimit::None, ioInvalidFilename, TextInvalidName, nullptr},
      {"two links leading to each other",
       [&](auto& B) {
         Link("level.dat", B + "/Levels/loop.dat");
         return LinkedLevel(B, "loop.dat");
       },
       TLimit::None, ioInvalidFilename, TextInvalidName, nullptr},
      {"link to a folder", [&](auto& B) { return LinkedLevel(B, "../Synced"); }, TLimit::None, ioAccessDenied,
       TextAccessDenied, nullptr},
      // The link's own folder is open to the user; only the target's refuses a new file.
      {"target's folder read-only to the user",
       [&](auto& B) {
         ::chmod((B + "/Synced").c_str(), 0555);
         return LinkedLevel(B, "../Synced/level.dat");
       },
       TLimit::Unprivileged, ioAccessDenied, TextAccessDenied, nullptr},
      // Writable but not readable: the rename is made, and the folder cannot be opened to be synced. The file
      // itself is open to the user, who may replace it.
      {"target's folder closed to reading, so not synced",
       [&](auto& B) {
         ::chmod((B + "/Synced").c_str(), 0333);
         ::chmod((B + "/Synced/level.dat").c_str(), 0666);
         return LinkedLevel(B, "../Synced/level.dat");
       },
       TLimit::Unprivileged, ioAccessDenied, TextAccessDenied, "Synced/level.dat"},
  };
  // Open to the unprivileged user the child may become.
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
  int Number = 0;
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const std::string Base = At(std::to_string(Number++));
    fs::create_directories(Base + "/Synced");
    fs::create_directories(Base + "/Levels");
    ASSERT_EQ(::chmod(Base.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((Base + "/Levels").c_str(), 0777), 0);
    MakeLevelFile(Base + "/Synced/level.dat");
    ASSERT_EQ(::chmod((Base + "/Synced/level.dat").c_str(), 0640), 0);
    const std::string Path = Row.Make(Base);
    const std::string Text = LinkText(Path);
    ASSERT_NE(Text, "");
    auto Expected = Snapshot(Base);

    TOutcome Out = SaveInChild(Path, Row.Limit);
    if (Out.Fault == "cannot drop root") {
      GTEST_LOG_(INFO) << Row.Case << ": skipped, running as root without the right to become nobody";
      continue;
    }
    EXPECT_EQ(Out.Fault, "");
    EXPECT_EQ(Out.Code, Row.Code);
    EXPECT_EQ(Out.Text, Row.Text);
    EXPECT_EQ(LinkText(Path), Text);
    // The one change a save may make: the target's bytes. Its mode, every link and every other file stay, and no
    // temporary file is left in either folder.
    if (Row.Written) {
      std::string& Entry = Expected[Row.Written];
      const TBytes New = SentinelBytes();
      Entry = Entry.substr(0, Entry.find("file ") + 5) + std::string(New.begin(), New.end());
    }
    EXPECT_EQ(Snapshot(Base), Expected);
  }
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
      {ELOOP, At("there/level.dat"), ioInvalidFilename, TextInvalidName},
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

}  // namespace
