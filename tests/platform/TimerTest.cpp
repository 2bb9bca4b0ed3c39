// The timer on a real clock: an unchanged interval or a second enabling keeps the countdown, a new
// interval restarts it. Bounds only in the direction a loaded machine cannot push them.
#include <QElapsedTimer>
#include <QTest>

#include "PlatformTest.h"

namespace {

using Timer = LayerTest;

// Runs the event loop for Milliseconds, calling Poke every PokeEvery milliseconds.
void RunFor(int Milliseconds, int PokeEvery, const std::function<void()>& Poke) {
  QElapsedTimer Clock;
  Clock.start();
  qint64 NextPoke = PokeEvery;
  while (Clock.elapsed() < Milliseconds) {
    QTest::qWait(2);
    if (Clock.elapsed() >= NextPoke) {
      Poke();
      NextPoke = Clock.elapsed() + PokeEvery;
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
  QElapsedTimer Clock;
  qint64 FirstAt = -1;
  T.OnTimer = [&] {
    if (FirstAt < 0) FirstAt = Clock.elapsed();
  };
  T.SetInterval(300);
  Clock.start();
  T.SetEnabled(true);
  QTest::qWait(200);
  const qint64 ChangedAt = Clock.elapsed();
  ASSERT_LT(FirstAt, 0) << "fired before its interval";
  T.SetInterval(301);
  EXPECT_EQ(T.Interval(), 301);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FirstAt >= 0; }, 5000));
  EXPECT_GE(FirstAt, ChangedAt + 300);  // not at 300 ms from the start
}

TEST_F(Timer, NeverFiresEarlyAndStopsWhenDisabled) {
  TForm Form;
  TTimer T(Form);
  QElapsedTimer Clock;
  std::vector<qint64> Ticks;
  T.OnTimer = [&] { Ticks.push_back(Clock.elapsed()); };
  EXPECT_FALSE(T.Enabled());
  EXPECT_EQ(T.Interval(), 1000);
  T.SetInterval(100);
  Clock.start();
  T.SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks.size() >= 2; }, 5000));
  EXPECT_GE(Ticks[0], 99);
  EXPECT_GE(Ticks[1], 199);
  T.SetEnabled(false);
  const size_t Seen = Ticks.size();
  QTest::qWait(250);
  EXPECT_EQ(Ticks.size(), Seen);
}

}  // namespace
