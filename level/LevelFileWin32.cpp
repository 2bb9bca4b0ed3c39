// Reading and writing level files with Win32 calls; the system's error numbers are the level file's codes already.
#include <windows.h>

#include <atomic>
#include <string>

#include "LevelGrid.h"
#include "SystemText.h"

namespace {

// The longest path the system's file calls take without the \\?\ prefix, not counting the closing null.
constexpr size_t LongestPath = MAX_PATH - 1;

// Closes a handle on every path out of a load or save; the success path closes it itself to see the result.
class TFileHandle {
 public:
  explicit TFileHandle(HANDLE H = INVALID_HANDLE_VALUE) : H(H) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() {
    if (H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
  }
  HANDLE Get() const { return H; }
  bool Valid() const { return H != INVALID_HANDLE_VALUE; }
  // Closes without a word, for a file about to be deleted after a failure that is reported instead.
  void Discard() {
    if (H != INVALID_HANDLE_VALUE) ::CloseHandle(H);
    H = INVALID_HANDLE_VALUE;
  }
  // Closes now; a failing close is reported as code 1, whatever the system's number.
  void Close() {
    HANDLE Old = H;
    H = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(Old)) throw InOutError(ioCloseFailed);
  }

 private:
  HANDLE H;
};

[[noreturn]] void RaiseLastError(const std::string& Path) {
  throw InOutErrorFromSystem(static_cast<int>(::GetLastError()), Path);
}

bool IsDelim(wchar_t C) { return C == L'\\' || C == L'/'; }

// The system's legacy device names stand in every folder and under any extension (NUL.dat, c:\x\com1.txt):
// opening one reaches the device, and a serial port or the console can block the caller.
bool IsDeviceName(const std::wstring& Path) {
  size_t Start = Path.size();
  while (Start > 0 && !IsDelim(Path[Start - 1]) && !(Start == 2 && Path[1] == L':')) --Start;
  std::wstring Name = Path.substr(Start);
  Name = Name.substr(0, Name.find_first_of(L".:"));
  while (!Name.empty() && Name.back() == L' ') Name.pop_back();
  for (wchar_t& C : Name)
    if (C >= L'a' && C <= L'z') C = static_cast<wchar_t>(C - L'a' + L'A');
  if (Name == L"CON" || Name == L"PRN" || Name == L"AUX" || Name == L"NUL" || Name == L"CONIN$" ||
      Name == L"CONOUT$")
    return true;
  if (Name.size() != 4 || (Name.compare(0, 3, L"COM") != 0 && Name.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t Digit = Name[3];
  // Superscript one, two and three count as digits here too.
  return (Digit >= L'1' && Digit <= L'9') || Digit == L'\u00B9' || Digit == L'\u00B2' || Digit == L'\u00B3';
}

// \\.\ names a device; \\?\ reaches the same namespace and the paths past the length limit.
bool InDeviceNamespace(const std::wstring& Path) {
  return Path.size() >= 4 && IsDelim(Path[0]) && IsDelim(Path[1]) && (Path[2] == L'.' || Path[2] == L'?') &&
         IsDelim(Path[3]);
}

struct TTarget {
  std::wstring Full;    // absolute, with the system's delimiters
  std::wstring Folder;  // the folder that holds it, ending in a delimiter; empty when Full ends in one
};

// Checks and completes a path for a load or save. Refuses with code 5 what is certainly no disk file, and with
// code 3 a path longer than the system takes, as given or once made absolute: never cut short, never extended.
TTarget Resolve(const std::string& Path) {
  std::wstring Wide = WidenPath(Path);
  if (Wide.empty()) throw InOutError(ioFileNotFound);
  if (Wide.size() > LongestPath) throw InOutError(ioInvalidFilename);
  if (InDeviceNamespace(Wide) || IsDeviceName(Wide)) throw InOutError(ioAccessDenied);

  wchar_t Buffer[MAX_PATH];
  wchar_t* NamePart = nullptr;
  DWORD Length = ::GetFullPathNameW(Wide.c_str(), MAX_PATH, Buffer, &NamePart);
  if (Length == 0) RaiseLastError(Path);
  if (Length > LongestPath) throw InOutError(ioInvalidFilename);
  TTarget T;
  T.Full.assign(Buffer, Length);
  // Older systems turn a device name into \\.\NAME here.
  if (InDeviceNamespace(T.Full)) throw InOutError(ioAccessDenied);
  if (NamePart) T.Folder.assign(Buffer, static_cast<size_t>(NamePart - Buffer));
  return T;
}

bool InLongForm(const std::wstring& Path) { return Path.compare(0, 4, L"\\\\?\\") == 0; }

// The temporary file of a save: in the target's folder, so that the replace is a rename on one volume. Its name is
// given in the long form (\\?\ first) because it may run past the length limit when the target's name is shorter.
std::wstring TemporaryName(const std::wstring& Folder) {
  static std::atomic<unsigned> Counter{0};
  const std::wstring Name = L"~coilsave-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(Counter++) + L".tmp";
  if (InLongForm(Folder)) return Folder + Name;
  if (Folder.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + Folder.substr(2) + Name;
  return L"\\\\?\\" + Folder + Name;
}

// The name the system gives an open file, in the long form, after every link on the way. False, with the system's
// error left to read, when it has none to give (a volume with no drive letter, some RAM disks' drivers).
bool FinalName(HANDLE File, std::wstring& Name) {
  Name.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Room = static_cast<DWORD>(Name.size());
    const DWORD Length = ::GetFinalPathNameByHandleW(File, Name.data(), Room, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (Length == 0) return false;
    // When the name does not fit, Length is the room it needs, counting the closing null.
    Name.resize(Length);
    if (Length < Room) return true;
  }
}

// The file a save replaces: the path itself, or the file a symbolic link there leads to, so that a level linked
// into a folder from elsewhere is saved where it lives and the link stays. Attributes are the file's own, not a
// link's.
struct TSaveTarget {
  TTarget Target;
  bool Exists = false;
  DWORD Attributes = 0;
};

TSaveTarget FollowLinks(const TTarget& Given, const std::string& Path) {
  TSaveTarget Save{Given};
  // Of the name itself: a link here is not followed, so a link that leads nowhere is still found.
  WIN32_FILE_ATTRIBUTE_DATA Own;
  if (!::GetFileAttributesExW(Given.Full.c_str(), GetFileExInfoStandard, &Own)) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return Save;
    RaiseLastError(Path);
  }
  // Opened with the links followed, for the attributes alone, which no other program's sharing refuses. A link
  // that leads nowhere fails here as the missing file or folder it names, and a circle of links as a name that
  // cannot be resolved; both stop the save before anything is written.
  TFileHandle File(::CreateFileW(Given.Full.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
  if (!File.Valid()) RaiseLastError(Path);
  if (::GetFileType(File.Get()) != FILE_TYPE_DISK) throw InOutError(ioAccessDenied);
  BY_HANDLE_FILE_INFORMATION Info;
  if (!::GetFileInformationByHandle(File.Get(), &Info)) RaiseLastError(Path);
  Save.Exists = true;
  Save.Attributes = Info.dwFileAttributes;

  // Asked of every file, not only of those Windows marks as links: Wine shows a Unix link to a file as the file
  // itself, unmarked. A file that is no link of Windows' own is the given path already when the system cannot name
  // it; a link that cannot be named cannot be saved through.
  std::wstring Final;
  if (!FinalName(File.Get(), Final)) {
    if (Own.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) RaiseLastError(Path);
    return Save;
  }
  Save.Target.Full = Final;
  Save.Target.Folder = Final.substr(0, Final.find_last_of(L'\\') + 1);
  return Save;
}

void WriteFully(HANDLE File, const unsigned char* Buffer, DWORD Size, const std::string& Path) {
  DWORD Written = 0;
  if (!::WriteFile(File, Buffer, Size, &Written, nullptr)) RaiseLastError(Path);
  if (Written != Size) throw InOutError(ioDiskFull);
}

}  // namespace

EInOutError InOutErrorFromSystem(int SystemCode, const std::string&) {
  switch (SystemCode) {
    case ioFileNotFound:
    case ioInvalidFilename:
    case ioTooManyOpenFiles:
    case ioAccessDenied: return InOutError(SystemCode);
    // A circle of symbolic links names no file, as on POSIX; the system's own number would read as a bare code.
    case ERROR_CANT_RESOLVE_FILENAME: return InOutError(ioInvalidFilename);
    // Any other number as it is: 100 and 101 here are the system's, not a short read or write.
    default: return {SystemCode, "I/O error " + std::to_string(SystemCode)};
  }
}

void LoadLevel(const std::string& Path, TLevelGrid& Grid) {
  const TTarget Target = Resolve(Path);
  // A folder would be refused by the open too, but only with the system's word for it; this says it for certain.
  const DWORD Attributes = ::GetFileAttributesW(Target.Full.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw InOutError(ioAccessDenied);

  // Shared with other readers and writers, as an editor may hold the file open. SECURITY_SQOS_PRESENT keeps a named
  // pipe in the file's place from acting on our behalf.
  TFileHandle File(::CreateFileW(Target.Full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS,
                                 nullptr));
  if (!File.Valid()) RaiseLastError(Path);
  if (::GetFileType(File.Get()) != FILE_TYPE_DISK) throw InOutError(ioAccessDenied);

  unsigned char Bytes[LevelFileSize];
  DWORD Done = 0;
  while (Done < sizeof Bytes) {
    DWORD Got = 0;
    if (!::ReadFile(File.Get(), Bytes + Done, sizeof Bytes - Done, &Got, nullptr)) RaiseLastError(Path);
    if (Got == 0) throw InOutError(ioReadBeyondEnd);
    Done += Got;
  }
  File.Close();

  TLevelGrid Loaded;
  DecodeLevel(Bytes, Loaded);
  Grid = Loaded;
}

void SaveLevel(const std::string& Path, const TLevelGrid& Grid) {
  const TSaveTarget Save = FollowLinks(Resolve(Path), Path);
  const TTarget& Target = Save.Target;
  // A read-only file is one the user asked us not to change; a rename would replace it regardless.
  if (Save.Exists && (Save.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    throw InOutError(ioAccessDenied);
  // Ends in a delimiter and names no folder that is there: no name to give the file.
  if (Target.Folder.empty()) throw InOutError(ioInvalidFilename);

  // The replaced file's attributes (hidden, archive ...) go to the new one, as its mode does on POSIX. The new file
  // takes its folder's security, as a file made there by any program does.
  constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD Attributes = Save.Exists ? (Save.Attributes & KeptAttributes) : 0;
  const std::wstring TempPath = TemporaryName(Target.Folder);
  TFileHandle File(::CreateFileW(TempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 Attributes ? Attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File.Valid()) RaiseLastError(Path);

  try {
    unsigned char Bytes[LevelFileSize];
    EncodeLevel(Grid, Bytes);
    WriteFully(File.Get(), Bytes, sizeof Bytes, Path);
    if (!::FlushFileBuffers(File.Get())) RaiseLastError(Path);
    File.Close();
    // A rename, not ReplaceFileW: Wine's ReplaceFileW leaves a file of its own behind when the target is held open.
    // Write-through, it returns once the new name is on the disk: the folder needs no sync of its own.
    if (!::MoveFileExW(TempPath.c_str(), Target.Full.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      RaiseLastError(Path);
  } catch (...) {
    File.Discard();
    ::DeleteFileW(TempPath.c_str());
    throw;
  }
}
