// Posting, sending and tasks across threads; each thread has its own queue.

#include <atomic>
#include <thread>

#include "KitFixtures.h"
#include "kit/ModalLoop.h"

namespace orrin::kit::test {
namespace {

// A private message number above WM_USER, so it does not clash with messages the kit sends itself.
constexpr UINT WM_PING = WM_USER + 1;

using MessageQueueTest = KitTest;

// The onMessage hook marks WM_PING as handled by returning a value. Returning nullopt leaves every
// other message to the default handling.
TEST_F(MessageQueueTest, PostedMessagesArriveInOrderOnThePump) {
  std::vector<WPARAM> received;
  const auto opened =
      OpenWindow({.onMessage = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_PING) {
          received.push_back(wParam);
          return 0;
        }
        return std::nullopt;
      }});
  for (WPARAM i = 1; i <= 5; ++i) {
    ASSERT_TRUE(PostMessageW(opened.window, WM_PING, i, 0));
  }
  EXPECT_TRUE(received.empty()) << "posting never delivers at once";
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(received, (std::vector<WPARAM>{1, 2, 3, 4, 5}));
}

TEST_F(MessageQueueTest, SendMessageCallsDirectlyOnTheWindowThread) {
  const auto opened = OpenWindow({.onMessage = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    return message == WM_PING ? std::optional<LRESULT>(static_cast<LRESULT>(wParam * 2)) : std::nullopt;
  }});
  // The send runs the hook at once and returns its result, 21 * 2 = 42. A send to a null window
  // returns 0.
  EXPECT_EQ(SendMessageW(opened.window, WM_PING, 21, 0), 42);
  EXPECT_EQ(SendMessageW(nullptr, WM_PING, 21, 0), 0);
}

// The window belongs to this thread, so a send from another thread returns 0. The message is not
// queued either, as the log shows after pumping.
TEST_F(MessageQueueTest, SendMessageFromAnotherThreadIsRefusedAndNothingIsDelivered) {
  const auto opened = OpenWindow({});
  LRESULT answer = -1;
  std::thread other([&] { answer = SendMessageW(opened.window, WM_PING, 1, 0); });
  other.join();
  EXPECT_EQ(answer, 0);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(opened.log->Count(WM_PING), 0);
}

// The post is made on another thread but is handled during this thread's pump, because the window
// belongs to this thread.
TEST_F(MessageQueueTest, MessagePostedFromAnotherThreadIsHandledOnTheWindowThread) {
  const auto mainThread = std::this_thread::get_id();
  std::thread::id handledOn;
  const auto opened = OpenWindow({.onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_PING) {
      handledOn = std::this_thread::get_id();
    }
    return std::nullopt;
  }});
  std::thread poster([&] { EXPECT_TRUE(PostMessageW(opened.window, WM_PING, 0, 0)); });
  poster.join();
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(handledOn, mainThread);
}

// A message still pending when its window is destroyed is dropped, and posting to the destroyed
// window fails.
TEST_F(MessageQueueTest, PostingToAGoneWindowFailsAndItsPendingMessagesAreDropped) {
  const auto opened = OpenWindow({});
  ASSERT_TRUE(PostMessageW(opened.window, WM_PING, 0, 0));
  DestroyWindow(opened.window);
  EXPECT_FALSE(PostMessageW(opened.window, WM_PING, 0, 0));
  ASSERT_TRUE(driver_.PumpUntilIdle()) << "the pending message goes nowhere";
  EXPECT_EQ(opened.log->Count(WM_PING), 0);
}

// The worker creates the window and pumps its own queue until released. A post from the test
// thread lands in the worker's queue, so this thread's queue stays empty. When the worker ends,
// its window is destroyed on the worker thread, WM_NCDESTROY arrives there, and the window's log
// is marked deleted.
TEST_F(MessageQueueTest, EachThreadHasItsOwnQueueAndItsWindowsEndWithIt) {
  std::atomic<HWND> window{nullptr};
  std::shared_ptr<WindowLog> log;
  std::thread::id ownerThread;
  std::atomic<bool> release{false};
  std::thread::id finalOn;
  WindowThread worker([&] {
    ownerThread = std::this_thread::get_id();
    auto opened = OpenWindow({.onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_NCDESTROY) {
        finalOn = std::this_thread::get_id();
      }
      return std::nullopt;
    }});
    log = opened.log;
    window = opened.window;
    while (!release) {
      MSG message;
      if (PeekMessageW(&message, PM_REMOVE)) {
        DispatchMessageW(&message);
      }
      std::this_thread::yield();
    }
  });
  while (window.load() == nullptr) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(IsWindowThread(window));
  ASSERT_TRUE(PostMessageW(window, WM_PING, 0, 0));
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, PM_NOREMOVE)) << "the post went to the worker's queue, not ours";

  release = true;
  ASSERT_TRUE(worker.Join());
  EXPECT_FALSE(IsWindow(window)) << "a thread's windows end with it";
  EXPECT_EQ(finalOn, ownerThread);
  EXPECT_TRUE(log->deleted);
  EXPECT_FALSE(PostMessageW(window, WM_PING, 0, 0));
}

// RunModalLoop keeps the worker pumping until the window closes. A task sent through the driver
// runs on that thread, not the test thread. Posting a task to a null window fails.
TEST_F(MessageQueueTest, TasksRunOnTheWindowThreadInsideItsLoop) {
  std::atomic<HWND> window{nullptr};
  WindowThread worker([&] {
    const auto opened = OpenWindow({});
    window = opened.window;
    RunModalLoop(opened.window);
  });
  const HWND ready = driver_.WaitForWindow(L"TestWindow");
  ASSERT_NE(ready, nullptr);
  std::thread::id ranOn;
  ASSERT_TRUE(driver_.RunOnWindowThread(ready, [&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(PostTaskToWindowThread(nullptr, [] {}));
  PostMessageW(ready, WM_CLOSE, 0, 0);
  ASSERT_TRUE(worker.Join());
}

// Only a task is queued for the window; the test then drains this thread's queue. The expected
// order is the task first (reported as WM_NULL), then the thread message with no window, then
// WM_QUIT. WM_QUIT makes GetMessageW return false and carries the exit code 3.
TEST_F(MessageQueueTest, ThreadMessagesAndQuitComeOutOfGetMessage) {
  ASSERT_TRUE(PostMessageW(nullptr, WM_PING, 9, 0));
  PostQuitMessage(3);
  MSG message;
  ASSERT_TRUE(PostTaskToWindowThread(OpenWindow({}).window, [] {}));
  ASSERT_TRUE(GetMessageW(&message));
  EXPECT_EQ(message.message, WM_NULL) << "a task ran; the loop looks again";
  ASSERT_TRUE(GetMessageW(&message));
  EXPECT_EQ(message.message, WM_PING);
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.wParam, 9u);
  EXPECT_FALSE(GetMessageW(&message)) << "WM_QUIT ends a loop";
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
}  // namespace orrin::kit::test
