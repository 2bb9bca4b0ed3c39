// The player's levels in a system install: which folder the programs use, what each start copies into the player's
// folder, that nothing of the player's is replaced, and the failures of making and filling it. Each case runs in a
// child process as a user who is not root (nobody, when the test runs as root), for whom a system's folders are
// read-only; root may write anywhere.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LevelGrid.h"
#include "PlayerLevels.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

void Write(const fs::path& File, const std::string& Bytes) { std::ofstream(File, std::ios::binary) << Bytes; }

// Every entry under Folder: a file's bytes, "link -> target" for a link, "folder" for a folder.
std::map<std::string, std::string> Listing(const fs::path& Folder) {
  std::map<std::string, std::string> Found;
  std::error_code Error;
  for (const auto& E : fs::recursive_directory_iterator(Folder, Error)) {
    const std::string Name = E.path().lexically_relative(Folder).string();
    if (E.is_symlink()) Found[Name] = "link -> " + fs::read_symlink(E.path()).string();
    else if (E.is_directory()) Found[Name] = "folder";
    else Found[Name] = ReadAll(E.path());
  }
  return Found;
}

// What PlayerLevelsFolder answered in the child: the folder, or the error's code and text.
struct TAnswer {
  std::string Folder;
  int Code = 0;
  std::string Text;
  std::string Fault;  // set when the child could not run the call
};

// Runs PlayerLevelsFolder as a user who is not root, with at most FileSizeLimit bytes in a file (0: no limit).
TAnswer AskAsPlayer(const std::string& ProgramLevels, const std::string& DataHome, rlim_t FileSizeLimit = 0) {
  const TChildReport Report = RunInChild([&]() -> std::vector<std::string> {
    std::string Fault = BecomeNobody();
    if (Fault.empty() && FileSizeLimit) Fault = LimitFileSize(FileSizeLimit);
    if (!Fault.empty()) return {"fault", Fault};
    ::umask(022);
    try {
      return {"folder", PlayerLevelsFolder(ProgramLevels, DataHome)};
    } catch (const EInOutError& E) {
      return {"error", std::to_string(E.ErrorCode()), E.what()};
    }
  });
  if (!Report.Fault.empty()) return {"", 0, "", Report.Fault};
  const std::vector<std::string>& Line = Report.Lines;
  if (Line.at(0) == "folder") return {Line.at(1), 0, "", ""};
  if (Line.at(0) == "error") return {"", std::stoi(Line.at(1)), Line.at(2), ""};
  return {"", 0, "", Line.at(1)};
}

class PlayerLevels : public testing::Test {
 public:
  void SetUp() override {
    std::random_device Random;
    Root = fs::temp_directory_path() / ("coil-player-levels-" + std::to_string(Random()));
    ASSERT_TRUE(fs::create_directory(Root));
    // Open to the player the child becomes.
    fs::permissions(Root, fs::perms::all);
  }
  void TearDown() override {
    std::error_code Ignored;
    for (const auto& E : fs::recursive_directory_iterator(Root, Ignored))
      if (!E.is_symlink()) fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(Root, Ignored);
  }

  // A system install's tree: Levels with two shipped levels, the player's home with the data folder in it.
  void MakeInstall(bool ProgramLevelsWritable) {
    fs::create_directories(Shipped());
    Write(Shipped() / "01-open.dat", std::string(1600, '\0'));
    Write(Shipped() / "02-frame.dat", std::string(1600, '\1'));
    Write(Shipped() / "notes.txt", "not a level");
    fs::permissions(Shipped(), ProgramLevelsWritable ? fs::perms::all : fs::perms(0555));
    fs::create_directories(Home());
    fs::permissions(Home(), fs::perms::all);
  }
  fs::path Shipped() const { return Root / "usr/share/games/coilrun/Levels"; }
  fs::path Home() const { return Root / "home"; }
  fs::path Data() const { return Home() / ".local/share"; }
  fs::path Mine() const { return Data() / "coilrun/Levels"; }
  std::string ShippedArg() const { return Shipped().string() + "/"; }

  fs::path Root;
};

