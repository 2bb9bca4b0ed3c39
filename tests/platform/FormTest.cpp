// What is Qt's own in the forms: widgets made when a form first shows, whole device pixels on a scaled screen, and
// the menu bar outside the client area.
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cmath>

#include "LayerDriver.h"

namespace {

using QtForm = LayerTest;

// A form makes its widgets when it first shows, so that one a program keeps hidden at start (the game's chooser) costs
// nothing of Qt's until then; what was set before shows as set.
TEST_F(QtForm, AFormMakesItsWidgetsWhenItFirstShows) {
  const auto Widgets = QApplication::allWidgets().size();
  TForm F;
  F.SetCaption("Later");
  TButton Ok(F);
  Ok.SetCaption("Ok");
  Ok.SetBounds(16, 152, 75, 25);
  Ok.SetDefault(true);
  EXPECT_EQ(QApplication::allWidgets().size(), Widgets);
  ShowActive(F);
  EXPECT_EQ(F.Widget()->windowTitle(), "Later");
  const auto* Button = static_cast<QPushButton*>(Ok.Widget());
  EXPECT_EQ(Button->text(), "Ok");
  EXPECT_EQ(Button->geometry(), QRect(16, 152, 75, 25));
  EXPECT_TRUE(Button->isDefault());
}

// Also run on a screen of 144 dpi, where Qt would scale by 1.5 unless told to keep to whole pixels.
TEST_F(QtForm, ImagePixelsAreWholeSquaresOnAnyScreen) {
  TForm F;
  TImage Image(F);
  TCanvas& Hatched = Image.Canvas();
  Hatched.Brush = {clBlack, bsDiagCross};
  Hatched.FillRect({0, 0, 40, 40});
  Image.SetBounds(0, 0, 40, 40);
  F.SetClientSize(40, 40);
  ShowActive(F);
  const qreal Ratio = F.Widget()->devicePixelRatioF();
  ASSERT_EQ(Ratio, std::round(Ratio));
  const int Scale = int(Ratio);
  const QImage Shot = Image.Widget()->grab().toImage();
  ASSERT_EQ(Shot.size(), QSize(40 * Scale, 40 * Scale));
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X)
      ASSERT_EQ(Shot.pixel(X, Y) & 0xFFFFFF, Image.Bitmap()->Pixel(X / Scale, Y / Scale)) << X << ", " << Y;
}

TEST_F(QtForm, ClientSizeExcludesTheMenuBarAndTheStatusBarKeepsToTheBottom) {
  struct TMenuForm : TForm {
    TStatusBar Status{*this};
    TMainMenu Menu{*this};
    TMenuItem File{"File"}, Open{"Open"};
    TMenuForm() {
      File.Add(Open);
      Menu.Add(File);
      SetClientSize(404, 422);
    }
  } F;
  F.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Widget()));
  const QWidget* Bar = F.Widget()->findChild<QMenuBar*>();
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(F.ClientWidget()->size(), QSize(404, 422));
  EXPECT_EQ(F.Widget()->height(), 422 + Bar->height());
  EXPECT_EQ(F.Widget()->minimumSize(), F.Widget()->maximumSize());  // not resizable
  EXPECT_EQ(F.Status.Widget()->geometry(), QRect(0, 403, 404, 19));
}

}  // namespace
