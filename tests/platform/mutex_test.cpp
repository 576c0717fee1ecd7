// The annotated mutex's condition variable: a wait lends the caller's hold on the mutex to the
// standard wait and gives it back however the wait ends.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "platform/Mutex.h"

namespace orrin::platform {
namespace {

using namespace std::chrono_literals;

bool ThrowingPredicate() { throw std::runtime_error("predicate"); }

TEST(CondVar, AWaitEndedByAThrowingPredicateLeavesTheMutexHeld) {
  Mutex mutex;
  CondVar cv;
  MutexLock lock(mutex);
  EXPECT_THROW(cv.Wait(mutex, ThrowingPredicate), std::runtime_error);
  EXPECT_THROW((void)cv.WaitFor(mutex, 1ms, ThrowingPredicate), std::runtime_error);

  auto taker = std::async(std::launch::async, [&mutex] { MutexLock taken(mutex); });
  EXPECT_EQ(taker.wait_for(50ms), std::future_status::timeout) << "the wait let go of the caller's hold";
  lock.Unlock();
  EXPECT_EQ(taker.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace orrin::platform
