// The controls a form holds: image, label, shape, button, status bar, main menu, and the timer.
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FormsQt.h"

// ---- any control ----

QWidget* Attach(TFormCore& Form, QWidget* W) {
  W->setParent(Form.Client);
  // Later controls lie on top of earlier ones.
  W->raise();
  W->show();
  return W;
}

// Each control's widget is made with its form's (TFormCore), by the control's own constructor.
TControl::TControl(TForm& Owner, QWidget* Widget) : Owner(Owner), W(Widget), Impl(std::make_unique<TImpl>()) {
  Impl->Form = &CoreOf(Owner);
}

TControl::~TControl() {
  Impl->Form->Forget(this);
  if (!W) return;
  auto& Bottom = Owner.Impl->BottomAligned;
  Bottom.erase(std::remove(Bottom.begin(), Bottom.end(), W), Bottom.end());
  if (Owner.Impl->DefaultButton == W) Owner.Impl->DefaultButton = nullptr;
  delete W;
}

TNativeWindow TControl::Widget() const {
  Impl->Form->Make();
  return W;
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  if (Impl->Form->Later(this, [=, this] { SetBounds(Left, Top, Width, Height); })) return;
  W->setGeometry(Left, Top, Width, Height);
  BoundsChanged();
}

void TControl::SetVisible(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetVisible(On); })) return;
  W->setVisible(On);
}

void TControl::SetFocus() {
  if (Impl->Form->Later(this, [this] { SetFocus(); })) return;
  W->setFocus(Qt::OtherFocusReason);
}

// The control's own setting, whether or not its form is showing.
bool TControl::Visible() const { return !Widget()->isHidden(); }

// ---- image ----

namespace {

TMouseButton ButtonOf(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbOther;
  }
}

class TImageWidget : public QWidget {
 public:
  explicit TImageWidget(TImage& Image) : Image(Image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const TBitmap* B = Image.Bitmap();
    if (!B || B->Width() == 0 || B->Height() == 0) return;
    const QImage Picture(reinterpret_cast<const uchar*>(B->Bits()), B->Width(), B->Height(), B->Width() * 4,
                         QImage::Format_RGB32);
    QPainter P(this);
    // Unscaled; on a scaled screen every pixel becomes a square of whole device pixels, never blurred.
    P.setRenderHint(QPainter::SmoothPixmapTransform, false);
    P.drawImage(QPoint(0, 0), Picture);
  }
  void mousePressEvent(QMouseEvent* E) override { Press(E); }
  // A double click's second press is a press like any other.
  void mouseDoubleClickEvent(QMouseEvent* E) override { Press(E); }
  // Tab and Shift+Tab never come here: QWidget::event moves the focus with them first.
  void keyPressEvent(QKeyEvent* E) override {
    if (!Image.OnKeyDown) {
      QWidget::keyPressEvent(E);  // on to the form
      return;
    }
    E->accept();
    const int Key = VirtualKeyOf(E->key(), E->modifiers());
    const TShiftState Shift = ShiftOf(E->modifiers());
    Deliver([&] {
      if (Image.OnKeyDown) Image.OnKeyDown(Key, Shift);
    });
  }
  void focusInEvent(QFocusEvent* E) override { Focus(true, E->reason()); }
  void focusOutEvent(QFocusEvent* E) override { Focus(false, E->reason()); }

 private:
  void Press(QMouseEvent* E) {
    E->accept();
    if (!Image.OnMouseDown) return;
    // While a button is held from a press here, presses elsewhere come here too, with outside coordinates.
    const int X = static_cast<int>(std::floor(E->position().x()));
    const int Y = static_cast<int>(std::floor(E->position().y()));
    const TMouseButton Button = ButtonOf(E->button());
    const TShiftState Shift = ShiftOf(E->modifiers());
    Deliver([&] {
      if (Image.OnMouseDown) Image.OnMouseDown(Button, Shift, X, Y);
    });
  }
  void Focus(bool In, Qt::FocusReason Reason) {
    const bool ByKeyboard = In && (Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason);
    Deliver([&] {
      if (Image.OnFocusChange) Image.OnFocusChange(In, ByKeyboard);
    });
  }

  TImage& Image;
};

}  // namespace

TImage::TImage(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Form->WhenMade(this, [this] { W = Attach(*Impl->Form, new TImageWidget(*this)); });
}

TImage::~TImage() = default;

// A press focuses it before the press itself arrives, as with Qt's other controls.
void TImage::SetTabStop(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetTabStop(On); })) return;
  W->setFocusPolicy(On ? Qt::StrongFocus : Qt::NoFocus);
}

void TImage::SetAccessibleText(const std::string& Text) {
  if (Impl->Form->Later(this, [this, Text] { SetAccessibleText(Text); })) return;
  W->setAccessibleName(ToQString(Text));
}

