// The browser control: navigation with headers, document completion, and the external object a
// page's script calls.

#include <mutex>
#include <thread>

#include "KitFixtures.h"
#include "kit/Browser.h"
#include "kit/HeadlessBackend.h"
#include "kit/IBrowserPeer.h"
#include "kit/MessageApi.h"

namespace orrin::kit::test {
namespace {

// What a web window plugs into its browser: events, the UI policy and window.external with one
// method, "LoginFinish".
class PageHost final : public IBrowserEventHandler, public IBrowserUiHandler, public IScriptExternal {
 public:
  // Returning true cancels the navigation: any URL starting with blocked: is refused, which the
  // navigation test relies on.
  bool OnBeforeNavigate(Browser&, std::wstring_view url) override { return url.starts_with(L"blocked:"); }
  // Every completion is recorded, frames included, while lastTopLevel keeps only the latest flag.
  void OnDocumentComplete(Browser&, std::wstring_view url, bool topLevel) override {
    completed.emplace_back(url);
    lastTopLevel = topLevel;
  }
  // Returning true tells the control the menu was handled, so it is suppressed.
  bool OnShowContextMenu(Browser&, POINT) override { return true; }
  uint32_t GetHostFlags(Browser&) override { return kBrowserHostNo3dBorder; }
  // Clearing offerExternal withdraws window.external, after which calls fail with NoExternal.
  IScriptExternal* GetExternal(Browser&) override { return offerExternal ? this : nullptr; }

  // Both spellings map to the same id 1001, the only id Invoke accepts.
  std::optional<int> GetIdOfName(std::wstring_view name) override {
    if (name == L"LoginFinish" || name == L"loginfinish") {
      return 1001;
    }
    return std::nullopt;
  }
  // Only a first argument that is a string is recorded; the calling thread is noted for every
  // accepted call, and any other id gives NotImplemented.
  ScriptCallResult Invoke(int id, std::span<const ScriptValue> arguments) override {
    if (id != 1001) {
      return {ScriptCallStatus::NotImplemented, {}};
    }
    if (!arguments.empty() && std::holds_alternative<std::wstring>(arguments.front())) {
      results.push_back(std::get<std::wstring>(arguments.front()));
    }
    threads.push_back(std::this_thread::get_id());
    return {ScriptCallStatus::Ok, true};
  }

  std::vector<std::wstring> completed;
  bool lastTopLevel = false;
  std::vector<std::wstring> results;
  std::vector<std::thread::id> threads;  // where each call ran
  bool offerExternal = true;
};

class BrowserTest : public KitTest {
 protected:
  // One PageHost serves as both event and UI handler; browser_ points into the window's control
  // tree and is valid only while the window lives.
  BrowserTest() {
    AddLayout("login_qq.xml", R"(<Window size="500,400"><VerticalLayout>
        <Browser name="browser" homepage="about:blank"/></VerticalLayout></Window>)");
    opened_ = OpenWindow({.className = L"login_qq", .layout = L"login_qq.xml", .onInit = [this](WindowImplBase& w) {
                            browser_ = &w.GetPaintManager().RequireControl<Browser>(L"browser");
                            browser_->SetEventHandler(&host_);
                            browser_->SetUiHandler(&host_);
                            browser_->SetScrollBarsVisible(false);
                          }});
  }

  PageHost host_;
  Browser* browser_ = nullptr;
  OpenedWindow opened_;
};

TEST_F(BrowserTest, NavigatesWithHeadersKeepingAtMost1023Characters) {
  ASSERT_NE(opened_.window, nullptr) << LastWindowError();
  EXPECT_EQ(browser_->GetUrl(), L"about:blank") << "the home page";
  const std::wstring token = L"Authorization: Bearer " + std::wstring(2000, L't');
  // The 2000-character token must come back cut to kMaxHeaderChars, and navigationCount is 2
  // because the about:blank home page was the first navigation.
  browser_->Navigate(L"https://example.test/third/qqWebLogin?bind=1", token);
  const auto state = driver_.ReadControl(opened_.window, L"browser");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->url, L"https://example.test/third/qqWebLogin?bind=1");
  EXPECT_EQ(state->extraHeaders, token.substr(0, Browser::kMaxHeaderChars));
  EXPECT_EQ(state->navigationCount, 2);
  EXPECT_FALSE(state->documentComplete);
  EXPECT_FALSE(state->scrollBars);

