// The names of a folder's level files on Windows, for the file list box.
// Forms.h comes before windows.h, whose VK_ macros would otherwise rewrite its key constants.
#include "Forms.h"
#include "LevelGrid.h"
#include "SystemText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring Lower(const std::wstring& Text) {
  if (Text.empty()) return Text;
  std::wstring Folded(Text.size(), L'\0');
  const int Size = static_cast<int>(Text.size());
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, Text.data(), Size, Folded.data(), Size, nullptr, nullptr,
                  0);
  return Folded;
}

bool IsDelim(wchar_t C) { return C == L'\\' || C == L'/'; }

// '*' for any run of characters, '?' for one; both strings already folded to one case.
bool Matches(const wchar_t* Mask, const wchar_t* Name) {
  const wchar_t* Star = nullptr;
  const wchar_t* Resume = nullptr;
  while (*Name) {
    if (*Mask == L'*') {
      Star = Mask++;
      Resume = Name;
    } else if (*Mask == L'?' || *Mask == *Name) {
      ++Mask;
      ++Name;
    } else if (Star) {
      Mask = Star + 1;
      Name = ++Resume;
    } else {
      return false;
    }
  }
  while (*Mask == L'*') ++Mask;
  return *Mask == 0;
}

bool IsFolder(const std::wstring& Path) {
  const DWORD Attributes = ::GetFileAttributesW(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The system reports a missing folder as "path not found" whether or not the folder above it is there; the list box
// tells the two apart as on every system: only the last folder missing is "File not found".
[[noreturn]] void RaiseMissingFolder(const std::wstring& Folder) {
  std::wstring Path = Folder;
  while (Path.size() > 1 && IsDelim(Path.back())) Path.pop_back();
  size_t Delim = Path.size();
  while (Delim > 0 && !IsDelim(Path[Delim - 1]) && Path[Delim - 1] != L':') --Delim;
  const std::wstring Parent = Delim == 0 ? L"." : Path.substr(0, Delim);
  throw InOutError(IsFolder(Parent) ? ioFileNotFound : ioInvalidFilename);
}

struct TFindCloser {
  HANDLE H;
  ~TFindCloser() { ::FindClose(H); }
};

}  // namespace

std::string CurrentFolder() {
  const DWORD Size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring Path(Size, L'\0');
  const DWORD Length = ::GetCurrentDirectoryW(Size, Path.data());
  if (Length == 0 || Length >= Size) return ".";
  Path.resize(Length);
  // A drive's root keeps its delimiter: "C:" alone would mean the current folder of drive C.
  if (Path.size() > 3 && IsDelim(Path.back())) Path.pop_back();
  return Narrow(Path);
}

std::vector<std::string> ReadFileNames(const std::string& Folder, const std::string& Mask) {
  const std::wstring WideFolder = WidenPath(Folder);
  if (WideFolder.empty()) throw InOutError(ioFileNotFound);
  const DWORD Attributes = ::GetFileAttributesW(WideFolder.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD Error = ::GetLastError();
    if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND) RaiseMissingFolder(WideFolder);
    throw InOutErrorFromSystem(static_cast<int>(Error), Folder);
  }
  // A file where the folder should be, as a path through a file is on every system.
  if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY)) throw InOutError(ioInvalidFilename);

  // Every name, matched here rather than by the system: its own matching also tries each file's 8.3 short name, by
  // which "*.dat" takes in "x.data" (short name X~1.DAT).
  std::wstring Pattern = WideFolder;
  if (!IsDelim(Pattern.back()) && Pattern.back() != L':') Pattern += L'\\';
  Pattern += L'*';
  WIN32_FIND_DATAW Data;
  HANDLE Find = ::FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch, nullptr, 0);
  // Each name with its folded form, which both the mask and the order go by.
  std::vector<std::pair<std::wstring, std::wstring>> Found;
  if (Find == INVALID_HANDLE_VALUE) {
    const DWORD Error = ::GetLastError();
    // A drive's root has no "." and "..": an empty one has no entries at all.
    if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_NO_MORE_FILES) return {};
    if (Error == ERROR_PATH_NOT_FOUND) RaiseMissingFolder(WideFolder);
    throw InOutErrorFromSystem(static_cast<int>(Error), Folder);
  }
  TFindCloser Closer{Find};
  const std::wstring FoldedMask = Lower(WidenPath(Mask));
  constexpr DWORD NotListed = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if (Data.dwFileAttributes & NotListed) continue;
    std::wstring Name = Data.cFileName;
    std::wstring Folded = Lower(Name);
    if (Matches(FoldedMask.c_str(), Folded.c_str())) Found.emplace_back(std::move(Folded), std::move(Name));
  } while (::FindNextFileW(Find, &Data));
  const DWORD Error = ::GetLastError();
  if (Error != ERROR_NO_MORE_FILES) throw InOutErrorFromSystem(static_cast<int>(Error), Folder);

  // Folded to lower case as on every system, so that "_" sorts before letters here too; names that differ only in
  // case keep one order every time.
  std::sort(Found.begin(), Found.end());
  std::vector<std::string> Names;
  Names.reserve(Found.size());
  for (const auto& Entry : Found) Names.push_back(Narrow(Entry.second));
  return Names;
}

bool DirectoryExists(const std::string& Folder) {
  // A name that is not valid UTF-8 names no folder; that is the answer, not an error.
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Folder.data(), static_cast<int>(Folder.size()), nullptr,
                            0) <= 0 ||
      Folder.find('\0') != std::string::npos)
    return false;
  return IsFolder(WidenPath(Folder));
}
