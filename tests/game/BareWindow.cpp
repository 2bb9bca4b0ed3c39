// The yardstick for Coilrun's start-up: a bare Qt window of the same size that shows itself and quits.
// Given the argument "text" it also shows one label in the game's font, to tell the cost of text apart.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.setWindowTitle("Bare");
  Window.setFixedSize(600, 417);
  if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
    auto* Label = new QLabel("Score:", &Window);
    QFont Font("Comic Sans MS");
    Font.setPixelSize(21);
    Font.setBold(true);
    Label->setFont(Font);
    Label->move(416, 16);
  }
  Window.show();
  // Long enough for a harness to see it mapped and painted; the harness measures until it is mapped.
  QTimer::singleShot(300, &App, &QApplication::quit);
  return App.exec();
}