  // A navigation without headers clears those of the previous one.
  browser_->Navigate(L"https://example.test/again");
  EXPECT_EQ(browser_->GetExtraHeaders(), L"") << "headers belong to one navigation";
  // PageHost refuses the blocked: scheme, so the URL stays at the last accepted page.
  browser_->Navigate(L"blocked:page");
  EXPECT_EQ(browser_->GetUrl(), L"https://example.test/again") << "the handler cancelled it";
}

TEST_F(BrowserTest, DocumentCompleteReachesTheHandler) {
  browser_->Navigate(L"https://example.test/page");
  // A completion that is not top-level reaches the handler but leaves the page incomplete; the
  // driver's completion of the page then sets it.
  browser_->DocumentCompleted(L"https://example.test/frame", false);
  EXPECT_FALSE(browser_->IsDocumentComplete()) << "a frame is not the page";
  ASSERT_TRUE(driver_.CompleteNavigation(opened_.window, L"browser"));
  EXPECT_TRUE(browser_->IsDocumentComplete());
  EXPECT_EQ(host_.completed, (std::vector<std::wstring>{L"https://example.test/frame", L"https://example.test/page"}));
  EXPECT_TRUE(host_.lastTopLevel);
}

TEST_F(BrowserTest, ScriptCallsGoThroughNameLookUpThenInvoke) {
  // The driver looks the name up through GetIdOfName and then calls Invoke, passing the JSON
  // string unchanged as the first argument.
  const auto ok =
      driver_.CallScript(opened_.window, L"browser", L"LoginFinish", {std::wstring(L"{\"user_id\":\"7\"}")});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, ScriptCallStatus::Ok);
  EXPECT_EQ(host_.results, (std::vector<std::wstring>{L"{\"user_id\":\"7\"}"}));

  // An unknown name gives UnknownName, a withdrawn external gives NoExternal, and Invoke itself
  // refuses any id other than 1001.
  EXPECT_EQ(driver_.CallScript(opened_.window, L"browser", L"Other", {})->status, ScriptCallStatus::UnknownName);
  host_.offerExternal = false;
  EXPECT_EQ(driver_.CallScript(opened_.window, L"browser", L"LoginFinish", {})->status, ScriptCallStatus::NoExternal);
  EXPECT_EQ(host_.Invoke(7, {}).status, ScriptCallStatus::NotImplemented);
}

TEST_F(BrowserTest, TheHostDecidesTheUserInterfacePolicy) {
  EXPECT_TRUE(browser_->ContextMenuRequested(POINT{5, 5})) << "the host suppresses the menu";
  EXPECT_EQ(host_.GetHostFlags(*browser_) & kBrowserHostNo3dBorder, kBrowserHostNo3dBorder);
  browser_->SetUiHandler(nullptr);
  // Without a UI handler the control reports the menu as not handled.
  EXPECT_FALSE(browser_->ContextMenuRequested(POINT{5, 5}));
}

// What an engine hears from its control, and the site it reports through. Shared with the test,
// since the control owns the engine.
struct EngineLog {
  // The test thread reads these fields while the engine may write them from another thread, so
  // every access goes through this mutex.
  std::mutex mutex;
  std::vector<std::pair<std::wstring, std::wstring>> navigations;  // guarded by mutex
  std::vector<bool> visibility;                                    // guarded by mutex
  // The site the control handed its engine, kept so a test can report through it as an engine
  // would.
  std::shared_ptr<BrowserSite> site;                               // guarded by mutex
  bool destroyed = false;                                          // guarded by mutex
};

class RecordingEngine final : public IBrowserPeer {
 public:
  // The site is stored under the lock because the test thread reads it through Site().
  RecordingEngine(std::shared_ptr<EngineLog> log, std::shared_ptr<BrowserSite> site) : log_(std::move(log)) {
    std::lock_guard guard(log_->mutex);
    log_->site = std::move(site);
  }
  // Marks destruction so a test can confirm the engine was freed along with its control.
  ~RecordingEngine() override {
    std::lock_guard guard(log_->mutex);
    log_->destroyed = true;
  }
  void Navigate(std::wstring_view url, std::wstring_view headers) override {
    std::lock_guard guard(log_->mutex);
    log_->navigations.emplace_back(url, headers);
  }
  void SetScrollBarsVisible(bool) override {}
  void SetBounds(const RECT&) override {}
  void SetVisible(bool visible) override {
    std::lock_guard guard(log_->mutex);
    log_->visibility.push_back(visible);
  }

 private:
  std::shared_ptr<EngineLog> log_;
};