TEST_F(PlayerLevels, TheFolderUsedAndWhatEachStartCopiesIntoIt) {
  const std::string Open(1600, '\0'), Frame(1600, '\1'), Changed(1600, '\7'), Own(1600, '\3');
  const struct {
    const char* Case;
    bool ProgramLevelsWritable;
    // The player's folder before the start, as (name, bytes); "->x" makes a link to x, "ro:" a read-only file.
    std::map<std::string, std::string> Before;
    bool UsesMine;
    std::map<std::string, std::string> After;  // the player's folder after it; empty when it is not made
  } Rows[] = {
      {"the program's own folder may be written: it is used, and nothing is made for the player", true, {}, false,
       {}},
      {"a system install, first start: the player's folder is made with every shipped level", false, {}, true,
       {{"01-open.dat", Open}, {"02-frame.dat", Frame}}},
      {"a later start: the player's own level and changed copy stay, a shipped level they lack comes back", false,
       {{"02-frame.dat", Changed}, {"mine.dat", Own}}, true,
       {{"01-open.dat", Open}, {"02-frame.dat", Changed}, {"mine.dat", Own}}},
      {"a level of the player's under a shipped name that they cannot write is still theirs", false,
       {{"01-open.dat", "ro:" + Changed}}, true, {{"01-open.dat", Changed}, {"02-frame.dat", Frame}}},
      {"a link the player put under a shipped name stays, even one leading nowhere", false,
       {{"01-open.dat", "->elsewhere.dat"}}, true, {{"01-open.dat", "link -> elsewhere.dat"}, {"02-frame.dat", Frame}}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    TearDown();
    SetUp();
    MakeInstall(Row.ProgramLevelsWritable);
    if (!Row.Before.empty()) {
      fs::create_directories(Mine());
      for (fs::path P = Mine(); P != Root; P = P.parent_path()) fs::permissions(P, fs::perms::all);
      for (const auto& [Name, Bytes] : Row.Before) {
        if (Bytes.rfind("->", 0) == 0) {
          fs::create_symlink(Bytes.substr(2), Mine() / Name);
        } else {
          const bool ReadOnly = Bytes.rfind("ro:", 0) == 0;
          Write(Mine() / Name, ReadOnly ? Bytes.substr(3) : Bytes);
          // The player's own: the child, who is the player, owns them.
          if (::geteuid() == 0) {
            ASSERT_EQ(::chown((Mine() / Name).c_str(), 65534, 65534), 0);
          }
          fs::permissions(Mine() / Name, ReadOnly ? fs::perms(0444) : fs::perms(0644));
        }
      }
    }
    const auto ShippedBefore = Listing(Shipped());

    const TAnswer A = AskAsPlayer(ShippedArg(), Data().string());
    if (A.Fault == "cannot drop root") GTEST_SKIP() << "running as root without the right to become nobody";
    ASSERT_EQ(A.Fault, "");
    ASSERT_EQ(A.Code, 0) << A.Text;
    EXPECT_EQ(A.Folder, Row.UsesMine ? Mine().string() + "/" : ShippedArg());
    EXPECT_EQ(Listing(Mine()), Row.After) << "the player's folder";
    EXPECT_EQ(Listing(Shipped()), ShippedBefore) << "the shipped levels";
    if (!Row.UsesMine) {
      EXPECT_FALSE(fs::exists(Data())) << "made a data folder the program does not use";
    }
  }
}

TEST_F(PlayerLevels, AProgramLevelsFolderThatIsNotThereIsAnsweredAsItIsAndNothingIsMade) {
  fs::create_directories(Home());
  fs::permissions(Home(), fs::perms::all);
  const TAnswer A = AskAsPlayer(ShippedArg(), Data().string());
  if (A.Fault == "cannot drop root") GTEST_SKIP() << "running as root without the right to become nobody";
  EXPECT_EQ(A.Folder, ShippedArg()) << "the chooser then says the folder is missing, as before";
  EXPECT_FALSE(fs::exists(Data()));
}

TEST_F(PlayerLevels, FailuresToMakeOrFillThePlayersFolderRaiseTheirErrorAndLeaveNoLevelCutShort) {
  const struct {
    const char* Case;
    std::function<void(PlayerLevels&)> Make;
    rlim_t FileSizeLimit;
    int Code;
    std::string Text;
  } Rows[] = {
      {"a file stands where the data folder should be", [](PlayerLevels& T) {
         fs::create_directories(T.Data().parent_path());
         Write(T.Data(), "x");
       }, 0, ioInvalidFilename, "Invalid filename"},
      {"the home folder may not be written", [](PlayerLevels& T) { fs::permissions(T.Home(), fs::perms(0555)); }, 0,
       ioAccessDenied, "File access denied"},
      {"the disk fills up during a copy", [](PlayerLevels&) {}, 1000, ioDiskFull, "Disk full"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    TearDown();
    SetUp();
    MakeInstall(false);
    Row.Make(*this);
    const TAnswer A = AskAsPlayer(ShippedArg(), Data().string(), Row.FileSizeLimit);
    if (A.Fault == "cannot drop root") GTEST_SKIP() << "running as root without the right to become nobody";
    ASSERT_EQ(A.Fault, "");
    EXPECT_EQ(A.Code, Row.Code);
    EXPECT_EQ(A.Text, Row.Text);
    // A copy that failed leaves no file at all: one cut short would pass for the player's from then on.
    for (const auto& [Name, Bytes] : Listing(Mine())) EXPECT_EQ(Bytes.size(), 1600u) << Name;
  }
}

}  // namespace
