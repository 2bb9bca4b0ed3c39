// The window layer's test program: one application, a main form, and the error box swapped for a recorder.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>

#include "HeldQtMessages.h"
#include "PlatformTest.h"

TShownErrors Shown;

void AnswerModals(std::vector<std::function<bool(QWidget*)>> Steps, const std::function<void()>& Action) {
  auto Left = std::make_shared<std::deque<std::function<bool(QWidget*)>>>(Steps.begin(), Steps.end());
  auto Alive = std::make_shared<bool>(true);
  auto Poll = std::make_shared<std::function<void()>>();
  *Poll = [Left, Alive, Poll] {
    if (!*Alive) return;
    // Scheduled first: a step may open a nested modal loop, inside which polling must go on.
    QTimer::singleShot(10, *Poll);
    QWidget* W = QApplication::activeModalWidget();
    if (!W || !W->isVisible() || Left->empty()) return;
    if (Left->front()(W)) Left->pop_front();
  };
  QTimer::singleShot(0, *Poll);
  QTimer::singleShot(10000, [Left, Alive] {
    if (!*Alive) return;
    ADD_FAILURE() << "modal windows left unanswered, " << Left->size() << " steps to go";
    Left->clear();
    while (QWidget* W = QApplication::activeModalWidget()) {
      W->close();
      if (QApplication::activeModalWidget() == W) break;
    }
  });
  Action();
  *Alive = false;
  *Poll = nullptr;
  EXPECT_TRUE(Left->empty()) << Left->size() << " modal windows never came";
}

void ShowActive(TForm& Form) {
  Form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  HoldQtMessagesUntilAFailure();
  // Listing the tests (as the build does) needs no window system.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  TApplication App(argc, argv);
  App.ErrorBox = [](const std::string& Caption, const std::string& Text) { Shown.Boxes.emplace_back(Caption, Text); };
  // Like the programs: a main form first, so that the forms of the tests are ordinary ones.
  TForm* Main = nullptr;
  App.CreateForm(Main);
  return RUN_ALL_TESTS();
}
