// What is the POSIX system's own in the file list: hidden names, a file no one may write, a dangling link, and a
// start folder that has gone.
#include <sys/stat.h>

#include <filesystem>

#include "LayerDriver.h"
#include "LevelGrid.h"

namespace fs = std::filesystem;

namespace {

class PosixFileList : public LayerTest {
 protected:
  TScratchFolder Scratch;
  fs::path Dir{Scratch.Path()};
  TForm Form;
  TFileListBox List{Form};
};

TEST_F(PosixFileList, HiddenNamesAndDanglingLinksAreLeftOutAndAReadOnlyFileIsListed) {
  for (const char* Name : {"a.dat", ".hidden.dat", "C.dat"}) Scratch.Touch(Name);
  ASSERT_EQ(::chmod((Dir / "C.dat").c_str(), 0444), 0);
  fs::create_symlink(Dir / "nowhere.dat", Dir / "dangling.dat");
  List.SetMask("*.dat");
  List.SetDirectory(Scratch.Path());
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"a.dat", "C.dat"}));
}

TEST_F(PosixFileList, StartFolderThatIsGoneListsNothingInsteadOfThrowing) {
  const fs::path Home = fs::current_path();
  const fs::path Gone = Dir / "gone";
  fs::create_directory(Gone);
  fs::current_path(Gone);
  fs::remove(Gone);
  TForm Other;
  TFileListBox Fresh{Other};
  EXPECT_NO_THROW(Fresh.SetMask("*.dat"));
  fs::current_path(Home);
  EXPECT_TRUE(Fresh.Items().empty());
  // Once a folder has been chosen, a mask change reads it again and reports its errors.
  Scratch.Touch("a.dat");
  Fresh.SetDirectory(Scratch.Path());
  fs::remove_all(Dir);
  EXPECT_THROW(Fresh.SetMask("*.txt"), EInOutError);
}

}  // namespace
