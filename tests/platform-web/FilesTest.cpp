// The page's file system through the C library's own calls, as the level file and the folder listing make them, and
// through the calls the page's storage code makes. Each case starts in a scratch folder holding:
//
//   a.dat        "abc"
//   sub/b.dat    "b"
//   empty/
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

extern "C" {
// K counts the folder's files from 0, and a null result ends the list. Subfolders are not among
// the names.
const char* CoilFileName(const char* Folder, int K);
// Milliseconds since 1970, or -1 for a folder. A double holds such a number exactly where a 32-bit
// int would overflow.
double CoilFileTime(const char* Path);
int CoilFileSize(const char* Path);
const unsigned char* CoilFileBytes(const char* Path);
// Returns 0 or the error number itself, unlike the C library calls, which return -1 and set errno.
// CoilFileRemove does the same.
int CoilFileWrite(const char* Path, const unsigned char* Bytes, int Size, double Time);
int CoilFileRemove(const char* Path);
}

namespace {

// 0, or the errno of a call that returned -1.
int ErrnoOf(int Result) { return Result < 0 ? errno : 0; }

// Returns stat's own result, so 0 means the path is there and -1 that it is not. That form lets
// ErrnoOf read it like the other calls in the case table.
int Exists(const char* Path) {
  struct stat St;
  return ::stat(Path, &St);
}

// Creates or replaces the file and returns 0 or an error number. A write that stores fewer bytes
// than asked counts as EIO, so a half-written file cannot pass for a good one.
int Put(const std::string& Path, const std::string& Text) {
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (Fd < 0) return errno;
  const bool Written = ::write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
  ::close(Fd);
  return Written ? 0 : EIO;
}

// Reads from the descriptor's current offset to the end, 64 bytes at a time, and leaves closing to
// the caller. A read error ends the text just as the end of the file does.
std::string ReadAll(int Fd) {
  std::string Text;
  char Buffer[64];
  for (ssize_t N; (N = ::read(Fd, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, static_cast<size_t>(N));
  return Text;
}

// A file that cannot be opened gives its error number in angle brackets, so a failed comparison
// shows the reason, and a test can expect a missing file by that text.
std::string Contents(const std::string& Path) {
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  if (Fd < 0) return "<" + std::to_string(errno) + ">";
  std::string Text = ReadAll(Fd);
  ::close(Fd);
  return Text;
}

// The result includes "." and "..". A set makes the order of the listing irrelevant but also hides
// a name given twice, so the test for repeated names collects its own.
std::set<std::string> Listed(const std::string& Folder) {
  std::set<std::string> Names;
  DIR* Dir = ::opendir(Folder.c_str());
  if (!Dir) return {"<" + std::to_string(errno) + ">"};
  while (const dirent* Entry = ::readdir(Dir)) Names.insert(Entry->d_name);
  ::closedir(Dir);
  return Names;
}

// SetUp builds the small tree and makes it the current folder, so tests can use short relative
// paths. TearDown only steps out to the root.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter outlives each fixture object, so every call of SetUp, including repeated calls
    // within one test, gets a folder not used before in this run.
    static int Count = 0;
    Scratch = "/tmp/files-" + std::to_string(++Count);
    ASSERT_EQ(::mkdir(Scratch.c_str(), 0777), 0);
    ASSERT_EQ(::chdir(Scratch.c_str()), 0);
    ASSERT_EQ(Put("a.dat", "abc"), 0);
    ASSERT_EQ(::mkdir("sub", 0777), 0);
    ASSERT_EQ(Put("sub/b.dat", "b"), 0);
    ASSERT_EQ(::mkdir("empty", 0777), 0);
  }
  void TearDown() override { ::chdir("/"); }

  std::string Scratch;
};

// One call and the error it must give, with 0 for success. The call is stored as a function so
// that it runs only after its own fresh folder is ready.
struct TCallCase {
  const char* What;
  std::function<int()> Call;
  int Errno;
};

TEST_F(Files, EachCallFailsWithTheNumberLinuxGives) {
  // One byte over the limit. Dropping the first character gives a name of exactly NAME_MAX bytes,
  // so the two cases test both sides of the limit.
  const std::string Long(NAME_MAX + 1, 'n');
  const TCallCase Cases[] = {
      {"open a missing file", [] { return ::open("none.dat", O_RDONLY); }, ENOENT},
      {"create in a missing folder", [] { return ::open("none/x.dat", O_WRONLY | O_CREAT, 0666); }, ENOENT},
      {"a file taken for a folder", [] { return ::open("a.dat/x", O_RDONLY); }, ENOTDIR},
      {"a file named with a closing slash", [] { return Exists("a.dat/"); }, ENOTDIR},
      {"create a file named with a closing slash", [] { return ::open("new/", O_WRONLY | O_CREAT, 0666); }, EISDIR},
      {"a folder opened for writing", [] { return ::open("sub", O_WRONLY); }, EISDIR},
      {"a file opened as a folder", [] { return ::open("a.dat", O_RDONLY | O_DIRECTORY); }, ENOTDIR},
      {"create anew a file that is there", [] { return ::open("a.dat", O_WRONLY | O_CREAT | O_EXCL, 0666); },
       EEXIST},
      {"a name one byte too long", [&] { return ::open(Long.c_str(), O_WRONLY | O_CREAT, 0666); }, ENAMETOOLONG},
      {"the longest name", [&] { return ::open(Long.substr(1).c_str(), O_WRONLY | O_CREAT, 0666); }, 0},
      {"remove a folder as a file", [] { return ::unlink("sub"); }, EISDIR},
      {"remove a file as a folder", [] { return ::rmdir("a.dat"); }, ENOTDIR},
      {"remove a folder that holds a file", [] { return ::rmdir("sub"); }, ENOTEMPTY},
      {"remove an empty folder", [] { return ::rmdir("empty"); }, 0},
      {"make a folder that is there", [] { return ::mkdir("sub", 0777); }, EEXIST},
      {"rename a missing file", [] { return ::rename("none.dat", "x.dat"); }, ENOENT},
      {"rename a file over a folder", [] { return ::rename("a.dat", "empty"); }, EISDIR},
      {"rename a folder over a file", [] { return ::rename("empty", "a.dat"); }, ENOTDIR},
      {"rename a folder into itself", [] { return ::rename("sub", "sub/inner"); }, EINVAL},
      {"rename a folder over one that holds a file", [] { return ::rename("empty", "sub"); }, ENOTEMPTY},
      {"rename a folder over an empty one", [] { return ::rename("sub", "empty"); }, 0},
      {"rename the folder itself", [] { return ::rename(".", "x"); }, EBUSY},
      {"read a file as a link (there are none)", [] {
         char Text[8];
         return static_cast<int>(::readlink("a.dat", Text, sizeof Text));
       }, EINVAL},
      {"whether a missing file may be written", [] { return ::access("none.dat", W_OK); }, ENOENT},
      // The one user may write any file, as root may: the level file's save asks this before it replaces one.
      {"whether a read-only file may be written",
       [] { return ::chmod("a.dat", 0444) != 0 ? -1 : ::access("a.dat", W_OK); }, 0},
      {"above the root is the root", [] { return Exists("/../tmp"); }, 0},
  };
  for (const TCallCase& C : Cases) {
    // Some cases remove or rename parts of the tree, so each starts in a new one. Without this,
    // renaming "sub" over "empty" would fail after the case that removes "empty".
    SetUp();
    errno = 0;
    EXPECT_EQ(ErrnoOf(C.Call()), C.Errno) << C.What;
  }
}

TEST_F(Files, ASaveByRenameLeavesOneFileWithTheNewBytesWhileTheOldStaysOpenToItsReader) {
  // Opened before the save, this descriptor stays with the old file. The rename below moves only
  // the name "a.dat" to the new file, so the reader still gets "abc" at the end.
  const int Reader = ::open("a.dat", O_RDONLY);
  ASSERT_GE(Reader, 0);
  // mkostemp writes the chosen name over the X's, so this must be a writable array; the rename
  // then uses the name it holds.
  char Temp[] = ".save-XXXXXX";
  const int Writer = ::mkostemp(Temp, O_CLOEXEC);
  ASSERT_GE(Writer, 0);
  ASSERT_EQ(::write(Writer, "new", 3), 3);
  ASSERT_EQ(::fsync(Writer), 0);
  ASSERT_EQ(::close(Writer), 0);
  ASSERT_EQ(::rename(Temp, "a.dat"), 0);

  EXPECT_EQ(Contents("a.dat"), "new");
  // The exact set shows that the temporary name is gone as well as that "a.dat" is there once.
  EXPECT_EQ(Listed("."), (std::set<std::string>{".", "..", "a.dat", "sub", "empty"}));
  EXPECT_EQ(ReadAll(Reader), "abc");
  EXPECT_EQ(::close(Reader), 0);
  // Nothing is opened between the two closes, so the number cannot have been given to another
  // file, and the second close must fail.
  EXPECT_EQ(ErrnoOf(::close(Reader)), EBADF);
}

TEST_F(Files, WritesLandWhereTheOffsetAndTheFlagsSay) {
  int Fd = ::open("a.dat", O_RDWR);
  // Writing at offset 1 replaces the 'b' and adds nothing, so the end stays at 3. Going back 4
  // from there would be offset -1, which is refused.
  ASSERT_EQ(::lseek(Fd, 1, SEEK_SET), 1);
  ASSERT_EQ(::write(Fd, "X", 1), 1);
  EXPECT_EQ(::lseek(Fd, 0, SEEK_END), 3);
  EXPECT_EQ(ErrnoOf(static_cast<int>(::lseek(Fd, -4, SEEK_END))), EINVAL);
  ::close(Fd);
  EXPECT_EQ(Contents("a.dat"), "aXc");

  // With O_APPEND each write goes to the end whatever the offset, so the seek to 0 has no effect
  // and 'd' follows "aXc".
  Fd = ::open("a.dat", O_WRONLY | O_APPEND);
  ::lseek(Fd, 0, SEEK_SET);
  ASSERT_EQ(::write(Fd, "d", 1), 1);
  ::close(Fd);
  EXPECT_EQ(Contents("a.dat"), "aXcd");

  Fd = ::open("a.dat", O_RDONLY);
  EXPECT_EQ(ErrnoOf(static_cast<int>(::write(Fd, "e", 1))), EBADF);
  ::close(Fd);

  ::close(::open("a.dat", O_WRONLY | O_TRUNC));
  // O_TRUNC empties the file on opening, without a write. The checks after this show that it
  // remains as a regular file of size 0.
  EXPECT_EQ(Contents("a.dat"), "");
  struct stat St;
  ASSERT_EQ(::stat("a.dat", &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(St.st_size, 0);
}

TEST_F(Files, AFolderRemovedWhileItIsListedListsEveryNameOnce) {
  // More names than one read of the folder returns.
  for (int K = 0; K < 200; ++K) ASSERT_EQ(Put("empty/" + std::to_string(K) + ".dat", "x"), 0);
  DIR* Dir = ::opendir("empty");
  ASSERT_NE(Dir, nullptr);
  // Both counts are needed, and 200 files with "." and ".." make 202. The multiset alone could
  // hide a missing name behind a repeated one; the set built from it shows that all 202 differ.
  std::multiset<std::string> Seen;
  while (const dirent* Entry = ::readdir(Dir)) {
    // Copied at once, because the entry belongs to the open folder and the next readdir may
    // overwrite it.
    const std::string Name = Entry->d_name;
    Seen.insert(Name);
    if (Name != "." && Name != "..") EXPECT_EQ(::unlink(("empty/" + Name).c_str()), 0) << Name;
  }
  ::closedir(Dir);
  EXPECT_EQ(Seen.size(), 202u);
  EXPECT_EQ(std::set<std::string>(Seen.begin(), Seen.end()).size(), 202u);
  EXPECT_EQ(Listed("empty"), (std::set<std::string>{".", ".."}));
}

TEST_F(Files, RelativePathsStartInTheCurrentFolder) {
  char Path[PATH_MAX];
  ASSERT_EQ(::chdir("sub"), 0);
  ASSERT_NE(::getcwd(Path, sizeof Path), nullptr);
  EXPECT_EQ(std::string(Path), Scratch + "/sub");
  EXPECT_EQ(Contents("b.dat"), "b");
  EXPECT_EQ(Contents("../a.dat"), "abc");
  // A failed chdir must leave the current folder as it was: the next step, "../empty", still
  // starts from "sub".
  EXPECT_EQ(ErrnoOf(::chdir("b.dat")), ENOTDIR);

  ASSERT_EQ(::chdir("../empty"), 0);
  // Removes the folder the process is standing in, by its absolute path. It then has no path left
  // to report, so getcwd must fail and not return the old one.
  ASSERT_EQ(::rmdir((Scratch + "/empty").c_str()), 0);
  EXPECT_EQ(::getcwd(Path, sizeof Path), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, OpenFilesRunOutAndComeBack) {
  std::vector<int> Open;
  // Opens the same file until the system refuses. errno is checked straight after the loop, before
  // another call can change it.
  for (int Fd; (Fd = ::open("a.dat", O_RDONLY)) >= 0;) Open.push_back(Fd);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_GT(Open.size(), 50u);
  for (int Fd : Open) ::close(Fd);
  // Shows that closing gives the descriptors back; otherwise this open would fail with EMFILE too.
  const int Fd = ::open("a.dat", O_RDONLY);
  EXPECT_GE(Fd, 0);
  ::close(Fd);
}

// What the page's storage code sees and puts: files only, with the time it gives.
TEST_F(Files, ThePageReadsAndPutsFilesWithTheirTimes) {
  const std::string A = Scratch + "/a.dat", Sub = Scratch + "/sub";
  std::vector<std::string> Names;
  for (int K = 0; const char* Name = CoilFileName(Scratch.c_str(), K); ++K) Names.push_back(Name);
  EXPECT_EQ(Names, std::vector<std::string>{"a.dat"});
  EXPECT_EQ(CoilFileSize(A.c_str()), 3);
  // The length is passed explicitly, so the test does not depend on a zero byte after the
  // contents.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CoilFileBytes(A.c_str())), 3), "abc");
  EXPECT_EQ(CoilFileSize(Sub.c_str()), -1);
  EXPECT_EQ(CoilFileTime(Sub.c_str()), -1);

  const unsigned char Bytes[] = {1, 2};
  // Two bytes replace three, so the size checked below also shows that no old byte is left. The
  // time is in milliseconds: 1234567890123 becomes 1234567890 whole seconds in stat.
  EXPECT_EQ(CoilFileWrite(A.c_str(), Bytes, 2, 1234567890123.0), 0);
  EXPECT_EQ(CoilFileTime(A.c_str()), 1234567890123.0);
  struct stat St;
  ASSERT_EQ(::stat("a.dat", &St), 0);
  EXPECT_EQ(St.st_size, 2);
  EXPECT_EQ(St.st_mtim.tv_sec, 1234567890);

  EXPECT_EQ(CoilFileWrite(Sub.c_str(), Bytes, 2, 0), EISDIR);
  EXPECT_EQ(CoilFileWrite((Scratch + "/none/x.dat").c_str(), Bytes, 2, 0), ENOENT);
  EXPECT_EQ(CoilFileRemove(A.c_str()), 0);
  // The second removal finds nothing, which shows that the first one really took the file away.
  EXPECT_EQ(CoilFileRemove(A.c_str()), ENOENT);
  EXPECT_EQ(Contents("a.dat"), "<" + std::to_string(ENOENT) + ">");
}

}  // namespace
