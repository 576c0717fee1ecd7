// Window handles, creation and destruction, visibility, activation, geometry and owners.

#include <thread>

#include "KitFixtures.h"
#include "kit/Backend.h"
#include "kit/HeadlessBackend.h"

namespace orrin::kit::test {
namespace {

using WindowApiTest = KitTest;

// IsWindow has to reject three kinds of value: null, a pointer the kit never handed out, and a
// handle whose window is gone. After DestroyWindow, the same handle also makes a second
// DestroyWindow fail.
TEST_F(WindowApiTest, HandlesAreWindowsUntilDestroyedAndAreNeverReused) {
  const auto first = OpenWindow({});
  ASSERT_NE(first.window, nullptr);
  EXPECT_TRUE(IsWindow(first.window));
  EXPECT_FALSE(IsWindow(nullptr));
  int local = 0;
  // The value is the address of a stack int, so it is neither null nor a handle the kit issued,
  // and IsWindow must still answer false for it.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(&local))) << "a pointer the kit did not issue";

  ASSERT_TRUE(DestroyWindow(first.window));
  EXPECT_FALSE(IsWindow(first.window));
  EXPECT_FALSE(DestroyWindow(first.window)) << "a stale handle stays invalid";

  const auto second = OpenWindow({});
  // A window created right after one was destroyed is where a reused handle would show up. The
  // recheck of the old handle also catches a destroyed window coming back to life.
  EXPECT_NE(second.window, first.window);
  EXPECT_FALSE(IsWindow(first.window));
}

TEST_F(WindowApiTest, LifecycleMessagesArriveInOrderAndTheFinalMessageComesLast) {
  const auto opened = OpenWindow({});
  ASSERT_NE(opened.window, nullptr);
  ASSERT_TRUE(DestroyWindow(opened.window));

  // The log outlives the window object, so it can still be read after DestroyWindow. It holds the
  // messages in the order they arrived.
  const auto& seen = opened.log->messages;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), WM_CREATE);
  EXPECT_EQ(seen.back(), WM_NCDESTROY);
  EXPECT_EQ(opened.log->Count(WM_SHOWWINDOW), 1) << "WS_VISIBLE shows the new window once";
  EXPECT_EQ(opened.log->Count(WM_DESTROY), 1);
  // Exactly one final message reaches the object, even though it deletes itself during
  // destruction.
  EXPECT_EQ(opened.log->finalMessages, 1);
  EXPECT_TRUE(opened.log->deleted) << "the self-deleting object is gone";
}

TEST_F(WindowApiTest, DestroyingAWindowDestroysTheWindowsItOwnsFirst) {
  // This builds the chain owner → owned → grandchild, each window passing the one above it as
  // OpenWindow's owner argument.
  const auto owner = OpenWindow({.className = L"Owner"});
  const auto owned = OpenWindow({.className = L"Owned"}, owner.window);
  const auto grandchild = OpenWindow({.className = L"Grandchild"}, owned.window);
  ASSERT_TRUE(owner.window && owned.window && grandchild.window);

  // Mutual ownership must not loop.
  SetWindowLongPtrW(owner.window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owned.window));
  // The owner was just made owned by its own owned window, which forms a cycle. Destroying it must
  // still end, and each of the three windows is destroyed and its object deleted exactly once.
  ASSERT_TRUE(DestroyWindow(owner.window));

  EXPECT_FALSE(IsWindow(owned.window));
  EXPECT_FALSE(IsWindow(grandchild.window));
  EXPECT_TRUE(owner.log->deleted && owned.log->deleted && grandchild.log->deleted);
}

TEST_F(WindowApiTest, RefusedCreationGivesNullAndStillDeliversTheFinalMessage) {
  auto opened = OpenWindow({.onMessage = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Answering -1 to WM_CREATE refuses the creation. Every other message gets nullopt from this
    // handler.
    return message == WM_CREATE ? std::optional<LRESULT>(-1) : std::nullopt;
  }});
  EXPECT_EQ(opened.window, nullptr);
  EXPECT_EQ(opened.log->finalMessages, 1);
  EXPECT_TRUE(opened.log->deleted);
  // The error text has to mention "TestWindow". The message is also streamed so a failure shows
  // it.
  EXPECT_NE(LastWindowError().find("TestWindow"), std::string::npos) << LastWindowError();
  // Nothing remains enumerated after the refused creation.
  EXPECT_TRUE(EnumerateWindows().empty());
}

