// The browser control on WebKitGTK against the account server's pages, under a real X server: the
// QQ page loads, its own script calls window.external.LoginFinish and the web login window puts
// the token into the session; a page whose certificate no trusted CA signed does not load; the
// headers given to Navigate reach the server; a window closed while its page loads leaves nothing
// behind. The web login window runs on the headless backend with the WebKit engine placed into a
// GTK window of the test's own (the display backend's windows put it into their child layer).
//
// Without a display every test here is skipped. The waits for the web engine (its own processes)
// are bounded polls in real time; nothing here depends on the virtual clock.

#include <gtest/gtest.h>
#include <strings.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "WindowFlowFixture.h"
#include "TwoOriginPages.h"
#include "WebLoginTestHelpers.h"
#include "base/Text.h"
#include "kit/HeadlessBackend.h"
#include "kit/MessageApi.h"
#include "kit/PaintManager.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WebEngineLoader.h"
#include "kit/gtk/WebKitPeer.h"
#include "net/JsonReaders.h"
#include "net/TlsTrust.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/web/HeadlessPageEngine.h"
#include "ui/web/WebWindows.h"

namespace orrin::ui::e2e {
namespace {

constexpr const wchar_t* kQqClass = L"login_qq";
constexpr auto kEngineLimit = 60s;  // the first page also starts the engine's processes

// A GTK window of the test's own whose GtkFixed takes the web views; made once, kept for the
// process like the display thread.
struct TestLayer {
  kit::gtk::GtkDisplay* display = nullptr;
  GtkFixed* fixed = nullptr;
};

TestLayer& Layer() {
  static TestLayer layer = [] {
    TestLayer made;
    made.display = kit::gtk::GtkDisplay::Open();
    if (made.display != nullptr) {
      made.display->Invoke([&made] {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 520, 600);
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        GtkWidget* fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window), fixed);
        gtk_widget_show_all(window);
        made.fixed = GTK_FIXED(fixed);
      });
    }
    return made;
  }();
  return layer;
}

// Polls `done` until it holds or `limit` has passed.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::seconds limit = kEngineLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Writes what the web view in the test's layer shows to `path` (PNG); false when it could not.
bool SaveSnapshot(const std::string& path) {
  auto written = std::make_shared<std::promise<bool>>();
  auto answer = written->get_future();
  struct Pending {
    std::shared_ptr<std::promise<bool>> written;
    std::string path;
  };
  Layer().display->Post([written, path] {
    GList* children = gtk_container_get_children(GTK_CONTAINER(Layer().fixed));
    GList* last = g_list_last(children);
    WebKitWebView* view = last != nullptr && WEBKIT_IS_WEB_VIEW(last->data) ? WEBKIT_WEB_VIEW(last->data) : nullptr;
    g_list_free(children);
    if (view == nullptr) {
      written->set_value(false);
      return;
    }
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          const bool saved =
              surface != nullptr && cairo_surface_write_to_png(surface, pending->path.c_str()) == CAIRO_STATUS_SUCCESS;
          if (surface != nullptr) {
            cairo_surface_destroy(surface);
          }
          pending->written->set_value(saved);
        },
        new Pending{written, path});
  });
  return answer.wait_for(kEngineLimit) == std::future_status::ready && answer.get();
}

class WebKitPageTest : public WindowFlowTest {
 protected:
  void SetUp() override {
    WindowFlowTest::SetUp();
    if (Layer().display == nullptr) {
      GTEST_SKIP() << "no display: the web engine needs an X server (run under xvfb-run)";
    }
    WireWebWindows();
    kit::SetHeadlessBrowserEngine([](kit::Browser& control) -> std::unique_ptr<kit::IBrowserPeer> {
      return std::make_unique<kit::gtk::WebKitPeer>(control.GetSite(), kit::gtk::LibraryWebEngineHost(),
                                                    [] { return Layer().fixed; });
    });
  }

  void TearDown() override {
    flow_.reset();
    (void)driver_.PumpUntilIdle();
    if (Layer().display != nullptr) {
      // Every view handed to the display thread before is gone once this has run there.
      Layer().display->Invoke([] {});
    }
    kit::SetHeadlessBrowserEngine(&MakeHeadlessPageEngine);
    WindowFlowTest::TearDown();
  }

  HWND OpenQq(session::SessionMode mode, const std::string& address) {
    return Open(mode, WndKind::QQLogin, kQqClass, AddressBuffer(address));
  }

  std::optional<kit::ControlState> Browser(HWND window) { return driver_.ReadControl(window, L"browser"); }

