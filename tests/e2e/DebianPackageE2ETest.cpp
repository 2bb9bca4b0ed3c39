// The Debian package installed for real with apt-get, as root: a fresh user starts the game by its menu entry's
// command and finds the shipped levels; a level that user saves in Coilwork is listed and played; a newer package with
// a changed shipped level, installed over it, leaves the player's levels as they were, and so does apt-get remove.
// The package and the user are removed again whatever way the test ends.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string Package = "coilrun";
const fs::path SystemLevels = "/usr/share/games/coilrun/Levels";

std::string ReadAll(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Runs a command to its end; returns its exit code (-1: it did not end in time) and leaves its output in Log.
int RunToEnd(const std::vector<std::string>& Argv, const fs::path& Log, Ms Timeout = 300s) {
  TProcess::TOptions Options;
  Options.Argv = Argv;
  Options.Env = {{"DEBIAN_FRONTEND", "noninteractive"}};
  Options.Log = Log;
  TProcess P(Options);
  const auto Code = P.WaitExit(Timeout);
  return Code ? *Code : -1;
}

bool Installed() {
  TTempDir Work;
  return RunToEnd({"/usr/bin/dpkg-query", "-W", "-f=${db:Status-Abbrev}", Package}, Work.Path() / "q.log", 60s) == 0 &&
         ReadAll(Work.Path() / "q.log").rfind("ii", 0) == 0;
}

// apt-get with the options a test needs: no questions, and a wait for a package manager at work elsewhere.
std::vector<std::string> AptGet(std::initializer_list<std::string> Arguments) {
  std::vector<std::string> Argv = {"/usr/bin/apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"};
  Argv.insert(Argv.end(), Arguments);
  return Argv;
}

// Every level file in a folder with what it holds: its size and a digest of its bytes, short enough to read when
// two folders differ.
std::map<std::string, std::string> Levels(const fs::path& Folder) {
  std::map<std::string, std::string> Found;
  if (fs::is_directory(Folder))
    for (const auto& E : fs::directory_iterator(Folder)) {
      const std::string Bytes = ReadAll(E.path());
      std::ostringstream What;
      What << Bytes.size() << " bytes, digest " << std::hex << std::hash<std::string>{}(Bytes);
      Found[E.path().filename().string()] = What.str();
    }
  return Found;
}

// A user made for the test, with a home folder of its own; removed with it at the end.
class TFreshUser {
 public:
  explicit TFreshUser(const fs::path& Log) {
    Name = "coil-e2e-" + std::to_string(::getpid());
    Home = "/home/" + Name;
    Require(RunToEnd({"/usr/sbin/useradd", "--create-home", "--home-dir", Home.string(), "--shell", "/bin/sh",
                 "--user-group", Name},
                Log, 60s) == 0,
            "useradd failed:\n" + ReadAll(Log));
    const passwd* Entry = ::getpwnam(Name.c_str());
    Require(Entry != nullptr, "no user " + Name + " after useradd");
    Uid = Entry->pw_uid;
    Require(Entry->pw_gid == Uid, "the user's group has another number than the user");
  }
  ~TFreshUser() {
    TTempDir Work;
    RunToEnd({"/usr/sbin/userdel", "--remove", Name}, Work.Path() / "userdel.log", 60s);
  }
  std::string Name;
  fs::path Home;
  uid_t Uid = 0;
};

// Removes the package at the end, also when the test stopped half-way.
struct TPackageRemover {
  ~TPackageRemover() {
    if (!Installed()) return;
    TTempDir Work;
    if (RunToEnd(AptGet({"purge", Package}), Work.Path() / "purge.log") != 0)
      std::cerr << "could not remove the package " << Package << ":\n" << ReadAll(Work.Path() / "purge.log");
  }
};

// The package again, one version on, with one shipped level changed: a new release installed over the old one.
fs::path UpgradedPackage(const fs::path& Deb, const fs::path& Work, const std::string& ChangedLevel,
                         const std::string& NewBytes) {
  const fs::path Tree = Work / "upgrade";
  Require(RunToEnd({"/usr/bin/dpkg-deb", "--raw-extract", Deb.string(), Tree.string()}, Work / "extract.log", 60s) == 0,
          "dpkg-deb -R failed:\n" + ReadAll(Work / "extract.log"));
  std::ofstream(Tree / SystemLevels.relative_path() / ChangedLevel, std::ios::binary) << NewBytes;
  std::string Control = ReadAll(Tree / "DEBIAN/control");
  const size_t At = Control.find("\nVersion: ");
  Require(At != std::string::npos, "no Version in the package's control file");
  const size_t End = Control.find('\n', At + 1);
  Control.replace(End, 0, "+e2e1");
  std::ofstream(Tree / "DEBIAN/control") << Control;
  // The package's sums, the changed level's among them.
  Require(RunToEnd({"/bin/sh", "-c",
               "cd \"$0\" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum > DEBIAN/md5sums",
               Tree.string()},
              Work / "md5sums.log", 60s) == 0,
          "md5sums failed:\n" + ReadAll(Work / "md5sums.log"));
  const fs::path Upgraded = Work / "coilrun-upgraded.deb";
  Require(RunToEnd({"/usr/bin/dpkg-deb", "--root-owner-group", "--build", Tree.string(), Upgraded.string()},
              Work / "build.log", 120s) == 0,
          "dpkg-deb -b failed:\n" + ReadAll(Work / "build.log"));
  return Upgraded;
}

// Names listed in the chooser: each is a 13-pixel line of text, and the list shows nine of them.
int ChooserLines(TDisplay& X, const TWindow& Chooser) {
  const TImage List = X.Grab(Chooser.X + 8, Chooser.Y + 8, 169, 129);
  int N = 0;
  for (int Line = 0; Line < 9; ++Line) {
    std::set<uint32_t> Colours;
    for (int Y = 3 + 13 * Line; Y < 3 + 13 * Line + 11; ++Y)
      for (int X = 4; X < 160; ++X) Colours.insert(List.At(X, Y));
    N += Colours.size() > 1;
  }
  return N;
}

// The command of a menu entry, split into its arguments (our entries quote nothing).
std::vector<std::string> EntryCommand(const fs::path& Entry) {
  std::istringstream In(DesktopEntryValue(Entry, "Exec"));
  std::vector<std::string> Arguments;
  for (std::string A; In >> A;) Arguments.push_back(A);
  return Arguments;
}

// Prints a session's logs when the test fails or stops while the session is open.
struct TLogsOnFailure {
  TSession& Session;
  ~TLogsOnFailure() {
    if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0) std::cout << Session.Logs();
  }
};

