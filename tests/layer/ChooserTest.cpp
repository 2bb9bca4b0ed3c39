// Coilrun's level chooser on every layer: where its Levels folder is found, what a missing one shows, at start-up
// and later, and Ok on an empty list.
#include <filesystem>

#include "GameWindows.h"

namespace fs = std::filesystem;

namespace GameTest {
namespace {

using Chooser = GameWindows;

TEST_F(Chooser, ListsTheLevelsFolderBesideTheExecutablesFolder) {
  EXPECT_EQ(Form2->LevelsDir, ProgramLevelsFolder(Application->ExeFolder()));
}

TEST_F(Chooser, MissingFolderShowsItsErrorAndKeepsTheList) {
  SaveTestLevel("a.dat", TLevelGrid{});
  ListTestLevels();
  const std::pair<std::string, std::string> Cases[] = {
      {Levels + "Gone" + PathDelim, "File not found."},
      {Levels + "Gone" + PathDelim + "Levels" + PathDelim, "Invalid filename."},
  };
  for (const auto& C : Cases) {
    const std::string &Folder = C.first, &Text = C.second;
    SCOPED_TRACE(Folder);
    Shown.Clear();
    Application->Guard([&] { Form2->ListLevels(Folder); });
    ASSERT_EQ(Shown.Boxes.size(), 1u);
    EXPECT_EQ(Shown.Boxes[0].first, Layer.TestTitle);
    EXPECT_EQ(Shown.Boxes[0].second, Text);
    EXPECT_EQ(Form2->LevelsDir, Folder);
    EXPECT_EQ(Form2->FileLstBox.Items(), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(RowsShown(Form2->FileLstBox), std::vector<std::string>{"a.dat"});
  }
}

TEST_F(Chooser, EmptyFolderChoosesNothing) {
  WriteBytes("level.txt", "not listed");
  Scratch.MakeFolder("Levels" + std::string(1, PathDelim) + "sub.dat");
  ListTestLevels();
  EXPECT_TRUE(Form2->FileLstBox.Items().empty());
  EXPECT_EQ(Form2->FileLstBox.ItemIndex(), -1);
  ClickStart([] { ClickOn(*Form2, Form2->btnOk); });
  EXPECT_TRUE(Form2->Confirmed);
  EXPECT_EQ(Form2->ChosenFile, "");
  EXPECT_TRUE(Form1->lblStart.Visible());
  EXPECT_FALSE(Form1->Timer1.Enabled());
  EXPECT_TRUE(Shown.Boxes.empty());
}

// The windows made as the program makes them, from a program in Scratch's bin folder, with no Levels folder beside
// it, as a player's copy without levels stands; the current folder is Scratch, holding levels of its own.
class StartUpWithoutLevels : public GameWindows {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Scratch.MakeFolder("bin");
    SaveLevel(Scratch.In("y.DAT"), TLevelGrid{});
    SaveLevel(Scratch.In("x.dat"), TLevelGrid{});
    Scratch.Touch("z.txt");
    WasCurrent = fs::current_path();
    fs::current_path(SystemPath(Scratch.Path()));
    // The error box as it comes, with whether the main window showed by then.
    const auto Recorder = Application->ErrorBox;
    Application->ErrorBox = [this, Recorder](const std::string& Caption, const std::string& Text) {
      MainShownAtError = Form1->Visible();
      Recorder(Caption, Text);
    };
    MakeForms([this] { Form2->ListLevels(ProgramLevelsFolder(Scratch.In("bin") + PathDelim)); });
    Application->ErrorBox = Recorder;
  }
  void TearDown() override {
    GameWindows::TearDown();
    fs::current_path(WasCurrent);
  }

  fs::path WasCurrent;
  bool MainShownAtError = true;
};

TEST_F(StartUpWithoutLevels, ShowsFileNotFoundBeforeTheMainWindowAndListsTheCurrentFolder) {
  ASSERT_EQ(Shown.Boxes.size(), 1u);
  EXPECT_EQ(Shown.Boxes[0].first, Layer.TestTitle);
  EXPECT_EQ(Shown.Boxes[0].second, "File not found.");
  EXPECT_FALSE(MainShownAtError);
  EXPECT_EQ(Form2->LevelsDir, Scratch.In("Levels") + PathDelim);

  // The chooser is there all the same, listing the current folder with nothing selected.
  EXPECT_EQ(Form2->FileLstBox.Items(), (std::vector<std::string>{"x.dat", "y.DAT"}));
  EXPECT_EQ(Form2->FileLstBox.ItemIndex(), -1);
  ShowActive(*Form1);
  ClickStart([] { ClickOn(*Form2, Form2->btnOk); });
  EXPECT_EQ(Form2->ChosenFile, "");
  EXPECT_FALSE(Form1->Timer1.Enabled());

  ClickStart([] {
    Form2->FileLstBox.SetItemIndex(1);
    ClickOn(*Form2, Form2->btnOk);
  });
  ASSERT_FALSE(Form2->ChosenFile.empty());
  EXPECT_TRUE(fs::equivalent(SystemPath(Form2->ChosenFile), SystemPath(Scratch.In("y.DAT")))) << Form2->ChosenFile;
  EXPECT_TRUE(Form1->Timer1.Enabled());
  EXPECT_EQ(Shown.Boxes.size(), 1u);
}

}  // namespace
}  // namespace GameTest