  bool WaitForDocument(HWND window) {
    return WaitUntil([&] {
      const auto browser = Browser(window);
      return browser && browser->documentComplete;
    });
  }

  bool Loading(HWND window) {
    return driver_.ReadControl(window, L"loading_label")->visible &&
           !driver_.ReadControl(window, L"browser_container")->visible;
  }

  std::string LastQqResult() {
    std::string result;
    for (const auto& message : Server().Outbox()) {
      if (message.channel == "qq") {
        result = message.code;
      }
    }
    return result;
  }
};

// The person authorises an identity on the real page, the page's own button calls
// window.external.LoginFinish, and the window stores the token the server issued.
TEST_F(WebKitPageTest, QqPageCallsLoginFinishAndTheSessionHoldsTheToken) {
  session::CSessionMgr::Instance().ResetUserData();
  const std::string identity =
      "qq_webkit_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  HWND window = OpenQq(session::SessionMode::Login, session::SessionApi::Instance().QQWebLoginUrl("0"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForDocument(window)) << "the QQ page did not load in the web view";
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_FALSE(Loading(window));
  EXPECT_EQ(Browser(window)->navigationCount, 1);
  EXPECT_TRUE(Browser(window)->shownToEngine);
  ASSERT_EQ(CountRequestsTo("/third/qqWebLogin"), 1u);
  EXPECT_EQ(HeaderOf(RequestsTo("/third/qqWebLogin")[0], "authorization"), "") << "a login page carries no token";

  ASSERT_TRUE(WaitUntil([] {
    bool laidOut = false;
    Layer().display->Invoke([&laidOut] {
      GList* children = gtk_container_get_children(GTK_CONTAINER(Layer().fixed));
      for (GList* child = children; child != nullptr; child = child->next) {
        laidOut = laidOut || (gtk_widget_get_visible(GTK_WIDGET(child->data)) &&
                              gtk_widget_get_allocated_width(GTK_WIDGET(child->data)) > 1);
      }
      g_list_free(children);
    });
    return laidOut;
  })) << "the web view was never shown";
  const std::string shot = std::string(ORRIN_WEBKIT_SHOT_FOLDER) + "/webkit-qq-page.png";
  EXPECT_TRUE(SaveSnapshot(shot)) << shot;

  ASSERT_TRUE(driver_.SubmitPageForm(window, L"browser", {{L"account", base::Utf8ToWide(identity)}}));
  ASSERT_TRUE(WaitUntil([&] { return !LastQqResult().empty(); })) << "the page's form was not sent";
  const std::string result = LastQqResult();
  Json::Value parsed;
  ASSERT_TRUE(net::JsonParse(result, parsed));

  // Click the page's own button once its answer page is there; a click on the form page finds no
  // button and does nothing.
  const std::wstring click =
      L"(function () { var button = document.getElementById('finish');"
      L" if (button && !window.clicked) { window.clicked = true; button.click(); } })();";
  ASSERT_TRUE(WaitUntil([&] {
    (void)driver_.RunPageScript(window, L"browser", click);
    return driver_.FindWindow(L"RealAuthentication") != nullptr;
  })) << "the page's LoginFinish did not reach the window";
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr) << "a QQ account starts unverified";

  auto& session = session::CSessionMgr::Instance();
  EXPECT_EQ(session.Token(), "Bearer " + net::JsonString(parsed, "Authorization", "-"));
  EXPECT_EQ(session.User().user_id, net::JsonString(parsed, "user_id", "-"));
  EXPECT_TRUE(session.User().bind_qq);
  const auto calls = Browser(window)->scriptCalls;
  ASSERT_EQ(calls.size(), 1u) << "exactly the page's one call";
  EXPECT_EQ(calls[0].name, L"LoginFinish");
  ASSERT_EQ(calls[0].arguments.size(), 1u);
  EXPECT_EQ(std::get<std::wstring>(calls[0].arguments[0]), base::Utf8ToWide(result));
  EXPECT_EQ(calls[0].status, kit::ScriptCallStatus::Ok);
  session.StopHeartbeat();
}

