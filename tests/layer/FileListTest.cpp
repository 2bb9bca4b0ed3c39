// The file list box on real folders as the system's list shows it: which names, in which order and in any script,
// the selection by the program and by the user's keys, and a folder that cannot be read leaving the list as it was.
#include "LayerDriver.h"
#include "LevelGrid.h"

namespace {

class FileList : public LayerTest {
 protected:
  TScratchFolder Scratch;
  TForm Form;
  // Built on Form and so declared after it; members are destroyed in reverse order, which ends the
  // list before its form.
  TFileListBox List{Form};

  void SetUp() override {
    LayerTest::SetUp();
    Form.SetClientSize(185, 145);
    List.SetBounds(8, 8, 169, 129);
    List.SetItemHeight(13);
    // Set before any folder is read, so every test lists by this mask.
    List.SetMask("*.dat");
  }
};

TEST_F(FileList, ListsMatchingRegularFilesInAnyScriptSortedWithoutRegardToCase) {
  for (const char* Name : {"b.DAT", "x.txt", "a.dat", "Ünïcødé.dat", "змейка.dat", "C.dat", "a.dat.bak", "dat"})
    Scratch.Touch(Name);
  // A folder whose name fits the mask: only its kind can keep it out of the list.
  Scratch.MakeFolder("d.dat");
  // Given with a trailing separator, which Directory() is expected to drop.
  List.SetDirectory(Scratch.Path() + PathDelim);
  // Plain byte order would put "C.dat" first, as 'C' (67) is below 'a' (97).
  const std::vector<std::string> Sorted = {"a.dat", "b.DAT", "C.dat", "Ünïcødé.dat", "змейка.dat"};
  EXPECT_EQ(List.Items(), Sorted);
  EXPECT_EQ(RowsShown(List), Sorted);
  EXPECT_EQ(List.Directory(), Scratch.Path());
  EXPECT_EQ(List.ItemIndex(), -1);  // nothing selected
}

TEST_F(FileList, SelectionByTheProgramAndByTheUsersKeysGivesFolderAndName) {
  for (const char* Name : {"a.dat", "b.DAT", "Ünïcødé.dat"}) Scratch.Touch(Name);
  List.SetDirectory(Scratch.Path());
  EXPECT_EQ(List.ItemIndex(), -1);
  EXPECT_EQ(List.FileName(), "");
  List.SetItemIndex(1);
  EXPECT_EQ(List.ItemIndex(), 1);
  EXPECT_EQ(List.FileName(), Scratch.In("b.DAT"));
  // Starting at row 0, two presses of Down lead to row 2.
  List.SetItemIndex(0);
  ShowActive(Form);
  if (!Layer.FocusesFirstControlOnShow) List.SetFocus();
  ASSERT_TRUE(HasFocus(List));
  PressKeys({VK_DOWN});
  PressKeys({VK_DOWN});
  EXPECT_TRUE(WaitUntil([&] { return List.ItemIndex() == 2; }));
  EXPECT_EQ(List.FileName(), Scratch.In("Ünïcødé.dat"));
  // Out of range: nothing selected.
  for (const int Index : {3, -1}) {
    // Selects a real row before each round; otherwise -1 could be left over from the round before.
    // With three files, 3 is the first index out of range.
    List.SetItemIndex(2);
    List.SetItemIndex(Index);
    EXPECT_EQ(List.ItemIndex(), -1) << Index;
    EXPECT_EQ(List.FileName(), "") << Index;
  }
}

TEST_F(FileList, AMissingFolderRaisesCodeTwoOrThreeAndKeepsTheList) {
  Scratch.Touch("kept.dat");
  List.SetDirectory(Scratch.Path());
  // In the first case only the last folder is missing; in the second its parent "Games" is missing
  // too, which gives the other code.
  const struct {
    std::string Folder;
    int Code;
    const char* Text;
  } Cases[] = {
      {Scratch.In("Levels") + PathDelim, ioFileNotFound, "File not found"},
      {Scratch.In("Games") + PathDelim + "Levels" + PathDelim, ioInvalidFilename, "Invalid filename"},
  };
  for (const auto& C : Cases) {
    try {
      List.SetDirectory(C.Folder);
      // Reached only if nothing was thrown; it records the failure and lets the loop go on.
      ADD_FAILURE() << C.Folder << " was read";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), C.Code) << C.Folder;
      EXPECT_STREQ(E.what(), C.Text) << C.Folder;
    }
    // Checked after each failure, so the second case also starts from the list read at the top.
    EXPECT_EQ(RowsShown(List), std::vector<std::string>{"kept.dat"}) << C.Folder;
    EXPECT_EQ(List.Directory(), Scratch.Path()) << C.Folder;
  }
}

TEST_F(FileList, AFolderWithoutMatchesGivesAnEmptyList) {
  Scratch.Touch("a.txt");
  List.SetDirectory(Scratch.Path());
  EXPECT_TRUE(List.Items().empty());
  EXPECT_TRUE(RowsShown(List).empty());
  // In an empty list even index 0 is out of range, so no name comes back.
  List.SetItemIndex(0);
  EXPECT_EQ(List.FileName(), "");
}

}  // namespace
