// Shared set-up of the game window tests: the application, the two real windows, and reading the field's picture.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LevelGrid.h"
#include "Unit1.h"
#include "Unit2.h"

namespace GameTest {

// argv of the test process: the layer finds the executable's folder from it.
extern int Argc;
extern char** Argv;

struct TBox {
  std::string Caption, Text;
};

// Runs the process's event loop until Done or Milliseconds have passed.
inline bool WaitUntil(const std::function<bool()>& Done, int Milliseconds) {
  QElapsedTimer Clock;
  Clock.start();
  while (!Done()) {
    if (Clock.elapsed() > Milliseconds) return false;
    QTest::qWait(2);
  }
  return true;
}

// What the field image shows in each cell: 0 white, 1 wall, 2 snake, 3 food. Looks inside the
// cell's 2-pixel margin, where no neighbour's shadow reaches.
inline TLevelGrid CellsOf(const TBitmap& B) {
  TLevelGrid Seen{};
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) {
      bool Green = false, Blue = false, Silver = false;
      for (int PX = 20 * X + 2; PX < 20 * X + 19; ++PX)
        for (int PY = 20 * Y + 2; PY < 20 * Y + 19; ++PY) {
          TColor C = B.Pixel(PX, PY);
          Green |= C == clMoneyGreen;
          Blue |= C == clSkyBlue;
          Silver |= C == clSilver;
        }
      Seen[X][Y] = Green ? ccBody : Blue ? ccFood : Silver ? ccWall : ccEmpty;
    }
  return Seen;
}

inline std::vector<TGridPoint> CellsHolding(const TLevelGrid& Seen, int32_t Code) {
  std::vector<TGridPoint> Cells;
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y)
      if (Seen[X][Y] == Code) Cells.push_back({X, Y});
  return Cells;
}

// A fresh application with Form1 and Form2 made as the program makes them, the chooser then pointed
// at a temporary Levels folder.
class GameWindows : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void SaveTestLevel(const std::string& Name, const TLevelGrid& Grid);
  void WriteBytes(const std::string& Name, const std::string& Bytes);
  // Lists Levels again; call after writing the level files.
  void ListTestLevels();

  // Clicks Start; While runs inside the chooser's modal loop and must close it. A watchdog closes a
  // chooser left open, so that a fault fails the test instead of hanging it.
  void ClickStart(const std::function<void()>& While);
  void ClickStartAndOk(int Entry);

  void Press(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier);
  // One tick of Timer1, as the timer delivers it.
  void Tick();

  TLevelGrid Picture() const { return CellsOf(*Form1->imgField.Bitmap()); }
  std::vector<uint32_t> PictureBits() const;

  std::string Levels;  // the temporary Levels folder, ending in "/"
  std::vector<TBox> Boxes;
  std::unique_ptr<TApplication> App;
};

}  // namespace GameTest
