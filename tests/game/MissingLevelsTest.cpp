// Start-up of the game's windows from a folder with no Levels folder beside it: this test's own executable.
#include "GameWindowTest.h"

#include <unistd.h>

#include <fstream>

namespace GameTest {
namespace {

TEST(StartUpWithoutLevels, ShowsFileNotFoundBeforeTheMainWindowAndListsTheCurrentFolder) {
  char Template[] = "/tmp/coilrun-cwd-XXXXXX";
  // mkdtemp fills in the X's in place, so the name must be a writable array and is copied to
  // Current only afterwards.
  ASSERT_NE(mkdtemp(Template), nullptr);
  std::string Current = Template;
  SaveLevel(Current + "/y.DAT", TLevelGrid{});
  SaveLevel(Current + "/x.dat", TLevelGrid{});
  std::ofstream(Current + "/z.txt") << "not listed";
  // Comes before the forms are made, because the chooser falls back to listing the current folder.
  ASSERT_EQ(chdir(Current.c_str()), 0);

  std::vector<TBox> Boxes;
  // Starts true, so the check below passes only if the error box really ran while Form1 was
  // hidden.
  bool MainShownAtError = true;
  {
    TApplication App(Argc, Argv);
    // Set before the forms are created, since the error comes up during their creation.
    Application->ErrorBox = [&](const std::string& Caption, const std::string& Text) {
      Boxes.push_back({Caption, Text});
      MainShownAtError = Form1->Visible();
    };
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, Application->Title());
    EXPECT_EQ(Boxes[0].Text, "File not found.");
    EXPECT_FALSE(MainShownAtError);
    EXPECT_EQ(Form2->LevelsDir, LevelsFolderBeside(Application->ExeFolder()));
    EXPECT_FALSE(std::filesystem::exists(Form2->LevelsDir));

    // The chooser is there all the same, listing the current folder with nothing selected.
    EXPECT_EQ(Form2->FileLstBox.Items(), (std::vector<std::string>{"x.dat", "y.DAT"}));
    EXPECT_EQ(Form2->FileLstBox.ItemIndex(), -1);
    Form1->Show();
    // Queued before the click on lblStart, which returns only once the chooser closes; the timer
    // fires while the chooser is open.
    QTimer::singleShot(0, [] { QTest::mouseClick(Form2->btnOk.Widget(), Qt::LeftButton); });
    QTest::mouseClick(Form1->lblStart.Widget(), Qt::LeftButton);
    EXPECT_EQ(Form2->ChosenFile, "");
    EXPECT_FALSE(Form1->Timer1.Enabled());

    QTimer::singleShot(0, [] {
      // Row 1 of x.dat, y.DAT is y.DAT.
      Form2->FileLstBox.SetItemIndex(1);
      QTest::mouseClick(Form2->btnOk.Widget(), Qt::LeftButton);
    });
    QTest::mouseClick(Form1->lblStart.Widget(), Qt::LeftButton);
    // Compared as paths, so a doubled separator would not matter.
    EXPECT_EQ(std::filesystem::path(Form2->ChosenFile), std::filesystem::path(Current) / "y.DAT");
    EXPECT_TRUE(Form1->Timer1.Enabled());
  }
  Form1 = nullptr;
  Form2 = nullptr;
  std::filesystem::remove_all(Current);
}

}  // namespace
}  // namespace GameTest
