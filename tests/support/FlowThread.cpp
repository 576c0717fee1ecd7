/*
 * Runs one flow of SDK windows on its own thread. finished_ is set when the body returns, so done_
 * tells the test thread whether the flow has ended. The destructor closes a flow that is still
 * running and waits 10 s for it.
 */
#include "support/FlowThread.h"

#include <gtest/gtest.h>

#include "ui/framework/CBKWnd.h"
#include "kit/MessageApi.h"
#include "kit/WindowMessages.h"
#include "kit/testing/TestDriver.h"

namespace orrin::test {

namespace {

using namespace std::chrono_literals;

// The class of every flow's background window.
constexpr wchar_t kBackgroundWindowClass[] = L"Brumvel";

}  // namespace

FlowThread::FlowThread(std::function<void()> body) {
  thread_ = std::thread([this, body = std::move(body)] {
    body();
    finished_.set_value();
  });
}

FlowThread::FlowThread(HWND host, ui::WndKind kind, kit::LPARAM argument) {
  thread_ = std::thread([this, host, kind, argument] {
    // The result is stored before finished_ is set, so Code is valid for any reader that saw Ended
    // or Join succeed.
    code_ = ui::RunBackgroundWindow(host, static_cast<int>(kind), reinterpret_cast<void*>(argument));
    finished_.set_value();
  });
}

FlowThread::~FlowThread() {
  // Join may already have joined the thread, in which case the destructor has nothing to do.
  if (!thread_.joinable()) {
    return;
  }
  if (!Ended()) {
    // WM_CLOSE goes to every background window the driver finds, including those of any other flow
    // still running.
    for (HWND window : kit::TestDriver().FindWindows(kBackgroundWindowClass)) {
      (void)kit::PostMessageW(window, kit::WM_CLOSE, 0, 0);
    }
  }
  if (done_.wait_for(10s) == std::future_status::ready) {
    thread_.join();
  } else {
    thread_.detach();  // a hung flow fails its test instead of hanging the run
    ADD_FAILURE() << "the flow did not end";
  }
}

bool FlowThread::Join(std::chrono::milliseconds watchdog) {
  if (done_.wait_for(watchdog) != std::future_status::ready) {
    return false;
  }
  // Only reached once done_ is ready, so the join does not block on the flow.
  thread_.join();
  return true;
}

bool FlowThread::Ended() const { return done_.wait_for(0s) == std::future_status::ready; }

}  // namespace orrin::test
