// The level chooser: a small modal window listing the level files of the game's Levels folder.
#pragma once

#include <string>

#include "Forms.h"

class TForm2 : public TForm {
 public:
  TForm2();

  TFileListBox FileLstBox{*this};
  TButton btnOk{*this};
  TButton btnCancel{*this};

  void FormCreate() override;
  void FormShow() override;
  void FormClose() override;
  void btnOkClick();
  void btnCancelClick();

  // Points the list at Folder, which reads its names now, and selects the first entry.
  // FormCreate uses it with the Levels folder beside the executable; tests with a folder of their own.
  void ListLevels(const std::string& Folder);

  std::string LevelsDir;      // the folder listed, ending in PathDelim
  bool Confirmed = false;     // Ok closed the window this time
  std::string ChosenFile;     // full path of the chosen file; empty when nothing was chosen
};

extern TForm2* Form2;
