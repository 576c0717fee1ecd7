// The virtual clock: waits, timed thread ends and wall time move only when the test advances time.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/ManualResetEvent.h"
#include "platform/Mutex.h"
#include "platform/RealClock.h"
#include "platform/VirtualClock.h"
#include "platform/WorkerThread.h"

namespace orrin::platform {
namespace {

using namespace std::chrono_literals;

// Each test installs its own VirtualClock for the fixture's lifetime. installed_ is declared after
// clock_, so it is built after the clock it refers to and destroyed before it.
class VirtualClockTest : public ::testing::Test {
 protected:
  VirtualClock clock_;
  ScopedClock installed_{clock_};
};

// Waits for a future with a real-time watchdog, so a bug fails the test instead of hanging it.
template <typename T>
bool Finishes(std::future<T>& future) {
  // The ten seconds are real time: std::future waits do not go through the installed clock.
  return future.wait_for(10s) == std::future_status::ready;
}

TEST_F(VirtualClockTest, WaiterWakesExactlyWhenItsDeadlinePasses) {
  ManualResetEvent never;
  auto waiter = std::async(std::launch::async, [&] { return never.Wait(60s); });
  // Each test first waits until the clock holds the expected number of waiters. Advancing earlier
  // could move time before the waiter has taken its deadline.
  ASSERT_TRUE(clock_.WaitForWaiters(1));

  // 59'999 ms is one millisecond short of the 60 s deadline, so the waiter must still be pending
  // and still registered.
  clock_.Advance(59'999ms);
  EXPECT_EQ(waiter.wait_for(0s), std::future_status::timeout) << "woke before its deadline";
  EXPECT_EQ(clock_.WaiterCount(), 1u);

  clock_.Advance(1ms);
  ASSERT_TRUE(Finishes(waiter));
  EXPECT_FALSE(waiter.get()) << "a timed-out wait reports false";
  // Virtual time starts at zero, so after 59'999 + 1 ms it reads exactly 60 s.
  EXPECT_EQ(clock_.Now(), 60s);
}

TEST_F(VirtualClockTest, SignalEndsTheWaitWithoutTimeMoving) {
  ManualResetEvent event;
  auto waiter = std::async(std::launch::async, [&] { return event.Wait(3min); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  event.Set();
  ASSERT_TRUE(Finishes(waiter));
  EXPECT_TRUE(waiter.get());
  EXPECT_EQ(clock_.Now(), 0ms);
  EXPECT_TRUE(event.Wait(0ms)) << "a manual-reset event stays set";
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

TEST_F(VirtualClockTest, SeveralWaitersWakeInDeadlineOrder) {
  ManualResetEvent never;
  std::atomic<int> woken{0};
  auto shortWait = std::async(std::launch::async, [&] {
    never.Wait(1s);
    ++woken;
  });
  auto longWait = std::async(std::launch::async, [&] {
    never.Wait(3s);
    ++woken;
  });
  ASSERT_TRUE(clock_.WaitForWaiters(2));

  // Advancing 2 s passes the 1 s deadline but not the 3 s one. The later 1 s step brings time to 3
  // s and wakes the other waiter.
  clock_.Advance(2s);
  ASSERT_TRUE(Finishes(shortWait));
  EXPECT_EQ(longWait.wait_for(0s), std::future_status::timeout);
  clock_.Advance(1s);
  ASSERT_TRUE(Finishes(longWait));
  EXPECT_EQ(woken, 2);
}

TEST_F(VirtualClockTest, RepeatingTimerTicksOncePerPeriod) {
  // A loop that waits one second per tick, like a countdown.
  ManualResetEvent stop;
  std::atomic<int> ticks{0};
  auto timer = std::async(std::launch::async, [&] {
    // Wait returns false on a timeout, so each expired second adds one tick until stop is set.
    while (!stop.Wait(1s)) {
      ++ticks;
    }
  });
  for (int second = 1; second <= 5; ++second) {
    // The first WaitForWaiters makes sure the loop is blocked before time moves. The second makes
    // sure it has ticked and is waiting again, so ticks is read only after the increment.
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(1s);
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    EXPECT_EQ(ticks, second);
  }
  stop.Set();
  ASSERT_TRUE(Finishes(timer));
  EXPECT_EQ(ticks, 5);
}

TEST_F(VirtualClockTest, WallTimeFollowsVirtualTime) {
  const WallTime start = clock_.WallNow();
  clock_.Advance(12min);
  EXPECT_EQ(clock_.WallNow() - start, 12min);
  // TickCount follows the installed clock: 12 min is 12 × 60 × 1000 = 720000 ms from a start at
  // zero.
  EXPECT_EQ(TickCount(), 12u * 60u * 1000u);
}

TEST_F(VirtualClockTest, ThreadEndCanBeAwaitedWithATimeLimit) {
  ManualResetEvent release;
  auto worker = WorkerThread::Start([&] { release.Wait(); });
  ASSERT_NE(worker, nullptr);

  // The timed WaitForEnd registers as a clock waiter, so only the virtual advance of 3000 ms ends
  // it while the worker is still blocked on release.
  auto timedWait = std::async(std::launch::async, [&] { return worker->WaitForEnd(3000ms); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(3000ms);
  ASSERT_TRUE(Finishes(timedWait));
  EXPECT_FALSE(timedWait.get()) << "the thread is still running";

  release.Set();
  // After release the worker ends on its own, so this wait returns without any virtual time being
  // advanced.
  auto secondWait = std::async(std::launch::async, [&] { return worker->WaitForEnd(3000ms); });
  ASSERT_TRUE(Finishes(secondWait));
  EXPECT_TRUE(secondWait.get());
  EXPECT_TRUE(worker->HasEnded());
}

}  // namespace
}  // namespace orrin::platform

namespace orrin::platform {
namespace {

// Runs on the real clock: a deadline of Millis::max() must not wrap into the past and return at
// once. The waiter must still be pending after 50 ms and return true only once ready is set and
// notified.
TEST(RealClock, AFarDeadlineWaitsInsteadOfOverflowing) {
  Mutex mutex;
  CondVar cv;
  // The outer lock is held while the waiter thread starts and is released before the 50 ms check,
  // so the waiter can take the mutex.
  MutexLock lock(mutex);
  bool ready = false;
  auto waiter = std::async(std::launch::async, [&] {
    MutexLock inner(mutex);
    return RealClock::Instance().WaitUntil(mutex, cv, Millis::max(), [&] { return ready; });
  });
  lock.Unlock();
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "returned at once";
  {
    // ready is written under the mutex, so WaitUntil cannot miss it between testing the predicate
    // and sleeping.
    MutexLock guard(mutex);
    ready = true;
  }
  cv.NotifyAll();
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(waiter.get());
}

}  // namespace
}  // namespace orrin::platform
