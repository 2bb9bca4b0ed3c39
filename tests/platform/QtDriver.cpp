// The window layer's test driver on Qt (offscreen): a user's input through QTest, pixels from the widgets' own
// rendering, modal windows answered from a polling timer; and the test program with its recorded error box.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>

#include "HeldQtMessages.h"
#include "LayerDriver.h"

const TLayerValues Layer = {
    .TestTitle = "test_platform",
    .TimerEarly = 1,  // Qt rounds to whole milliseconds
    .DatFilterShown = "Dat File (*.dat)",
};

// ---- waiting ----

bool WaitUntil(const std::function<bool()>& Done, int Milliseconds) { return QTest::qWaitFor(Done, Milliseconds); }

void Pump(int Milliseconds) { QTest::qWait(Milliseconds); }

struct TLater::TImpl {
  QTimer Timer;
};

TLater::TLater(int Milliseconds, std::function<void()> Action) : Impl(std::make_unique<TImpl>()) {
  Impl->Timer.setSingleShot(true);
  QObject::connect(&Impl->Timer, &QTimer::timeout, std::move(Action));
  Impl->Timer.start(Milliseconds);
}

TLater::~TLater() = default;

// ---- a user's hands ----

void ShowActive(TForm& Form) {
  Form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
}

bool IsActive(TForm& Form) { return Form.Widget()->isActiveWindow(); }

namespace {

constexpr int VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_NUMPAD0 = 96, VK_NUMPAD9 = 105, VK_F1 = 112,
              VK_F24 = 135;

Qt::KeyboardModifier ModifierOf(int Key) {
  switch (Key) {
    case VK_SHIFT: return Qt::ShiftModifier;
    case VK_CONTROL: return Qt::ControlModifier;
    case VK_MENU: return Qt::AltModifier;
    default: return Qt::NoModifier;
  }
}

// The key a US keyboard gives for a virtual key with the modifiers held.
Qt::Key QtKeyOf(int Key, Qt::KeyboardModifiers Held) {
  switch (Key) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_SPACE: return Qt::Key_Space;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_TAB: return Held.testFlag(Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
  }
  if (Key >= VK_F1 && Key <= VK_F24) return Qt::Key(Qt::Key_F1 + (Key - VK_F1));
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return Qt::Key(Qt::Key_0 + (Key - VK_NUMPAD0));
  // The punctuation keys, each with the character it gives alone and with Shift.
  static const struct {
    int Code;
    char Alone, Shifted;
  } Punctuation[] = {{186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'}, {190, '.', '>'},
                     {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'}, {220, '\\', '|'}, {221, ']', '}'},
                     {222, '\'', '"'}};
  for (const auto& P : Punctuation)
    if (P.Code == Key) return Qt::Key(Held.testFlag(Qt::ShiftModifier) ? P.Shifted : P.Alone);
  if (Key >= '0' && Key <= '9' && Held.testFlag(Qt::ShiftModifier)) return Qt::Key(")!@#$%^&*("[Key - '0']);
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return Qt::Key(Key);
  ADD_FAILURE() << "no Qt key for virtual key " << Key;
  return Qt::Key_unknown;
}

// What a key of the numeric keypad adds to the modifiers of its events.
Qt::KeyboardModifiers PadOf(int Key) {
  return Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9 ? Qt::KeypadModifier : Qt::NoModifier;
}

}  // namespace

void PressKeys(std::initializer_list<int> Keys) {
  QWindow* Window = QGuiApplication::focusWindow();
  ASSERT_NE(Window, nullptr) << "no window has the keyboard";
  // As QTest presses a key with modifiers: each modifier's own press first, then the key with them held. A
  // modifier's own press carries only those held before it, as the X server reports it.
  Qt::KeyboardModifiers Held;
  std::vector<int> Modifiers;
  std::vector<std::pair<int, Qt::Key>> Down;
  for (const int Key : Keys) {
    if (ModifierOf(Key) != Qt::NoModifier) {
      Held |= ModifierOf(Key);
      Modifiers.push_back(Key);
      continue;
    }
    const Qt::Key Pressed = QtKeyOf(Key, Held);
    bool Repeat = false;
    for (const auto& D : Down) Repeat = Repeat || D.first == Key;
    if (Repeat) {
      // QTest has no repeats of its own: the held key's next press goes where the keyboard's would.
      QKeyEvent Again(QEvent::KeyPress, Pressed, Held, QString(), true);
      QWidget* To = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
      QApplication::sendEvent(To, &Again);
      continue;
    }
    QTest::keyPress(Window, Pressed, Held | PadOf(Key));
    Down.emplace_back(Key, Pressed);
  }
  if (Down.empty()) {
    for (const int Key : Modifiers) QTest::keyPress(Window, QtKeyOf(Key, {}));
    for (auto It = Modifiers.rbegin(); It != Modifiers.rend(); ++It) QTest::keyRelease(Window, QtKeyOf(*It, {}));
  }
  for (auto It = Down.rbegin(); It != Down.rend(); ++It)
    QTest::keyRelease(Window, It->second, Held | PadOf(It->first));
}

