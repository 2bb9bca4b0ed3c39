// The file list box as the system's list box shows it: the names in any script, the rows' height, the selection by
// the program and by the user's keys, and a folder that cannot be read leaving the list as it was.
#include "LevelGrid.h"
#include "PlatformTest.h"

namespace {

class FileList : public LayerTest {
 protected:
  TScratchFolder Scratch;
  TForm Form;
  TFileListBox List{Form};

  void SetUp() override {
    LayerTest::SetUp();
    List.SetBounds(8, 8, 169, 129);
    List.SetItemHeight(13);
    List.SetMask("*.dat");
  }
  // The rows as the list box holds them.
  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> Shown;
    const int Count = static_cast<int>(::SendMessageW(List.Widget(), LB_GETCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I) {
      std::wstring Row(static_cast<size_t>(::SendMessageW(List.Widget(), LB_GETTEXTLEN, I, 0)) + 1, L'\0');
      Row.resize(static_cast<size_t>(::SendMessageW(List.Widget(), LB_GETTEXT, I, reinterpret_cast<LPARAM>(Row.data()))));
      Shown.push_back(Row);
    }
    return Shown;
  }
};

TEST_F(FileList, ShowsTheNamesInAnyScriptInRowsOfTheSetHeight) {
  for (const char* Name : {"b.DAT", "x.txt", "a.dat", "Ünïcødé.dat", "змейка.dat"}) Scratch.Touch(Name);
  List.SetDirectory(Scratch.Path());
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a.dat", L"b.DAT", L"Ünïcødé.dat", L"змейка.dat"}));
  EXPECT_EQ(::SendMessageW(List.Widget(), LB_GETITEMHEIGHT, 0, 0), 13 * LayoutScale());
  // A new font on the form keeps the rows' height.
  Form.SetFont(TFont{"MS Sans Serif", 12, 0, false});
  EXPECT_EQ(::SendMessageW(List.Widget(), LB_GETITEMHEIGHT, 0, 0), 13 * LayoutScale());
  EXPECT_EQ(::SendMessageW(List.Widget(), LB_GETCURSEL, 0, 0), LB_ERR);  // nothing selected
}

TEST_F(FileList, SelectionByTheProgramAndByTheUsersKeysGivesFolderAndName) {
  for (const char* Name : {"a.dat", "b.dat", "Ünïcødé.dat"}) Scratch.Touch(Name);
  List.SetDirectory(Scratch.Path() + "\\");
  EXPECT_EQ(List.ItemIndex(), -1);
  EXPECT_EQ(List.FileName(), "");
  List.SetItemIndex(0);
  EXPECT_EQ(::SendMessageW(List.Widget(), LB_GETCURSEL, 0, 0), 0);
  ShowActive(Form);
  ASSERT_EQ(::GetFocus(), List.Widget());
  PressKeys({VK_DOWN});
  PressKeys({VK_DOWN});
  EXPECT_TRUE(WaitUntil([&] { return List.ItemIndex() == 2; }));
  EXPECT_EQ(List.FileName(), Scratch.In("Ünïcødé.dat"));
  // Out of range: nothing selected.
  for (const int Index : {3, -1}) {
    List.SetItemIndex(2);
    List.SetItemIndex(Index);
    EXPECT_EQ(List.ItemIndex(), -1) << Index;
    EXPECT_EQ(List.FileName(), "") << Index;
  }
}

TEST_F(FileList, AFolderThatCannotBeReadLeavesTheListAsItWas) {
  Scratch.Touch("kept.dat");
  List.SetDirectory(Scratch.Path());
  const struct {
    std::string Folder;
    int Code;
  } Cases[] = {
      {Scratch.In("Levels\\"), ioFileNotFound},
      {Scratch.In("Games\\Levels\\"), ioInvalidFilename},
  };
  for (const auto& C : Cases) {
    try {
      List.SetDirectory(C.Folder);
      ADD_FAILURE() << C.Folder << " was read";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.ErrorCode(), C.Code) << C.Folder;
    }
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"kept.dat"}) << C.Folder;
    EXPECT_EQ(List.Directory(), Scratch.Path()) << C.Folder;
  }
}

}  // namespace
