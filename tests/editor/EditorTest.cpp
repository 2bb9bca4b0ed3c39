// Coilwork's window where it is Qt's own, offscreen: its place and menu bar, and Exit ending the message loop; and
// the names a save writes and the dialogs start in. Its presses, dialogs and files are tested on every layer with
// the window layer's suite.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Editor.h"
#include "HeldQtMessages.h"

namespace fs = std::filesystem;

namespace {

QAction* MenuItem(const std::string& Caption) {
  for (QAction* A : EditorForm->Widget()->findChildren<QAction*>())
    if (A->text().toStdString() == Caption && A->menu() == nullptr) return A;
  return nullptr;
}

void Choose(const std::string& Caption) {
  QAction* A = MenuItem(Caption);
  ASSERT_NE(A, nullptr) << "no menu item " << Caption;
  A->trigger();
}

// Each case starts from the editor's state at start-up.
class QtEditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    EditorForm->FormCreate();
    EditorForm->FormPaint();
  }
};

// ---- the name a save writes ----
TEST(LevelFileName, AddsDatOnlyWhenTheNameDoesNotEndInIt) {
  const struct {
    const char* Chosen;
    const char* Written;
  } Cases[] = {
      {"level1", "level1.dat"},
      {"/home/a/levels/level1", "/home/a/levels/level1.dat"},
      {"a.dat", "a.dat"},
      {"A.DAT", "A.DAT"},
      {"a.Dat", "a.Dat"},
      {"a.dat.dat", "a.dat.dat"},
      {"a.txt", "a.txt.dat"},
      {"a.da", "a.da.dat"},
      {"adat", "adat.dat"},
      {"a.datx", "a.datx.dat"},
      {"a.dat ", "a.dat .dat"},
      {"x.dat/level", "x.dat/level.dat"},
  };
  for (const auto& C : Cases) EXPECT_EQ(LevelFileName(C.Chosen), C.Written) << C.Chosen;
}

// ---- the window as laid out ----

// What a screen reader is told: the cursor's cell and what it holds, kept up as the keys and the mouse act.
TEST_F(QtEditorWindow, TheFieldsAccessibleNameSaysTheCursorsCell) {
  auto Name = [] { return EditorForm->imgField.Widget()->accessibleName().toStdString(); };
  EXPECT_EQ(Name(), "column 0, row 0, empty");
  EditorForm->imgFieldKeyDown(VK_RIGHT, {});
  EditorForm->imgFieldKeyDown(VK_SPACE, {});
  EXPECT_EQ(Name(), "column 1, row 0, wall");
  EditorForm->imgFieldMouseDown(mbLeft, {}, 85, 145);
  EXPECT_EQ(Name(), "column 4, row 7, wall");
  EditorForm->imgFieldKeyDown(VK_DELETE, {});
  EXPECT_EQ(Name(), "column 4, row 7, empty");
  EditorForm->Field[4][8] = ccFood;
  EditorForm->imgFieldKeyDown(VK_DOWN, {});
  EXPECT_EQ(Name(), "column 4, row 8, other");
}

TEST_F(QtEditorWindow, ControlsAndSettings) {
  EXPECT_EQ(EditorForm->Caption(), "EditorForm");
  QWidget* Window = EditorForm->Widget();
  QWidget* Client = EditorForm->ClientWidget();
  EXPECT_EQ(Window->pos(), QPoint(377, 161));
  EXPECT_EQ(Client->size(), QSize(404, 422));
  EXPECT_EQ(Window->minimumSize(), Window->maximumSize()) << "the window can be resized";
  EXPECT_EQ(EditorForm->imgField.Widget()->parentWidget(), Client);
  // The dialogs start in the build's Levels folder, beside the folder Linux runs the test from.
  const fs::path Exe = fs::canonical("/proc/self/exe");
  const std::string Levels = Exe.parent_path().parent_path().string() + "/Levels/";
  ASSERT_TRUE(fs::is_directory(Levels)) << "the build's levels";
  EXPECT_EQ(EditorForm->OpenDialog1.InitialDir, Levels);
  EXPECT_EQ(EditorForm->SaveDialog1.InitialDir, Levels);

  auto Bars = EditorForm->Widget()->findChildren<QMenuBar*>();
  ASSERT_EQ(Bars.size(), 1);
  const auto Menus = Bars[0]->actions();
  ASSERT_EQ(Menus.size(), 1);
  EXPECT_EQ(Menus[0]->text(), "Editor");
  ASSERT_NE(Menus[0]->menu(), nullptr);
  QStringList Items;
  for (QAction* A : Menus[0]->menu()->actions()) {
    Items << A->text();
    EXPECT_TRUE(A->shortcut().isEmpty()) << A->text().toStdString();
  }
  EXPECT_EQ(Items, QStringList({"Open", "Save", "Exit"}));
}

// ---- leaving ----

TEST_F(QtEditorWindow, ExitEndsTheProgramAtOnce) {
  bool TimedOut = false;
  QTimer::singleShot(0, [] { Choose("Exit"); });
  QTimer::singleShot(10000, [&] {
    TimedOut = true;
    QApplication::exit(1);
  });
  Application->Run();
  EXPECT_FALSE(TimedOut) << "Exit did not end the message loop";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  HoldQtMessagesUntilAFailure();
  TApplication App(argc, argv);
  App.CreateForm(EditorForm);
  EditorForm->Show();
  return RUN_ALL_TESTS();
}
