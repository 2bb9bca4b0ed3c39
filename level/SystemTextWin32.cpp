// UTF-8 <-> UTF-16 through the system's own conversions.
#include "SystemText.h"

#include <windows.h>

#include "LevelGrid.h"

namespace {

// Measures with a null buffer first, then fills a string of exactly that length: the bytes C3 A9
// give one unit. A failed conversion yields an empty string, and so would empty input, which the
// system call rejects.
std::wstring Convert(const std::string& Text, DWORD Flags) {
  const int Size = static_cast<int>(Text.size());
  const int Length = ::MultiByteToWideChar(CP_UTF8, Flags, Text.data(), Size, nullptr, 0);
  std::wstring Wide(static_cast<size_t>(Length > 0 ? Length : 0), L'\0');
  if (Length > 0) ::MultiByteToWideChar(CP_UTF8, Flags, Text.data(), Size, Wide.data(), Length);
  return Wide;
}

}  // namespace

std::wstring Widen(const std::string& Text) { return Text.empty() ? std::wstring() : Convert(Text, 0); }

std::string Narrow(const std::wstring& Text) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  const int Length = ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
  // The explicit size means no terminator is counted, so Length is exactly the text's bytes.
  std::string Narrowed(static_cast<size_t>(Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Narrowed.data(), Length, nullptr, nullptr);
  return Narrowed;
}

std::wstring WidenPath(const std::string& Path) {
  if (Path.empty()) return {};
  // A path handed on as a C string would end at the embedded null and name another file.
  if (Path.find('\0') != std::string::npos) throw InOutError(ioInvalidFilename);
  std::wstring Wide = Convert(Path, MB_ERR_INVALID_CHARS);
  // Path is not empty here, so an empty result means the strict flag rejected malformed UTF-8,
  // which Widen would let through with replacement characters.
  if (Wide.empty()) throw InOutError(ioInvalidFilename);
  return Wide;
}
