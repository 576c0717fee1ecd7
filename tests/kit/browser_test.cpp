// The browser control: navigation with headers, document completion, and the external object a
// page's script calls.

#include "KitFixtures.h"
#include "kit/Browser.h"

namespace orrin::kit::test {
namespace {

// What a web window plugs into its browser: events, the UI policy and window.external with one
// method, "LoginFinish".
class PageHost final : public IBrowserEventHandler, public IBrowserUiHandler, public IScriptExternal {
 public:
  bool OnBeforeNavigate(Browser&, std::wstring_view url) override { return url.starts_with(L"blocked:"); }
  void OnDocumentComplete(Browser&, std::wstring_view url, bool topLevel) override {
    completed.emplace_back(url);
    lastTopLevel = topLevel;
  }
  bool OnShowContextMenu(Browser&, POINT) override { return true; }
  uint32_t GetHostFlags(Browser&) override { return kBrowserHostNo3dBorder; }
  IScriptExternal* GetExternal(Browser&) override { return offerExternal ? this : nullptr; }

  std::optional<int> GetIdOfName(std::wstring_view name) override {
    if (name == L"LoginFinish" || name == L"loginfinish") {
      return 1001;
    }
    return std::nullopt;
  }
  ScriptCallResult Invoke(int id, std::span<const ScriptValue> arguments) override {
    if (id != 1001) {
      return {ScriptCallStatus::NotImplemented, {}};
    }
    if (!arguments.empty() && std::holds_alternative<std::wstring>(arguments.front())) {
      results.push_back(std::get<std::wstring>(arguments.front()));
    }
    return {ScriptCallStatus::Ok, true};
  }

  std::vector<std::wstring> completed;
  bool lastTopLevel = false;
  std::vector<std::wstring> results;
  bool offerExternal = true;
};

class BrowserTest : public KitTest {
 protected:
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
  browser_->Navigate(L"https://example.test/third/qqWebLogin?bind=1", token);
  const auto state = driver_.ReadControl(opened_.window, L"browser");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->url, L"https://example.test/third/qqWebLogin?bind=1");
  EXPECT_EQ(state->extraHeaders, token.substr(0, Browser::kMaxHeaderChars));
  EXPECT_EQ(state->navigationCount, 2);
  EXPECT_FALSE(state->documentComplete);
  EXPECT_FALSE(state->scrollBars);

  browser_->Navigate(L"https://example.test/again");
  EXPECT_EQ(browser_->GetExtraHeaders(), L"") << "headers belong to one navigation";
  browser_->Navigate(L"blocked:page");
  EXPECT_EQ(browser_->GetUrl(), L"https://example.test/again") << "the handler cancelled it";
}

TEST_F(BrowserTest, DocumentCompleteReachesTheHandler) {
  browser_->Navigate(L"https://example.test/page");
  browser_->DocumentCompleted(L"https://example.test/frame", false);
  EXPECT_FALSE(browser_->IsDocumentComplete()) << "a frame is not the page";
  ASSERT_TRUE(driver_.CompleteNavigation(opened_.window, L"browser"));
  EXPECT_TRUE(browser_->IsDocumentComplete());
  EXPECT_EQ(host_.completed, (std::vector<std::wstring>{L"https://example.test/frame", L"https://example.test/page"}));
  EXPECT_TRUE(host_.lastTopLevel);
}

TEST_F(BrowserTest, ScriptCallsGoThroughNameLookUpThenInvoke) {
  const auto ok = driver_.CallScript(opened_.window, L"browser", L"LoginFinish", {std::wstring(L"{\"user_id\":\"7\"}")});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, ScriptCallStatus::Ok);
  EXPECT_EQ(host_.results, (std::vector<std::wstring>{L"{\"user_id\":\"7\"}"}));

  EXPECT_EQ(driver_.CallScript(opened_.window, L"browser", L"Other", {})->status, ScriptCallStatus::UnknownName);
  host_.offerExternal = false;
  EXPECT_EQ(driver_.CallScript(opened_.window, L"browser", L"LoginFinish", {})->status, ScriptCallStatus::NoExternal);
  EXPECT_EQ(host_.Invoke(7, {}).status, ScriptCallStatus::NotImplemented);
}

TEST_F(BrowserTest, TheHostDecidesTheUserInterfacePolicy) {
  EXPECT_TRUE(browser_->ContextMenuRequested(POINT{5, 5})) << "the host suppresses the menu";
  EXPECT_EQ(host_.GetHostFlags(*browser_) & kBrowserHostNo3dBorder, kBrowserHostNo3dBorder);
  browser_->SetUiHandler(nullptr);
  EXPECT_FALSE(browser_->ContextMenuRequested(POINT{5, 5}));
}

}  // namespace
}  // namespace orrin::kit::test
