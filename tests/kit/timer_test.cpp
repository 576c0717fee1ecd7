// Window timers run on the active clock: in tests the virtual clock, moved by the test.

#include <atomic>

#include "KitFixtures.h"
#include "kit/ModalLoop.h"

namespace orrin::kit::test {
namespace {

using namespace std::chrono_literals;

class TimerTest : public KitTest {
 protected:
  // A window that counts its WM_TIMERs by identifier.
  OpenedWindow OpenCounter() {
    return OpenWindow({.onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_TIMER) {
        ++ticks_[wParam];
        tickTimes_.push_back(clock_.Now());
      }
      return std::nullopt;
    }});
  }
  std::map<WPARAM, int> ticks_;
  std::vector<platform::Millis> tickTimes_;
};

TEST_F(TimerTest, FiresExactlyAtEachPeriod) {
  const auto opened = OpenCounter();
  ASSERT_EQ(SetTimer(opened.window, 1001, 1000), 1001u);
  ASSERT_TRUE(driver_.AdvanceClock(999ms));
  EXPECT_EQ(ticks_[1001], 0) << "not before its period";
  ASSERT_TRUE(driver_.AdvanceClock(1ms));
  EXPECT_EQ(ticks_[1001], 1);
  ASSERT_TRUE(driver_.AdvanceClock(4s));
  EXPECT_EQ(ticks_[1001], 5);
  EXPECT_EQ(tickTimes_, (std::vector<platform::Millis>{1s, 2s, 3s, 4s, 5s}));
}

TEST_F(TimerTest, SeveralTimersKeepTheirOwnPeriods) {
  const auto opened = OpenCounter();
  SetTimer(opened.window, 1, 500);
  SetTimer(opened.window, 2, 1000);
  SetTimer(opened.window, 3, 120'000);
  ASSERT_TRUE(driver_.AdvanceClock(2min));
  EXPECT_EQ(ticks_[1], 240);
  EXPECT_EQ(ticks_[2], 120);
  EXPECT_EQ(ticks_[3], 1);
}

TEST_F(TimerTest, KillStopsAndRestartStartsAFreshPeriod) {
  const auto opened = OpenCounter();
  SetTimer(opened.window, 7, 1000);
  ASSERT_TRUE(driver_.AdvanceClock(1500ms));
  EXPECT_EQ(ticks_[7], 1);
  SetTimer(opened.window, 7, 1000);  // restarted at 1.5 s: next tick at 2.5 s
  ASSERT_TRUE(driver_.AdvanceClock(900ms));
  EXPECT_EQ(ticks_[7], 1);
  ASSERT_TRUE(driver_.AdvanceClock(100ms));
  EXPECT_EQ(ticks_[7], 2);
  EXPECT_TRUE(KillTimer(opened.window, 7));
  EXPECT_FALSE(KillTimer(opened.window, 7)) << "already stopped";
  ASSERT_TRUE(driver_.AdvanceClock(10s));
  EXPECT_EQ(ticks_[7], 2);
}

TEST_F(TimerTest, ShortPeriodsRunAtTenMilliseconds) {
  const auto opened = OpenCounter();
  SetTimer(opened.window, 2000, 0);
  ASSERT_TRUE(driver_.AdvanceClock(9ms));
  EXPECT_EQ(ticks_[2000], 0);
  ASSERT_TRUE(driver_.AdvanceClock(1ms));
  EXPECT_EQ(ticks_[2000], 1);
}

TEST_F(TimerTest, ATimerThatFellBehindFiresOnceAndKeepsItsPhase) {
  const auto opened = OpenCounter();
  SetTimer(opened.window, 1, 1000);
  clock_.Advance(3500ms);  // straight on the clock: nobody handled the ticks in between
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(ticks_[1], 1);
  ASSERT_TRUE(driver_.AdvanceClock(500ms));
  EXPECT_EQ(ticks_[1], 2) << "the next tick is at 4 s";
}

TEST_F(TimerTest, TimersOfADestroyedWindowStop) {
  const auto opened = OpenCounter();
  SetTimer(opened.window, 1, 100);
  DestroyWindow(opened.window);
  EXPECT_FALSE(NextTimerDue().has_value());
  EXPECT_EQ(SetTimer(opened.window, 1, 100), 0u) << "no timer for a handle that is no window";
}

TEST_F(TimerTest, ALoopOnAnotherThreadFiresItsTimersAsTheTestAdvancesTime) {
  std::atomic<int> ticks{0};
  std::atomic<UINT_PTR> result{99};
  WindowThread flow([&] {
    const auto opened =
        OpenWindow({.onMessage = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
          if (message == WM_TIMER && ++ticks == 60) {
            KillTimer(window, 1001);
            PostMessageW(window, WM_CLOSE, 60, 0);
          }
          return std::nullopt;
        }});
    SetTimer(opened.window, 1001, 1000);
    result = RunModalLoop(opened.window);
  });
  ASSERT_NE(driver_.WaitForWindow(L"TestWindow"), nullptr);
  ASSERT_TRUE(driver_.AdvanceClock(59s));
  EXPECT_EQ(ticks, 59);
  ASSERT_TRUE(driver_.AdvanceClock(1s));
  ASSERT_TRUE(flow.Join());
  EXPECT_EQ(ticks, 60);
  EXPECT_EQ(result, 60u);
}

}  // namespace
}  // namespace orrin::kit::test
