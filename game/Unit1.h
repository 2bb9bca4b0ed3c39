// The game's main window: the field, the status labels, the Start label, and the timer that drives a game.
#pragma once

#include "FieldDrawing.h"
#include "Forms.h"
#include "GameRules.h"

class TForm1 : public TForm {
 public:
  TForm1();

  // In creation order: later controls lie on top of earlier ones.
  TShape shPozadina{*this};
  TImage imgField{*this};
  TLabel lblScore{*this};
  TLabel lblLevel{*this};
  TLabel lblptsfornext{*this};
  TLabel lblStart{*this};
  TLabel lblGameover{*this};
  TTimer Timer1{*this};

  void FormCreate() override;
  void lblStartClick();
  void Timer1Timer();
  void KeyDown(int& Key, TShiftState Shift) override;

 private:
  void DrawField();

  TSeededRandom Rnd{0};  // reseeded from the clock in FormCreate
  TGameRules Game{Rnd};
};

extern TForm1* Form1;
