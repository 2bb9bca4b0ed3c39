// The chooser's Levels folder: where it is found, and what a missing one shows.
#include "GameWindowTest.h"

namespace GameTest {
namespace {

// The folder's own name doesn't matter: it is dropped with its trailing slashes and "Levels/"
// takes its place, so "/opt/x//" gives "/opt/Levels/", and "/bin/", right under the root, gives
// "/Levels/".
TEST(LevelsFolderBeside, TakesTheParentWhateverTheFolderIsCalled) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/usr/local/coilrun/bin/", "/usr/local/coilrun/Levels/"},
      {"/home/ana/Games/Play/", "/home/ana/Games/Levels/"},
      {"/home/ana/build-release/", "/home/ana/Levels/"},
      {"/opt/x/", "/opt/Levels/"},
      {"/bin/", "/Levels/"},
      {"/opt/x//", "/opt/Levels/"},
  };
  for (const auto& [Exe, Levels] : Cases) EXPECT_EQ(LevelsFolderBeside(Exe), Levels) << Exe;
}

using Chooser = GameWindows;

// SetUp doesn't point Form2 at the temporary folder, so LevelsDir still holds what creating the
// form gave it.
TEST_F(Chooser, ListsTheLevelsFolderBesideTheExecutablesFolder) {
  std::filesystem::path Exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(Form2->LevelsDir, Exe.parent_path().parent_path().string() + "/Levels/");
}

TEST_F(Chooser, MissingFolderShowsItsErrorAndKeepsTheList) {
  SaveLevel(Levels + "a.dat", TLevelGrid{});
  ListTestLevels();
  // The error depends on how much of the path is missing: only the last folder, or its parent as
  // well.
  const std::pair<std::string, std::string> Cases[] = {
      {Levels + "Gone/", "File not found."},
      {Levels + "Gone/Levels/", "Invalid filename."},
  };
  for (const auto& [Folder, Text] : Cases) {
    Boxes.clear();
    // Guard turns the listing's failure into a call of ErrorBox, which the fixture records in
    // Boxes.
    Application->Guard([&] { Form2->ListLevels(Folder); });
    ASSERT_EQ(Boxes.size(), 1u) << Folder;
    EXPECT_EQ(Boxes[0].Text, Text);
    EXPECT_EQ(Boxes[0].Caption, Application->Title());
    EXPECT_EQ(Form2->LevelsDir, Folder);
    // LevelsDir has already moved to the missing folder, but the entries are still those of the
    // last listing that worked.
    EXPECT_EQ(Form2->FileLstBox.Items(), std::vector<std::string>{"a.dat"});
  }
}

TEST_F(Chooser, EmptyFolderChoosesNothing) {
  // Neither entry may be listed: one has the wrong extension, the other has the right one but is a
  // directory.
  WriteBytes("level.txt", "not listed");
  std::filesystem::create_directory(Levels + "sub.dat");
  ListTestLevels();
  EXPECT_TRUE(Form2->FileLstBox.Items().empty());
  EXPECT_EQ(Form2->FileLstBox.ItemIndex(), -1);
  // Ok without a selection still closes the chooser and sets Confirmed; the empty ChosenFile is
  // what keeps a game from starting, and without an error box.
  ClickStart([] { QTest::mouseClick(Form2->btnOk.Widget(), Qt::LeftButton); });
  EXPECT_TRUE(Form2->Confirmed);
  EXPECT_EQ(Form2->ChosenFile, "");
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_FALSE(Form1->Timer1.Enabled());
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace GameTest
