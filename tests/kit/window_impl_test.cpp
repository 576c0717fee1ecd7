// WindowImplBase: its slots, creation failures that name what is missing, self-deleting objects,
// centring and closing.

#include <thread>

#include "KitFixtures.h"
#include "kit/Button.h"
#include "kit/RichEdit.h"

namespace orrin::kit::test {
namespace {

// The window is 300×200 with three named controls: RichEdit accEdit, Label label and Button
// ConfirmLogin. The tests below look these up by name and by type.
const char* const kLogin = R"(<Window size="300,200">
  <VerticalLayout>
    <RichEdit name="accEdit" height="30"/>
    <Label name="label" height="30"/>
    <Button name="ConfirmLogin"/>
  </VerticalLayout>
</Window>)";

class WindowImplTest : public KitTest {
 protected:
  // The layout is registered before each test, so every OpenWindow can load "login_normal.xml".
  WindowImplTest() { AddLayout("login_normal.xml", kLogin); }
};

TEST_F(WindowImplTest, SlotsRunInOrderAndTheWindowTakesTheLayoutSize) {
  const auto opened = OpenWindow({.className = L"login_normal", .layout = L"login_normal.xml"}, nullptr, WS_POPUP);
  ASSERT_NE(opened.window, nullptr);
  // "created" and "init" run during creation itself. "windowinit" arrives only after the window is
  // shown and the queue is pumped.
  EXPECT_EQ(opened.log->order, (std::vector<std::string>{"created", "init"}));
  RECT rect{};
  GetWindowRect(opened.window, &rect);
  // The window takes its 300×200 size from the layout's size attribute and sits at the origin.
  EXPECT_EQ(rect, (RECT{0, 0, 300, 200}));
  ShowWindow(opened.window, SW_SHOW);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(opened.log->order, (std::vector<std::string>{"created", "init", "windowinit"}));
  EXPECT_EQ(driver_.FindWindow(L"login_normal"), opened.window);
}

TEST_F(WindowImplTest, AMissingRequiredControlFailsTheCreationNamingLayoutAndControl) {
  struct Case {
    const char* what;
    std::function<void(WindowImplBase&)> lookup;
    std::vector<std::string> mentions;
  };
  // Each lookup runs in onInit and throws, which fails the whole creation. The wrong-type case
  // must name both the actual type (Label) and the requested type (Button).
  const Case cases[] = {
      {"missing",
       [](WindowImplBase& w) { (void)w.GetPaintManager().RequireControl<RichEdit>(L"pswEdit"); },
       {"login_normal.xml", "pswEdit"}},
      {"wrong type",
       [](WindowImplBase& w) { (void)w.GetPaintManager().RequireControl<Button>(L"label"); },
       {"login_normal.xml", "label", "Label", "Button"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto opened = OpenWindow({.className = L"login_normal", .layout = L"login_normal.xml", .onInit = c.lookup});
    EXPECT_EQ(opened.window, nullptr);
    EXPECT_EQ(opened.log->finalMessages, 1);
    EXPECT_TRUE(opened.log->deleted) << "the self-deleting object went cleanly";
    const std::string error = LastWindowError();
    for (const std::string& mention : c.mentions) {
      EXPECT_NE(error.find(mention), std::string::npos) << error;
    }
    // No window of the class is left behind after the failed creation.
    EXPECT_EQ(driver_.FindWindow(L"login_normal"), nullptr);
  }
}

TEST_F(WindowImplTest, OptionalLookupsGiveNullAndRequiredOnesTheControl) {
  RichEdit* found = nullptr;
  // This starts as a non-null value so that the later null check proves FindControl really wrote
  // null.
  Button* absent = reinterpret_cast<Button*>(1);
  const auto opened =
      OpenWindow({.className = L"login_normal", .layout = L"login_normal.xml", .onInit = [&](WindowImplBase& w) {
                    found = &w.GetPaintManager().RequireControl<RichEdit>(L"accEdit");
                    absent = w.GetPaintManager().FindControl<Button>(L"forgetPSW");
                  }});
  ASSERT_NE(opened.window, nullptr);
  EXPECT_NE(found, nullptr);
  EXPECT_EQ(found->GetName(), L"accEdit");
  EXPECT_EQ(absent, nullptr);
  // accEdit exists but is a RichEdit, so asking for it as a Button gives null rather than a wrong
  // cast.
  EXPECT_EQ(GetWindowPaintManager(opened.window)->FindControl<Button>(L"accEdit"), nullptr)
      << "a control of another type is not found as that type";
}

TEST_F(WindowImplTest, ABrokenLayoutFailsTheCreationWithItsLine) {
  // The unknown tag sits on the third line of the text, and the error must give the file, that
  // line and the tag.
  AddLayout("broken.xml", "<Window>\n  <VerticalLayout>\n    <Gadget name=\"x\"/>\n  </VerticalLayout>\n</Window>");
  const auto opened = OpenWindow({.layout = L"broken.xml"});
  EXPECT_EQ(opened.window, nullptr);
  EXPECT_NE(LastWindowError().find("broken.xml\" line 3: unknown control <Gadget>"), std::string::npos)
      << LastWindowError();
}

TEST_F(WindowImplTest, AClosedSelfDeletingWindowDeletesItselfAfterItsLastMessage) {
  // Created with new because a self-deleting object frees itself. The log is held separately so it
  // can still be read after the object is gone.
  auto* window = new TestWindow({.className = L"self", .selfDeleting = true});  // deletes itself
  const auto log = window->Log();
  const HWND handle = window->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0);
  ASSERT_NE(handle, nullptr);
  window->Close(3);
  // Close only posts, so the object is still alive until the queue is pumped.
  EXPECT_FALSE(log->deleted) << "closing posts";
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(log->deleted);
  // Deletion comes after every message, including the single WM_NCDESTROY.
  EXPECT_EQ(log->order.back(), "deleted");
  EXPECT_EQ(log->Count(WM_NCDESTROY), 1);
}

TEST_F(WindowImplTest, CentresOnItsOwnerOrOnTheScreen) {
  TestWindow owner({.className = L"owner"});
  const HWND ownerHandle = owner.Create(nullptr, L"", WS_POPUP, 0, RECT{100, 100, 500, 400});
  TestWindow child({.className = L"child", .layout = L"login_normal.xml"});
  ASSERT_NE(child.Create(ownerHandle, L"", WS_POPUP, 0), nullptr);
  child.CenterWindow();
  RECT rect{};
  GetWindowRect(child.GetHWND(), &rect);
  // The owner is 400×300 at 100,100, so its centre is 300,250. The 300×200 child therefore goes to
  // 300−150, 250−100 = 150,150 through 450,350.
  EXPECT_EQ(rect, (RECT{150, 150, 450, 350}));

  SetWindowLongPtrW(child.GetHWND(), GWLP_HWNDPARENT, 0);
  child.CenterWindow();
  GetWindowRect(child.GetHWND(), &rect);
  // With the owner cleared, the child centres on the 1920×1080 screen: (1920−300)/2 = 810 and
  // (1080−200)/2 = 440.
  EXPECT_EQ(rect, (RECT{(1920 - 300) / 2, (1080 - 200) / 2, (1920 - 300) / 2 + 300, (1080 - 200) / 2 + 200}));
}

TEST_F(WindowImplTest, MinimiseAndCreateTwice) {
  TestWindow window({});
  ASSERT_NE(window.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0), nullptr);
  // A second Create on an object that already has a window fails and returns null.
  EXPECT_EQ(window.Create(nullptr, L"", WS_POPUP, 0), nullptr) << "one native window per object";
  window.Minimize();
  EXPECT_TRUE(IsIconic(window.GetHWND()));
  window.ShowWindow(false);
  EXPECT_FALSE(IsWindowVisible(window.GetHWND()));
}

}  // namespace
}  // namespace orrin::kit::test

namespace orrin::kit::test {
namespace {

using WindowImplDeathTest = WindowImplTest;

TEST_F(WindowImplDeathTest, DestroyingAWindowObjectOffItsThreadStopsTheProcess) {
  // The threadsafe style re-runs the test binary for the death statement, so the extra thread
  // starts in a fresh process. Resetting the pointer on that thread runs the destructor away from
  // the window's thread, and the process must stop with a message containing the given text.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto window = std::make_unique<TestWindow>(WindowSetup{});
        (void)window->Create(nullptr, L"", WS_POPUP, 0);
        std::thread other([&] { window.reset(); });
        other.join();
      },
      "off its window thread");
}

}  // namespace
}  // namespace orrin::kit::test
