// Coilwork's one window: walls drawn with the mouse or the keys on the 20 x 20 grid, level files opened and saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Forms.h"
#include "LevelGrid.h"

// The file a save writes for the name chosen in the save dialog: the name itself when it already ends
// in ".dat" (any case), otherwise the name with ".dat" added. The dialog asks about this file, too.
std::string LevelFileName(const std::string& Chosen);
// The cell as a screen reader says it: "column 4, row 7, wall" (counted from 0, as the level's text files are).
std::string CellDescription(int X, int Y, int32_t Code);

class TEditorForm : public TForm {
 public:
  TEditorForm();

  TImage imgField{*this};
  TStatusBar stb{*this};
  TMainMenu MainMenu1{*this};
  TMenuItem Editor1{"Editor"};
  TMenuItem Open1{"Open"};
  TMenuItem Save1{"Save"};
  TMenuItem Exit1{"Exit"};
  TOpenDialog OpenDialog1{*this};
  TSaveDialog SaveDialog1{*this};

  void FormCreate() override;
  void FormPaint() override;
  void imgFieldMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void imgFieldKeyDown(int Key, TShiftState Shift);
  void imgFieldFocusChange(bool Focused, bool ByKeyboard);
  void Open1Click();
  void Save1Click();
  void Exit1Click();

  // The level being drawn; 0 and 1 come from the mouse, any other code only from an opened file.
  TLevelGrid Field{};
  // The cell the keys act on, and whether its frame is drawn: only while the field has the focus and the keyboard
  // has been used there, so that a mouse user's picture is never touched by it.
  TGridPoint Cursor{0, 0};
  bool CursorShown = false;

 private:
  // Puts back the pixels the cursor's frame covered (a cell holding another code is never repainted), then draws
  // the frame where the cursor is now, if it is shown.
  void HideCursor(TCanvas& Canvas);
  void DrawCursor(TCanvas& Canvas);
  void Describe();
  struct TUnder {
    int X, Y;
    TColor Color;
  };
  std::vector<TUnder> UnderCursor;
};

extern TEditorForm* EditorForm;
