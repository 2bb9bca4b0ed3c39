// Coilwork's start-up: the application, the editor window as the main window, the message loop.
#include "Editor.h"

int main(int argc, char** argv) {
  TApplication App(argc, argv);
  App.CreateForm(EditorForm);
  return App.Run();
}