constexpr const wchar_t* kPage = L"https://example.test/page";
// A caller reporting the page's own address as the top-level document.
const ScriptCaller kPageItself{"https://example.test/page", true};

// A browser control whose engine is installed from outside the kit, the way the layer that owns
// the transport installs the page-loading engine.
class BrowserEngineTest : public KitTest {
 protected:
  BrowserEngineTest() {
    // The installed factory builds a RecordingEngine sharing log_ and holding the control's site;
    // log is captured by value so the engine keeps it alive.
    SetHeadlessBrowserEngine([log = log_](Browser& control) -> std::unique_ptr<IBrowserPeer> {
      return std::make_unique<RecordingEngine>(log, control.GetSite());
    });
    AddLayout("page.xml", R"(<Window size="500,400"><VerticalLayout>
        <Container name="browser_container"><Browser name="browser"/></Container></VerticalLayout></Window>)");
    opened_ = OpenWindow({.className = L"page", .layout = L"page.xml", .onInit = [this](WindowImplBase& w) {
                            browser_ = &w.GetPaintManager().RequireControl<Browser>(L"browser");
                            browser_->SetEventHandler(&host_);
                            browser_->SetUiHandler(&host_);
                          }});
  }
  // The window goes first, then the factory is cleared so later tests do not build
  // RecordingEngines.
  ~BrowserEngineTest() override {
    if (IsWindow(opened_.window)) {
      DestroyWindow(opened_.window);
    }
    SetHeadlessBrowserEngine({});
  }

  // The returned shared_ptr keeps the site alive after its window is gone, which the drop test
  // needs.
  std::shared_ptr<BrowserSite> Site() {
    std::lock_guard guard(log_->mutex);
    return log_->site;
  }

  std::shared_ptr<EngineLog> log_ = std::make_shared<EngineLog>();
  PageHost host_;
  Browser* browser_ = nullptr;
  OpenedWindow opened_;
};

TEST_F(BrowserEngineTest, TheEngineHearsNavigationsAndWhetherItCanBeSeen) {
  ASSERT_NE(opened_.window, nullptr) << LastWindowError();
  // The first recorded true comes from the control being shown before the test changes anything.
  ASSERT_TRUE(driver_.PumpUntilIdle());
  // The layout sets no home page, so this is the only navigation the engine records, its 1500
  // header characters cut to kMaxHeaderChars.
  browser_->Navigate(L"https://example.test/page", L"authorization: " + std::wstring(1500, L'x'));
  // Hiding the container rather than the browser must still reach the engine as SetVisible(false).
  browser_->GetManager()->FindControl(L"browser_container")->SetVisible(false);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  browser_->GetManager()->FindControl(L"browser_container")->SetVisible(true);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  // The lock is held to the end because the engine may write the log from another thread.
  std::lock_guard guard(log_->mutex);
  ASSERT_EQ(log_->navigations.size(), 1u);
  EXPECT_EQ(log_->navigations[0].first, L"https://example.test/page");
  EXPECT_EQ(log_->navigations[0].second.size(), Browser::kMaxHeaderChars);
  EXPECT_EQ(log_->visibility, (std::vector<bool>{true, false, true})) << "told when a container hides it";
}

// An engine may report from a thread of its own: every report arrives on the window's thread, in
// the order made.
TEST_F(BrowserEngineTest, ReportsFromAnotherThreadArriveOnTheWindowThreadInOrder) {
  ASSERT_NE(opened_.window, nullptr) << LastWindowError();
  // Taken before the worker starts; the worker captures the shared_ptr by value.
  const auto site = Site();
  ASSERT_NE(site, nullptr);
  browser_->Navigate(kPage);
  constexpr int kCalls = 40;
  std::thread engine([site] {
    for (int i = 0; i < kCalls; ++i) {
      // A call returns true once queued; delivery waits for the window's thread to pump.
      EXPECT_TRUE(site->CallExternal(L"LoginFinish", {std::to_wstring(i)}, kPageItself));
    }
    // Queued behind the 40 calls, so the handler sees completion only after all of them.
    EXPECT_TRUE(site->DocumentComplete(L"https://example.test/done"));
  });
  engine.join();
  // The test thread is the window's thread, so results can be read here without a lock and stays
  // empty until the pump.
  EXPECT_TRUE(host_.results.empty()) << "delivered only by the window's own thread";
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_EQ(host_.results.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(host_.results[i], std::to_wstring(i));
    // Every call ran on this thread, in the order 0 to 39 in which the worker made them.
    EXPECT_EQ(host_.threads[i], std::this_thread::get_id());
  }
  EXPECT_EQ(host_.completed, (std::vector<std::wstring>{L"https://example.test/done"}));
  EXPECT_TRUE(browser_->IsDocumentComplete());
  const auto state = driver_.ReadControl(opened_.window, L"browser");
  // The control keeps its own record of each script call with its name and status.
  ASSERT_EQ(state->scriptCalls.size(), static_cast<size_t>(kCalls));
  EXPECT_EQ(state->scriptCalls.back().name, L"LoginFinish");
  EXPECT_EQ(state->scriptCalls.back().status, ScriptCallStatus::Ok);
}

