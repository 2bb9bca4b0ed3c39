// What the window layer decides without any window, the same on every system: the error box's wording,
// the folders of a path and the Levels folder beside the program's.
#include <string>

#include "Forms.h"

namespace {

// Windows takes either slash between folders; elsewhere only PathDelim separates them.
#if defined(_WIN32)
const char* const Separators = "\\/";
#else
const char* const Separators = "/";
#endif

}  // namespace

std::string ApplicationTitle(const std::string& ExePath) {
  const auto Slash = ExePath.find_last_of(Separators);
  std::string Name = Slash == std::string::npos ? ExePath : ExePath.substr(Slash + 1);
  Name = Name.substr(0, Name.find('.'));
  for (size_t I = 1; I < Name.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Name[I]);
    if (C >= 'A' && C <= 'Z') Name[I] = static_cast<char>(C - 'A' + 'a');
  }
  return Name;
}

std::string ErrorBoxText(const std::string& ExceptionText) {
  if (!ExceptionText.empty() && static_cast<unsigned char>(ExceptionText.back()) > '.') return ExceptionText + ".";
  return ExceptionText;
}

std::string ParentFolder(const std::string& Folder) {
  // Drop the trailing separators, then the last folder's name, whatever its length.
  std::string Path = Folder;
  while (Path.size() > 1 && Path.find_last_of(Separators) == Path.size() - 1) Path.pop_back();
  const auto Slash = Path.find_last_of(Separators);
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string ProgramLevelsFolder(const std::string& ExeFolder) { return ParentFolder(ExeFolder) + "Levels" + PathDelim; }
