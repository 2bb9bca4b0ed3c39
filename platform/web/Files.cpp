// The page's file system: folders and files in the program's memory behind the system calls the C library makes
// (open, read, rename, ...), and the few calls the page's storage code makes to mirror the Levels folder in the
// browser's storage. It takes the place of Emscripten's own, whose script is a seventh of what a phone fetches.
// One user, no links, no devices: what the level file and the folder listing rely on behaves as on Linux.
#include <dirent.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <wasi/api.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "EmbeddedFiles.h"

EM_JS(void, coil_files_print, (int Fd, const char* Text, int Length), {
  (Fd === 1 ? out : err)(UTF8ToString(Text, Length));
});

namespace {

struct TNode;

// A counted hold on a node: a file stays while a folder lists it or a descriptor has it open. Counted here rather
// than by shared_ptr, whose release is a call through a pointer that the page's pausing code must then allow for.
class PNode {
 public:
  PNode() = default;
  PNode(TNode* Node);
  PNode(const PNode& Other) : PNode(Other.Node) {}
  PNode& operator=(PNode Other) {
    std::swap(Node, Other.Node);
    return *this;
  }
  ~PNode();
  TNode* operator->() const { return Node; }
  TNode& operator*() const { return *Node; }
  TNode* get() const { return Node; }
  explicit operator bool() const { return Node != nullptr; }
  bool operator==(const PNode& Other) const { return Node == Other.Node; }
  bool operator!=(const PNode& Other) const { return Node != Other.Node; }

