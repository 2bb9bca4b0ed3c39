// The error box: its caption and text rules, the real box, and Guard around handlers and form creation.
#include <stdexcept>

#include "LayerDriver.h"
#include "LevelGrid.h"

namespace {

using ErrorBox = LayerTest;

// The title is cut at the first full stop after the last folder separator, so "my.game.bin" gives
// "my" and ".hidden" gives nothing. Letters after the first are expected in lower case: "COILWORK"
// becomes "Coilwork".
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

// Only the code of the last character decides: 'd' (100) and '5' (53) lie above '.' (46) and get a
// full stop, a space (32) does not. Empty text has no last character and stays empty.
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
      {"Ends in a dash-", "Ends in a dash-"},  // 45
      {"Exclaims!", "Exclaims!"},              // 33
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ErrorBoxText(C.Text), C.Shown) << C.Text;
}

TEST_F(ErrorBox, GuardShowsWhatTheHandlerThrewAndCarriesOn) {
  Application->Guard([] { throw EInOutError(5, "File access denied"); });
  // An int carries no message, so the box falls back to a fixed text.
  Application->Guard([] { throw 42; });
  bool After = false;
  Application->Guard([&] { After = true; });
  EXPECT_TRUE(After);
  // Boxes are compared in the order of the throws; the error code 5 is not part of the text, and
  // the third handler adds no box.
  const decltype(Shown.Boxes) Expected = {{Layer.TestTitle, "File access denied."},
                                          {Layer.TestTitle, "Unknown exception."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

// Through the system's dispatch of a user's click, which the exception must not cross.
TEST_F(ErrorBox, ThrowFromAClickEndsThatClickOnly) {
  TForm Form;
  Form.SetClientSize(200, 100);
  TButton Button(Form);
  Button.SetBounds(10, 10, 75, 25);
  int Clicks = 0;
  Button.OnClick = [&] {
    // The count goes up before the throw, so the failing click is counted too and the wait for 2
    // can end.
    if (++Clicks == 1) throw EOutOfResources("Not enough timers available");
  };
  ShowActive(Form);
  for (int I = 0; I < 2; ++I) ClickOn(Form, Button);
  EXPECT_TRUE(WaitUntil([&] { return Clicks == 2; }));
  const decltype(Shown.Boxes) Expected = {{Layer.TestTitle, "Not enough timers available."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, FormIsCreatedEvenWhenItsCreationHandlerThrows) {
  struct TFailingForm : TForm {
    bool Created = false;
    void FormCreate() override {
      // Set before the throw, to show that the handler really ran.
      Created = true;
      throw EInOutError(2, "File not found");
    }
  };
  // Starts null, so the check below proves that CreateForm stored the form despite the exception.
  TFailingForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  EXPECT_TRUE(Form->Created);
  EXPECT_NE(Application->MainForm(), Form);  // the first form created stays the main one
  const decltype(Shown.Boxes) Expected = {{Layer.TestTitle, "File not found."}};
  EXPECT_EQ(Shown.Boxes, Expected);
}

TEST_F(ErrorBox, RealBoxHasTheErrorIconAndOneOkButton) {
  auto Recorder = Application->ErrorBox;
  // With no handler set, ShowException opens the system's own box instead of recording the call.
  Application->ErrorBox = nullptr;
  TBoxSeen Seen;
  // The box blocks until it is closed, so the step that reads and closes it is handed over before
  // ShowException runs.
  AnswerModals({CloseMessageBox(&Seen)}, [] { Application->ShowException("Read beyond end of file"); });
  Application->ErrorBox = Recorder;
  EXPECT_EQ(Seen.Caption, Layer.TestTitle);
  EXPECT_EQ(Seen.Text, "Read beyond end of file.");
  EXPECT_TRUE(Seen.ErrorIcon);
  EXPECT_EQ(Seen.Buttons, 1);
}

}  // namespace
