// Start-up of the game: the main window, then the hidden level chooser, then the message loop.
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv) {
  TApplication App(argc, argv);
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  return Application->Run();
}
