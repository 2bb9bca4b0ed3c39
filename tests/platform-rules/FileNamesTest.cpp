// The file list's names on real folders: the mask, the order, what is left out, a missing folder, and the current
// folder, as each system's calls give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Forms.h"
#include "LevelGrid.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using TNames = std::vector<std::string>;

// Gives UTF-8 bytes on every system. Path.string() would use the code page on Windows and could
// not hold every name there. The bytes are copied because u8string returns char8_t.
std::string Utf8(const fs::path& Path) {
  const std::u8string S = Path.u8string();
  return std::string(S.begin(), S.end());
}
// The reverse of Utf8. Building the path from char8_t tells the library that the bytes are UTF-8,
// whatever the system's narrow encoding is.
fs::path FromUtf8(const std::string& Path) { return fs::path(std::u8string(Path.begin(), Path.end())); }

// Each test fills a fresh scratch folder through Touch, then asks the function under test about it
// by the UTF-8 name that Folder gives. Expected names are UTF-8 too, so the same literals serve
// both systems.
class FileNames : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device Random;
    // create_directory returns false when the folder is already there, so a name in use leads to
    // another try and never to sharing a folder.
    for (int Try = 0; Try < 100 && Dir.empty(); ++Try) {
      fs::path Candidate = fs::temp_directory_path() / ("coil-names-" + std::to_string(Random()));
      if (fs::create_directory(Candidate)) Dir = Candidate;
    }
    ASSERT_FALSE(Dir.empty()) << "no scratch folder";
  }
  void TearDown() override {
    std::error_code Ignored;
    // Windows will not delete a read-only file, so permissions are given back before the folder is
    // removed. Errors go to Ignored to keep cleanup from failing a test that has passed.
    for (const auto& E : fs::recursive_directory_iterator(Dir, Ignored))
      fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(Dir, Ignored);
  }
  // The stream is a temporary, closed at the end of its statement, so the file is complete before
  // a caller changes the returned path's permissions or attributes.
  fs::path Touch(const std::string& Name) {
    const fs::path Path = Dir / FromUtf8(Name);
    std::ofstream(Path) << "x";
    return Path;
  }
  std::string Folder() const { return Utf8(Dir); }

  fs::path Dir;
};

TEST_F(FileNames, MaskMatchesWholeNamesWithoutRegardToCase) {
  // x.data: Windows' own matching would take it for "*.dat" through its short name X~1.DAT.
  for (const char* Name : {"a.dat", "B.DAT", "ab.dat", "a.dat.bak", "dat", "x.data", "notes.txt"}) Touch(Name);
  // Names come back as spelled on disk, whatever the case of the mask. "*.dat" must match to the
  // end, which excludes a.dat.bak, and '?' stands for exactly one character, which excludes
  // ab.dat. A mask that matches nothing gives an empty list and no error.
  const struct {
    const char* Mask;
    TNames Names;
  } Rows[] = {
      {"*.dat", {"a.dat", "ab.dat", "B.DAT"}},
      {"*.DAT", {"a.dat", "ab.dat", "B.DAT"}},
      {"?.dat", {"a.dat", "B.DAT"}},
      {"A*", {"a.dat", "a.dat.bak", "ab.dat"}},
      {"*", {"a.dat", "a.dat.bak", "ab.dat", "B.DAT", "dat", "notes.txt", "x.data"}},
      {"*.level", {}},
  };
  for (const auto& Row : Rows) EXPECT_EQ(ReadFileNames(Folder(), Row.Mask), Row.Names) << Row.Mask;
}

TEST_F(FileNames, OrderIgnoresCaseAndFoldsToLowerCase) {
  // Folded to lower case, '_' (95) comes before the letters; folded to upper case it would come after them.
  for (const char* Name : {"b.dat", "C.dat", "_x.dat", "A.dat", "zebra.dat", "Äpfel.DAT", "ćevap.dat"}) Touch(Name);
  // Beyond ASCII the order follows the folded code points: 'z' is 122, 'ä' 228 and 'ć' 263, so
  // both accented names come after zebra.dat.
  EXPECT_EQ(ReadFileNames(Folder(), "*.dat"),
            (TNames{"_x.dat", "A.dat", "b.dat", "C.dat", "zebra.dat", "Äpfel.DAT", "ćevap.dat"}));
}