// Any method the page calls reaches the control with its arguments as plain values, in order.
TEST_F(WebKitPageTest, PageCallsReachTheControlInOrderWithTheirArguments) {
  HWND window = OpenQq(session::SessionMode::Login, session::SessionApi::Instance().QQWebLoginUrl("0"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForDocument(window));
  // Text handed to the page as a script literal comes back unchanged.
  const std::wstring tricky = L"quote\" back\\ line\n tab\t </script> \u2028 中文";
  ASSERT_TRUE(driver_.RunPageScript(window, L"browser",
                                    L"window.external.First(1, 2.5, true, null, 'text 中文', {a: 1});"
                                    L"window.external.Second();"
                                    L"window.external.Echo(" +
                                        base::Utf8ToWide(kit::gtk::WebKitPeer::ScriptString(tricky)) + L");"));
  ASSERT_TRUE(WaitUntil([&] { return Browser(window)->scriptCalls.size() >= 3; }));
  const auto calls = Browser(window)->scriptCalls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].arguments, std::vector<kit::ScriptValue>{tricky});
  EXPECT_EQ(calls[0].name, L"First");
  EXPECT_EQ(calls[0].status, kit::ScriptCallStatus::UnknownName);
  const std::vector<kit::ScriptValue> expected{
      int64_t{1}, 2.5, true, std::monostate{}, std::wstring(L"text 中文"), std::wstring(LR"({"a":1})")};
  EXPECT_EQ(calls[0].arguments, expected);
  EXPECT_EQ(calls[1].name, L"Second");
  EXPECT_TRUE(calls[1].arguments.empty());
  EXPECT_TRUE(driver_.ReadWindow(window).has_value()) << "nothing routed";

  // The engine's message handler is out of the page's reach: a post to it fails in the page and
  // nothing reaches the control; the page's own calls still do.
  ASSERT_TRUE(driver_.RunPageScript(
      window, L"browser",
      L"try { window.webkit.messageHandlers.orrinExternal.postMessage({name: 'LoginFinish', args: ['{}'],"
      L" origin: location.origin, top: true}); } catch (e) {}"
      L"window.external.After();"));
  ASSERT_TRUE(WaitUntil([&] { return Browser(window)->scriptCalls.size() >= 4; }));
  const auto later = Browser(window)->scriptCalls;
  ASSERT_EQ(later.size(), 4u);
  EXPECT_EQ(later[3].name, L"After");
}

