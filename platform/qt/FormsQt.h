// The Qt side of the window layer, shared by its sources and open to the layer's own tests.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"
#include "WindowsToCome.h"

class QEventLoop;
class QMenuBar;
class QPushButton;
class QVBoxLayout;

// Runs a handler for Qt: whatever it throws ends in the error box. If the error box itself throws, the
// program stops here rather than let the exception cross Qt's event dispatch.
void Deliver(const std::function<void()>& Handler) noexcept;

QString ToQString(const std::string& Text);
std::string FromQString(const QString& Text);
// File names travel as the system's bytes, which need not be valid text.
QString ToQFileName(const std::string& Name);
std::string FromQFileName(const QString& Name);

QFont ToQFont(const TFont& Font);
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers);
// The virtual-key code the programs see for a Qt key.
int VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers);
// "Dat File|*.dat|All|*.*" -> "Dat File (*.dat);;All (*.*)".
QString QtNameFilters(const std::string& Filter);

// A form's widgets and what the layer keeps of it. Its widgets, and its controls', are made when it first shows, when
// one of them is asked for, or at once for the main form: a form a program keeps hidden at start (the game's level
// chooser) costs nothing of Qt's until then. What the layer would do to them meanwhile waits, in order, and runs when
// they are made, so that they end as they would have had they been made at once.
struct TFormCore : TWindowsToCome {
  explicit TFormCore(TForm& Form) : Form(Form) {}
  TForm& Form;

  QWidget* Window = nullptr;  // the top-level widget; owns everything below
  QWidget* Client = nullptr;  // the client area: parent of every control
  QVBoxLayout* Layout = nullptr;
  QMenuBar* MenuBar = nullptr;
  QPushButton* DefaultButton = nullptr;
  std::vector<QWidget*> BottomAligned;  // status bars, kept along the client's bottom edge
  QEventLoop* ModalLoop = nullptr;
  bool Centred = false;
  bool PlacedOnce = false;
  bool Closing = false;   // inside close(): its FormClose has run or is running
  void AlignBottom();
};

struct TForm::TImpl : TFormCore {
  using TFormCore::TFormCore;
};

// The layer's part of any form, for the layer's own code that is no friend of TForm.
TFormCore& CoreOf(TForm& Form);

struct TControl::TImpl {
  TFormCore* Form = nullptr;  // the control's form
};

// Puts a control's widget on its form's client area, shown with the form, and returns it. Each control's constructor
// asks its form to do this when the form's widgets are made (TFormCore::WhenMade).
QWidget* Attach(TFormCore& Form, QWidget* W);
