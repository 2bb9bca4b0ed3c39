// The main window's controls and handlers: Start, the chooser, the timer's steps and the keys.
#include "Unit1.h"

#include <chrono>

#include "Unit2.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int KeyStepInterval = 10;  // a key press brings the next step at once
constexpr int FirstInterval = 1000;

TFont LabelFont() { return TFont{"Comic Sans MS", 16, 21, true}; }

}  // namespace

TForm1::TForm1() {
  SetCaption("Snake");
  SetBorderStyle(bsSingleFixed);
  SetClientSize(600, 417);
  SetCentred();
  SetColor(true);
  SetFont(TFont{"MS Sans Serif", 8, 0, false});

  shPozadina.SetBounds(8, 8, 402, 402);
  shPozadina.SetBrushColor(clWhite);
  shPozadina.SetPenColor(clBlack);

  imgField.SetBounds(9, 9, 400, 400);

  for (TLabel* Label : {&lblScore, &lblLevel, &lblptsfornext, &lblStart, &lblGameover})
    Label->SetFont(LabelFont());

  lblScore.SetAutoSize(true);
  lblScore.SetBounds(416, 16, 0, 0);
  lblScore.SetCaption("Score:");

  lblLevel.SetAutoSize(true);
  lblLevel.SetBounds(416, 64, 0, 0);
  lblLevel.SetCaption("Level:");

  lblptsfornext.SetAutoSize(false);
  lblptsfornext.SetWordWrap(true);
  lblptsfornext.SetBounds(416, 112, 169, 65);
  lblptsfornext.SetCaption("Points for next level:");

  lblStart.SetAutoSize(true);
  lblStart.SetTransparent(true);
  lblStart.SetBounds(184, 120, 0, 0);
  lblStart.SetCaption("Start");
  lblStart.SetCursor(crHandPoint);
  lblStart.OnClick = [this] { lblStartClick(); };

  lblGameover.SetAutoSize(true);
  lblGameover.SetTransparent(true);
  lblGameover.SetBounds(160, 80, 0, 0);
  lblGameover.SetCaption("Game Over");

  Timer1.SetEnabled(false);
  Timer1.SetInterval(FirstInterval);
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

void TForm1::FormCreate() {
  SetDoubleBuffered(true);
  Game.Playing = false;
  // Only the low 32 bits: enough for every run to differ.
  auto Ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  Rnd = TSeededRandom(static_cast<uint32_t>(Ticks));
  lblGameover.Hide();
}

void TForm1::lblStartClick() {
  for (auto& Column : Game.Field) Column.fill(ccEmpty);
  Form2->ShowModal();
  if (Form2->ChosenFile.empty()) return;
  LoadLevel(Form2->ChosenFile, Game.Field);
  Game.StartGame();
  lblGameover.Hide();
  lblStart.Hide();
  // Stays on for good; a later game's first step comes at the running timer's next tick.
  Timer1.SetEnabled(true);
}

void TForm1::Timer1Timer() {
  // Set on every tick, also idle ones: the same value keeps the rhythm, a new one (after a key
  // or a level rise) restarts it from here.
  Timer1.SetInterval(Game.TickInterval());
  switch (Game.Tick()) {
    case TTickOutcome::Stepped:
      DrawField();
      break;
    case TTickOutcome::GameOver:
      // A game that ends for want of room for food ends on the step that ate the last food, and
      // the player should see that board; any other end leaves the last picture as it was.
      if (Game.NoRoomForFood) DrawField();
      lblStart.Show();
      lblGameover.Show();
      break;
    case TTickOutcome::Idle:
      break;
  }
}

void TForm1::KeyDown(int& Key, TShiftState) {
  Timer1.SetInterval(KeyStepInterval);
  Game.TurnByKey(Key);
}

void TForm1::DrawField() {
  PaintField(Game.Field, imgField.Canvas());
  TStatusTexts Texts = StatusTexts(Game.Score, Game.Level);
  lblScore.SetCaption(Texts.Score);
  lblLevel.SetCaption(Texts.Level);
  lblptsfornext.SetCaption(Texts.PointsForNext);
}
