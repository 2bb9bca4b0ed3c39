// The file list box and the file open / save dialogs.
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QStyledItemDelegate>

#include <memory>

#include "FormsQt.h"

// ---- file list box ----

namespace {

// Every row as high as the list's item height, whatever the font would ask for.
class TFixedRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  int Height = 16;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), Height};
  }
};

class TListWidget : public QListWidget {
 public:
  TListWidget() : Rows(new TFixedRows(this)) {
    setItemDelegate(Rows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
  }
  TFixedRows* Rows;
};

TListWidget& ListOf(QWidget* W) { return *static_cast<TListWidget*>(W); }

}  // namespace

TFileListBox::TFileListBox(TForm& Owner) : TControl(Owner, nullptr), Folder(CurrentFolder()) {
  Impl->Form->WhenMade(this, [this] { W = Attach(*Impl->Form, new TListWidget); });
}

namespace {

void ShowList(TListWidget& List, const std::vector<std::string>& Names) {
  List.clear();
  for (const std::string& Name : Names) List.addItem(ToQFileName(Name));
}

}  // namespace

void TFileListBox::ShowNames() {
  // The names as they are now: the list may read other names before it is made.
  if (Impl->Form->Later(this, [this, Shown = Names] { ShowList(ListOf(W), Shown); })) return;
  ShowList(ListOf(W), Names);
}

void TFileListBox::SetItemHeight(int Pixels) {
  if (Impl->Form->Later(this, [=, this] { SetItemHeight(Pixels); })) return;
  ListOf(W).Rows->Height = Pixels;
  ListOf(W).doItemsLayout();
}

int TFileListBox::ItemIndex() const {
  // The row selected, not the one with the focus frame: a list with nothing selected that takes the focus gets its
  // frame on the first row from Qt, and Ok would choose that row where the player chose none.
  const TListWidget& List = ListOf(Widget());
  const QList<QListWidgetItem*> Selected = List.selectedItems();
  return Selected.empty() ? -1 : List.row(Selected.front());
}

void TFileListBox::SetItemIndex(int Index) {
  if (Impl->Form->Later(this, [=, this] { SetItemIndex(Index); })) return;
  TListWidget& List = ListOf(W);
  if (Index < 0 || Index >= List.count()) {
    List.setCurrentRow(-1);
    List.clearSelection();
    return;
  }
  List.setCurrentRow(Index);
}

// ---- file dialogs ----

QString QtNameFilters(const std::string& Filter) {
  QStringList Parts = ToQString(Filter).split('|');
  QStringList Filters;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QString Patterns = Parts[I + 1];
    Patterns.replace(';', ' ');
    Filters << Parts[I] + " (" + Patterns + ")";
  }
  return Filters.join(";;");
}

namespace {

// The widget dialog, not the desktop's: the same on every desktop, and tests can drive it with keys.
void Prepare(QFileDialog& Dialog, const std::string& Filter, const std::string& FileName,
             const std::string& InitialDir) {
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setFileMode(QFileDialog::AnyFile);
  if (!Filter.empty()) Dialog.setNameFilter(QtNameFilters(Filter));
  if (!InitialDir.empty()) Dialog.setDirectory(ToQFileName(InitialDir));
  if (!FileName.empty()) Dialog.selectFile(ToQFileName(FileName));
}

}  // namespace

bool TOpenDialog::Execute() {
  QFileDialog Dialog(Owner.Widget(), "Open");
  // A typed name need not exist; opening it then fails where the program opens the file.
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Prepare(Dialog, Filter, FileName, InitialDir);
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
  FileName = FromQFileName(Dialog.selectedFiles().first());
  return true;
}

bool TSaveDialog::Execute() {
  std::string Name = FileName;
  for (;;) {
    QFileDialog Dialog(Owner.Widget(), "Save As");
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own prompt only knows the typed name, not the file the program will write for it.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Prepare(Dialog, Filter, Name, InitialDir);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
    Name = FromQFileName(Dialog.selectedFiles().first());
    const std::string Target = Resolve ? Resolve(Name) : Name;
    if (OverwritePrompt && QFileInfo::exists(ToQFileName(Target))) {
      QMessageBox Ask(QMessageBox::Warning, "Confirm Save As",
                      QFileInfo(ToQFileName(Target)).fileName() + " already exists.\nDo you want to replace it?",
                      QMessageBox::Yes | QMessageBox::No, Owner.Widget());
      Ask.setDefaultButton(QMessageBox::No);
      if (Ask.exec() != QMessageBox::Yes) continue;
    }
    FileName = Name;
    return true;
  }
}
