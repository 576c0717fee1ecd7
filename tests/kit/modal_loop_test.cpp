// The modal loop: its close code, WM_QUIT, the owner's state, time-outs on the virtual clock, and
// flows on two threads at once.

#include <atomic>
#include <thread>

#include "KitFixtures.h"
#include "kit/ModalLoop.h"

namespace orrin::kit::test {
namespace {

using namespace std::chrono_literals;

using ModalLoopTest = KitTest;

// Runs a window modally on a thread of its own; `prepare` runs on that thread before the loop.
struct ModalFlow {
  std::atomic<UINT_PTR> code{12345};
  std::atomic<bool> ended{false};
  std::shared_ptr<WindowLog> log;
  std::unique_ptr<WindowThread> thread;

  ModalFlow(WindowSetup window, HWND owner = nullptr, std::function<void(HWND)> prepare = {}) {
    thread = std::make_unique<WindowThread>([this, window = std::move(window), owner, prepare] {
      const auto opened = OpenWindow(window, owner, WS_POPUP);
      log = opened.log;
      if (prepare) {
        prepare(opened.window);
      }
      code = RunModalLoop(opened.window);
      ended = true;
    });
  }
};

TEST_F(ModalLoopTest, EndsWithTheCodeOfTheClosePostedToItsWindow) {
  for (const UINT_PTR code : {UINT_PTR{0}, UINT_PTR{1}, UINT_PTR{2}, UINT_PTR{7200}}) {
    SCOPED_TRACE(code);
    ModalFlow flow({.className = L"Modal"});
    const HWND window = driver_.WaitForWindow(L"Modal");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_FALSE(flow.ended);
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, code, 0));
    ASSERT_TRUE(flow.thread->Join());
    EXPECT_EQ(flow.code, code);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(flow.log->deleted);
  }
}

TEST_F(ModalLoopTest, TheLastPostedCloseWinsWhenAHandlerKeepsTheWindowOpen) {
  std::atomic<int> refusals{1};
  ModalFlow flow(
      {.className = L"Modal", .onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
         if (message == WM_CLOSE && refusals-- > 0) {
           return 0;  // handled: the window stays
         }
         return std::nullopt;
       }});
  const HWND window = driver_.WaitForWindow(L"Modal");
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 5, 0));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(flow.ended);
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 6, 0));
  ASSERT_TRUE(flow.thread->Join());
  EXPECT_EQ(flow.code, 6u);
}

TEST_F(ModalLoopTest, AWindowDestroyedWithoutAPostedCloseEndsTheLoopWithZero) {
  ModalFlow flow({.className = L"Modal"});
  const HWND window = driver_.WaitForWindow(L"Modal");
  ASSERT_TRUE(driver_.RunOnWindowThread(window, [window] { SendMessageW(window, WM_CLOSE, 9, 0); }));
  ASSERT_TRUE(flow.thread->Join());
  EXPECT_EQ(flow.code, 0u) << "a sent WM_CLOSE carries no close code";
}

TEST_F(ModalLoopTest, QuitEndsTheLoopWithZeroAndLeavesTheWindowOpen) {
  std::atomic<bool> stillWindow{false};
  std::atomic<bool> quitLeftOver{true};
  WindowThread flow([&] {
    const auto opened = OpenWindow({.className = L"Modal"}, nullptr, WS_POPUP);
    EXPECT_EQ(RunModalLoop(opened.window), 0u);
    stillWindow = IsWindow(opened.window);
    // Other messages (a paint of the window, say) may still be queued; only a quit would be wrong.
    bool quitSeen = false;
    MSG message;
    for (int taken = 0; taken < 100 && PeekMessageW(&message, PM_REMOVE); ++taken) {
      if (message.message == WM_QUIT) {
        quitSeen = true;
        break;
      }
      DispatchMessageW(&message);
    }
    quitLeftOver = quitSeen;
    DestroyWindow(opened.window);
  });
  const HWND window = driver_.WaitForWindow(L"Modal");
  ASSERT_TRUE(driver_.RunOnWindowThread(window, [] { PostQuitMessage(4); }));
  ASSERT_TRUE(flow.Join());
  EXPECT_TRUE(stillWindow);
  EXPECT_FALSE(quitLeftOver) << "the outermost loop consumes the quit";
}