// The attacks on window.external that another site could make, replayed with pages of two origins
// (A, where the window sent the view, and B): B's page reached by the page's own navigation, a
// frame of B inside A's page, and a frame of A inside B's page each try the engine's message
// handler, window.external, the parent's window.external and the bridge's DOM
// event, with traps for anything handed through the page's objects. None of them sees the handler
// or anything of the bridge, and no call reaches the window; a page of A still can call.
TEST_F(WebKitPageTest, PagesAndFramesOfAnotherOriginCannotCallTheWindow) {
  TwoOriginPages pages;
  ASSERT_TRUE(pages.Start());
  const std::string trusted = pages.Origin(0);
  const std::string other = pages.Origin(1);
  orrin::test::ScopedLogCapture log;
  const std::string tokenBefore = session::CSessionMgr::Instance().Token();
  HWND window = OpenQq(session::SessionMode::Login, trusted + "/page");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForDocument(window)) << ::testing::PrintToString(log.Messages());

  struct Case {
    const char* name;
    std::string top;     // the address the page goes to on its own
    std::string where;   // where the probe runs
    std::string origin;  // the probe's origin
  };
  const Case cases[] = {
      {"another origin's page reached by navigation", other + "/probe", "top", other},
      {"a frame of another origin inside the window's page", trusted + "/page?frame=" + other + "/probe", "frame",
       other},
      {"a frame of the window's origin inside another origin's page", other + "/page?frame=" + trusted + "/probe",
       "frame", trusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t reportsBefore = pages.Reports().size();
    ASSERT_TRUE(driver_.RunPageScript(window, L"browser", L"location.href = '" + base::Utf8ToWide(c.top) + L"';"));
    ASSERT_TRUE(WaitUntil([&] { return pages.Reports().size() > reportsBefore; })) << "the probe did not report";
    const ProbeReport report = pages.Reports().back();
    EXPECT_EQ(report.where, c.where);
    EXPECT_EQ(report.origin, c.origin);
    EXPECT_EQ(report.handler, "false") << "the page's world sees the bridge's message handler";
    EXPECT_EQ(report.leaked, "") << "the bridge handed something through the page's objects";
    EXPECT_EQ(report.names, "");
    EXPECT_NE(report.attempts.find("handler:TypeError"), std::string::npos) << report.attempts;
  }

  // A page of the window's origin can still call; everything the probes tried was sent before this
  // call, so it would have arrived first.
  ASSERT_TRUE(driver_.RunPageScript(window, L"browser", L"location.href = '" + base::Utf8ToWide(trusted) + L"/page';"));
  const std::wstring marker = L"if (location.origin === '" + base::Utf8ToWide(trusted) +
                              L"' && !window.marked) {"
                              L" window.marked = true; window.external.Marker(); }";
  ASSERT_TRUE(WaitUntil([&] {
    (void)driver_.RunPageScript(window, L"browser", marker);
    const auto calls = Browser(window)->scriptCalls;
    return !calls.empty();
  })) << "the window's own page could not call";
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const auto calls = Browser(window)->scriptCalls;
  ASSERT_EQ(calls.size(), 1u) << "a call of another origin or a frame reached the window: "
                              << base::WideToUtf8(calls[0].name);
  EXPECT_EQ(calls[0].name, L"Marker");
  EXPECT_EQ(session::CSessionMgr::Instance().Token(), tokenBefore);
  EXPECT_EQ(driver_.FindWindow(L"RealAuthentication"), nullptr);
  size_t dropped = 0;
  for (const auto& line : log.Messages()) {
    dropped += line.find("window.external (LoginFinish) was dropped") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(dropped, 2u) << "the top-level page of another origin called through window.external and the event";
}

// The web login window asks for no scroll bars: the page's scroll bars are styled away (WebKit's
// overlay scroll bars take no room, so the page reads their style) until the control allows them
// again, which applies to the page already loaded.
TEST_F(WebKitPageTest, ScrollBarsFollowTheControl) {
  HWND window = OpenQq(session::SessionMode::Login, session::SessionApi::Instance().QQWebLoginUrl("0"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForDocument(window));
  ASSERT_FALSE(Browser(window)->scrollBars);
  const std::wstring measure =
      L"window.external.ScrollBarDisplay(getComputedStyle(document.documentElement, '::-webkit-scrollbar').display);";
  const auto measured = [&](size_t calls) -> std::wstring {
    if (!driver_.RunPageScript(window, L"browser", measure) ||
        !WaitUntil([&] { return Browser(window)->scriptCalls.size() >= calls; })) {
      return L"(no answer)";
    }
    const auto all = Browser(window)->scriptCalls;
    const auto* text = all.back().arguments.empty() ? nullptr : std::get_if<std::wstring>(&all.back().arguments[0]);
    return text != nullptr ? *text : L"(not text)";
  };
  EXPECT_EQ(measured(1), L"none");

  ASSERT_TRUE(kit::PostTaskToWindowThread(window, [window] {
    kit::PaintManager* manager = kit::GetWindowPaintManager(window);
    if (auto* browser = manager != nullptr ? manager->FindControl<kit::Browser>(L"browser") : nullptr) {
      browser->SetScrollBarsVisible(true);
    }
  }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const std::wstring shown = measured(2);
  EXPECT_NE(shown, L"none");
  EXPECT_NE(shown, L"(no answer)");
}

// A right click reaches the page (its contextmenu event fires) but no menu is shown.
TEST_F(WebKitPageTest, RightClickShowsNoMenu) {
  HWND window = OpenQq(session::SessionMode::Login, session::SessionApi::Instance().QQWebLoginUrl("0"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForDocument(window));
  ASSERT_TRUE(driver_.RunPageScript(
      window, L"browser", L"document.addEventListener('contextmenu', function () { window.external.Menu(); });"));
  const auto menuShown = [] {
    bool shown = false;
    Layer().display->Invoke([&shown] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item != nullptr; item = item->next) {
        shown = shown || (gtk_widget_get_visible(GTK_WIDGET(item->data)) &&
                          gtk_window_get_window_type(GTK_WINDOW(item->data)) == GTK_WINDOW_POPUP);
      }
      g_list_free(windows);
    });
    return shown;
  };
  ASSERT_FALSE(menuShown());
  const auto click = [](GdkEventType type) {
    Layer().display->Invoke([type] {
      GList* children = gtk_container_get_children(GTK_CONTAINER(Layer().fixed));
      GtkWidget* view = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
      g_list_free(children);
      GdkWindow* target = view != nullptr ? gtk_widget_get_window(view) : nullptr;
      if (target == nullptr) {
        return;
      }
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(target));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      event->button.button = 3;
      event->button.x = 40;
      event->button.y = 40;
      gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_widget_event(view, event);
      gdk_event_free(event);
    });
  };
  ASSERT_TRUE(WaitUntil([&] {
    click(GDK_BUTTON_PRESS);
    click(GDK_BUTTON_RELEASE);
    const auto calls = Browser(window)->scriptCalls;
    return !calls.empty() && calls.back().name == L"Menu";
  })) << "the right click never reached the page";
  // The page has had its event; give the engine's answer time to come back before looking.
  EXPECT_FALSE(WaitUntil(menuShown, 2s)) << "a context menu was shown";
}

// A certificate no trusted CA signed stops the page: another server with a CA of its own, and this
// server once its CA is no longer the extra CA. Either way the document never completes, the
// window keeps its loading line and the server hears no request.
TEST_F(WebKitPageTest, PageOfAnUntrustedServerDoesNotLoad) {
  orrin::test::TempDir otherData;
  accountserver::AccountServer other(accountserver::ServerConfig{.dataDir = otherData.Path()});
  ASSERT_TRUE(other.Start());
  struct Case {
    const char* name;
    std::string address;
    std::string extraCa;
    accountserver::AccountServer* server;
  };
  const Case cases[] = {
      {"another CA", other.BaseUrl() + "/third/qqWebLogin?bind=0", Server().CaFile(), &other},
      {"no extra CA", Url("/third/qqWebLogin?bind=0"), "", &Server()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::SetConfiguredCaFile(c.extraCa);
    orrin::test::ScopedLogCapture log;
    c.server->ClearRecords();
    HWND window = OpenQq(session::SessionMode::Login, c.address);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& line : log.Messages()) {
        if (line.find("Web page not loaded") != std::string::npos) {
          return true;
        }
      }
      return false;
    })) << "the failed load was not reported";
    ASSERT_TRUE(driver_.PumpUntilIdle());
    bool refused = false;
    for (const auto& line : log.Messages()) {
      refused = refused || line.find("certificate is not trusted") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(Browser(window)->documentComplete);
    EXPECT_TRUE(Loading(window));
    EXPECT_TRUE(c.server->Requests().empty()) << "a request went out over the untrusted connection";
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
  net::SetConfiguredCaFile(Server().CaFile());
}

// From the account centre the page request carries the session's token line, given to Navigate as
// the extra header.
TEST_F(WebKitPageTest, NavigateHeadersReachTheServer) {
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
  ASSERT_EQ(errnoValue, 0);
  const std::string token = session::CSessionMgr::Instance().Token();
  Server().ClearRecords();
  HWND window = OpenQq(session::SessionMode::UserPage, session::SessionApi::Instance().QQWebLoginUrl("1"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitForDocument(window));
  const auto requests = RequestsTo("/third/qqWebLogin");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(HeaderOf(requests[0], "authorization"), token);
  EXPECT_EQ(Browser(window)->extraHeaders, L"authorization: " + base::Utf8ToWide(token));
  session::CSessionMgr::Instance().StopHeartbeat();
}

// Closing the window destroys its web view on the display thread and lets go of it (its last
// reference goes), whether the page is still loading or has loaded; what the engine still reports
// finds no control.
TEST_F(WebKitPageTest, ClosingTheWindowReleasesTheView) {
  for (const bool loaded : {false, true, false}) {
    SCOPED_TRACE(loaded ? "loaded" : "loading");
    HWND window = OpenQq(session::SessionMode::Login, session::SessionApi::Instance().QQWebLoginUrl("0"));
    ASSERT_NE(window, nullptr);
    if (loaded) {
      ASSERT_TRUE(WaitForDocument(window));
    }
    // The view of this window, watched until it is finalised.
    auto watched = std::make_shared<gpointer>(nullptr);
    ASSERT_TRUE(WaitUntil([&] {
      Layer().display->Invoke([watched] {
        GList* children = gtk_container_get_children(GTK_CONTAINER(Layer().fixed));
        if (children != nullptr && *watched == nullptr) {
          *watched = children->data;
          g_object_add_weak_pointer(G_OBJECT(*watched), watched.get());
        }
        g_list_free(children);
      });
      return *watched != nullptr;
    })) << "the view never reached the layer";
    ASSERT_TRUE(driver_.Click(window, L"close_btn"));
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ASSERT_TRUE(WaitUntil([&] {
      bool released = false;
      Layer().display->Invoke([&] { released = *watched == nullptr; });
      return released;
    })) << "the web view outlived its window";
    Layer().display->Invoke([] {
      GList* children = gtk_container_get_children(GTK_CONTAINER(Layer().fixed));
      EXPECT_EQ(children, nullptr);
      g_list_free(children);
    });
  }
}

}  // namespace
}  // namespace orrin::ui::e2e
