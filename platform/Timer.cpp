// The timer's rule, alike on every system: only a change restarts the countdown, so that the game may set the
// interval it has on every tick and every key without losing its rhythm.
#include "Forms.h"

void TTimer::SetEnabled(bool On) {
  if (On == IsOn) return;
  IsOn = On;
  if (On) Restart();
  else StopCountdown();
}

bool TTimer::Enabled() const { return IsOn; }

void TTimer::SetInterval(int Milliseconds) {
  if (Milliseconds == IntervalMs) return;
  IntervalMs = Milliseconds;
  if (IsOn) Restart();
}

int TTimer::Interval() const { return IntervalMs; }

void TTimer::Restart() {
  if (IntervalMs > 0) StartCountdown();
  else StopCountdown();
}
