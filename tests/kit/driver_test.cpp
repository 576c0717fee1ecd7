// The test driver against windows on another thread, and its watchdog.

#include <atomic>
#include <thread>

#include "KitFixtures.h"
#include "kit/MessageBox.h"
#include "kit/ModalLoop.h"
#include "kit/RichEdit.h"

namespace orrin::kit::test {
namespace {

using namespace std::chrono_literals;

// A small dialog: a phone field, a button that closes the dialog and a button that asks a
// question.
const char* const kDialog = R"(<Window size="300,200">
  <VerticalLayout>
    <RichEdit name="PhoneEdit" height="30"/>
    <Button name="close_btn" height="30"/>
    <Button name="ask_btn" height="30"/>
  </VerticalLayout>
</Window>)";

class DriverTest : public KitTest {
 protected:
  // Every test here can open "dialog.xml" by name.
  DriverTest() { AddLayout("dialog.xml", kDialog); }
};

// A dialog running modally on its own thread, as an asynchronous page flow does: it limits the
// phone field at initialisation, asks a question on "ask_btn" and closes on "close_btn".
TEST_F(DriverTest, DrivesAModalDialogOnAnotherThread) {
  // 99 is never a value Close is given here, so a dialog that failed to create or never ran
  // modally shows up as a mismatch at the end. Both values are atomic because the flow thread
  // writes them and this thread reads them.
  std::atomic<UINT_PTR> code{99};
  std::atomic<int> answer{0};
  // The dialog is created and run on the WindowThread's own thread. ShowModal blocks that thread
  // in the dialog's loop until Close, so the test thread can only reach it through the driver.
  WindowThread flow([&] {
    struct Dialog final : WindowImplBase {
      std::atomic<int>* answer = nullptr;
      std::wstring GetWindowClassName() const override { return L"login_phone"; }
      std::wstring GetSkinFile() override { return L"dialog.xml"; }
      // With the limit of 11 set at initialisation, typing 15 digits leaves "13800138000".
      void InitWindow() override { GetPaintManager().RequireControl<RichEdit>(L"PhoneEdit").SetLimitText(11); }
      void Notify(Notification& n) override {
        if (n.sType == kNotifyClick && n.SenderName() == L"close_btn") {
          // ShowModal returns this 7, which is checked after the join.
          Close(7);
        } else if (n.sType == kNotifyClick && n.SenderName() == L"ask_btn") {
          *answer = MessageBoxW(GetHWND(), L"正在下载安装游戏，请确认是否退出", L"提示", MB_OKCANCEL | MB_ICONQUESTION);
        }
      }
    } dialog;
    // The pointer is set before Create so that any click the dialog handles can write the answer.
    dialog.answer = &answer;
    // The modal loop runs only when creation succeeded; otherwise `code` keeps 99.
    if (dialog.Create(nullptr, L"", WS_POPUP, 0) != nullptr) {
      code = dialog.ShowModal();
    }
  });
  // The window is found by class name once the other thread has created it.
  const HWND window = driver_.WaitForWindow(L"login_phone");
  ASSERT_NE(window, nullptr);

  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", L"138001380009999"));
  EXPECT_EQ(driver_.ReadControl(window, L"PhoneEdit")->text, L"13800138000");

  // The answer is queued before the click, so the message box raised inside the click handler
  // returns IDOK without waiting for input. The box is recorded with its text and its owner.
  driver_.AnswerNextMessageBox(IDOK);
  ASSERT_TRUE(driver_.Click(window, L"ask_btn"));
  EXPECT_EQ(answer, IDOK);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, L"正在下载安装游戏，请确认是否退出");
  EXPECT_EQ(driver_.MessageBoxes()[0].owner, window);

  // Closing ends the modal loop, so the thread can be joined and the window is gone.
  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_TRUE(flow.Join());
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(IsWindow(window));
}

// The stuck thread owns a window but never takes messages. A driver with a 200 ms timeout must
// fail a click, a pump and a read with an error naming the message loop, and must return well
// within 5 seconds instead of hanging.
TEST_F(DriverTest, AWindowThreadThatDoesNotPumpFailsTheWatchdogInsteadOfHanging) {
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> release{false};
  WindowThread stuck([&] {
    const auto opened = OpenWindow({.className = L"stuck", .layout = L"dialog.xml"});
    window = opened.window;
    while (!release) {
      std::this_thread::sleep_for(1ms);  // busy elsewhere: never takes messages
    }
    DestroyWindow(opened.window);
  });
  // The test spins until the other thread has published its window.
  while (window.load() == nullptr) {
    std::this_thread::yield();
  }
  TestDriver impatient(&clock_, 200ms);
  const auto started = std::chrono::steady_clock::now();
  const auto clicked = impatient.Click(window, L"close_btn");
  EXPECT_FALSE(clicked);
  EXPECT_NE(clicked.error.find("message loop"), std::string::npos) << clicked.error;
  EXPECT_FALSE(impatient.PumpUntilIdle());
  EXPECT_FALSE(impatient.ReadControl(window, L"PhoneEdit").has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // Only after the checks is the thread released, so it can destroy its window on its own thread
  // and end.
  release = true;
  ASSERT_TRUE(stuck.Join());
}

// WS_POPUP without WS_VISIBLE gives a hidden window. The cases run in order and build on each
// other. The first needs no change. The second shows the window and disables it. The third enables
// it again and minimises it. In each state, typing and clicking must fail with that state in the
// error.
TEST_F(DriverTest, ActionsNeedAVisibleEnabledWindow) {
  const auto opened = OpenWindow({.className = L"dialog", .layout = L"dialog.xml"}, nullptr, WS_POPUP);
  struct Case {
    const char* state;
    std::function<void()> apply;
    const char* reason;
  };
  const Case cases[] = {
      {"hidden", [] {}, "hidden"},
      {"disabled",
       [&] {
         ShowWindow(opened.window, SW_SHOW);
         EnableWindow(opened.window, false);
       },
       "disabled"},
      {"minimised",
       [&] {
         EnableWindow(opened.window, true);
         ShowWindow(opened.window, SW_MINIMIZE);
       },
       "minimised"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.apply();
    const auto typed = driver_.Type(opened.window, L"PhoneEdit", L"1");
    EXPECT_NE(typed.error.find(c.reason), std::string::npos) << typed.error;
    EXPECT_NE(driver_.Click(opened.window, L"close_btn").error.find(c.reason), std::string::npos);
  }
  // No text reached the field in any of the three states.
  EXPECT_EQ(driver_.ReadControl(opened.window, L"PhoneEdit")->text, L"");
}

// A driver made without a clock cannot advance time. The fixture's driver moves `clock_` by
// exactly the amount asked, from 0 to 90 s here.
TEST_F(DriverTest, AdvanceClockNeedsTheVirtualClock) {
  TestDriver withoutClock;
  EXPECT_FALSE(withoutClock.AdvanceClock(1s));
  ASSERT_TRUE(driver_.AdvanceClock(90s));
  EXPECT_EQ(clock_.Now(), 90s);
}

// With a 50 ms timeout, waiting for a class that never appears returns null. A posted WM_CLOSE
// destroys the window once it is pumped, which WaitForWindowGone waits for.
TEST_F(DriverTest, WaitsForWindowsToComeAndGo) {
  TestDriver impatient(&clock_, 50ms);
  EXPECT_EQ(impatient.WaitForWindow(L"never"), nullptr);
  const auto opened = OpenWindow({.className = L"dialog"});
  PostMessageW(opened.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(driver_.WaitForWindowGone(opened.window));
}

}  // namespace
}  // namespace orrin::kit::test
