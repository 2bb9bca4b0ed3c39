// The application object, its error box, and the form: a fixed-size top-level window with a client area.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "FormsQt.h"
#include "PlayerLevels.h"
#include "ProgramIdentity.h"

TApplication* Application = nullptr;

// ---- conversions ----

QString ToQString(const std::string& Text) { return QString::fromStdString(Text); }
std::string FromQString(const QString& Text) { return Text.toStdString(); }
QString ToQFileName(const std::string& Name) { return QFile::decodeName(QByteArray::fromStdString(Name)); }
std::string FromQFileName(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

QFont ToQFont(const TFont& Font) {
  QFont F(ToQString(Font.Name));
  if (Font.PixelHeight > 0) F.setPixelSize(Font.PixelHeight);
  else F.setPointSize(Font.PointSize);
  F.setBold(Font.Bold);
  return F;
}

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers) {
  return {Modifiers.testFlag(Qt::ShiftModifier), Modifiers.testFlag(Qt::ControlModifier),
          Modifiers.testFlag(Qt::AltModifier)};
}

int VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers) {
  switch (QtKey) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: break;
  }
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return 112 + (QtKey - Qt::Key_F1);
  if (Modifiers.testFlag(Qt::KeypadModifier)) {
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return 96 + (QtKey - Qt::Key_0);
    switch (QtKey) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period:
      case Qt::Key_Comma: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)) return QtKey;
  // Qt names the character a key gave; the programs know the key itself, as laid out on a US keyboard.
  static const struct {
    const char* Characters;
    int Code;
  } Keys[] = {{")", '0'}, {"!", '1'}, {"@", '2'}, {"#", '3'}, {"$", '4'},  {"%", '5'},  {"^", '6'},
              {"&", '7'}, {"*", '8'}, {"(", '9'}, {";:", 186}, {"=+", 187}, {",<", 188}, {"-_", 189},
              {".>", 190}, {"/?", 191}, {"`~", 192}, {"[{", 219}, {"\\|", 220}, {"]}", 221}, {"'\"", 222}};
  if (QtKey > 0 && QtKey < 0x7F)
    for (const auto& K : Keys)
      for (const char* C = K.Characters; *C; ++C)
        if (*C == QtKey) return K.Code;
  return 0xFF;  // as the system reports a key that has no code of its own
}

// ---- the application ----

struct TApplication::TImpl {
  std::unique_ptr<QApplication> App;
  bool InRun = false;
  bool Terminated = false;
};

TProgramIdentity& ThisProgram() {
  static TProgramIdentity Identity;
  return Identity;
}

namespace {

// --version is the one option the programs take, as installed programs are asked for their release: the answer
// goes to standard output before any window, or any connection to the display, is made.
void AnswerVersion(int Argc, char** Argv) {
  const TProgramIdentity& Program = ThisProgram();
  if (!Program.Name || !Program.Version) return;
  for (int K = 1; K < Argc; ++K)
    if (std::strcmp(Argv[K], "--version") == 0) {
      const bool Written = std::printf("%s %s\n", Program.Name, Program.Version) > 0 && std::fflush(stdout) == 0;
      std::exit(Written ? EXIT_SUCCESS : EXIT_FAILURE);
    }
}

}  // namespace

TApplication::TApplication(int& Argc, char** Argv) : Impl(std::make_unique<TImpl>()) {
  AnswerVersion(Argc, Argv);
  // Whole-pixel scaling keeps the field's 1-pixel hatch lines crisp on a scaled screen.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // A taskbar puts a running window with the menu entry that started it: on Wayland by the entry's file name, on X
  // by the window class, which Qt would otherwise take from the name the program was started by (a link's, say).
  const TProgramIdentity& Program = ThisProgram();
  if (Program.DesktopFileName) QGuiApplication::setDesktopFileName(Program.DesktopFileName);
  if (Program.Name) QCoreApplication::setApplicationName(Program.Name);
  Impl->App = std::make_unique<QApplication>(Argc, Argv);
  // Every window takes the application's icon: the forms, the chooser, the file dialogs and the error box.
  QIcon Icon;
  // Pixels decoded at build time: reading the PNG images here took libpng, and the plugin loader's look at every image
  // plugin Qt has, to every start.
  for (const TIconImage* Image = Program.IconImages; Image && Image->Pixels; ++Image)
    Icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(Image->Pixels), Image->Width,
                                             Image->Height, QImage::Format_ARGB32_Premultiplied)));
  if (!Icon.isNull()) QApplication::setWindowIcon(Icon);
  // The main form alone decides when the program ends, whatever else is open.
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
}