 private:
  TNode* Node = nullptr;
};

struct TNode {
  int Holds = 0;
  bool Folder = false;
  mode_t Mode = 0;
  double Time = 0;  // last change, milliseconds since 1970
  ino_t Ino = 0;
  std::vector<unsigned char> Bytes;
  std::vector<std::pair<std::string, PNode>> Entries;
  TNode* Parent = nullptr;  // null once taken out of its folder
};

PNode::PNode(TNode* Node) : Node(Node) {
  if (Node) ++Node->Holds;
}

PNode::~PNode() {
  if (Node && --Node->Holds == 0) delete Node;
}

struct TOpenFile {
  PNode Node;  // null while the descriptor is free
  int Flags = 0;
  long long Pos = 0;
  // A folder's names as they stood at the first read of it: removing entries while listing skips none.
  std::vector<std::string> Listed;
};

constexpr int MostOpen = 64;

// Reached through Files() rather than as globals, so that the first file call, from whichever static constructor,
// finds them built.
struct TFiles {
  PNode Root, Cwd;
  TOpenFile Open[MostOpen];  // by descriptor; 0 to 2 are the console's
  std::string Pending[3];  // standard output and error, up to their next line end
  ino_t LastIno = 0;
};

TFiles& Files() {
  static TFiles State;
  return State;
}

PNode NewNode(bool Folder, mode_t Mode) {
  PNode Node(new TNode);
  Node->Folder = Folder;
  Node->Mode = Mode & 07777;
  Node->Time = emscripten_date_now();
  Node->Ino = ++Files().LastIno;
  return Node;
}

PNode Child(const TNode& Folder, const std::string& Name) {
  for (const auto& E : Folder.Entries)
    if (E.first == Name) return E.second;
  return nullptr;
}

void Attach(const PNode& Folder, const std::string& Name, const PNode& Node) {
  Node->Parent = Folder.get();
  Folder->Time = emscripten_date_now();
  for (auto& E : Folder->Entries)
    if (E.first == Name) {
      E.second->Parent = nullptr;
      E.second = Node;
      return;
    }
  Folder->Entries.emplace_back(Name, Node);
}

void Detach(TNode& Folder, const std::string& Name) {
  for (size_t K = 0; K < Folder.Entries.size(); ++K)
    if (Folder.Entries[K].first == Name) {
      Folder.Entries[K].second->Parent = nullptr;
      Folder.Entries.erase(Folder.Entries.begin() + static_cast<std::ptrdiff_t>(K));
      Folder.Time = emscripten_date_now();
      return;
    }
}

// A folder taken out of the tree (and the root) has the root above it.
PNode ParentOf(const PNode& Node) { return Node->Parent ? PNode(Node->Parent) : Files().Root; }

void Start();

TOpenFile* OpenFile(int Fd) {
  if (Fd < 3 || Fd >= MostOpen || !Files().Open[Fd].Node) return nullptr;
  return &Files().Open[Fd];
}

// Where a path leads: the folder that holds its last name, that name ("" for "/", "." or ".."), and the node
// there if any. Folder is null when the path fails before its last name.
struct TWhere {
  PNode Folder;
  std::string Name;
  PNode Node;
  bool Slash = false;  // the path ends in "/": it must name a folder
};

int Find(int DirFd, const char* Path, TWhere& W) {
  Start();
  if (!Path || !*Path) return ENOENT;
  if (std::strlen(Path) >= PATH_MAX) return ENAMETOOLONG;
  TFiles& F = Files();
  PNode At = F.Cwd;
  if (Path[0] == '/') {
    At = F.Root;
  } else if (DirFd != AT_FDCWD) {
    const TOpenFile* Dir = OpenFile(DirFd);
    if (!Dir) return EBADF;
    At = Dir->Node;
    if (!At->Folder) return ENOTDIR;
  }
  W.Slash = Path[std::strlen(Path) - 1] == '/';
  for (const char* P = Path;;) {
    while (*P == '/') ++P;
    const char* End = P;
    while (*End && *End != '/') ++End;
    if (End == P) break;  // nothing but slashes: the path is the root
    if (End - P > NAME_MAX) return ENAMETOOLONG;
    const std::string Name(P, End);
    const char* After = End;
    while (*After == '/') ++After;
    PNode Next = Name == "." ? At : Name == ".." ? ParentOf(At) : Child(*At, Name);
    if (!*After) {
      if (Name == "." || Name == "..") {
        W.Folder = ParentOf(Next);
        W.Node = Next;
      } else {
        W.Folder = At;
        W.Name = Name;
        W.Node = Next;
      }
      if (W.Node && W.Slash && !W.Node->Folder) return ENOTDIR;
      return 0;
    }
    if (!Next) return ENOENT;
    if (!Next->Folder) return ENOTDIR;
    At = Next;
    P = End;
  }
  W.Folder = ParentOf(At);
  W.Node = At;
  return 0;
}

// A path that must name something that is there.
int FindNode(int DirFd, const char* Path, PNode& Node) {
  TWhere W;
  if (int E = Find(DirFd, Path, W)) return E;
  if (!W.Node) return ENOENT;
  Node = W.Node;
  return 0;
}

PNode MakeFolders(const std::string& Path) {
  PNode At = Files().Root;
  for (size_t P = 0; P < Path.size();) {
    size_t End = Path.find('/', P);
    if (End == std::string::npos) End = Path.size();
    if (End > P) {
      const std::string Name = Path.substr(P, End - P);
      PNode Next = Child(*At, Name);
      if (!Next) {
        Next = NewNode(true, 0777);
        Attach(At, Name, Next);
      }
      if (!Next->Folder) return nullptr;
      At = Next;
    }
    P = End + 1;
  }
  return At;
}

void Start() {
  TFiles& F = Files();
  if (F.Root) return;
  F.Root = NewNode(true, 0777);
  F.Cwd = F.Root;
  MakeFolders("/tmp");
  MakeFolders("/home/web_user");
  if (&CoilEmbeddedCount == nullptr) return;
  for (int K = 0; K < CoilEmbeddedCount; ++K) {
    const std::string Path = CoilEmbeddedFiles[K].Path;
    const size_t Slash = Path.find_last_of('/');
    PNode Folder = MakeFolders(Path.substr(0, Slash));
    PNode File = NewNode(false, 0644);
    File->Bytes.assign(CoilEmbeddedFiles[K].Bytes, CoilEmbeddedFiles[K].Bytes + CoilEmbeddedFiles[K].Size);
    Attach(Folder, Path.substr(Slash + 1), File);
  }
}

int NewFd(const PNode& Node, int Flags) {
  TOpenFile* Open = Files().Open;
  for (int Fd = 3; Fd < MostOpen; ++Fd)
    if (!Open[Fd].Node) {
      Open[Fd].Node = Node;
      Open[Fd].Flags = Flags;
      Open[Fd].Pos = 0;
      Open[Fd].Listed.clear();
      return Fd;
    }
  return -EMFILE;
}

bool CanRead(int Flags) { return (Flags & O_ACCMODE) != O_WRONLY; }
bool CanWrite(int Flags) { return (Flags & O_ACCMODE) != O_RDONLY; }

long OpenAt(long DirFd, long Path, long Flags, mode_t Mode) {
  TWhere W;
  if (int E = Find(static_cast<int>(DirFd), reinterpret_cast<const char*>(Path), W)) return -E;
  PNode Node = W.Node;
  if (!Node) {
    if (!(Flags & O_CREAT)) return -ENOENT;
    if (W.Slash) return -EISDIR;
    Node = NewNode(false, Mode);
    Attach(W.Folder, W.Name, Node);
  } else {
    if ((Flags & O_CREAT) && (Flags & O_EXCL)) return -EEXIST;
    if (Node->Folder && (CanWrite(static_cast<int>(Flags)) || (Flags & O_TRUNC))) return -EISDIR;
    if (!Node->Folder && (Flags & O_DIRECTORY)) return -ENOTDIR;
    if (!Node->Folder && (Flags & O_TRUNC) && CanWrite(static_cast<int>(Flags))) {
      Node->Bytes.clear();
      Node->Time = emscripten_date_now();
    }
  }
  return NewFd(Node, static_cast<int>(Flags));
}

mode_t ModeArg(long Flags, va_list Args) {
  return (Flags & O_CREAT) ? static_cast<mode_t>(va_arg(Args, int)) : 0;
}

void Fill(const TNode& Node, struct stat* St) {
  std::memset(St, 0, sizeof *St);
  St->st_dev = 1;
  St->st_ino = Node.Ino;
  St->st_mode = (Node.Folder ? S_IFDIR : S_IFREG) | Node.Mode;
  St->st_nlink = Node.Folder ? 2 : 1;
  St->st_size = Node.Folder ? 4096 : static_cast<off_t>(Node.Bytes.size());
  St->st_blksize = 4096;
  St->st_blocks = (St->st_size + 511) / 512;
  const long long Ms = static_cast<long long>(Node.Time);
  St->st_mtim.tv_sec = static_cast<time_t>(Ms / 1000);
  St->st_mtim.tv_nsec = static_cast<long>(Ms % 1000) * 1000000;
  St->st_atim = St->st_ctim = St->st_mtim;
}

long StatAt(long DirFd, long Path, long Buffer) {
  PNode Node;
  if (int E = FindNode(static_cast<int>(DirFd), reinterpret_cast<const char*>(Path), Node)) return -E;
  Fill(*Node, reinterpret_cast<struct stat*>(Buffer));
  return 0;
}

bool Inside(const PNode& Node, const PNode& Folder) {
  for (PNode At = Folder; At; At = At == Files().Root ? nullptr : ParentOf(At))
    if (At == Node) return true;
  return false;
}

long Remove(long DirFd, long Path, bool Folder) {
  TWhere W;
  if (int E = Find(static_cast<int>(DirFd), reinterpret_cast<const char*>(Path), W)) return -E;
  if (!W.Node) return -ENOENT;
  if (W.Name.empty()) return W.Node == Files().Root ? -EBUSY : -EINVAL;
  if (Folder && !W.Node->Folder) return -ENOTDIR;
  if (!Folder && W.Node->Folder) return -EISDIR;
  if (Folder && !W.Node->Entries.empty()) return -ENOTEMPTY;
  Detach(*W.Folder, W.Name);
  return 0;
}

long ChangeMode(const PNode& Node, long Mode) {
  Node->Mode = static_cast<mode_t>(Mode) & 07777;
  return 0;
}

// Standard output and error go to the page's console a line at a time.
void Print(int Fd, const unsigned char* Bytes, size_t Size) {
  std::string& Line = Files().Pending[Fd];
  for (size_t K = 0; K < Size; ++K) {
    if (Bytes[K] == '\n' || Bytes[K] == 0) {
      coil_files_print(Fd, Line.data(), static_cast<int>(Line.size()));
      Line.clear();
    } else {
      Line += static_cast<char>(Bytes[K]);
    }
  }
}

}  // namespace

