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

// The temporary file of a save: in the target's folder, so that the replace is a rename on one volume. Its name is
// given in the long form (\\?\ first) because it may run past the length limit when the target's name is shorter.
std::wstring TemporaryName(const std::wstring& Folder) {
  static std::atomic<unsigned> Counter{0};
  const std::wstring Name = L"~coilsave-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(Counter++) + L".tmp";
  if (Folder.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + Folder.substr(2) + Name;
  return L"\\\\?\\" + Folder + Name;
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
  const TTarget Target = Resolve(Path);
  WIN32_FILE_ATTRIBUTE_DATA Old;
  const bool Replacing = ::GetFileAttributesExW(Target.Full.c_str(), GetFileExInfoStandard, &Old);
  if (!Replacing && ::GetLastError() != ERROR_FILE_NOT_FOUND) RaiseLastError(Path);
  // A read-only file is one the user asked us not to change; a rename would replace it regardless.
  if (Replacing && (Old.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    throw InOutError(ioAccessDenied);
  // Ends in a delimiter and names no folder that is there: no name to give the file.
  if (Target.Folder.empty()) throw InOutError(ioInvalidFilename);

  // The replaced file's attributes (hidden, archive ...) go to the new one, as its mode does on POSIX. The new file
  // takes its folder's security, as a file made there by any program does.
  constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD Attributes = Replacing ? (Old.dwFileAttributes & KeptAttributes) : 0;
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
    if (!::MoveFileExW(TempPath.c_str(), Target.Full.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      RaiseLastError(Path);
  } catch (...) {
    File.Discard();
    ::DeleteFileW(TempPath.c_str());
    throw;
  }
}