TApplication::~TApplication() {
  // Forms go first, the later ones before the earlier, while Qt is still there to take their windows down.
  while (!Forms.empty()) Forms.pop_back();
  Main = nullptr;
  Impl->App.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Adopt(TForm* Form) {
  Forms.emplace_back(Form);
  if (!Main) {
    Main = Form;
    // Shown first, before anything else: its widgets are made now, as its FormCreate may well expect.
    Form->Widget();
  }
  Guard([Form] { Form->FormCreate(); });
}

int TApplication::Run() {
  int Result = 0;
  if (Main && !Impl->Terminated) {
    Main->Show();
    // Terminate may already have come from the main form's FormShow.
    if (!Impl->Terminated) {
      Impl->InRun = true;
      Result = QApplication::exec();
      Impl->InRun = false;
    }
  }
  Impl->Terminated = false;
  return Result;
}

void TApplication::Terminate() {
  Impl->Terminated = true;
  // Outside Run there is no loop to end; asking Qt anyway would make the next modal loop return at once.
  if (Impl->InRun) QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::string& Text) {
  const std::string Caption = Title(), Shown = ErrorBoxText(Text);
  if (ErrorBox) {
    ErrorBox(Caption, Shown);
    return;
  }
  QMessageBox Box(QMessageBox::Critical, ToQString(Caption), ToQString(Shown), QMessageBox::Ok,
                  QApplication::activeWindow());
  Box.exec();
}

std::string TApplication::Title() const {
  return ApplicationTitle(FromQFileName(QCoreApplication::applicationFilePath()));
}

std::string TApplication::ExeFolder() const {
  return FromQFileName(QCoreApplication::applicationDirPath()) + PathDelim;
}

std::string TApplication::LevelsFolder() const {
  return PlayerLevelsFolder(ProgramLevelsFolder(ExeFolder()), PlayerDataHome());
}

void Deliver(const std::function<void()>& Handler) noexcept { Application->Guard(Handler); }

// ---- the form's widgets ----

class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TForm& Form) : Form(Form) {}
  static TFormCore& Core(TForm& Form) { return *Form.Impl; }

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void hideEvent(QHideEvent* E) override;
  void closeEvent(QCloseEvent* E) override;

 private:
  TForm& Form;
};

class TClientArea : public QWidget {
 public:
  TClientArea(TForm& Form, TFormCore& Impl, QWidget* Parent) : QWidget(Parent), Form(Form), Impl(Impl) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    Deliver([this] { Form.FormPaint(); });
  }
  void resizeEvent(QResizeEvent*) override { Impl.AlignBottom(); }

 private:
  TForm& Form;
  TFormCore& Impl;
};

void TFormWindow::keyPressEvent(QKeyEvent* E) {
  E->accept();
  const bool Plain = !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Tab and Shift+Tab belong to focus movement; whatever focus did with them, the program never sees them.
  if (Plain && (E->key() == Qt::Key_Tab || E->key() == Qt::Key_Backtab)) return;
  QPushButton* Default = Form.Impl->DefaultButton;
  if ((E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) && Default && Default->isVisible() &&
      Default->isEnabled()) {
    Default->click();
    return;
  }
  int Key = VirtualKeyOf(E->key(), E->modifiers());
  const TShiftState Shift = ShiftOf(E->modifiers());
  Deliver([&] { Form.KeyDown(Key, Shift); });
}

