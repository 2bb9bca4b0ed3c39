// Installed copies: the tree moved to another folder, and the Windows zip unpacked in one, find their shipped levels
// and play them; the install for one user puts menu entries that start the programs, a level the installed editor saves is played by the installed
// game, and uninstalling leaves that level alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string_view>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& File) {
  std::ifstream In(File);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Runs a command of the build machine to its end in Cwd; stops the test's set-up when it fails.
void RunToEnd(const std::vector<std::string>& Argv, const fs::path& Cwd, const fs::path& Log) {
  TProcess::TOptions Options;
  Options.Argv = Argv;
  Options.Cwd = Cwd;
  Options.Log = Log;
  TProcess Run(Options);
  const auto Code = Run.WaitExit(60s);
  Require(Code && *Code == 0, Argv[1] + " failed:\n" + ReadAll(Log));
}

// A copy of the game as a player has it, in a folder whose path has a space and letters beyond ASCII: on Linux
// the tree cmake --install lays out, moved there; on Windows the zip a player downloads, unpacked there.
class InstalledCopy : public testing::Test {
 protected:
  explicit InstalledCopy(EKind Kind) : Kind(Kind) {}

  void SetUp() override {
    if (const std::string Why = Unavailable(Kind); !Why.empty()) GTEST_SKIP() << Why;
    if (Kind == EKind::Windows && !fs::is_regular_file(WindowsZip()))
      GTEST_SKIP() << "no " << WindowsZip().string() << ": make windows makes it";
  }

  // The game's program in the copy.
  fs::path MakeCopy() {
    const fs::path Elsewhere = Work.Path() / "Spiele für alle" / "Coil Run";
    fs::create_directories(Elsewhere.parent_path());
    if (Kind == EKind::Linux) {
      const fs::path Prefix = Work.Path() / "prefix";
      RunToEnd({COIL_CMAKE_COMMAND, "--install", BuildDir().string(), "--prefix", Prefix.string()}, Work.Path(),
               Work.Path() / "install.log");
      fs::rename(Prefix, Elsewhere);
      return Elsewhere / "bin" / "Coilrun";
    }
    // Unpacked where it is, the zip's one folder Coilrun holds the game.
    fs::create_directories(Elsewhere);
    RunToEnd({COIL_CMAKE_COMMAND, "-E", "tar", "xf", WindowsZip().string()}, Elsewhere, Work.Path() / "unzip.log");
    return Elsewhere / "Coilrun" / "bin" / "Coilrun.exe";
  }

  void TearDown() override {
    if (HasFailure() && Session) std::cout << Session->Logs();
  }

  const EKind Kind;
  TTempDir Work;
  std::unique_ptr<TSession> Session;
};

KIND_TEST(InstalledCopy, ListsTheShippedLevelsAndPlaysOne) {
  const fs::path Game = MakeCopy();
  ASSERT_TRUE(fs::is_regular_file(Game));
  int Shipped = 0;
  for (const auto& Entry : fs::directory_iterator(Game.parent_path().parent_path() / "Levels"))
    Shipped += Entry.path().extension() == ".dat";
  ASSERT_GE(Shipped, 9) << "eight levels and an open field";

  Session = std::make_unique<TSession>(Kind, Work.Path());
  Session->Launch(Game, Work.Path());
  TGameScreen G(*Session);
  EXPECT_FALSE(G.X.Find("Coilrun")) << "an error box at start-up: the levels were not found";

  const TWindow Chooser = G.OpenChooser();
  // Each listed name is a 13-pixel line of text; the list shows nine of them.
  auto Lines = [&] {
    const TImage List = G.X.Grab(Chooser.X + 8, Chooser.Y + 8, 169, 129);
    int N = 0;
    for (int Line = 0; Line < 9; ++Line) {
      std::set<uint32_t> Colours;
      for (int Y = 3 + 13 * Line; Y < 3 + 13 * Line + 11; ++Y)
        for (int X = 4; X < 160; ++X) Colours.insert(List.At(X, Y));
      N += Colours.size() > 1;
    }
    return N;
  };
  EXPECT_TRUE(WaitUntil([&] { return Lines() == 9; }, 5s)) << "lines of names in the chooser: " << Lines();

  // The fourth entry: every shipped level leaves (6, 7) free, and a designed one makes a better picture
  // than the open field.
  G.Focus(Chooser);
  for (int I = 0; I < 3; ++I) G.X.Key("Down");
  G.X.Key("Return");
  ASSERT_TRUE(G.X.WaitGone(Chooser.Id, 5s));
  const TImage First = G.WaitFirstPicture();
  for (int X : {4, 5, 6}) EXPECT_EQ(FieldCell(First, X, 7), ECell::Snake);

  if (Kind == EKind::Linux) {
    // For the README: the game a couple of steps on, if the level lets it go on.
    TImage C = First;
    for (int Steps = 0; Steps < 2; ++Steps) C = G.WaitStep(C, 1500ms).value_or(C);
    G.X.MoveTo(0, 0);
    G.Settled().SavePng(BuildDir() / "e2e-coilrun.png");
  }
}

