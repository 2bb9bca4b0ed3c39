// Coilrun's two real windows for the tests that drive them on every layer: made as the program makes them, the
// chooser pointed at a Levels folder of the test's own, Start clicked with the chooser answered from inside its modal
// loop, keys pressed as a user does, and the field's picture read back as cells.
#pragma once

#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LayerDriver.h"
#include "LevelGrid.h"
#include "Unit1.h"
#include "Unit2.h"

namespace GameTest {

// What the field image shows in each cell: ccEmpty, ccWall, ccBody or ccFood. Looks inside the cell's 2-pixel
// margin, where no neighbour's shadow reaches.
inline TLevelGrid CellsOf(const TBitmap& B) {
  TLevelGrid Seen{};
  for (int X = 0; X < GridSize; ++X)
    for (int Y = 0; Y < GridSize; ++Y) {
      bool Green = false, Blue = false, Silver = false;
      for (int PX = 20 * X + 2; PX < 20 * X + 19; ++PX)
        for (int PY = 20 * Y + 2; PY < 20 * Y + 19; ++PY) {
          const TColor C = B.Pixel(PX, PY);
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

// The main window with every key it is given kept: input reaches a window in its own time on some layers, and a key
// is waited for where it arrives.
class TKeptKeysForm1 final : public TForm1 {
 public:
  std::vector<int> Keys;
  void KeyDown(int& Key, TShiftState Shift) override {
    Keys.push_back(Key);
    TForm1::KeyDown(Key, Shift);
  }
};

// Form1 and Form2 made as the program makes them, Form1 shown and active, the chooser then listing a Levels folder of
// the test's own. The timer's own ticks are held back: each step is the test's Tick, so that none comes while a key
// or the chooser is waited for.
class GameWindows : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Scratch.MakeFolder("Levels");
    Levels = Scratch.In("Levels") + PathDelim;
    MakeForms([] { Form2->FormCreate(); });
    // Form2 has just listed the Levels folder beside the test program, whatever it holds.
    Shown.Clear();
    ShowActive(*Form1);
  }
  // Makes the two windows in the program's order, with Chooser in place of the chooser's FormCreate.
  void MakeForms(const std::function<void()>& Chooser) {
    Main = std::make_unique<TKeptKeysForm1>();
    Form1 = Main.get();
    Application->Guard([] { Form1->FormCreate(); });
    Second = std::make_unique<TForm2>();
    Form2 = Second.get();
    Application->Guard(Chooser);
    TimerStep = Form1->Timer1.OnTimer;
    Form1->Timer1.OnTimer = [] {};
  }
  void TearDown() override {
    Form2 = nullptr;
    Second.reset();
    Form1 = nullptr;
    Main.reset();
  }

  void SaveTestLevel(const std::string& Name, const TLevelGrid& Grid) { SaveLevel(Levels + Name, Grid); }
  void WriteBytes(const std::string& Name, const std::string& Bytes) {
    std::ofstream(SystemPath(Levels + Name), std::ios::binary) << Bytes;
  }
  // Lists Levels again; call after writing the level files.
  void ListTestLevels() { Form2->ListLevels(Levels); }

  // Start, as a click on it calls it. Act runs from inside the chooser's modal loop once the chooser has the
  // keyboard, and must end it; a chooser left open is hidden, failing the test rather than hanging it.
  void ClickStart(const std::function<void()>& Act) {
    bool Acted = false, TimedOut = false;
    TLater Action(50, [&] {
      Acted = true;
      ASSERT_TRUE(WaitUntil([] { return IsActive(*Form2) && HasFocus(Form2->FileLstBox); }))
          << "the chooser never had the keyboard";
      Act();
    });
    TLater Watchdog(10000, [&] {
      if (!Form2->Visible()) return;
      TimedOut = true;
      Form2->Hide();
    });
    Application->Guard(Form1->lblStart.OnClick);
    EXPECT_TRUE(Acted) << "the chooser was not shown";
    EXPECT_FALSE(TimedOut) << "the chooser was still open after 10 s";
    EXPECT_FALSE(Form2->Visible());
  }
  void ClickStartAndOk(int Entry) {
    ClickStart([Entry] {
      Form2->FileLstBox.SetItemIndex(Entry);
      ClickOn(*Form2, Form2->btnOk);
    });
  }

  // Keys pressed on the main window as PressKeys presses them, each waited for until it has reached KeyDown.
  void Press(std::initializer_list<int> Keys) {
    ASSERT_TRUE(WaitUntil([] { return IsActive(*Form1); })) << "the main window is not active";
    const size_t Before = Main->Keys.size();
    PressKeys(Keys);
    ASSERT_TRUE(WaitUntil([&] { return Main->Keys.size() >= Before + Keys.size(); })) << "a key never arrived";
  }
  // One tick of Timer1, as the timer delivers it.
  void Tick() { Application->Guard(TimerStep); }

  TLevelGrid Picture() const { return CellsOf(*Form1->imgField.Bitmap()); }
  std::vector<uint32_t> PictureBits() const {
    const TBitmap* B = Form1->imgField.Bitmap();
    return {B->Bits(), B->Bits() + std::size_t(B->Width()) * B->Height()};
  }

  TScratchFolder Scratch;
  std::string Levels;  // the test's Levels folder, ending in PathDelim
  std::unique_ptr<TKeptKeysForm1> Main;
  std::unique_ptr<TForm2> Second;
  TNotifyEvent TimerStep;  // what the timer's tick runs
};

}  // namespace GameTest
