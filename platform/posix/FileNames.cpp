// The names of a folder's level files on a POSIX system, for the file list box.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "Forms.h"
#include "LevelGrid.h"

namespace {

// Deleters and the order are types rather than function pointers: a call through a pointer is, to the browser build's
// pause analysis, a call that might reach a handler, and would make every function on the way able to pause.
struct TDirCloser {
  void operator()(DIR* Dir) const { ::closedir(Dir); }
};

struct TFreer {
  void operator()(char* Memory) const { std::free(Memory); }
};

std::string Join(const std::string& Folder, const std::string& Name) {
  return Folder == "/" ? Folder + Name : Folder + "/" + Name;
}

bool MatchesMask(const std::string& Mask, const std::string& Name) {
  return ::fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0;
}

struct TLessIgnoringCase {
  bool operator()(const std::string& A, const std::string& B) const;
};

bool TLessIgnoringCase::operator()(const std::string& A, const std::string& B) const {
  auto Lower = [](unsigned char C) { return C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C; };
  for (size_t I = 0; I < A.size() && I < B.size(); ++I) {
    int X = Lower(static_cast<unsigned char>(A[I])), Y = Lower(static_cast<unsigned char>(B[I]));
    if (X != Y) return X < Y;
  }
  if (A.size() != B.size()) return A.size() < B.size();
  return A < B;  // names that differ only in case keep one order every time
}

}  // namespace

std::string CurrentFolder() {
  std::unique_ptr<char, TFreer> Path(::getcwd(nullptr, 0));
  return Path ? std::string(Path.get()) : std::string(".");
}

std::vector<std::string> ReadFileNames(const std::string& Folder, const std::string& Mask) {
  std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Folder.c_str()));
  if (!Dir) throw InOutErrorFromSystem(errno, Folder);
  std::vector<std::string> Found;
  for (;;) {
    errno = 0;
    const dirent* Entry = ::readdir(Dir.get());
    if (!Entry) {
      if (errno != 0) throw InOutErrorFromSystem(errno, Folder);
      break;
    }
    const std::string Name = Entry->d_name;
    // Hidden files (names starting with a dot, "." and ".." among them) are not listed.
    if (Name.empty() || Name[0] == '.' || !MatchesMask(Mask, Name)) continue;
    struct stat St;
    // Regular files only; a link counts as what it points to, and a dangling one as nothing.
    if (::stat(Join(Folder, Name).c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
    Found.push_back(Name);
  }
  std::sort(Found.begin(), Found.end(), TLessIgnoringCase());
  return Found;
}

bool DirectoryExists(const std::string& Folder) {
  struct stat St;
  return ::stat(Folder.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}
