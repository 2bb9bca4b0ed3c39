// The file list box and the file open / save dialogs.
#include "FormsWin32.h"

#include <commdlg.h>

#include <algorithm>
#include <stdexcept>
#include <string>

// ---- file list box ----

TFileListBox::TFileListBox(TForm& Owner) : TControl(Owner, nullptr), Folder(CurrentFolder()) {
  Impl->Kind = pkListBox;
  Impl->Form->WhenMade(this, [this] {
    W = Join(*Impl, CreateChild(this->Owner, L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                WS_EX_CLIENTEDGE));
  });
}

namespace {

void ShowList(HWND List, const std::vector<std::string>& Names) {
  ::SendMessageW(List, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(List, LB_RESETCONTENT, 0, 0);
  for (const std::string& Name : Names)
    ::SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(Name).c_str()));
  ::SendMessageW(List, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(List, nullptr, TRUE);
}

}  // namespace

void TFileListBox::ShowNames() {
  // The names as they are now: the list may read other names before it is made.
  if (Impl->Form->Later(this, [this, Shown = Names] { ShowList(W, Shown); })) return;
  ShowList(W, Names);
}

void TFileListBox::SetItemHeight(int Pixels) {
  if (Impl->Form->Later(this, [=, this] { SetItemHeight(Pixels); })) return;
  Impl->ItemHeight = Pixels;
  ::SendMessageW(W, LB_SETITEMHEIGHT, 0, Pixels * Impl->Form->Scale);
  ::InvalidateRect(W, nullptr, TRUE);
}

int TFileListBox::ItemIndex() const { return static_cast<int>(::SendMessageW(Widget(), LB_GETCURSEL, 0, 0)); }

void TFileListBox::SetItemIndex(int Index) {
  if (Impl->Form->Later(this, [=, this] { SetItemIndex(Index); })) return;
  const int Count = static_cast<int>(::SendMessageW(W, LB_GETCOUNT, 0, 0));
  ::SendMessageW(W, LB_SETCURSEL, Index >= 0 && Index < Count ? Index : -1, 0);
}

// ---- file dialogs ----

std::wstring DialogFilter(const std::string& Filter) {
  std::wstring Pairs = Widen(Filter);
  std::replace(Pairs.begin(), Pairs.end(), L'|', L'\0');
  Pairs.push_back(L'\0');
  Pairs.push_back(L'\0');
  return Pairs;
}

namespace {

// The common dialogs' library is loaded when a dialog is first shown, not at start: under Wine it brings the shell
// and the print spooler with it, which a game that never opens a dialog would pay for at every start.
struct TCommonDialogs {
  decltype(&::GetOpenFileNameW) Open = nullptr;
  decltype(&::GetSaveFileNameW) Save = nullptr;
  decltype(&::CommDlgExtendedError) ExtendedError = nullptr;
};

template <typename TFunction>
TFunction Entry(HMODULE Library, const char* Name) {
  const FARPROC Address = ::GetProcAddress(Library, Name);
  if (!Address) throw std::runtime_error(std::string("comdlg32.dll has no ") + Name);
  return reinterpret_cast<TFunction>(reinterpret_cast<void*>(Address));
}

const TCommonDialogs& CommonDialogs() {
  static const TCommonDialogs Loaded = [] {
    // By its full name in the system folder, never one beside the program or in the current folder.
    wchar_t System[MAX_PATH];
    const UINT Length = ::GetSystemDirectoryW(System, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
      throw std::runtime_error("The system folder is unknown: error " + std::to_string(::GetLastError()));
    const HMODULE Library = ::LoadLibraryW((std::wstring(System, Length) + L"\\comdlg32.dll").c_str());
    if (!Library) throw std::runtime_error("comdlg32.dll could not be loaded: error " + std::to_string(::GetLastError()));
    TCommonDialogs Dialogs;
    Dialogs.Open = Entry<decltype(Dialogs.Open)>(Library, "GetOpenFileNameW");
    Dialogs.Save = Entry<decltype(Dialogs.Save)>(Library, "GetSaveFileNameW");
    Dialogs.ExtendedError = Entry<decltype(Dialogs.ExtendedError)>(Library, "CommDlgExtendedError");
    return Dialogs;
  }();
  return Loaded;
}

// What one showing of a common dialog needs, kept alive while it runs.
struct TDialogRun {
  std::wstring Filter, InitialDir;
  std::vector<wchar_t> Name;
  OPENFILENAMEW Dialog{};

  TDialogRun(HWND Owner, const std::string& FilterText, const std::string& FileName, const std::string& Folder)
      : Filter(DialogFilter(FilterText)), InitialDir(Widen(Folder)) {
    const std::wstring Wide = Widen(FileName);
    // Room for the longest path the system takes.
    Name.assign(std::max<size_t>(32768, Wide.size() + 1), L'\0');
    std::copy(Wide.begin(), Wide.end(), Name.begin());
    Dialog.lStructSize = sizeof(Dialog);
    Dialog.hwndOwner = Owner;
    Dialog.lpstrFilter = FilterText.empty() ? nullptr : Filter.c_str();
    Dialog.nFilterIndex = 1;
    Dialog.lpstrFile = Name.data();
    Dialog.nMaxFile = static_cast<DWORD>(Name.size());
    Dialog.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    // A typed name need not exist: opening it then fails where the program opens the file, with that file's
    // error. No default extension; the current folder stays where it was.
    Dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  }

  // False when the user cancelled; a dialog the system could not show is an error.
  bool Finish(BOOL Confirmed) const {
    if (Confirmed) return true;
    const DWORD Error = CommonDialogs().ExtendedError();
    if (Error != 0) throw std::runtime_error("File dialog failed with error " + std::to_string(Error));
    return false;
  }
  std::string Chosen() const { return Narrow(Name.data()); }
};

}  // namespace

bool TOpenDialog::Execute() {
  TDialogRun Run(Owner.Widget(), Filter, FileName, InitialDir);
  if (!Run.Finish(CommonDialogs().Open(&Run.Dialog))) return false;
  FileName = Run.Chosen();
  return true;
}

bool TSaveDialog::Execute() {
  std::string Name = FileName;
  for (;;) {
    // The system's own prompt only knows the typed name, not the file the program will write for it.
    TDialogRun Run(Owner.Widget(), Filter, Name, InitialDir);
    if (!Run.Finish(CommonDialogs().Save(&Run.Dialog))) return false;
    Name = Run.Chosen();
    const std::wstring Target = Widen(Resolve ? Resolve(Name) : Name);
    if (OverwritePrompt && ::GetFileAttributesW(Target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      const std::wstring Question =
          Target.substr(Target.find_last_of(L"\\/") + 1) + L" already exists.\nDo you want to replace it?";
      if (::MessageBoxW(Owner.Widget(), Question.c_str(), L"Confirm Save As",
                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        continue;
    }
    FileName = Name;
    return true;
  }
}
