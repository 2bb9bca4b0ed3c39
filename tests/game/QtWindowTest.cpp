// What only Qt lets a test read of the game's windows: the labels' fonts and the main window's fixed size (no
// layer's driver reads fonts or size limits back), and the executable's folder as Linux's /proc/self/exe names it.
// Everything a player does with the windows is tested once for every layer in tests/layer.
#include <QApplication>
#include <QFont>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "HeldQtMessages.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

int Argc = 0;
char** Argv = nullptr;

// The two windows made as the program makes them.
class QtGameWindows : public testing::Test {
 protected:
  void SetUp() override {
    App = std::make_unique<TApplication>(Argc, Argv);
    // Form2 lists the Levels folder beside this test's executable, which may not be there.
    Application->ErrorBox = [](const std::string&, const std::string&) {};
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
  }
  void TearDown() override {
    App.reset();
    Form1 = nullptr;
    Form2 = nullptr;
  }
  std::unique_ptr<TApplication> App;
};

TEST_F(QtGameWindows, LabelsAreInTheGamesFontAndTheMainWindowKeepsItsSize) {
  for (TLabel* L : {&Form1->lblScore, &Form1->lblLevel, &Form1->lblptsfornext, &Form1->lblStart,
                    &Form1->lblGameover}) {
    const QFont F = L->Widget()->font();
    EXPECT_EQ(F.family(), "Comic Sans MS");
    EXPECT_EQ(F.pixelSize(), 21);
    EXPECT_TRUE(F.bold());
  }
  Form1->Show();
  const QWidget* Main = Form1->Widget();
  EXPECT_EQ(Main->minimumSize(), Main->maximumSize()) << "not resizable";
}

TEST_F(QtGameWindows, ListsTheLevelsFolderBesideTheFolderLinuxRunsTheProgramFrom) {
  const std::filesystem::path Exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(Form2->LevelsDir, Exe.parent_path().parent_path().string() + "/Levels/");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  HoldQtMessagesUntilAFailure();
  // Windows are made offscreen unless the caller has chosen a platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Argc = argc;
  Argv = argv;
  return RUN_ALL_TESTS();
}