TEST_F(FileNames, FoldersAreLeftOutAndReadOnlyFilesListed) {
  Touch("plain.dat");
  fs::permissions(Touch("readonly.dat"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // This name matches the mask, so only its being a folder can keep it off the list.
  fs::create_directory(Dir / "folder.dat");
  EXPECT_EQ(ReadFileNames(Folder(), "*.dat"), (TNames{"plain.dat", "readonly.dat"}));
}

TEST_F(FileNames, FolderBeyondAsciiIsRead) {
  fs::create_directory(Dir / FromUtf8("Ниво 日本"));
  std::ofstream(Dir / FromUtf8("Ниво 日本") / FromUtf8("ćevap.dat")) << "x";
  EXPECT_EQ(ReadFileNames(Folder() + PathDelim + "Ниво 日本", "*.dat"), TNames{"ćevap.dat"});
}

TEST_F(FileNames, FolderThatCannotBeListedRaisesItsCode) {
  Touch("file.dat");
  const std::string D(1, PathDelim);
  // Only a missing last part counts as "not found"; a missing folder further up, or a file in a
  // folder's place, is an invalid name. POSIX reports ENOENT for both of the first two rows, so
  // the error number alone cannot tell them apart there.
  const struct {
    std::string Folder;
    int Code;
    const char* Text;
  } Rows[] = {
      {Folder() + D + "Levels", ioFileNotFound, "File not found"},
      {Folder() + D + "Games" + D + "Levels", ioInvalidFilename, "Invalid filename"},
      {Folder() + D + "file.dat", ioInvalidFilename, "Invalid filename"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Folder);
    try {
      ReadFileNames(Row.Folder, "*.dat");
      // Reached only if nothing was thrown. An exception of another type passes the handler and
      // fails the test as well.
      ADD_FAILURE() << "listed";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), Row.Code);
      EXPECT_STREQ(E.what(), Row.Text);
    }
  }
}

TEST_F(FileNames, DirectoryExistsOnlyForAFolderThatIsThere) {
  Touch("file.dat");
  fs::create_directory(Dir / FromUtf8("Ниво"));
  const std::string D(1, PathDelim);
  // A closing delimiter makes no difference for a folder. The last path is not valid UTF-8 and
  // must give false, not an exception.
  const struct {
    std::string Path;
    bool Exists;
  } Rows[] = {
      {Folder(), true},
      {Folder() + D, true},
      {Folder() + D + "Ниво" + D, true},
      {Folder() + D + "file.dat", false},
      {Folder() + D + "Levels" + D, false},
      {Folder() + D + "\xff\xfe", false},
  };
  for (const auto& Row : Rows) EXPECT_EQ(DirectoryExists(Row.Path), Row.Exists) << Row.Path;
}

TEST_F(FileNames, CurrentFolderHasNoTrailingDelimiterButARootKeepsIt) {
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const fs::path Home = fs::current_path();
  fs::current_path(Dir);
  // Compared with what the system reports and not with Dir, since the temporary folder may be
  // reached through a link that the system resolves.
  EXPECT_EQ(CurrentFolder(), Utf8(fs::current_path()));
  EXPECT_NE(CurrentFolder().back(), PathDelim);
  // A root is all delimiter at its end: without it "/" would be empty, and "C:" would mean the
  // current folder on that drive.
  const fs::path Root = Dir.root_path();
  fs::current_path(Root);
  EXPECT_EQ(CurrentFolder(), Utf8(Root));
  fs::current_path(Home);
}

#if defined(_WIN32)
TEST_F(FileNames, HiddenAndSystemFilesAreLeftOut) {
  Touch("plain.dat");
  const struct {
    const char* Name;
    DWORD Attributes;
  } Rows[] = {{"hidden.dat", FILE_ATTRIBUTE_HIDDEN},
              {"system.dat", FILE_ATTRIBUTE_SYSTEM},
              {"both.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
              {"archive.dat", FILE_ATTRIBUTE_ARCHIVE}};
  // The call replaces the whole attribute set, so each file has just the attributes in its row.
  // The archive row shows that having an attribute is not in itself a reason to be left out.
  for (const auto& Row : Rows) ASSERT_TRUE(::SetFileAttributesW(Touch(Row.Name).c_str(), Row.Attributes));
  EXPECT_EQ(ReadFileNames(Folder(), "*.dat"), (TNames{"archive.dat", "plain.dat"}));
}
#else
// All four names match the mask. A link is judged by what it leads to: link.dat reaches a file and
// is listed, while dangling.dat reaches nothing.
TEST_F(FileNames, DotFilesAndLinksToNothingAreLeftOut) {
  Touch("plain.dat");
  Touch(".hidden.dat");
  fs::create_symlink(Dir / "plain.dat", Dir / "link.dat");
  fs::create_symlink(Dir / "nowhere.dat", Dir / "dangling.dat");
  EXPECT_EQ(ReadFileNames(Folder(), "*.dat"), (TNames{"link.dat", "plain.dat"}));
}
#endif

}  // namespace