namespace {

// Where the pointer is: the window it is over and the point of that window.
QWindow* PointerWindow = nullptr;
QPoint PointerAt;

Qt::MouseButton QtButtonOf(TMouseButton Button) {
  switch (Button) {
    case mbLeft: return Qt::LeftButton;
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::BackButton;
  }
}

}  // namespace

void PointAt(TForm& Form, int X, int Y) {
  PointerWindow = Form.Widget()->windowHandle();
  PointerAt = Form.ClientWidget()->mapTo(Form.Widget(), QPoint(X, Y));
  QTest::mouseMove(PointerWindow, PointerAt);
}

void MouseButton(TMouseButton Button, bool Down) {
  ASSERT_NE(PointerWindow, nullptr) << "the pointer was never put anywhere";
  if (Down) QTest::mousePress(PointerWindow, QtButtonOf(Button), {}, PointerAt);
  else QTest::mouseRelease(PointerWindow, QtButtonOf(Button), {}, PointerAt);
}

void DoubleClick() {
  ASSERT_NE(PointerWindow, nullptr) << "the pointer was never put anywhere";
  QTest::mouseDClick(PointerWindow, Qt::LeftButton, {}, PointerAt);
}

void CloseByCaption(TForm& Form) { Form.Widget()->windowHandle()->close(); }

// ---- a user's eyes ----

TRect BoundsOf(TControl& Control) {
  const QRect R = Control.Widget()->geometry();
  return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

bool HasFocus(TControl& Control) { return Control.Widget()->hasFocus(); }

std::vector<std::string> RowsShown(TFileListBox& List) {
  const auto* Rows = qobject_cast<QListWidget*>(List.Widget());
  std::vector<std::string> Shown;
  for (int I = 0; Rows && I < Rows->count(); ++I) Shown.push_back(Rows->item(I)->text().toStdString());
  return Shown;
}

TCursor CursorAt(TForm& Form, int X, int Y) {
  const QWidget* Under = Form.ClientWidget()->childAt(X, Y);
  if (!Under) Under = Form.ClientWidget();
  return Under->cursor().shape() == Qt::PointingHandCursor ? crHandPoint : crDefault;
}

TShot ScreenShot(TForm& Form) {
  QWidget* Client = Form.ClientWidget();
  const QImage Image = Client->grab().toImage();
  TShot Shot;
  Shot.Width = Client->width();
  Shot.Height = Client->height();
  for (int Y = 0; Y < Shot.Height; ++Y)
    for (int X = 0; X < Shot.Width; ++X)
      Shot.Pixels.push_back(Image.pixel(X * Image.width() / Shot.Width, Y * Image.height() / Shot.Height) & 0xFFFFFF);
  return Shot;
}

uint32_t ButtonFace() { return QApplication::palette().color(QPalette::Window).rgb() & 0xFFFFFF; }

// ---- modal windows ----

void AnswerModals(std::vector<TModalStep> Steps, const std::function<void()>& Action) {
  auto Left = std::make_shared<std::deque<TModalStep>>(Steps.begin(), Steps.end());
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

TModalStep TypeFileName(const std::string& Name, std::vector<std::string>* Filters) {
  return [Name, Filters](QWidget* W) {
    auto* D = qobject_cast<QFileDialog*>(W);
    if (!D || !D->isActiveWindow()) return false;
    auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
    if (!Edit) return false;
    if (Filters)
      for (const QString& F : D->nameFilters()) Filters->push_back(F.toStdString());
    Edit->setFocus();
    // Set, not typed: typing a path would open the name completer's list, which takes the Enter.
    Edit->setText(QString::fromStdString(Name));
    QTest::keyClick(D->windowHandle(), Qt::Key_Return);
    return true;
  };
}

TModalStep CancelFileDialog(std::string* Folder) {
  return [Folder](QWidget* W) {
    auto* D = qobject_cast<QFileDialog*>(W);
    if (!D) return false;
    if (Folder) *Folder = D->directory().absolutePath().toStdString() + PathDelim;
    D->reject();
    return true;
  };
}

TModalStep AnswerQuestion(bool Yes, std::string* Text) {
  return [Yes, Text](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    if (!Box) return false;
    *Text = Box->text().toStdString();
    QTest::mouseClick(Box->button(Yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    return true;
  };
}

TModalStep CloseMessageBox(TBoxSeen* Seen) {
  return [Seen](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    if (!Box) return false;
    Seen->Caption = Box->windowTitle().toStdString();
    Seen->Text = Box->text().toStdString();
    Seen->ErrorIcon = Box->icon() == QMessageBox::Critical;
    const QList<QAbstractButton*> Buttons = Box->buttons();
    Seen->Buttons = int(Buttons.size());
    if (!Buttons.empty()) QTest::mouseClick(Buttons.front(), Qt::LeftButton);
    return true;
  };
}

// ---- folders ----

// File names are the system's bytes, which the tests write as UTF-8.
std::filesystem::path SystemPath(const std::string& Name) { return Name; }
std::string TextOfPath(const std::filesystem::path& Path) { return Path.string(); }

// ---- the program ----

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