TEST_F(BrowserEngineTest, ReportsAfterTheWindowIsGoneAreDropped) {
  ASSERT_NE(opened_.window, nullptr) << LastWindowError();
  const auto site = Site();
  ASSERT_NE(site, nullptr);
  // Queued while the window lives, delivered after the control has gone.
  browser_->Navigate(kPage);
  std::optional<ScriptCallStatus> replied;
  EXPECT_TRUE(site->CallExternal(L"LoginFinish", {std::wstring(L"late")}, kPageItself,
                                 [&replied](const ScriptCallResult& result) { replied = result.status; }));
  // Detaching while the call is queued means the pump delivers a refusal instead of reaching
  // PageHost.
  site->Detach();
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(replied, ScriptCallStatus::NoExternal);
  EXPECT_TRUE(host_.results.empty());

  DestroyWindow(opened_.window);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  {
    std::lock_guard guard(log_->mutex);
    EXPECT_TRUE(log_->destroyed) << "the engine lives as long as its control";
  }
  // With the control and its engine gone, a report through the kept site is refused at once and
  // returns false.
  EXPECT_FALSE(site->DocumentComplete(L"https://example.test/gone"));
}

// window.external answers the page the control was sent to, and only its top-level document: a
// frame inside it, a page of another origin it went on to, or a page the control no longer shows
// cannot log a player in.
TEST_F(BrowserEngineTest, CallsAreTakenOnlyFromTheTopLevelDocumentOfThePagesOrigin) {
  ASSERT_NE(opened_.window, nullptr) << LastWindowError();
  const auto site = Site();
  ASSERT_NE(site, nullptr);
  struct Case {
    const char* name;
    ScriptCaller caller;
    bool taken;
  };
  // Only the three taken cases reach Invoke: same scheme, host compared without regard to case,
  // and an explicit 443 treated as the https default; a frame, another port or scheme, the opaque
  // origin null, an empty address, a host that merely begins with the page's host, and a URL whose
  // user-name part reads as the page's host are refused.
  const Case cases[] = {
      {"the page itself", {"https://example.test/page?step=2", true}, true},
      {"its origin as a script reads it", {"https://example.test", true}, true},
      {"the default port written out", {"https://EXAMPLE.test:443/other", true}, true},
      {"a frame of the same origin", {"https://example.test/frame", false}, false},
      {"another origin", {"https://attacker.test/page", true}, false},
      {"another port", {"https://example.test:8443/page", true}, false},
      {"another scheme", {"http://example.test/page", true}, false},
      {"an opaque origin", {"null", true}, false},
      {"no address", {"", true}, false},
      {"a look-alike host", {"https://example.test.attacker.test/", true}, false},
      {"the host as a user name", {"https://example.test@attacker.test/", true}, false},
  };
  browser_->Navigate(kPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting the control's recorded calls per case shows a refused call is not recorded either.
    const size_t before = browser_->GetScriptCalls().size();
    std::optional<ScriptCallStatus> replied;
    EXPECT_TRUE(site->CallExternal(L"LoginFinish", {std::wstring(L"token")}, c.caller,
                                   [&replied](const ScriptCallResult& result) { replied = result.status; }));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_EQ(browser_->GetScriptCalls().size(), before + (c.taken ? 1 : 0));
    // A refused call still gets a reply, NoExternal.
    EXPECT_EQ(replied, c.taken ? ScriptCallStatus::Ok : ScriptCallStatus::NoExternal);
  }
  EXPECT_EQ(host_.results.size(), 3u) << "only the page's own calls reached window.external";

  // Made by the page, still queued when the window sent the control to another site.
  EXPECT_TRUE(site->CallExternal(L"LoginFinish", {std::wstring(L"late")}, kPageItself));
  browser_->Navigate(L"https://other.test/");
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(host_.results.size(), 3u);
}

}  // namespace
}  // namespace orrin::kit::test
