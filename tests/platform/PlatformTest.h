// What the window layer's tests share: the error box recorder and a way to answer modal windows.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"

// Every error box since the last Clear, as (caption, text).
struct TShownErrors {
  std::vector<std::pair<std::string, std::string>> Boxes;
  void Clear() { Boxes.clear(); }
};
extern TShownErrors Shown;

// The program's title as the error box shows it for this test program.
inline const std::string TestTitle = "test_platform";

// Starts each case with no error box recorded.
class LayerTest : public testing::Test {
 protected:
  void SetUp() override { Shown.Clear(); }
};

// Runs Action while answering the modal windows it opens, in order: each step gets the active modal
// widget and says whether it was the one it wanted (it is retried until it is). Fails the test rather
// than hang when a window stays unanswered.
void AnswerModals(std::vector<std::function<bool(QWidget*)>> Steps, const std::function<void()>& Action);

// Shows the form and waits until its window is active, so that keys go where a user's would.
void ShowActive(TForm& Form);
