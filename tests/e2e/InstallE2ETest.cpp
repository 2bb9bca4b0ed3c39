// The installed game, moved to another folder, still finds its shipped levels and plays them.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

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

}  // namespace
