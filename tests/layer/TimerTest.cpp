// The timer on a real clock: an unchanged interval or a second enabling keeps the countdown, a new interval restarts
// it, and a modal loop runs its ticks. Bounds only in the direction a loaded machine cannot push them.
#include <chrono>

#include "LayerDriver.h"

namespace {

using Timer = LayerTest;
using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point Start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
}

// Runs messages for Milliseconds, calling Poke every PokeEvery milliseconds.
void RunFor(int Milliseconds, int PokeEvery, const std::function<void()>& Poke) {
  const auto Start = Clock::now();
  long long NextPoke = PokeEvery;
  while (MillisecondsSince(Start) < Milliseconds) {
    Pump(2);
    if (MillisecondsSince(Start) >= NextPoke) {
      Poke();
      NextPoke = MillisecondsSince(Start) + PokeEvery;
    }
  }
}

// As the game does on every tick and on every key of a burst: were either a restart, it would never fire.
TEST_F(Timer, TheSameIntervalOrASecondEnablingKeepsTheCountdown) {
  const struct {
    const char* Name;
    std::function<void(TTimer&)> Poke;
  } Cases[] = {
      {"SetInterval(100) again", [](TTimer& T) { T.SetInterval(100); }},
      {"SetEnabled(true) again", [](TTimer& T) { T.SetEnabled(true); }},
  };
  for (const auto& C : Cases) {
    TForm Form;
    TTimer T(Form);
    int Fired = 0;
    T.OnTimer = [&] { ++Fired; };
    T.SetInterval(100);
    T.SetEnabled(true);
    RunFor(600, 30, [&] { C.Poke(T); });
    EXPECT_GE(Fired, 1) << C.Name;
  }
}

TEST_F(Timer, ANewIntervalRestartsTheCountdownFromThatMoment) {
  TForm Form;
  TTimer T(Form);
  const auto Start = Clock::now();
  long long FirstAt = -1;
  T.OnTimer = [&] {
    if (FirstAt < 0) FirstAt = MillisecondsSince(Start);
  };
  T.SetInterval(300);
  T.SetEnabled(true);
  Pump(200);
  const long long ChangedAt = MillisecondsSince(Start);
  ASSERT_LT(FirstAt, 0) << "fired before its interval";
  T.SetInterval(301);
  EXPECT_EQ(T.Interval(), 301);
  ASSERT_TRUE(WaitUntil([&] { return FirstAt >= 0; }));
  EXPECT_GE(FirstAt, ChangedAt + 300 - Layer.TimerEarly);  // not at 300 ms from the start
}

TEST_F(Timer, FiresEveryIntervalAndStopsWhenDisabled) {
  TForm Form;
  TTimer T(Form);
  const auto Start = Clock::now();
  std::vector<long long> Ticks;
  T.OnTimer = [&] { Ticks.push_back(MillisecondsSince(Start)); };
  EXPECT_FALSE(T.Enabled());
  EXPECT_EQ(T.Interval(), 1000);
  T.SetInterval(100);
  T.SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return Ticks.size() >= 2; }));
  EXPECT_GE(Ticks[0], 100 - Layer.TimerEarly);
  EXPECT_GE(Ticks[1], 200 - 2 * Layer.TimerEarly);
  T.SetEnabled(false);
  const size_t Seen = Ticks.size();
  Pump(250);
  EXPECT_EQ(Ticks.size(), Seen);
}

// The chooser's modal loop, like the system's dialogs, runs the running game's ticks.
TEST_F(Timer, TicksKeepComingDuringAModalShowing) {
  TForm Owner, Dialog;
  TTimer T(Owner);
  int Fired = 0;
  T.OnTimer = [&] {
    if (++Fired == 3) Dialog.Close();
  };
  T.SetInterval(20);
  T.SetEnabled(true);
  TLater Watchdog(5000, [&] { Dialog.Hide(); });
  Dialog.ShowModal();
  EXPECT_EQ(Fired, 3);
}

}  // namespace
