// The level chooser's controls and handlers.
#include "Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() {
  SetCaption("Choose Level!!!");
  SetBorderStyle(bsToolWindow);
  SetPosition(477, 239);
  SetClientSize(188, 185);
  SetFont(TFont{"MS Sans Serif", 8, 0, false});

  FileLstBox.SetBounds(8, 8, 169, 129);
  FileLstBox.SetItemHeight(13);
  FileLstBox.SetMask("*.dat");

  btnOk.SetBounds(16, 152, 75, 25);
  btnOk.SetCaption("Ok");
  btnOk.SetDefault(true);
  btnOk.OnClick = [this] { btnOkClick(); };

  // Not bound to Esc: only the button itself or the caption's close button backs out.
  btnCancel.SetBounds(104, 152, 75, 25);
  btnCancel.SetCaption("Cancel");
  btnCancel.OnClick = [this] { btnCancelClick(); };
}

void TForm2::FormCreate() {
  ListLevels(Application->LevelsFolder());
}

void TForm2::ListLevels(const std::string& Folder) {
  LevelsDir = Folder;
  // A missing folder throws here: the list keeps what it held, and no first entry gets selected.
  FileLstBox.SetDirectory(LevelsDir);
  if (!FileLstBox.Items().empty()) FileLstBox.SetItemIndex(0);
}

void TForm2::FormShow() {
  Confirmed = false;
  // A button clicked the time before would keep the keyboard, and take Enter for itself; the list takes the
  // arrow keys and lets Enter through to the default Ok.
  FileLstBox.SetFocus();
}

void TForm2::btnOkClick() {
  Confirmed = true;
  ChosenFile = FileLstBox.FileName();
  Close();
}

void TForm2::btnCancelClick() { Close(); }

void TForm2::FormClose() {
  // Every way out but Ok (Cancel, the caption's close button) chooses nothing.
  if (!Confirmed) ChosenFile.clear();
}