// Exec= of a menu entry, split into its arguments: double quotes hold an argument together, and inside them a
// backslash keeps the character after it as it is.
std::vector<std::string> ExecArguments(std::string_view Exec) {
  std::vector<std::string> Arguments;
  std::string Argument;
  bool Quoted = false, Started = false;
  for (size_t I = 0; I < Exec.size(); ++I) {
    const char C = Exec[I];
    if (Quoted && C == '\\' && I + 1 < Exec.size()) {
      Argument += Exec[++I];
    } else if (C == '"') {
      Quoted = !Quoted;
      Started = true;
    } else if (C == ' ' && !Quoted) {
      if (Started) Arguments.push_back(Argument);
      Argument.clear();
      Started = false;
    } else {
      Argument += C;
      Started = true;
    }
  }
  if (Started) Arguments.push_back(Argument);
  return Arguments;
}

// Every file, link and folder under the roots, the roots themselves left out.
std::set<fs::path> Everything(const std::vector<fs::path>& Roots) {
  std::set<fs::path> Found;
  for (const fs::path& Root : Roots)
    if (fs::exists(Root))
      for (const auto& Entry : fs::recursive_directory_iterator(Root)) Found.insert(Entry.path());
  return Found;
}

// With XDG_DATA_HOME unset and set, for a player whose home folder's name has spaces in it.
TEST(UserInstallE2E, MenuEntryStartsTheGameWhichPlaysALevelTheEditorSavedAndUninstallKeepsIt) {
  const struct {
    const char* Case;
    bool DataHomeSet;
  } Cases[] = {{"XDG_DATA_HOME unset", false}, {"XDG_DATA_HOME set", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    TTempDir Work;
    const fs::path Home = Work.Path() / "home of a player";
    const fs::path Data = C.DataHomeSet ? Work.Path() / "data home" : Home / ".local/share";
    const fs::path Tree = Data / "coilrun", UserBin = Home / ".local/bin";
    const fs::path GameEntry = Data / "applications/io.github.coilrun.Coilrun.desktop";
    const fs::path EditorEntry = Data / "applications/io.github.coilrun.Coilwork.desktop";
    // Somebody else's menu entry and command, there before.
    fs::create_directories(Data / "applications");
    fs::create_directories(UserBin);
    std::ofstream(Data / "applications/other.desktop") << "[Desktop Entry]\n";
    std::ofstream(UserBin / "other") << "#!/bin/sh\n";
    const std::set<fs::path> Before = Everything({Home / ".local", Data});

    auto Install = [&](const std::string& How) {
      TProcess::TOptions Options;
      Options.Argv = {COIL_CMAKE_COMMAND, How, "-P", (SourceDir() / "share/Install.cmake").string()};
      Options.Env = {{"HOME", Home.string()}};
      if (C.DataHomeSet) Options.Env.push_back({"XDG_DATA_HOME", Data.string()});
      else Options.Unset = {"XDG_DATA_HOME"};
      Options.Log = Work.Path() / "install.log";
      TProcess Run(Options);
      const auto Code = Run.WaitExit(60s);
      ASSERT_TRUE(Code && *Code == 0) << How << "\n" << ReadAll(Work.Path() / "install.log");
    };
    ASSERT_NO_FATAL_FAILURE(Install("-DBUILD_DIR=" + BuildDir().string()));

    const std::vector<std::string> Exec = ExecArguments(DesktopEntryValue(GameEntry, "Exec"));
    ASSERT_EQ(Exec.size(), 1u) << "Exec=" << DesktopEntryValue(GameEntry, "Exec");
    EXPECT_EQ(fs::path(Exec[0]), Tree / "bin/Coilrun");
    EXPECT_EQ(fs::path(DesktopEntryValue(GameEntry, "TryExec")), Tree / "bin/Coilrun");
    EXPECT_EQ(fs::read_symlink(UserBin / "coilrun"), Tree / "bin/Coilrun");
    EXPECT_EQ(fs::read_symlink(UserBin / "coilwork"), Tree / "bin/Coilwork");
    for (const char* File : {"icons/hicolor/48x48/apps/io.github.coilrun.Coilrun.png",
                             "icons/hicolor/scalable/apps/io.github.coilrun.Coilwork.svg",
                             "metainfo/io.github.coilrun.coilrun.metainfo.xml"})
      EXPECT_TRUE(fs::is_regular_file(Data / File)) << File;
    if (*COIL_DESKTOP_FILE_VALIDATE) {
      TProcess::TOptions Options;
      Options.Argv = {COIL_DESKTOP_FILE_VALIDATE, GameEntry.string(), EditorEntry.string()};
      Options.Log = Work.Path() / "validate.log";
      TProcess Validate(Options);
      const auto Code = Validate.WaitExit(30s);
      EXPECT_TRUE(Code && *Code == 0 && ReadAll(Options.Log).empty()) << ReadAll(Options.Log);
    }

    // The editor by its command, a link: the save dialog starts in the installed Levels folder, so a bare name will do.
    const std::vector<std::pair<int, int>> Walls = {{0, 0}, {19, 19}, {10, 3}};
    {
      TSession Session(EKind::Linux, Work.Path(), Home);
      Session.Launch(UserBin / "coilwork", Home);
      TEditorScreen Editor(Session);
      EXPECT_EQ(Session.X().Class(Editor.Main.Id).second, DesktopEntryValue(EditorEntry, "StartupWMClass"));
      ASSERT_EQ(Editor.DrawWalls(Walls), "") << "the cell that shows no wall";
      Editor.Menu(miSave);
      Editor.TypeIntoDialog("mine");
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(Tree / "Levels/mine.dat"); }, 5s)) << Session.Logs();
    }

    // The game by its menu entry: the chooser lists the player's level after the shipped ones, and it plays.
    {
      TSession Session(EKind::Linux, Work.Path(), Home);
      Session.Launch(Exec[0], Home);
      auto Main = Session.X().WaitFor("Snake", 15s);
      ASSERT_TRUE(Main) << Session.Logs();
      ASSERT_TRUE(WaitUntil([&] { return Session.X().Grab(Main->X + 20, Main->Y + 20, 1, 1).At(0, 0) == clWhite; }, 10s));
      Session.X().Click(Main->X + 184 + 15, Main->Y + 120 + 12);
      auto Chooser = Session.X().WaitFor("Choose Level!!!", 5s);
      ASSERT_TRUE(Chooser) << Session.Logs();
      ASSERT_TRUE(Session.X().Focus(Chooser->Id));
      Session.X().Key("End");
      Session.X().Key("Return");
      ASSERT_TRUE(Session.X().WaitGone(Chooser->Id, 5s));
      TImage Field;
      ASSERT_TRUE(WaitUntil(
          [&] {
            Field = Session.X().Grab(Main->X + 9, Main->Y + 9, 400, 400);
            return GameCell(Field, 6, 7) == ECell::Snake;
          },
          5s))
          << "a game starts";
      for (auto [X, Y] : Walls) EXPECT_EQ(GameCell(Field, X, Y), ECell::Wall) << X << ", " << Y << ": not mine.dat";
    }

    ASSERT_NO_FATAL_FAILURE(Install("-DUNINSTALL=ON"));
    std::set<fs::path> Left = Before;
    Left.insert({Tree, Tree / "Levels", Tree / "Levels/mine.dat"});
    EXPECT_EQ(Everything({Home / ".local", Data}), Left) << "left besides what was there: the player's level only";
  }
}

}  // namespace
