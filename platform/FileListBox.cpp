// The file list box's folder, mask and chosen file; each system's layer shows the names and the selection.
#include "Forms.h"
#include "LevelGrid.h"

namespace {

std::string WithoutTrailingDelim(std::string Path) {
  while (Path.size() > 1 && Path.back() == PathDelim) Path.pop_back();
  return Path;
}

}  // namespace

void TFileListBox::ReadNames(const std::string& From) {
  Names = ReadFileNames(From, Mask);
  ShowNames();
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
    ShowNames();
  }
}

void TFileListBox::SetDirectory(const std::string& NewFolder) {
  const std::string Path = WithoutTrailingDelim(NewFolder);
  ReadNames(Path);
  Folder = Path;
  FolderChosen = true;
}

std::string TFileListBox::Directory() const { return Folder; }
std::vector<std::string> TFileListBox::Items() const { return Names; }

std::string TFileListBox::FileName() const {
  const int Index = ItemIndex();
  if (Index < 0 || Index >= static_cast<int>(Names.size())) return {};
  return Folder.back() == PathDelim ? Folder + Names[Index] : Folder + PathDelim + Names[Index];
}
