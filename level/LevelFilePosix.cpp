// Reading and writing level files with POSIX calls, and mapping errno to the level file's error codes.
#include "LevelGrid.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every path out of a load or save; the success path closes it itself to see the result.
class TFileHandle {
 public:
  explicit TFileHandle(int Fd = -1) : Fd(Fd) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() {
    if (Fd >= 0) ::close(Fd);
  }
  int Get() const { return Fd; }
  // Closes now; a failing close is reported as code 1, whatever the system's number.
  void Close() {
    int Old = Fd;
    Fd = -1;
    if (::close(Old) != 0 && errno != EINTR) throw InOutError(ioCloseFailed);
  }

 private:
  int Fd;
};

std::string FolderOf(const std::string& Path) {
  auto Slash = Path.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

bool IsFolder(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Reads up to Size bytes, fewer only at the end of the file.
ssize_t ReadFully(int Fd, unsigned char* Buffer, size_t Size) {
  size_t Done = 0;
  while (Done < Size) {
    ssize_t N = ::read(Fd, Buffer + Done, Size - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return -1;
    if (N == 0) break;
    Done += static_cast<size_t>(N);
  }
  return static_cast<ssize_t>(Done);
}

void WriteFully(int Fd, const unsigned char* Buffer, size_t Size, const std::string& Path) {
  size_t Done = 0;
  while (Done < Size) {
    ssize_t N = ::write(Fd, Buffer + Done, Size - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) throw InOutErrorFromSystem(errno, Path);
    if (N == 0) throw InOutError(ioDiskFull);
    Done += static_cast<size_t>(N);
  }
}

mode_t CurrentUmask() {
#if defined(__EMSCRIPTEN__)
  // The browser's file system applies no mask of its own and reports 0777, which would make every new level
  // unreadable.
  return 0;
#endif
  mode_t Mask = ::umask(0);
  ::umask(Mask);
  return Mask;
}

// The browser's file system in memory takes names of any length; the level's name is refused as on the systems its
// file may move to, never cut short.
void CheckNameLengths(const std::string& Path) {
#if defined(__EMSCRIPTEN__)
  if (Path.size() >= PATH_MAX) throw InOutError(ioInvalidFilename);
  size_t Start = 0;
  while (Start <= Path.size()) {
    size_t End = Path.find('/', Start);
    if (End == std::string::npos) End = Path.size();
    if (End - Start > NAME_MAX) throw InOutError(ioInvalidFilename);
    Start = End + 1;
  }
#else
  (void)Path;
#endif
}

// Linux's own path look-up gives up after this many links, and so does a save that follows them.
constexpr int MostLinksFollowed = 40;

// Where a link's text leads: a relative one starts in the link's own folder. Kept as text, never shortened by
// dropping "x/..": x may itself be a link to a folder elsewhere, and ".." leaves where the system finds x.
std::string LinkTarget(const std::string& Link) {
  std::string Text(256, '\0');
  for (;;) {
    ssize_t N = ::readlink(Link.c_str(), Text.data(), Text.size());
    if (N < 0) throw InOutErrorFromSystem(errno, Link);
    if (static_cast<size_t>(N) < Text.size()) {
      Text.resize(static_cast<size_t>(N));
      break;
    }
    Text.resize(Text.size() * 2);
  }
  if (!Text.empty() && Text[0] == '/') return Text;
  std::string Folder = FolderOf(Link);
  return Folder.back() == '/' ? Folder + Text : Folder + '/' + Text;
}

// The file a save replaces: Path itself, or the file at the end of the links it names, so that a level linked
// into a folder from elsewhere is saved where it lives and the link stays. Exists is false for a new file.
struct TSaveTarget {
  std::string Path;
  bool Exists = false;
  struct stat St {};
};

TSaveTarget FollowLinks(const std::string& Path) {
  TSaveTarget Target{Path};
  for (int Followed = 0;; ++Followed) {
    if (::lstat(Target.Path.c_str(), &Target.St) != 0) {
      if (errno == ENOENT && Followed == 0) return Target;
      // A link that leads nowhere stops the save rather than making a file where it points: that place is most
      // likely on a disk or in a synced folder that is not there right now. It reads as the missing file it is.
      throw InOutErrorFromSystem(errno, Target.Path);
    }
    if (!S_ISLNK(Target.St.st_mode)) break;
    if (Followed == MostLinksFollowed) throw InOutErrorFromSystem(ELOOP, Path);
    Target.Path = LinkTarget(Target.Path);
  }
  Target.Exists = true;
  return Target;
}

// Makes a rename in Folder last: until the folder itself is on the disk, a power cut can undo the rename and bring
// the old level back after the save said it was done.
void SyncFolder(const std::string& Folder) {
  TFileHandle Handle(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Handle.Get() < 0) throw InOutErrorFromSystem(errno, Folder);
  if (::fsync(Handle.Get()) != 0) throw InOutErrorFromSystem(errno, Folder);
  Handle.Close();
}

}  // namespace

EInOutError InOutErrorFromSystem(int Errno, const std::string& Path) {
  switch (Errno) {
    case ENOENT: return InOutError(IsFolder(FolderOf(Path)) ? ioFileNotFound : ioInvalidFilename);
    case ENOTDIR:
    case ENAMETOOLONG:
    // Links that lead round in a circle name no file, as a name with a file where a folder should be names none.
    case ELOOP: return InOutError(ioInvalidFilename);
    case EMFILE:
    case ENFILE: return InOutError(ioTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return InOutError(ioAccessDenied);
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return InOutError(ioDiskFull);
    // The system's own number, whatever it is: EIO (5) must read "I/O error 5", not "File access denied".
    default: return {Errno, "I/O error " + std::to_string(Errno)};
  }
}

void LoadLevel(const std::string& Path, TLevelGrid& Grid) {
  CheckNameLengths(Path);
  // Refused before opening: opening a device can act on it, and open() fails on a socket with a number that reads as
  // "I/O error 6". A path that cannot be looked up is left to open(), whose errno names the cause.
  struct stat St;
  if (::stat(Path.c_str(), &St) == 0 && !S_ISREG(St.st_mode)) throw InOutError(ioAccessDenied);

  // Non-blocking so that a FIFO put in the file's place since the look-up is refused below instead of hanging the open.
  TFileHandle File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (File.Get() < 0) throw InOutErrorFromSystem(errno, Path);
  if (::fstat(File.Get(), &St) != 0) throw InOutErrorFromSystem(errno, Path);
  if (!S_ISREG(St.st_mode)) throw InOutError(ioAccessDenied);

  unsigned char Bytes[LevelFileSize];
  ssize_t N = ReadFully(File.Get(), Bytes, sizeof Bytes);
  if (N < 0) throw InOutErrorFromSystem(errno, Path);
  if (N < LevelFileSize) throw InOutError(ioReadBeyondEnd);
  File.Close();

  TLevelGrid Loaded;
  DecodeLevel(Bytes, Loaded);
  Grid = Loaded;
}

void SaveLevel(const std::string& Path, const TLevelGrid& Grid) {
  CheckNameLengths(Path);
  const TSaveTarget Target = FollowLinks(Path);
  if (Target.Exists && !S_ISREG(Target.St.st_mode)) throw InOutError(ioAccessDenied);
  // The rename below replaces a file whatever its own permissions say, wherever the folder may be written. A file the
  // user could not open for writing (made read-only by them, or another's) is refused as that open would refuse it;
  // root may write any file, and may replace this one too.
  if (Target.Exists && ::access(Target.Path.c_str(), W_OK) != 0) throw InOutErrorFromSystem(errno, Target.Path);

  // Made in the target's folder, so that the rename stays on one file system. A short fixed name, so that a
  // target name near the system's limit does not make the temporary one too long.
  const std::string Folder = FolderOf(Target.Path);
  std::string TempPath = Folder + "/.coilsave-XXXXXX";
  TFileHandle File(::mkostemp(TempPath.data(), O_CLOEXEC));
  if (File.Get() < 0) throw InOutErrorFromSystem(errno, Target.Path);

  try {
    mode_t Mode = Target.Exists ? (Target.St.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(File.Get(), Mode) != 0) throw InOutErrorFromSystem(errno, Target.Path);
    unsigned char Bytes[LevelFileSize];
    EncodeLevel(Grid, Bytes);
    WriteFully(File.Get(), Bytes, sizeof Bytes, Target.Path);
    if (::fsync(File.Get()) != 0) throw InOutErrorFromSystem(errno, Target.Path);
    File.Close();
    if (::rename(TempPath.c_str(), Target.Path.c_str()) != 0) throw InOutErrorFromSystem(errno, Target.Path);
  } catch (...) {
    ::unlink(TempPath.c_str());
    throw;
  }
  // After the rename the new level stands at the target whatever happens here; a failure is still raised, as the
  // save has not been made to last, and saving again is the way to find out whether it can be.
  SyncFolder(Folder);
}