TCanvas& TImage::Canvas() {
  Impl->Form->Make();
  if (!Picture) {
    Picture = std::make_unique<TBitmap>(W->width(), W->height());
    PictureCanvas = std::make_unique<TCanvas>(*Picture);
    // From now on the picture covers the control, so what lies beneath needs no painting.
    W->setAttribute(Qt::WA_OpaquePaintEvent);
  }
  W->update();
  return *PictureCanvas;
}

// ---- label ----

namespace {

class TLabelWidget : public QLabel {
 public:
  explicit TLabelWidget(TLabel& Label) : Label(Label) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
  }
  bool AutoSize = true;
  void Fit() {
    Stale = false;
    if (!AutoSize) return;
    if (wordWrap()) resize(width(), heightForWidth(width()));
    else resize(sizeHint());
  }

 protected:
  void mousePressEvent(QMouseEvent* E) override {
    E->accept();
    if (E->button() == Qt::LeftButton) Pressed = true;
  }
  // A click is a left press and release on the label.
  void mouseReleaseEvent(QMouseEvent* E) override {
    E->accept();
    if (E->button() != Qt::LeftButton || !Pressed) return;
    Pressed = false;
    if (!rect().contains(E->position().toPoint())) return;
    Deliver([this] {
      if (Label.OnClick) Label.OnClick();
    });
  }
  // A font the label inherits, from its form, is measured when the label is next shown: a form sets its font
  // before its labels take fonts of their own, and measuring in it would load a font nothing may ever draw with.
  // Its own font, text and settings are measured as they change (TLabel).
  void changeEvent(QEvent* E) override {
    QLabel::changeEvent(E);
    if (E->type() != QEvent::FontChange) return;
    if (isVisible()) Fit();
    else Stale = true;
  }
  void showEvent(QShowEvent* E) override {
    if (Stale) Fit();
    QLabel::showEvent(E);
  }

 private:
  TLabel& Label;
  bool Pressed = false;
  bool Stale = true;  // not measured in its present font yet
};

TLabelWidget& LabelOf(QWidget* W) { return *static_cast<TLabelWidget*>(W); }

}  // namespace

TLabel::TLabel(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Form->WhenMade(this, [this] {
    auto* Label = new TLabelWidget(*this);
    // Sized by itself (Fit), not by Qt's guess when it is first shown, which would measure it in its form's font.
    Label->setAttribute(Qt::WA_Resized);
    W = Attach(*Impl->Form, Label);
  });
}

void TLabel::SetCaption(const std::string& Caption) {
  if (Impl->Form->Later(this, [this, Caption] { SetCaption(Caption); })) return;
  LabelOf(W).setText(ToQString(Caption));
  LabelOf(W).Fit();
}

std::string TLabel::Caption() const { return FromQString(LabelOf(Widget()).text()); }

void TLabel::SetFont(const TFont& Font) {
  if (Impl->Form->Later(this, [this, Font] { SetFont(Font); })) return;
  W->setFont(ToQFont(Font));
  LabelOf(W).Fit();
}

void TLabel::SetTransparent(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetTransparent(On); })) return;
  W->setAutoFillBackground(!On);
}

void TLabel::SetAutoSize(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetAutoSize(On); })) return;
  LabelOf(W).AutoSize = On;
  LabelOf(W).Fit();
}

void TLabel::SetWordWrap(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetWordWrap(On); })) return;
  LabelOf(W).setWordWrap(On);
  LabelOf(W).Fit();
}

void TLabel::SetCursor(TCursor Cursor) {
  if (Impl->Form->Later(this, [=, this] { SetCursor(Cursor); })) return;
  if (Cursor == crHandPoint) W->setCursor(Qt::PointingHandCursor);
  else W->unsetCursor();
}

void TLabel::BoundsChanged() { LabelOf(W).Fit(); }

// ---- shape ----

namespace {

class TShapeWidget : public QWidget {
 public:
  TShapeWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }
  TColor Brush = clWhite, Pen = clBlack;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.fillRect(rect(), QColor::fromRgb(Pen));
    if (width() > 2 && height() > 2) P.fillRect(rect().adjusted(1, 1, -1, -1), QColor::fromRgb(Brush));
  }
};

}  // namespace

TShape::TShape(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Form->WhenMade(this, [this] { W = Attach(*Impl->Form, new TShapeWidget); });
}

void TShape::SetBrushColor(TColor Color) {
  if (Impl->Form->Later(this, [=, this] { SetBrushColor(Color); })) return;
  static_cast<TShapeWidget*>(W)->Brush = Color;
  W->update();
}

void TShape::SetPenColor(TColor Color) {
  if (Impl->Form->Later(this, [=, this] { SetPenColor(Color); })) return;
  static_cast<TShapeWidget*>(W)->Pen = Color;
  W->update();
}

// ---- button ----