void TFormWindow::showEvent(QShowEvent* E) {
  if (E->spontaneous()) return;
  TFormCore& I = *Form.Impl;
  I.Closing = false;
  if (I.Centred && !I.PlacedOnce) {
    const QScreen* S = screen() ? screen() : QGuiApplication::primaryScreen();
    if (S) move(S->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  I.PlacedOnce = true;
  Deliver([this] { Form.FormShow(); });
}

void TFormWindow::hideEvent(QHideEvent* E) {
  if (E->spontaneous()) return;  // minimized: still open
  TFormCore& I = *Form.Impl;
  if (!I.ModalLoop) return;
  // Hiding a modal form ends its showing, which closes it, also when nobody called Close.
  if (!I.Closing) Deliver([this] { Form.FormClose(); });
  I.ModalLoop->quit();
}

void TFormWindow::closeEvent(QCloseEvent* E) {
  E->accept();
  Form.Impl->Closing = true;
  Deliver([this] { Form.FormClose(); });
  if (Application && Application->MainForm() == &Form) Application->Terminate();
}

TFormCore& CoreOf(TForm& Form) { return TFormWindow::Core(Form); }

void TFormCore::AlignBottom() {
  for (QWidget* W : BottomAligned) W->setGeometry(0, Client->height() - W->height(), Client->width(), W->height());
}

// ---- the form ----

TForm::TForm() : Impl(std::make_unique<TImpl>(*this)) {
  Impl->WhenMade(nullptr, [this] {
    Impl->Window = new TFormWindow(*this);
    // Keys reach the form itself when none of its controls takes the focus.
    Impl->Window->setFocusPolicy(Qt::ClickFocus);
    Impl->Layout = new QVBoxLayout(Impl->Window);
    Impl->Layout->setContentsMargins(0, 0, 0, 0);
    Impl->Layout->setSpacing(0);
    // The window is exactly its menu bar (if any) over the client area, and cannot be resized.
    Impl->Layout->setSizeConstraint(QLayout::SetFixedSize);
    Impl->Client = new TClientArea(*this, *Impl, Impl->Window);
    Impl->Client->setAutoFillBackground(true);
    Impl->Client->setFixedSize(320, 240);
    Impl->Layout->addWidget(Impl->Client);
  });
  SetBorderStyle(bsSingleFixed);
  SetColor(true);
}

TForm::~TForm() { delete Impl->Window; }

void TForm::SetCaption(const std::string& Caption) {
  if (Impl->Later(nullptr, [this, Caption] { SetCaption(Caption); })) return;
  Impl->Window->setWindowTitle(ToQString(Caption));
}

std::string TForm::Caption() const {
  Impl->Make();
  return FromQString(Impl->Window->windowTitle());
}

void TForm::SetClientSize(int Width, int Height) {
  if (Impl->Later(nullptr, [=, this] { SetClientSize(Width, Height); })) return;
  Impl->Client->setFixedSize(Width, Height);
  Impl->AlignBottom();
}

void TForm::SetPosition(int Left, int Top) {
  if (Impl->Later(nullptr, [=, this] { SetPosition(Left, Top); })) return;
  Impl->Centred = false;
  Impl->Window->move(Left, Top);
}

void TForm::SetCentred() {
  if (Impl->Later(nullptr, [this] { SetCentred(); })) return;
  Impl->Centred = true;
}

void TForm::SetBorderStyle(TBorderStyle Style) {
  if (Impl->Later(nullptr, [=, this] { SetBorderStyle(Style); })) return;
  Qt::WindowFlags Flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (Style == bsToolWindow) Flags |= Qt::Tool;
  else Flags |= Qt::Window | Qt::WindowMinimizeButtonHint;
  const bool WasVisible = Impl->Window->isVisible();
  Impl->Window->setWindowFlags(Flags);
  if (WasVisible) Impl->Window->show();
}

// Qt paints every widget through a back buffer already, so there is nothing to switch.
void TForm::SetDoubleBuffered(bool) {}

void TForm::SetColor(bool ButtonFace) {
  if (Impl->Later(nullptr, [=, this] { SetColor(ButtonFace); })) return;
  Impl->Client->setBackgroundRole(ButtonFace ? QPalette::Window : QPalette::Base);
}

void TForm::SetFont(const TFont& Font) {
  if (Impl->Later(nullptr, [=, this] { SetFont(Font); })) return;
  Impl->Window->setFont(ToQFont(Font));
}

void TForm::Show() {
  Impl->Make();
  Impl->Window->show();
  Impl->Window->raise();
  Impl->Window->activateWindow();
}

// A form whose widgets are not made yet is hidden, and nothing of it needs painting.
void TForm::Hide() {
  if (Impl->Made) Impl->Window->hide();
}

void TForm::Close() {
  Impl->Make();
  Impl->Window->close();
}

bool TForm::Visible() const { return Impl->Made && Impl->Window->isVisible(); }

void TForm::ShowModal() {
  Impl->Make();
  QWidget* W = Impl->Window;
  if (W->isVisible() || Impl->ModalLoop) throw std::logic_error("Cannot make a visible window modal");
  QWidget* Before = QApplication::activeWindow();
  W->setWindowModality(Qt::ApplicationModal);
  QEventLoop Loop;
  Impl->ModalLoop = &Loop;
  Show();
  // FormShow may have closed it already.
  if (W->isVisible()) Loop.exec(QEventLoop::DialogExec);
  Impl->ModalLoop = nullptr;
  if (!W->isVisible()) W->setWindowModality(Qt::NonModal);
  if (Before && Before != W && Before->isVisible()) Before->activateWindow();
}

void TForm::Invalidate() {
  if (Impl->Made) Impl->Client->update();
}

TNativeWindow TForm::Widget() const {
  Impl->Make();
  return Impl->Window;
}

TNativeWindow TForm::ClientWidget() const {
  Impl->Make();
  return Impl->Client;
}
