// The game window tests' fixture and main: an offscreen application, its two windows and a Levels folder of the test's own.
#include "GameWindowTest.h"

#include <cstdlib>
#include <fstream>

#include "HeldQtMessages.h"

namespace GameTest {

int Argc = 0;
char** Argv = nullptr;

void GameWindows::SetUp() {
  // A writable array, because mkdtemp puts the folder's real name over the X's.
  char Template[] = "/tmp/coilrun-test-XXXXXX";
  ASSERT_NE(mkdtemp(Template), nullptr);
  Levels = std::string(Template) + "/Levels/";
  std::filesystem::create_directory(Levels);

  App = std::make_unique<TApplication>(Argc, Argv);
  // Set before the forms are created, so that an error from Form2's first listing lands in Boxes
  // too.
  Application->ErrorBox = [this](const std::string& Caption, const std::string& Text) {
    Boxes.push_back({Caption, Text});
  };
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  // Form2 has just listed the Levels folder beside this test's executable, whatever it holds.
  Boxes.clear();
  Form1->Show();
}

void GameWindows::TearDown() {
  App.reset();
  Form1 = nullptr;
  Form2 = nullptr;
  // Levels ends in "/", so the first parent_path only drops that slash and the second reaches the
  // folder mkdtemp made.
  std::filesystem::remove_all(std::filesystem::path(Levels).parent_path().parent_path());
}

void GameWindows::SaveTestLevel(const std::string& Name, const TLevelGrid& Grid) {
  SaveLevel(Levels + Name, Grid);
}

void GameWindows::WriteBytes(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Levels + Name, std::ios::binary) << Bytes;
}

void GameWindows::ListTestLevels() { Form2->ListLevels(Levels); }

// The click on Start doesn't return until the chooser closes, so While is queued beforehand and
// runs from the chooser's own event loop.
void GameWindows::ClickStart(const std::function<void()>& While) {
  bool Ran = false;
  QTimer::singleShot(0, [&] {
    Ran = true;
    EXPECT_TRUE(Form2->Visible());
    While();
  });
  // A local timer rather than a static singleShot, so it can be stopped once the chooser has
  // closed and can't fire into a later test.
  QTimer Watchdog;
  Watchdog.setSingleShot(true);
  QObject::connect(&Watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the chooser was still open after 10 s";
    Form2->Close();
  });
  Watchdog.start(10000);
  QTest::mouseClick(Form1->lblStart.Widget(), Qt::LeftButton);
  Watchdog.stop();
  EXPECT_TRUE(Ran) << "the chooser was not shown";
  EXPECT_FALSE(Form2->Visible());
}

void GameWindows::ClickStartAndOk(int Entry) {
  ClickStart([Entry] {
    Form2->FileLstBox.SetItemIndex(Entry);
    QTest::mouseClick(Form2->btnOk.Widget(), Qt::LeftButton);
  });
}

void GameWindows::Press(int QtKey, Qt::KeyboardModifiers Mods) {
  QTest::keyClick(Form1->Widget(), Qt::Key(QtKey), Mods);
}

// Calls the handler directly, so a step needs no waiting and happens even while the timer is
// disabled.
void GameWindows::Tick() { Form1->Timer1.OnTimer(); }

// Returns a copy of the pixels, which a test can keep and compare after further steps have redrawn
// the bitmap.
std::vector<uint32_t> GameWindows::PictureBits() const {
  const TBitmap* B = Form1->imgField.Bitmap();
  return {B->Bits(), B->Bits() + std::size_t(B->Width()) * B->Height()};
}

}  // namespace GameTest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  HoldQtMessagesUntilAFailure();
  // Windows are drawn offscreen unless the caller has chosen a platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Taken after InitGoogleTest has removed its own flags, and before the tests run, as each SetUp
  // builds its application from them.
  GameTest::Argc = argc;
  GameTest::Argv = argv;
  return RUN_ALL_TESTS();
}