TButton::TButton(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Form->WhenMade(this, [this] {
    auto* B = new QPushButton;
    W = Attach(*Impl->Form, B);
    // Enter presses the button that has the focus; the form's key handling presses the default one otherwise.
    B->setAutoDefault(true);
    QObject::connect(B, &QPushButton::clicked, [this] {
      Deliver([this] {
        if (OnClick) OnClick();
      });
    });
  });
}

void TButton::SetCaption(const std::string& Caption) {
  if (Impl->Form->Later(this, [this, Caption] { SetCaption(Caption); })) return;
  static_cast<QPushButton*>(W)->setText(ToQString(Caption));
}

void TButton::SetDefault(bool On) {
  if (Impl->Form->Later(this, [=, this] { SetDefault(On); })) return;
  auto* B = static_cast<QPushButton*>(W);
  B->setDefault(On);
  QPushButton*& Default = Owner.Impl->DefaultButton;
  if (On) {
    if (Default && Default != B) Default->setDefault(false);
    Default = B;
  } else if (Default == B) {
    Default = nullptr;
  }
}

// ---- status bar ----

namespace {

class TStatusWidget : public QStatusBar {
 public:
  TStatusWidget() {
    setSizeGripEnabled(false);
    Text = new QLabel;
    Text->setTextFormat(Qt::PlainText);
    addWidget(Text, 1);
  }
  QLabel* Text;
};

}  // namespace

TStatusBar::TStatusBar(TForm& Owner) : TControl(Owner, nullptr) {
  Impl->Form->WhenMade(this, [this] {
    W = Attach(*Impl->Form, new TStatusWidget);
    W->resize(W->width(), 19);
    Impl->Form->BottomAligned.push_back(W);
    Impl->Form->AlignBottom();
  });
}

void TStatusBar::SetSimpleText(const std::string& Text) {
  if (Impl->Form->Later(this, [this, Text] { SetSimpleText(Text); })) return;
  static_cast<TStatusWidget*>(W)->Text->setText(ToQString(Text));
}

std::string TStatusBar::SimpleText() const {
  return FromQString(static_cast<TStatusWidget*>(Widget())->Text->text());
}

// Along the bottom edge whatever the bounds say: only the height is taken.
void TStatusBar::BoundsChanged() { Impl->Form->AlignBottom(); }

// ---- main menu ----

namespace {

void MakeMenuBar(TFormCore& I) {
  if (I.MenuBar) return;
  I.MenuBar = new QMenuBar(I.Window);
  // Inside the window, as the client area's size and the window's height assume.
  I.MenuBar->setNativeMenuBar(false);
  I.Layout->setMenuBar(I.MenuBar);
}

}  // namespace

TMenuItem::TMenuItem(const std::string& Caption) : Caption(Caption) {}
TMenuItem::~TMenuItem() = default;
void TMenuItem::Add(TMenuItem& Item) { Items.push_back(&Item); }

// A menu lives as long as its form, so what waits for the form's widgets may hold it.
TMainMenu::TMainMenu(TForm& Owner) : Owner(Owner) {
  TFormCore& I = *Owner.Impl;
  I.WhenMade(this, [&I] { MakeMenuBar(I); });
}

void TMainMenu::Add(TMenuItem& Menu) {
  if (Owner.Impl->Later(this, [this, &Menu] { Add(Menu); })) return;
  std::function<void(QWidget*, TMenuItem&)> Build = [&Build](QWidget* Into, TMenuItem& Item) {
    if (!Item.Items.empty()) {
      auto* Sub = new QMenu(ToQString(Item.Caption), Into);
      for (TMenuItem* Child : Item.Items) Build(Sub, *Child);
      if (auto* Bar = qobject_cast<QMenuBar*>(Into)) Bar->addMenu(Sub);
      else static_cast<QMenu*>(Into)->addMenu(Sub);
      return;
    }
    auto* Action = new QAction(ToQString(Item.Caption), Into);
    TMenuItem* Target = &Item;
    QObject::connect(Action, &QAction::triggered, [Target] {
      Deliver([Target] {
        if (Target->OnClick) Target->OnClick();
      });
    });
    Into->addAction(Action);
  };
  Build(Owner.Impl->MenuBar, Menu);
}

// ---- timer ----

struct TTimer::TImpl {
  QTimer Timer;
};

// Owned here rather than by the form's widget, so that the two may go in either order.
TTimer::TTimer(TForm&) : Impl(std::make_unique<TImpl>()) {
  // A coarse timer may fire several milliseconds early; the game's rhythm wants each step on time.
  Impl->Timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&Impl->Timer, &QTimer::timeout, [this] {
    Deliver([this] {
      if (OnTimer) OnTimer();
    });
  });
}

TTimer::~TTimer() = default;

// Never through setInterval, which restarts the countdown even for the value the timer has.
void TTimer::StartCountdown() {
  Impl->Timer.start(IntervalMs);
  if (!Impl->Timer.isActive() || Impl->Timer.timerId() == -1) throw EOutOfResources("Not enough timers available");
}

void TTimer::StopCountdown() { Impl->Timer.stop(); }