TEST_F(WindowApiTest, ShowWindowSendsShowMessagesOnlyOnChangeAndActivatesAsAsked) {
  const auto first = OpenWindow({.className = L"First"});
  // WS_POPUP without WS_VISIBLE, so this window starts hidden. The first window is visible and
  // becomes the active one.
  const auto second = OpenWindow({.className = L"Second"}, nullptr, WS_POPUP);
  ASSERT_EQ(GetActiveWindow(), first.window);
  EXPECT_FALSE(IsWindowVisible(second.window));

  // ShowWindow returns the visibility the window had before the call.
  EXPECT_FALSE(ShowWindow(second.window, SW_SHOWNOACTIVATE)) << "it was hidden";
  EXPECT_TRUE(IsWindowVisible(second.window));
  EXPECT_EQ(GetActiveWindow(), first.window) << "shown without activation";
  // The window is already visible, so this call sends no WM_SHOWWINDOW. It does activate the
  // window, which SW_SHOWNOACTIVATE did not.
  EXPECT_TRUE(ShowWindow(second.window, SW_SHOW));
  EXPECT_EQ(second.log->Count(WM_SHOWWINDOW), 1) << "no message when already visible";
  EXPECT_EQ(GetActiveWindow(), second.window);
  // Two WM_ACTIVATE messages: one when the first window became active at creation, and one when
  // the second window took activation from it.
  EXPECT_EQ(first.log->Count(WM_ACTIVATE), 2) << "activated, then deactivated";

  ShowWindow(second.window, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(second.window));
  EXPECT_EQ(second.log->Count(WM_SHOWWINDOW), 2);
  // Hiding the active window gives activation away. With no owner to receive it, no window is
  // active afterwards.
  EXPECT_EQ(GetActiveWindow(), nullptr) << "no owner to take over";
}

TEST_F(WindowApiTest, MinimiseAndRestoreBySystemCommand) {
  const auto opened = OpenWindow({});
  // PostMessageW only queues the command, so the minimise happens during PumpUntilIdle. The
  // SendMessageW below acts at once and needs no pump.
  PostMessageW(opened.window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(IsIconic(opened.window));
  // A minimised window still counts as visible.
  EXPECT_TRUE(IsWindowVisible(opened.window));
  SendMessageW(opened.window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(opened.window));
}

TEST_F(WindowApiTest, GeometryFollowsMoveWindowAndSetWindowPosFlags) {
  const auto opened = OpenWindow({});
  ASSERT_TRUE(MoveWindow(opened.window, 10, 20, 300, 200, true));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(opened.window, &rect));
  // The window rect is position plus size: 10+300=310 and 20+200=220. The client rect starts at
  // 0,0 with the full 300×200, so these windows have no frame.
  EXPECT_EQ(rect, (RECT{10, 20, 310, 220}));
  ASSERT_TRUE(GetClientRect(opened.window, &rect));
  EXPECT_EQ(rect, (RECT{0, 0, 300, 200}));

  struct Case {
    const char* name;
    UINT flags;
    RECT expected;
  };
  // Each case starts from 10,20 at 300×200 and asks for 5,6 at 100×50. SWP_NOSIZE keeps the old
  // size, giving 5+300, 6+200 = 305,206. SWP_NOMOVE keeps 10,20 with the new size, giving 110,70.
  // With both flags set nothing changes.
  const Case cases[] = {
      {"move and size", 0, {5, 6, 105, 56}},
      {"keep size", SWP_NOSIZE, {5, 6, 305, 206}},
      {"keep position", SWP_NOMOVE, {10, 20, 110, 70}},
      {"neither", SWP_NOMOVE | SWP_NOSIZE, {10, 20, 310, 220}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveWindow(opened.window, 10, 20, 300, 200, false);
    ASSERT_TRUE(SetWindowPos(opened.window, nullptr, 5, 6, 100, 50, c.flags | SWP_NOZORDER));
    GetWindowRect(opened.window, &rect);
    EXPECT_EQ(rect, c.expected);
  }
  // Only lower bounds are checked, since the resets also move and size the window.
  EXPECT_GE(opened.log->Count(WM_SIZE), 3);
  EXPECT_GE(opened.log->Count(WM_MOVE), 3);
}

TEST_F(WindowApiTest, RectOfSomethingThatIsNoWindowIsAllZero) {
  RECT rect{1, 2, 3, 4};
  // 0x1234 is a value the kit never issued. Besides returning false, the call clears the rect,
  // overwriting {1,2,3,4}.
  EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(0x1234), &rect));
  EXPECT_EQ(rect, RECT{});
}

TEST_F(WindowApiTest, ScreenSizeComesFromTheBackend) {
  // The cast is needed to reach SetScreenSize, which only the headless backend offers.
  auto* headless = dynamic_cast<HeadlessBackend*>(&ActiveBackend());
  ASSERT_NE(headless, nullptr) << "headless is the default backend";
  headless->SetScreenSize(SIZE{1280, 720});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
  // A metric index the kit does not answer gives 0.
  EXPECT_EQ(GetSystemMetrics(42), 0);
  // This puts back 1920×1080, the screen size that the centring test in window_impl_test.cpp
  // computes with.
  headless->SetScreenSize(SIZE{1920, 1080});
}

TEST_F(WindowApiTest, TheBackendCanBeChosenOnlyWhileNoWindowExists) {
  EXPECT_EQ(ActiveBackend().Name(), "headless");
  EXPECT_FALSE(SelectBackend("gtk")) << "not built yet";
  const auto opened = OpenWindow({});
  // Even reselecting the backend that is already active is refused while a window exists.
  EXPECT_FALSE(SelectBackend("headless")) << "windows keep peers of their backend";
  DestroyWindow(opened.window);
  IBackend* before = &ActiveBackend();
  EXPECT_TRUE(SelectBackend("headless"));
  // Once no window is left, selecting succeeds and installs a new backend object, which the
  // changed address shows.
  EXPECT_NE(&ActiveBackend(), before);
  EXPECT_EQ(ActiveBackend().Name(), "headless");
}

