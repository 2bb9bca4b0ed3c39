// Qt's messages held per test: a passing test's log shows the test alone, a failing one everything Qt said.
#include "HeldQtMessages.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hold files each message under StartUp or ThisTest, depending on InTest, and the listener moves
// the flags as tests start, fail and end. The first failure prints what was held and sets Failing,
// after which messages go straight to stderr until that test ends.
std::vector<std::string> StartUp, ThisTest;
bool InTest = false, StartUpShown = false, Failing = false;

void Print(const std::vector<std::string>& Messages) {
  for (const std::string& M : Messages) std::fprintf(stderr, "%s\n", M.c_str());
  std::fflush(stderr);
}

void Hold(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  std::string Line = qFormatLogMessage(Type, Context, Message).toStdString();
  // Qt aborts once a fatal message has been handled, so a held one would be lost.
  if (Failing || Type == QtFatalMsg) {
    Print({Line});
    return;
  }
  (InTest ? ThisTest : StartUp).push_back(std::move(Line));
}

class TQtMessages : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { InTest = true; }
  void OnTestPartResult(const testing::TestPartResult& Result) override {
    // Later failures in the same test have nothing held left to print.
    if (!Result.failed() || Failing) return;
    Failing = true;
    if (!StartUpShown && !StartUp.empty()) {
      std::fprintf(stderr, "Qt said at start-up:\n");
      Print(StartUp);
    }
    StartUpShown = true;
    if (!ThisTest.empty()) {
      std::fprintf(stderr, "Qt said in this test:\n");
      Print(ThisTest);
    }
    ThisTest.clear();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    ThisTest.clear();
    InTest = Failing = false;
  }
};

}  // namespace

void HoldQtMessagesUntilAFailure() {
  qInstallMessageHandler(Hold);
  // GoogleTest takes ownership of the listener and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new TQtMessages);
}