extern "C" {

long __syscall_open(long Path, long Flags, ...) {
  va_list Args;
  va_start(Args, Flags);
  const mode_t Mode = ModeArg(Flags, Args);
  va_end(Args);
  return OpenAt(AT_FDCWD, Path, Flags, Mode);
}

long __syscall_openat(long DirFd, long Path, long Flags, ...) {
  va_list Args;
  va_start(Args, Flags);
  const mode_t Mode = ModeArg(Flags, Args);
  va_end(Args);
  return OpenAt(DirFd, Path, Flags, Mode);
}

__wasi_errno_t __wasi_fd_close(__wasi_fd_t Fd) {
  if (Fd < 3) return 0;
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (!F) return EBADF;
  *F = TOpenFile{};
  return 0;
}

__wasi_errno_t __wasi_fd_read(__wasi_fd_t Fd, const __wasi_iovec_t* Iovs, size_t Count, __wasi_size_t* Read) {
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (Fd < 3) {
    *Read = 0;
    return 0;
  }
  if (!F || !CanRead(F->Flags)) return EBADF;
  if (F->Node->Folder) return EISDIR;
  const std::vector<unsigned char>& Bytes = F->Node->Bytes;
  size_t Done = 0;
  for (size_t K = 0; K < Count; ++K) {
    const long long Left = static_cast<long long>(Bytes.size()) - F->Pos;
    if (Left <= 0) break;
    const size_t N = std::min(Iovs[K].buf_len, static_cast<size_t>(Left));
    std::memcpy(Iovs[K].buf, Bytes.data() + F->Pos, N);
    F->Pos += static_cast<long long>(N);
    Done += N;
  }
  *Read = Done;
  return 0;
}

__wasi_errno_t __wasi_fd_write(__wasi_fd_t Fd, const __wasi_ciovec_t* Iovs, size_t Count, __wasi_size_t* Written) {
  size_t Done = 0;
  if (Fd == 1 || Fd == 2) {
    for (size_t K = 0; K < Count; ++K) {
      Print(static_cast<int>(Fd), Iovs[K].buf, Iovs[K].buf_len);
      Done += Iovs[K].buf_len;
    }
    *Written = Done;
    return 0;
  }
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (!F || !CanWrite(F->Flags)) return EBADF;
  std::vector<unsigned char>& Bytes = F->Node->Bytes;
  if (F->Flags & O_APPEND) F->Pos = static_cast<long long>(Bytes.size());
  for (size_t K = 0; K < Count; ++K) {
    const size_t N = Iovs[K].buf_len;
    if (static_cast<size_t>(F->Pos) + N > Bytes.size()) Bytes.resize(static_cast<size_t>(F->Pos) + N);
    std::memcpy(Bytes.data() + F->Pos, Iovs[K].buf, N);
    F->Pos += static_cast<long long>(N);
    Done += N;
  }
  if (Done) F->Node->Time = emscripten_date_now();
  *Written = Done;
  return 0;
}

__wasi_errno_t __wasi_fd_seek(__wasi_fd_t Fd, __wasi_filedelta_t Offset, __wasi_whence_t Whence,
                              __wasi_filesize_t* At) {
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (Fd < 3) return ESPIPE;
  if (!F) return EBADF;
  long long Base = 0;
  if (Whence == __WASI_WHENCE_CUR) Base = F->Pos;
  else if (Whence == __WASI_WHENCE_END) Base = static_cast<long long>(F->Node->Bytes.size());
  else if (Whence != __WASI_WHENCE_SET) return EINVAL;
  if (Base + Offset < 0) return EINVAL;
  F->Pos = Base + Offset;
  if (F->Pos == 0) F->Listed.clear();
  *At = static_cast<__wasi_filesize_t>(F->Pos);
  return 0;
}

// Everything is in memory already; the page's storage code makes a save last (see PersistLevels).
__wasi_errno_t __wasi_fd_sync(__wasi_fd_t Fd) { return Fd < 3 || OpenFile(static_cast<int>(Fd)) ? 0 : EBADF; }

__wasi_errno_t __wasi_fd_fdstat_get(__wasi_fd_t Fd, __wasi_fdstat_t* Stat) {
  std::memset(Stat, 0, sizeof *Stat);
  if (Fd < 3) {
    Stat->fs_filetype = __WASI_FILETYPE_CHARACTER_DEVICE;
    return 0;
  }
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (!F) return EBADF;
  Stat->fs_filetype = F->Node->Folder ? __WASI_FILETYPE_DIRECTORY : __WASI_FILETYPE_REGULAR_FILE;
  Stat->fs_rights_base = __WASI_RIGHTS_FD_SEEK | __WASI_RIGHTS_FD_TELL;
  if (F->Flags & O_APPEND) Stat->fs_flags = __WASI_FDFLAGS_APPEND;
  return 0;
}

long __syscall_fstat64(long Fd, long Buffer) {
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (!F) {
    if (Fd < 0 || Fd > 2) return -EBADF;
    std::memset(reinterpret_cast<struct stat*>(Buffer), 0, sizeof(struct stat));
    reinterpret_cast<struct stat*>(Buffer)->st_mode = S_IFCHR | 0666;
    return 0;
  }
  Fill(*F->Node, reinterpret_cast<struct stat*>(Buffer));
  return 0;
}

long __syscall_stat64(long Path, long Buffer) { return StatAt(AT_FDCWD, Path, Buffer); }
// There are no links: a link's own status is its file's.
long __syscall_lstat64(long Path, long Buffer) { return StatAt(AT_FDCWD, Path, Buffer); }
long __syscall_fstatat64(long DirFd, long Path, long Buffer, long) { return StatAt(DirFd, Path, Buffer); }

long __syscall_getdents64(long Fd, long Buffer, long Size) {
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (!F) return -EBADF;
  if (!F->Node->Folder) return -ENOTDIR;
  if (F->Pos == 0 && F->Listed.empty()) {
    F->Listed = {".", ".."};
    for (const auto& E : F->Node->Entries) F->Listed.push_back(E.first);
  }
  char* Out = reinterpret_cast<char*>(Buffer);
  long Done = 0;
  while (static_cast<size_t>(F->Pos) < F->Listed.size()) {
    const std::string& Name = F->Listed[static_cast<size_t>(F->Pos)];
    const size_t Length = (offsetof(struct dirent, d_name) + Name.size() + 1 + 7) & ~size_t{7};
    if (Done + static_cast<long>(Length) > Size) {
      if (Done == 0) return -EINVAL;
      break;
    }
    PNode Node = Name == "." ? F->Node : Name == ".." ? ParentOf(F->Node) : Child(*F->Node, Name);
    auto* D = reinterpret_cast<struct dirent*>(Out + Done);
    D->d_ino = Node ? Node->Ino : 0;
    D->d_off = F->Pos + 1;
    D->d_reclen = static_cast<unsigned short>(Length);
    D->d_type = !Node ? DT_UNKNOWN : Node->Folder ? DT_DIR : DT_REG;
    std::memcpy(D->d_name, Name.c_str(), Name.size() + 1);
    Done += static_cast<long>(Length);
    ++F->Pos;
  }
  return Done;
}

long __syscall_rename(long OldPath, long NewPath) {
  TWhere From, To;
  if (int E = Find(AT_FDCWD, reinterpret_cast<const char*>(OldPath), From)) return -E;
  if (!From.Node) return -ENOENT;
  if (int E = Find(AT_FDCWD, reinterpret_cast<const char*>(NewPath), To)) return -E;
  if (From.Name.empty() || To.Name.empty()) return -EBUSY;
  if (To.Slash && !From.Node->Folder) return -ENOTDIR;
  if (From.Node == To.Node) return 0;
  if (To.Node) {
    if (From.Node->Folder && !To.Node->Folder) return -ENOTDIR;
    if (!From.Node->Folder && To.Node->Folder) return -EISDIR;
    if (To.Node->Folder && !To.Node->Entries.empty()) return -ENOTEMPTY;
  }
  if (From.Node->Folder && Inside(From.Node, To.Folder)) return -EINVAL;
  PNode Node = From.Node;
  Detach(*From.Folder, From.Name);
  Attach(To.Folder, To.Name, Node);
  return 0;
}

long __syscall_unlink(long Path) { return Remove(AT_FDCWD, Path, false); }
long __syscall_rmdir(long Path) { return Remove(AT_FDCWD, Path, true); }
long __syscall_unlinkat(long DirFd, long Path, long Flags) { return Remove(DirFd, Path, Flags & AT_REMOVEDIR); }

long __syscall_mkdir(long Path, long Mode) {
  TWhere W;
  if (int E = Find(AT_FDCWD, reinterpret_cast<const char*>(Path), W)) return -E;
  if (W.Node) return -EEXIST;
  Attach(W.Folder, W.Name, NewNode(true, static_cast<mode_t>(Mode)));
  return 0;
}

long __syscall_chmod(long Path, long Mode) {
  PNode Node;
  if (int E = FindNode(AT_FDCWD, reinterpret_cast<const char*>(Path), Node)) return -E;
  return ChangeMode(Node, Mode);
}

long __syscall_fchmod(long Fd, long Mode) {
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  return F ? ChangeMode(F->Node, Mode) : -EBADF;
}

long __syscall_fchmodat(long DirFd, long Path, long Mode, ...) {
  PNode Node;
  if (int E = FindNode(static_cast<int>(DirFd), reinterpret_cast<const char*>(Path), Node)) return -E;
  return ChangeMode(Node, Mode);
}

// One user, who may do anything, as root may on Linux: whatever is there may be read, written and searched.
long __syscall_faccessat(long DirFd, long Path, long, long) {
  PNode Node;
  if (int E = FindNode(static_cast<int>(DirFd), reinterpret_cast<const char*>(Path), Node)) return -E;
  return 0;
}

long __syscall_readlink(long Path, long, long) {
  PNode Node;
  if (int E = FindNode(AT_FDCWD, reinterpret_cast<const char*>(Path), Node)) return -E;
  return -EINVAL;
}

long __syscall_chdir(long Path) {
  PNode Node;
  if (int E = FindNode(AT_FDCWD, reinterpret_cast<const char*>(Path), Node)) return -E;
  if (!Node->Folder) return -ENOTDIR;
  Files().Cwd = Node;
  return 0;
}

long __syscall_getcwd(long Buffer, long Size) {
  Start();
  TFiles& F = Files();
  std::string Path;
  for (PNode At = F.Cwd; At != F.Root; At = ParentOf(At)) {
    PNode Up = ParentOf(At);
    std::string Name;
    for (const auto& E : Up->Entries)
      if (E.second == At) Name = E.first;
    if (Name.empty()) return -ENOENT;  // removed since
    Path = "/" + Name + Path;
  }
  if (Path.empty()) Path = "/";
  if (Size <= 0) return -EINVAL;
  if (Path.size() + 1 > static_cast<size_t>(Size)) return -ERANGE;
  std::memcpy(reinterpret_cast<char*>(Buffer), Path.c_str(), Path.size() + 1);
  return static_cast<long>(Path.size() + 1);
}

long __syscall_fcntl64(long Fd, long Command, ...) {
  TOpenFile* F = OpenFile(static_cast<int>(Fd));
  if (!F && (Fd < 0 || Fd > 2)) return -EBADF;
  switch (Command) {
    case F_GETFD: return F && (F->Flags & O_CLOEXEC) ? FD_CLOEXEC : 0;
    case F_SETFD:
    case F_SETFL: return 0;
    case F_GETFL: return F ? F->Flags : O_RDWR;
    default: return -EINVAL;
  }
}

long __syscall_ioctl(long Fd, long Request, ...) {
  // The console takes a line at a time, as a terminal would.
  if (Fd >= 0 && Fd <= 2 && Request == TIOCGWINSZ) return 0;
  return OpenFile(static_cast<int>(Fd)) || (Fd >= 0 && Fd <= 2) ? -ENOTTY : -EBADF;
}

// ---- for the page's storage code ----

// The K-th file (not folder) in Folder, or null past the last.
EMSCRIPTEN_KEEPALIVE const char* CoilFileName(const char* Folder, int K) {
  PNode Node;
  if (FindNode(AT_FDCWD, Folder, Node) || !Node->Folder) return nullptr;
  for (const auto& E : Node->Entries)
    if (!E.second->Folder && K-- == 0) return E.first.c_str();
  return nullptr;
}

// A file's last change in milliseconds since 1970, or -1 where there is no file.
EMSCRIPTEN_KEEPALIVE double CoilFileTime(const char* Path) {
  PNode Node;
  if (FindNode(AT_FDCWD, Path, Node) || Node->Folder) return -1;
  return Node->Time;
}

// A file's size, or -1 where there is no file.
EMSCRIPTEN_KEEPALIVE int CoilFileSize(const char* Path) {
  PNode Node;
  if (FindNode(AT_FDCWD, Path, Node) || Node->Folder) return -1;
  return static_cast<int>(Node->Bytes.size());
}

// A file's bytes, valid until the next change to the files.
EMSCRIPTEN_KEEPALIVE const unsigned char* CoilFileBytes(const char* Path) {
  PNode Node;
  if (FindNode(AT_FDCWD, Path, Node) || Node->Folder) return nullptr;
  return Node->Bytes.data();
}

// Puts a file with its time: 0, or the system's error number.
EMSCRIPTEN_KEEPALIVE int CoilFileWrite(const char* Path, const unsigned char* Bytes, int Size, double Time) {
  TWhere W;
  if (int E = Find(AT_FDCWD, Path, W)) return E;
  if (W.Name.empty() || (W.Node && W.Node->Folder)) return EISDIR;
  PNode Node = W.Node;
  if (!Node) {
    Node = NewNode(false, 0666);
    Attach(W.Folder, W.Name, Node);
  }
  Node->Bytes.assign(Bytes, Bytes + Size);
  Node->Time = Time;
  return 0;
}

EMSCRIPTEN_KEEPALIVE int CoilFileRemove(const char* Path) {
  return static_cast<int>(-Remove(AT_FDCWD, reinterpret_cast<long>(Path), false));
}

EMSCRIPTEN_KEEPALIVE int CoilFileFolder(const char* Path) {
  Start();
  return MakeFolders(Path) ? 0 : ENOTDIR;
}

}  // extern "C"