TEST(DebianPackageE2E, InstallPlayUpgradeRemoveKeepThePlayersLevels) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: installs the Debian package with apt-get (CI runs as root)";
  const fs::path Deb = COIL_DEB_PACKAGE;
  if (!fs::is_regular_file(Deb)) GTEST_SKIP() << "no " << Deb.string() << ": make deb makes it";
  if (Installed()) GTEST_SKIP() << "the package " << Package << " is installed already: not ours to remove";

  TTempDir Work;
  TPackageRemover Remover;
  ASSERT_EQ(RunToEnd(AptGet({"install", Deb.string()}), Work.Path() / "install.log"), 0)
      << ReadAll(Work.Path() / "install.log");
  ASSERT_TRUE(Installed());
  const auto Shipped = Levels(SystemLevels);
  ASSERT_EQ(Shipped.size(), 9u) << "the shipped levels in " << SystemLevels.string();

  TFreshUser Player(Work.Path() / "useradd.log");
  const fs::path Mine = Player.Home / ".local/share/coilrun/Levels";
  const std::vector<std::string> Game = EntryCommand("/usr/share/applications/io.github.coilrun.Coilrun.desktop");
  const std::vector<std::string> Editor = EntryCommand("/usr/share/applications/io.github.coilrun.Coilwork.desktop");
  ASSERT_EQ(Game, std::vector<std::string>{"coilrun"});
  ASSERT_EQ(Editor, std::vector<std::string>{"coilwork"});
  // The menu entries as installed, their commands changed from the source's, still pass the menus' own check.
  if (*COIL_DESKTOP_FILE_VALIDATE) {
    const fs::path Log = Work.Path() / "validate.log";
    EXPECT_EQ(RunToEnd({COIL_DESKTOP_FILE_VALIDATE, "/usr/share/applications/io.github.coilrun.Coilrun.desktop",
                        "/usr/share/applications/io.github.coilrun.Coilwork.desktop"},
                       Log, 60s),
              0);
    EXPECT_EQ(ReadAll(Log), "");
  }

  // The game by its menu entry: the chooser lists the shipped levels, now also the player's.
  {
    TSession Session(EKind::Linux, Work.Path(), Player.Home);
    TLogsOnFailure Logs{Session};
    Session.LaunchAs(Player.Uid, Game);
    TGameScreen G(Session);
    const TWindow Chooser = G.OpenChooser();
    EXPECT_TRUE(WaitUntil([&] { return ChooserLines(G.X, Chooser) == 9; }, 5s))
        << "lines of names in the chooser: " << ChooserLines(G.X, Chooser) << "\n" << Session.Logs();
    EXPECT_EQ(Levels(Mine), Shipped) << "the player's folder holds the shipped levels";
    struct stat St;
    ASSERT_EQ(::stat(Mine.c_str(), &St), 0);
    EXPECT_EQ(St.st_uid, Player.Uid) << "the player's folder is the player's";
  }

  // A level saved in Coilwork, by its menu entry, without browsing: listed last by the game, and played.
  const std::vector<std::pair<int, int>> Walls = {{0, 0}, {19, 19}, {10, 3}};
  {
    TSession Session(EKind::Linux, Work.Path(), Player.Home);
    TLogsOnFailure Logs{Session};
    Session.LaunchAs(Player.Uid, Editor);
    TEditorScreen E(Session);
    ASSERT_EQ(E.DrawWalls(Walls), "") << "the cell that shows no wall";
    E.Menu(miSave);
    E.TypeIntoDialog("mine");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Mine / "mine.dat"); }, 5s)) << Session.Logs();
  }
  {
    TSession Session(EKind::Linux, Work.Path(), Player.Home);
    TLogsOnFailure Logs{Session};
    Session.LaunchAs(Player.Uid, Game);
    TGameScreen G(Session);
    const TWindow Chooser = G.OpenChooser();
    G.Focus(Chooser);
    G.X.Key("End");
    G.X.Key("Return");
    ASSERT_TRUE(G.X.WaitGone(Chooser.Id, 5s));
    const TImage First = G.WaitFirstPicture();
    for (auto [X, Y] : Walls) EXPECT_EQ(FieldCell(First, X, Y), ECell::Wall) << X << ", " << Y << ": not mine.dat";
  }

  // The player changes a shipped level; a newer package changes that level too, and is installed over the old one.
  const std::string Changed(1600, '\1'), NewShipped(1600, '\0');
  std::ofstream(Mine / "02-frame.dat", std::ios::binary) << Changed;
  ASSERT_EQ(::chown((Mine / "02-frame.dat").c_str(), Player.Uid, Player.Uid), 0);
  const auto Before = Levels(Mine);
  const fs::path Upgraded = UpgradedPackage(Deb, Work.Path(), "02-frame.dat", NewShipped);
  ASSERT_EQ(RunToEnd(AptGet({"install", Upgraded.string()}), Work.Path() / "upgrade.log"), 0)
      << ReadAll(Work.Path() / "upgrade.log");
  ASSERT_TRUE(ReadAll(SystemLevels / "02-frame.dat") == NewShipped) << "the newer package is not the one installed";
  EXPECT_EQ(Levels(Mine), Before) << "the upgrade changed the player's levels";
  {
    TSession Session(EKind::Linux, Work.Path(), Player.Home);
    TLogsOnFailure Logs{Session};
    Session.LaunchAs(Player.Uid, Game);
    TGameScreen G(Session);
  }
  EXPECT_EQ(Levels(Mine), Before) << "the first start after the upgrade changed the player's levels";

  ASSERT_EQ(RunToEnd(AptGet({"remove", Package}), Work.Path() / "remove.log"), 0) << ReadAll(Work.Path() / "remove.log");
  EXPECT_FALSE(fs::exists("/usr/games/coilrun"));
  EXPECT_FALSE(fs::exists(SystemLevels / "01-open.dat"));
  EXPECT_EQ(Levels(Mine), Before) << "apt-get remove changed the player's levels";
}

}  // namespace
