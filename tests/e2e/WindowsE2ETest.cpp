// Linux's Coilrun and Windows' under Wine side by side: the same cells make the same field pixels, as one canvas
// paints both.
#include <gtest/gtest.h>

#include <iostream>

#include "E2eSession.h"

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;

namespace {

// One kind's game in a tree of its own whose one level leaves free only (6, 7) and (7, 7) beside the snake, so that
// its first picture is one of two: the food on (7, 7) ahead of a snake of three, or, when the food landed on (6, 7)
// and the first step ate it, on (7, 7) ahead of a snake of four. Walls cover the rest, Start and Game Over's place
// included.
struct TGameCopy {
  TGameCopy(EKind Kind, const fs::path& Work) {
    const fs::path Exe = Work / "bin" / ProgramFile(Kind, "Coilrun").filename();
    fs::create_directories(Exe.parent_path());
    fs::copy_file(ProgramFile(Kind, "Coilrun"), Exe);
    fs::create_directories(Work / "Levels");
    TLevelGrid Level = EmptyGrid();
    for (auto& Column : Level) Column.fill(ccWall);
    for (int X = 3; X <= 7; ++X) Level[X][7] = ccEmpty;
    SaveLevel((Work / "Levels" / "pair.dat").string(), Level);
    Session = std::make_unique<TSession>(Kind, Work);
    Session->Launch(Exe, Work);
    Screen = std::make_unique<TGameScreen>(*Session);
  }

  // Starts a game and returns its first picture, the whole client area. A later game's first step comes at the running
  // timer's next tick, into a field that still shows the last one's end, which had no food.
  TImage FirstPicture() {
    TGameScreen& G = *Screen;
    G.PickWithMouse(0);
    Require(WaitUntil(
                [&] {
                  const TImage C = G.Client();
                  return FieldCell(C, 6, 7) == ECell::Snake && FieldCell(C, 7, 7) == ECell::Food;
                },
                5s),
            "the first picture: the snake's head at (6, 7), the food at (7, 7)");
    const TImage First = G.Settled();
    // It ends within two more steps, where the snake has no room left; Start is clickable again then.
    Require(WaitUntil([&] { return GameOverOf(G.Client()) != GameOverOf(First); }, 5s), "the game ends");
    return First;
  }

  std::unique_ptr<TSession> Session;
  std::unique_ptr<TGameScreen> Screen;
};

TEST(LinuxAndWindowsE2E, TheSameCellsMakeTheSameFieldPixels) {
  if (const std::string Why = Unavailable(EKind::Windows); !Why.empty()) GTEST_SKIP() << Why;
  TTempDir Work;
  TGameCopy Linux(EKind::Linux, Work.Path() / "linux");
  TGameCopy Windows(EKind::Windows, Work.Path() / "windows");
  TImage FromLinux = Linux.FirstPicture(), FromWindows = Windows.FirstPicture();
  // Where the food first lands is the game's own random choice: again until both chose alike.
  for (int Tries = 0; Tries < 12 && CountCells(FromLinux, ECell::Snake) != CountCells(FromWindows, ECell::Snake);
       ++Tries)
    FromWindows = Windows.FirstPicture();
  ASSERT_EQ(CountCells(FromLinux, ECell::Snake), CountCells(FromWindows, ECell::Snake))
      << "the food never landed alike in both";
  EXPECT_EQ(FieldOf(FromLinux), FieldOf(FromWindows)) << "the 400 x 400 fields differ";
  if (HasFailure()) {
    FieldOf(FromLinux).SavePng(BuildDir() / "e2e-field-linux.png");
    FieldOf(FromWindows).SavePng(BuildDir() / "e2e-field-windows.png");
    std::cout << "both fields: " << (BuildDir() / "e2e-field-*.png").string() << "\n"
              << Linux.Session->Logs() << Windows.Session->Logs();
  }
}

}  // namespace
