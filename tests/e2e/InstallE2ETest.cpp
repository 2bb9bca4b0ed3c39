// Installed copies: the tree moved to another folder still finds its shipped levels and plays them; the install for
// one user puts menu entries that start the programs, a level the installed editor saves is played by the installed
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

TEST(InstalledCopyE2E, MovedTreeListsTheShippedLevelsAndPlaysOne) {
  TTempDir Work;
  const fs::path Prefix = Work.Path() / "prefix";
  {
    TProcess::TOptions Options;
    Options.Argv = {COIL_CMAKE_COMMAND, "--install", BuildDir().string(), "--prefix", Prefix.string()};
    Options.Log = Work.Path() / "install.log";
    TProcess Install(Options);
    const auto Code = Install.WaitExit(60s);
    ASSERT_TRUE(Code && *Code == 0) << ReadAll(Work.Path() / "install.log");
  }
  // Somewhere else, under a name with a space in it.
  const fs::path Moved = Work.Path() / "elsewhere" / "Coil Run";
  fs::create_directories(Moved.parent_path());
  fs::rename(Prefix, Moved);
  ASSERT_TRUE(fs::is_regular_file(Moved / "bin" / "Coilrun"));
  int Shipped = 0;
  for (const auto& Entry : fs::directory_iterator(Moved / "Levels")) Shipped += Entry.path().extension() == ".dat";
  ASSERT_GE(Shipped, 9) << "eight levels and an open field";

  TSession Session(Work.Path());
  Session.Launch(Moved / "bin" / "Coilrun", Work.Path());
  auto Main = Session.X().WaitFor("Snake", 15s);
  ASSERT_TRUE(Main) << Session.Logs();
  ASSERT_TRUE(WaitUntil([&] { return Session.X().Grab(Main->X + 20, Main->Y + 20, 1, 1).At(0, 0) == clWhite; }, 10s))
      << "the window paints its field";
  EXPECT_FALSE(Session.X().Find("Coilrun")) << "an error box at start-up: the levels were not found";

  Session.X().Click(Main->X + 184 + 15, Main->Y + 120 + 12);
  auto Chooser = Session.X().WaitFor("Choose Level!!!", 5s);
  ASSERT_TRUE(Chooser);
  // Each listed name is a 13-pixel line of text; the list shows nine of them.
  auto Lines = [&] {
    const TImage List = Session.X().Grab(Chooser->X + 8, Chooser->Y + 8, 169, 129);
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
  ASSERT_TRUE(Session.X().Focus(Chooser->Id));
  for (int I = 0; I < 3; ++I) Session.X().Key("Down");
  Session.X().Key("Return");
  ASSERT_TRUE(Session.X().WaitGone(Chooser->Id, 5s));
  TImage Field;
  auto FieldNow = [&] { return Field = Session.X().Grab(Main->X + 9, Main->Y + 9, 400, 400); };
  ASSERT_TRUE(WaitUntil([&] { return GameCell(FieldNow(), 6, 7) == ECell::Snake; }, 5s))
      << "the chosen shipped level starts";
  for (int X : {4, 5, 6}) EXPECT_EQ(GameCell(Field, X, 7), ECell::Snake);

  // For the README: the game a couple of steps on, if the level lets it go on.
  for (int Steps = 0; Steps < 2; ++Steps) {
    const TImage Before = Field;
    WaitUntil([&] { return FieldNow() != Before; }, 1500ms);
  }
  Session.X().MoveTo(0, 0);
  Session.X().GrabSettled(Main->X, Main->Y, Main->W, Main->H).SavePng(BuildDir() / "e2e-coilrun.png");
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
      TSession Session(Work.Path(), Home);
      Session.Launch(UserBin / "coilwork", Home);
      TEditorScreen Editor(Session.X());
      EXPECT_EQ(Session.X().Class(Editor.Main.Id).second, DesktopEntryValue(EditorEntry, "StartupWMClass"));
      for (auto [X, Y] : Walls) {
        Editor.ClickCell(X, Y, 1);
        ASSERT_TRUE(Editor.WaitCell(X, Y, ECell::Wall)) << X << ", " << Y;
      }
      Editor.Menu(miSave);
      Editor.AnswerDialog("mine");
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(Tree / "Levels/mine.dat"); }, 5s)) << Session.Logs();
    }

    // The game by its menu entry: the chooser lists the player's level after the shipped ones, and it plays.
    {
      TSession Session(Work.Path(), Home);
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
