// The player's levels in a system install: the shipped levels copied into the player's own folder, never over a file
// already there.
#include "PlayerLevels.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "LevelGrid.h"

namespace {

class TFd {
 public:
  explicit TFd(int Fd) : Fd(Fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
  int Get() const { return Fd; }
  void Close(const std::string& Path) {
    const int Old = Fd;
    Fd = -1;
    if (::close(Old) != 0 && errno != EINTR) throw InOutErrorFromSystem(errno, Path);
  }

 private:
  int Fd;
};

// Makes Folder and the folders above it that are missing, as mkdir -p does.
void MakeFolders(const std::string& Folder) {
  for (size_t End = 1; End <= Folder.size(); ++End) {
    if (End < Folder.size() && Folder[End] != '/') continue;
    const std::string Part = Folder.substr(0, End);
    if (::mkdir(Part.c_str(), 0777) != 0 && errno != EEXIST) throw InOutErrorFromSystem(errno, Part);
  }
  struct stat St;
  if (::stat(Folder.c_str(), &St) != 0) throw InOutErrorFromSystem(errno, Folder);
  if (!S_ISDIR(St.st_mode)) throw InOutErrorFromSystem(ENOTDIR, Folder);
}

std::vector<unsigned char> ReadWhole(const std::string& Path) {
  TFd File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  if (File.Get() < 0) throw InOutErrorFromSystem(errno, Path);
  std::vector<unsigned char> Bytes;
  unsigned char Buffer[4096];
  for (;;) {
    const ssize_t N = ::read(File.Get(), Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) throw InOutErrorFromSystem(errno, Path);
    if (N == 0) break;
    Bytes.insert(Bytes.end(), Buffer, Buffer + N);
  }
  File.Close(Path);
  return Bytes;
}

// Copies From to To unless To is there. The copy is written whole under a temporary name and then linked to its
// name, which fails rather than replaces when a file of that name has come meanwhile: a level cut short by a full
// disk or a crash never stands under a shipped level's name, where it would count as the player's from then on.
void CopyUnlessThere(const std::string& From, const std::string& Folder, const std::string& Name) {
  const std::string To = Folder + Name;
  struct stat St;
  if (::lstat(To.c_str(), &St) == 0) return;
  if (errno != ENOENT) throw InOutErrorFromSystem(errno, To);

  const std::vector<unsigned char> Bytes = ReadWhole(From);
  std::string Temp = Folder + ".coilcopy-XXXXXX";
  TFd File(::mkostemp(Temp.data(), O_CLOEXEC));
  if (File.Get() < 0) throw InOutErrorFromSystem(errno, To);
  try {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    if (::fchmod(File.Get(), 0666 & ~Mask) != 0) throw InOutErrorFromSystem(errno, To);
    for (size_t Done = 0; Done < Bytes.size();) {
      const ssize_t N = ::write(File.Get(), Bytes.data() + Done, Bytes.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) throw InOutErrorFromSystem(errno, To);
      if (N == 0) throw InOutError(ioDiskFull);
      Done += static_cast<size_t>(N);
    }
    if (::fsync(File.Get()) != 0) throw InOutErrorFromSystem(errno, To);
    File.Close(To);
    if (::link(Temp.c_str(), To.c_str()) != 0 && errno != EEXIST) throw InOutErrorFromSystem(errno, To);
  } catch (...) {
    ::unlink(Temp.c_str());
    throw;
  }
  ::unlink(Temp.c_str());
}

}  // namespace

std::string PlayerDataHome() {
  const char* Data = std::getenv("XDG_DATA_HOME");
  if (Data && Data[0] == '/') return Data;
  std::string Home;
  if (const char* Env = std::getenv("HOME"); Env && Env[0] == '/') {
    Home = Env;
  } else if (const passwd* User = ::getpwuid(::getuid()); User && User->pw_dir && User->pw_dir[0] == '/') {
    Home = User->pw_dir;
  } else {
    // No home anywhere: the player's folder would be relative to wherever the program was started.
    throw InOutErrorFromSystem(ENOENT, "/");
  }
  while (Home.size() > 1 && Home.back() == '/') Home.pop_back();
  return (Home == "/" ? "" : Home) + "/.local/share";
}

std::string PlayerLevelsFolder(const std::string& ProgramLevels, const std::string& DataHome) {
  if (::access(ProgramLevels.c_str(), W_OK) == 0 || errno == ENOENT || errno == ENOTDIR) return ProgramLevels;

  const std::string Folder = DataHome + "/coilrun/Levels/";
  MakeFolders(Folder.substr(0, Folder.size() - 1));
  DIR* Dir = ::opendir(ProgramLevels.c_str());
  if (!Dir) throw InOutErrorFromSystem(errno, ProgramLevels);
  std::vector<std::string> Names;
  errno = 0;
  while (const dirent* Entry = ::readdir(Dir)) {
    const std::string Name = Entry->d_name;
    if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".dat") == 0) Names.push_back(Name);
    errno = 0;
  }
  const int ReadError = errno;
  ::closedir(Dir);
  if (ReadError != 0) throw InOutErrorFromSystem(ReadError, ProgramLevels);
  for (const std::string& Name : Names) {
    struct stat St;
    const std::string From = ProgramLevels + Name;
    if (::stat(From.c_str(), &St) != 0) throw InOutErrorFromSystem(errno, From);
    if (!S_ISREG(St.st_mode)) continue;
    CopyUnlessThere(From, Folder, Name);
  }
  return Folder;
}
