// The file list box and the file open / save dialogs.
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QStyledItemDelegate>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "FormsQt.h"
#include "LevelGrid.h"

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

struct TDirCloser {
  void operator()(DIR* Dir) const { ::closedir(Dir); }
};

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> Path(::getcwd(nullptr, 0), &std::free);
  return Path ? std::string(Path.get()) : std::string(".");
}

std::string WithoutTrailingSlash(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

std::string Join(const std::string& Folder, const std::string& Name) {
  return Folder == "/" ? Folder + Name : Folder + "/" + Name;
}

bool MatchesMask(const std::string& Mask, const std::string& Name) {
  return ::fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0;
}

bool LessIgnoringCase(const std::string& A, const std::string& B) {
  auto Lower = [](unsigned char C) { return C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C; };
  for (size_t I = 0; I < A.size() && I < B.size(); ++I) {
    int X = Lower(static_cast<unsigned char>(A[I])), Y = Lower(static_cast<unsigned char>(B[I]));
    if (X != Y) return X < Y;
  }
  if (A.size() != B.size()) return A.size() < B.size();
  return A < B;  // names that differ only in case keep one order every time
}

}  // namespace

TFileListBox::TFileListBox(TForm& Owner) : TControl(Owner, new TListWidget), Folder(CurrentFolder()) {}

void TFileListBox::ReadNames(const std::string& From) {
  std::unique_ptr<DIR, TDirCloser> Dir(::opendir(From.c_str()));
  if (!Dir) throw InOutErrorFromErrno(errno, From);
  std::vector<std::string> Found;
  for (;;) {
    errno = 0;
    const dirent* Entry = ::readdir(Dir.get());
    if (!Entry) {
      if (errno != 0) throw InOutErrorFromErrno(errno, From);
      break;
    }
    const std::string Name = Entry->d_name;
    // Hidden files (names starting with a dot, "." and ".." among them) are not listed.
    if (Name.empty() || Name[0] == '.' || !MatchesMask(Mask, Name)) continue;
    struct stat St;
    // Regular files only; a link counts as what it points to, and a dangling one as nothing.
    if (::stat(Join(From, Name).c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
    Found.push_back(Name);
  }
  std::sort(Found.begin(), Found.end(), LessIgnoringCase);
  Names = std::move(Found);
  TListWidget& List = ListOf(W);
  List.clear();
  for (const std::string& Name : Names) List.addItem(ToQFileName(Name));
}

void TFileListBox::SetMask(const std::string& NewMask) {
  Mask = NewMask;
  if (FolderChosen) {
    ReadNames(Folder);
    return;
  }
  // The start folder is only the list's default until a folder is chosen, and a mask is set while the
  // window is being built, where no error box can report anything: an unreadable start folder
  // (removed, or closed to us) lists nothing instead of ending the program.
  try {
    ReadNames(Folder);
  } catch (const EInOutError&) {
    Names.clear();
    ListOf(W).clear();
  }
}

void TFileListBox::SetItemHeight(int Pixels) {
  ListOf(W).Rows->Height = Pixels;
  ListOf(W).doItemsLayout();
}

void TFileListBox::SetDirectory(const std::string& NewFolder) {
  const std::string Path = WithoutTrailingSlash(NewFolder);
  ReadNames(Path);
  Folder = Path;
  FolderChosen = true;
}

std::string TFileListBox::Directory() const { return Folder; }
std::vector<std::string> TFileListBox::Items() const { return Names; }
int TFileListBox::ItemIndex() const { return ListOf(W).currentRow(); }

void TFileListBox::SetItemIndex(int Index) {
  TListWidget& List = ListOf(W);
  if (Index < 0 || Index >= List.count()) {
    List.setCurrentRow(-1);
    List.clearSelection();
    return;
  }
  List.setCurrentRow(Index);
}

std::string TFileListBox::FileName() const {
  const int Index = ItemIndex();
  if (Index < 0 || Index >= static_cast<int>(Names.size())) return {};
  return Join(Folder, Names[Index]);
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
void Prepare(QFileDialog& Dialog, const std::string& Filter, const std::string& FileName) {
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setFileMode(QFileDialog::AnyFile);
  if (!Filter.empty()) Dialog.setNameFilter(QtNameFilters(Filter));
  if (!FileName.empty()) Dialog.selectFile(ToQFileName(FileName));
}

}  // namespace

bool TOpenDialog::Execute() {
  QFileDialog Dialog(Owner.Widget(), "Open");
  // A typed name need not exist; opening it then fails where the program opens the file.
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Prepare(Dialog, Filter, FileName);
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
    Prepare(Dialog, Filter, Name);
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
