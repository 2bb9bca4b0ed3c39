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

TEST_F(Timer, AssigningTheSameIntervalKeepsTheCountdown) {
  TForm Form;
  TTimer T(Form);
  int Fired = 0;
  T.OnTimer = [&] { ++Fired; };
  T.SetInterval(100);
  T.SetEnabled(true);
  // As the game does on every tick and key: were each assignment a restart, it would never fire.
  RunFor(600, 30, [&] { T.SetInterval(100); });
  EXPECT_GE(Fired, 1);
}

TEST_F(Timer, EnablingAnEnabledTimerKeepsTheCountdown) {
  TForm Form;
  TTimer T(Form);
  int Fired = 0;
  T.OnTimer = [&] { ++Fired; };
  T.SetInterval(100);
  T.SetEnabled(true);
  RunFor(600, 30, [&] { T.SetEnabled(true); });
  EXPECT_GE(Fired, 1);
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