TEST_F(ModalLoopTest, QuitInANestedLoopEndsTheOuterLoopToo) {
  std::atomic<int> loopsEnded{0};
  WindowThread flow([&] {
    const auto outer = OpenWindow({.className = L"Outer"}, nullptr, WS_POPUP);
    const auto inner = OpenWindow({.className = L"Inner",
                                   .onMessage = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                     if (message == WM_USER + 5) {
                                       PostQuitMessage(0);
                                     }
                                     return std::nullopt;
                                   }},
                                  outer.window, WS_POPUP);
    PostMessageW(outer.window, WM_USER + 1, 0, 0);
    // The outer loop runs the inner one from a message handler, as a click would.
    std::function<void()> nested = [&] {
      RunModalLoop(inner.window);
      ++loopsEnded;
    };
    (void)PostTaskToWindowThread(outer.window, nested);
    RunModalLoop(outer.window);
    ++loopsEnded;
    DestroyWindow(outer.window);
  });
  const HWND inner = driver_.WaitForWindow(L"Inner");
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(PostMessageW(inner, WM_USER + 5, 0, 0));
  ASSERT_TRUE(flow.Join());
  EXPECT_EQ(loopsEnded, 2);
}

TEST_F(ModalLoopTest, TheOwnerIsDisabledWhileModalAndEnabledAndActiveAfter) {
  const auto host = OpenWindow({.className = L"Host"});
  ASSERT_TRUE(IsWindowEnabled(host.window));
  ModalFlow flow({.className = L"Modal"}, host.window);
  const HWND window = driver_.WaitForWindow(L"Modal");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_FALSE(IsWindowEnabled(host.window));
  const auto refused = driver_.Click(host.window, L"anything");
  EXPECT_NE(refused.error.find("disabled"), std::string::npos) << refused.error;

  PostMessageW(window, WM_CLOSE, 1, 0);
  ASSERT_TRUE(flow.thread->Join());
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(IsWindowEnabled(host.window));
  EXPECT_EQ(GetActiveWindow(), host.window);
  EXPECT_EQ(host.log->Count(WM_ENABLE), 2);
}

TEST_F(ModalLoopTest, AnOwnerDisabledBeforehandStaysDisabled) {
  const auto host = OpenWindow({.className = L"Host"});
  EnableWindow(host.window, false);
  ModalFlow flow({.className = L"Modal"}, host.window);
  const HWND window = driver_.WaitForWindow(L"Modal");
  PostMessageW(window, WM_CLOSE, 1, 0);
  ASSERT_TRUE(flow.thread->Join());
  EXPECT_FALSE(IsWindowEnabled(host.window));
}

TEST_F(ModalLoopTest, ATimeOutClosesTheLoopExactlyWhenItsTimeHasCome) {
  ModalFlow flow({.className = L"Modal",
                  .onMessage = [](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                    if (message == WM_TIMER && wParam == 1002) {
                      KillTimer(window, 1002);
                      PostMessageW(window, WM_CLOSE, 2, 0);
                    }
                    return std::nullopt;
                  }},
                 nullptr, [](HWND window) { SetTimer(window, 1002, 120'000); });
  ASSERT_NE(driver_.WaitForWindow(L"Modal"), nullptr);
  ASSERT_TRUE(driver_.AdvanceClock(119'999ms));
  EXPECT_FALSE(flow.ended);
  ASSERT_TRUE(driver_.AdvanceClock(1ms));
  ASSERT_TRUE(flow.thread->Join());
  EXPECT_EQ(flow.code, 2u);
}

// A synchronous flow on one thread and an asynchronous one on another: each has its own queue and
// windows, and neither disturbs the other.
TEST_F(ModalLoopTest, TwoFlowsOnTwoThreadsRunSideBySide) {
  std::atomic<int> firstTicks{0};
  std::atomic<int> secondTicks{0};
  const auto counter = [](std::atomic<int>& ticks) {
    return [&ticks](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_TIMER) {
        ++ticks;
      }
      return std::nullopt;
    };
  };
  ModalFlow first({.className = L"First", .onMessage = counter(firstTicks)}, nullptr,
                  [](HWND window) { SetTimer(window, 1, 1000); });
  ModalFlow second({.className = L"Second", .onMessage = counter(secondTicks)}, nullptr,
                   [](HWND window) { SetTimer(window, 1, 500); });
  const HWND a = driver_.WaitForWindow(L"First");
  const HWND b = driver_.WaitForWindow(L"Second");
  ASSERT_TRUE(a && b);
  EXPECT_NE(driver_.ReadWindow(a)->thread, driver_.ReadWindow(b)->thread);

  ASSERT_TRUE(driver_.AdvanceClock(3s));
  EXPECT_EQ(firstTicks, 3);
  EXPECT_EQ(secondTicks, 6);

  PostMessageW(a, WM_CLOSE, 11, 0);
  ASSERT_TRUE(first.thread->Join());
  EXPECT_EQ(first.code, 11u);
  EXPECT_TRUE(IsWindow(b)) << "the other flow's window is untouched";
  ASSERT_TRUE(driver_.AdvanceClock(1s));
  EXPECT_EQ(secondTicks, 8);
  PostMessageW(b, WM_CLOSE, 22, 0);
  ASSERT_TRUE(second.thread->Join());
  EXPECT_EQ(second.code, 22u);
}

}  // namespace
}  // namespace orrin::kit::test
