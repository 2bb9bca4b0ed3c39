// The file list box on real folders: which names it lists, in which order, and a folder that is missing.
#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "LevelGrid.h"
#include "PlatformTest.h"

namespace fs = std::filesystem;

namespace {

class FileList : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_TRUE(Temp.isValid());
    Dir = Temp.path().toStdString();
  }
  void Touch(const std::string& Name) { std::ofstream(Dir / Name) << "x"; }

  QTemporaryDir Temp;
  fs::path Dir;
  TForm Form;
  TFileListBox List{Form};
};

TEST_F(FileList, ListsMatchingRegularFilesSortedWithoutRegardToCase) {
  for (const char* Name : {"b.DAT", "x.txt", "a.dat", ".hidden.dat", "C.dat", "a.dat.bak", "dat"}) Touch(Name);
  fs::create_directory(Dir / "d.dat");
  ASSERT_EQ(::chmod((Dir / "C.dat").c_str(), 0444), 0);
  fs::create_symlink(Dir / "nowhere.dat", Dir / "dangling.dat");
  List.SetMask("*.dat");
  List.SetDirectory(Dir.string() + "/");
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"a.dat", "b.DAT", "C.dat"}));
  EXPECT_EQ(List.Directory(), Dir.string());
}

TEST_F(FileList, FileNameIsFolderAndSelectedName) {
  Touch("a.dat");
  Touch("b.DAT");
  List.SetMask("*.dat");
  List.SetDirectory(Dir.string());
  EXPECT_EQ(List.ItemIndex(), -1);
  EXPECT_EQ(List.FileName(), "");
  List.SetItemIndex(1);
  EXPECT_EQ(List.ItemIndex(), 1);
  EXPECT_EQ(List.FileName(), (Dir / "b.DAT").string());
  List.SetItemIndex(-1);
  EXPECT_EQ(List.FileName(), "");
}

TEST_F(FileList, MissingFolderRaisesCodeTwoOrThreeAndKeepsTheList) {
  Touch("kept.dat");
  List.SetMask("*.dat");
  List.SetDirectory(Dir.string());
  const struct {
    std::string Folder;
    int Code;
    const char* Text;
  } Cases[] = {
      {(Dir / "Levels").string() + "/", ioFileNotFound, "File not found"},
      {(Dir / "Games" / "Levels").string() + "/", ioInvalidFilename, "Invalid filename"},
  };
  for (const auto& C : Cases) {
    try {
      List.SetDirectory(C.Folder);
      ADD_FAILURE() << C.Folder << " was read";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), C.Code) << C.Folder;
      EXPECT_STREQ(E.what(), C.Text) << C.Folder;
    }
    EXPECT_EQ(List.Items(), std::vector<std::string>{"kept.dat"});
    EXPECT_EQ(List.Directory(), Dir.string());
  }
}

TEST_F(FileList, EmptyFolderGivesAnEmptyList) {
  Touch("a.txt");
  List.SetMask("*.dat");
  List.SetDirectory(Dir.string());
  EXPECT_TRUE(List.Items().empty());
  List.SetItemIndex(0);
  EXPECT_EQ(List.FileName(), "");
}

}  // namespace

TEST_F(FileList, StartFolderThatIsGoneListsNothingInsteadOfThrowing) {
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
  Touch("a.dat");
  Fresh.SetDirectory(Dir.string());
  fs::remove_all(Dir);
  EXPECT_THROW(Fresh.SetMask("*.txt"), EInOutError);
}
