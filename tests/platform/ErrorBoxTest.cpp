// The error box: its caption and text rules, the real box, and Guard around handlers and form creation.
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <stdexcept>

#include "LevelGrid.h"
#include "PlatformTest.h"

namespace {

using ErrorBox = LayerTest;

// Checks the text rules through tables and the rest through a live Application. In most window
// cases a throw inside a handler ends up in Shown as a caption and text pair, which is compared
// with the full expected list, so an extra box fails too. The last case takes the recorder away to
// let the real message box open.
TEST(ErrorBoxRules, CaptionIsTheExecutablesNameUpToItsFirstFullStop) {
  const struct {
    const char* Path;
    const char* Title;
  } Cases[] = {
      {"GAME.EXE", "Game"},
      {"coilrun", "coilrun"},  // the first character stays as it is
      {"my.game.bin", "my"},
      {"/usr/bin/Coilrun", "Coilrun"},
      {"/opt/coil.run/bin/COILWORK", "Coilwork"},  // a full stop in a folder's name does not count
      {".hidden", ""},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ApplicationTitle(C.Path), C.Title) << C.Path;
}

TEST(ErrorBoxRules, FullStopAddedAfterACharacterAboveTheFullStop) {
  const struct {
    const char* Text;
    const char* Shown;
  } Cases[] = {
      {"File not found", "File not found."},
      {"I/O error 5", "I/O error 5."},
      {"Ends in a slash/", "Ends in a slash/."},  // '/' is 47
      {"Already ends.", "Already ends."},
      {"Ends in a space ", "Ends in a space "},
      {"Ends in a dash-", "Ends in a dash-"},    // 45
      {"Exclaims!", "Exclaims!"},                // 33
      {"", ""},
  };
  // Only a last character above 46, the full stop's code, gains one: 'd' (100) does, while a space
  // (32) and the full stop itself do not.
  for (const auto& C : Cases) EXPECT_EQ(ErrorBoxText(C.Text), C.Shown) << C.Text;
}

TEST_F(ErrorBox, GuardShowsWhatTheHandlerThrewAndCarriesOn) {
  Application->Guard([] { throw EInOutError(5, "File access denied"); });
  // An int carries no message, so the box falls back to a fixed text.
  Application->Guard([] { throw 42; });
  bool After = false;
  Application->Guard([&] { After = true; });
  EXPECT_TRUE(After);
  const decltype(Shown.Boxes) Expected = {{TestTitle, "File access denied."}, {TestTitle, "Unknown exception."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, ThrowFromAClickEndsThatClickOnly) {
  TForm Form;
  TButton Button(Form);
  int Clicks = 0;
  Button.OnClick = [&] {
    // Counted before the throw, so the second click finds 2 and returns normally, leaving one box
    // for two clicks.
    if (++Clicks == 1) throw std::runtime_error("Not enough timers available");
  };
  Form.Show();
  QTest::mouseClick(Button.Widget(), Qt::LeftButton);
  QTest::mouseClick(Button.Widget(), Qt::LeftButton);
  EXPECT_EQ(Clicks, 2);
  const decltype(Shown.Boxes) Expected = {{TestTitle, "Not enough timers available."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, FormIsCreatedEvenWhenItsCreationHandlerThrows) {
  struct TFailingForm : TForm {
    bool Created = false;
    void FormCreate() override {
      // Set before the throw, to prove the handler ran and the form outlived it.
      Created = true;
      throw EInOutError(2, "File not found");
    }
  };
  TFailingForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  EXPECT_TRUE(Form->Created);
  EXPECT_NE(Application->MainForm(), Form);  // the first form created stays the main one
  const decltype(Shown.Boxes) Expected = {{TestTitle, "File not found."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, RealBoxHasTheErrorIconAndOneOkButton) {
  auto Recorder = Application->ErrorBox;
  // With no recorder set, ShowException opens the real modal box and blocks until it is answered.
  Application->ErrorBox = nullptr;
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  int Buttons = 0;
  // Runs from a timer inside the box's own event loop, so the locals captured by reference are
  // filled before ShowException returns.
  AnswerModals({[&](QWidget* W) {
                 auto* Box = qobject_cast<QMessageBox*>(W);
                 // False keeps this step waiting for the next poll.
                 if (!Box) return false;
                 Title = Box->windowTitle();
                 Text = Box->text();
                 Icon = Box->icon();
                 Buttons = int(Box->buttons().size());
                 if (QAbstractButton* Ok = Box->button(QMessageBox::Ok)) QTest::mouseClick(Ok, Qt::LeftButton);
                 return true;
               }},
               [] { Application->ShowException("Read beyond end of file"); });
  // Application is shared by every test in the program, so the recorder must be back before the
  // next one.
  Application->ErrorBox = Recorder;
  EXPECT_EQ(Title.toStdString(), TestTitle);
  EXPECT_EQ(Text.toStdString(), "Read beyond end of file.");
  EXPECT_EQ(Icon, QMessageBox::Critical);
  EXPECT_EQ(Buttons, 1);
}

}  // namespace