TEST_F(WindowApiTest, OwnerLinkAnswersThePreviousOwnerAndRefusesSelfOwnership) {
  const auto owner = OpenWindow({.className = L"Owner"});
  const auto child = OpenWindow({.className = L"Child"});
  // Setting GWLP_HWNDPARENT returns the previous owner. It is 0 here because the child was created
  // without one.
  EXPECT_EQ(SetWindowLongPtrW(child.window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.window)), 0);
  EXPECT_EQ(GetWindowOwner(child.window), owner.window);
  EXPECT_EQ(GetWindowLongPtrW(child.window, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(owner.window));
  EXPECT_EQ(SetWindowLongPtrW(child.window, GWLP_HWNDPARENT, 0), reinterpret_cast<LONG_PTR>(owner.window));
  // The previous owner is 0 because the line before cleared it. The check after this shows the
  // self-link was not stored either.
  EXPECT_EQ(SetWindowLongPtrW(child.window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(child.window)), 0);
  EXPECT_EQ(GetWindowOwner(child.window), nullptr);
}

TEST_F(WindowApiTest, StyleReflectsVisibilityAndEnabledState) {
  const auto opened = OpenWindow({}, nullptr, WS_POPUP | WS_MINIMIZEBOX);
  auto style = static_cast<UINT>(GetWindowLongPtrW(opened.window, GWL_STYLE));
  EXPECT_EQ(style, WS_POPUP | WS_MINIMIZEBOX);
  // SW_SHOWNA sets WS_VISIBLE without activating. EnableWindow returns true only when the window
  // was disabled before the call.
  ShowWindow(opened.window, SW_SHOWNA);
  EXPECT_FALSE(EnableWindow(opened.window, false)) << "was enabled";
  style = static_cast<UINT>(GetWindowLongPtrW(opened.window, GWL_STYLE));
  EXPECT_EQ(style, WS_POPUP | WS_MINIMIZEBOX | WS_VISIBLE | WS_DISABLED);
  EXPECT_TRUE(EnableWindow(opened.window, true)) << "was disabled";
  // Two WM_ENABLE messages: one for disabling, one for enabling again.
  EXPECT_EQ(opened.log->Count(WM_ENABLE), 2);
}

TEST_F(WindowApiTest, ChangingAWindowFromAnotherThreadIsRefused) {
  const auto opened = OpenWindow({});
  MoveWindow(opened.window, 0, 0, 100, 100, false);
  // These start at values the refused calls cannot return, so the checks prove each call actually
  // wrote its result.
  bool moved = true;
  bool shown = true;
  UINT_PTR timer = 1;
  std::thread other([&] {
    moved = MoveWindow(opened.window, 50, 50, 10, 10, false);
    shown = ShowWindow(opened.window, SW_HIDE);
    timer = SetTimer(opened.window, 7, 100);
  });
  other.join();
  EXPECT_FALSE(moved);
  EXPECT_FALSE(shown);
  EXPECT_EQ(timer, 0u);
  RECT rect{};
  GetWindowRect(opened.window, &rect);
  // The rect set on the owning thread is unchanged, and the window stays visible, so the calls
  // from the other thread changed nothing.
  EXPECT_EQ(rect, (RECT{0, 0, 100, 100}));
  EXPECT_TRUE(IsWindowVisible(opened.window));
}

TEST_F(WindowApiTest, AWindowObjectThatEndsFirstTakesItsWindowAlong) {
  HWND window = nullptr;
  {
    // The object lives only inside this block. Its destructor at the closing brace destroys the
    // native window.
    TestWindow scoped({});
    window = scoped.Create(nullptr, L"", WS_POPUP, 0);
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowApiTest, EnumerationAndReading) {
  const auto a = OpenWindow({.className = L"Alpha"});
  const auto b = OpenWindow({.className = L"Beta"}, a.window, WS_POPUP);
  // A non-ASCII title checks that wide text round-trips through GetWindowInfo unchanged.
  SetWindowTextW(b.window, L"标题");
  // Windows are enumerated in creation order.
  EXPECT_EQ(EnumerateWindows(), (std::vector<HWND>{a.window, b.window}));
  const auto info = GetWindowInfo(b.window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->className, L"Beta");
  EXPECT_EQ(info->title, L"标题");
  EXPECT_EQ(info->owner, a.window);
  // Beta was created WS_POPUP without WS_VISIBLE, so it is not visible.
  EXPECT_FALSE(info->visible);
  EXPECT_EQ(info->thread, std::this_thread::get_id());
  // FindWindow looks a window up by its class name.
  EXPECT_EQ(driver_.FindWindow(L"Beta"), b.window);
  EXPECT_EQ(driver_.FindWindow(L"Gamma"), nullptr);
}

}  // namespace
}  // namespace orrin::kit::test
