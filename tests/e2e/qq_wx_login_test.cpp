// The QQ and WeChat web login window on the real kit (headless, with the engine that loads pages
// over the transport) and skin, against the account server's pages: the loading line on the
// virtual clock, the page request's header by mode, the page's LoginFinish result in login and
// bind mode, the login windows' buttons and the full way through the server's pages.

#include <strings.h>

#include <cstring>

#include "WindowFlowFixture.h"
#include "WebLoginTestHelpers.h"
#include "base/Text.h"
#include "net/JsonReaders.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/framework/SdkMessages.h"
#include "ui/web/WebWindows.h"
#include "kit/MessageApi.h"

namespace orrin::ui::e2e {
namespace {

constexpr const wchar_t* kQqClass = L"login_qq";
constexpr const wchar_t* kWxClass = L"login_wx";

struct Provider {
  WndKind kind;
  const wchar_t* className;
  const char* channel;  // in the server's outbox
  const char* path;
  const char* tokenPrefix;
  bool session::UserInfo::*bindFlag;
  const char* bindMember;
};

const Provider kQq{WndKind::QQLogin, kQqClass, "qq", "/third/qqWebLogin", "Bearer ", &session::UserInfo::bind_qq,
                   "bind_qq"};
const Provider kWeChat{
    WndKind::WeChatLogin, kWxClass, "wechat", "/third/weixinWebLogin", "", &session::UserInfo::bind_weixin,
    "bind_weixin"};

std::string Address(const Provider& provider, const std::string& bind) {
  const auto& api = session::SessionApi::Instance();
  return provider.kind == WndKind::QQLogin ? api.QQWebLoginUrl(bind) : api.WeChatWebLoginUrl(bind);
}

class WebLoginTest : public WindowFlowTest {
 protected:
  void SetUp() override {
    WindowFlowTest::SetUp();
    WireWebWindows();
  }

  // A flow in `mode` that shows the web window of `provider` first, loading `address`.
  HWND OpenWeb(session::SessionMode mode, const Provider& provider, const std::string& address) {
    return Open(mode, provider.kind, provider.className, AddressBuffer(address));
  }

  // A visitor account logged in to the session, as the account centre has it.
  std::string LogInVisitor() {
    int32_t errnoValue = 1;
    EXPECT_TRUE(session::SessionApi::Instance().VisitorRegister(errnoValue));
    EXPECT_EQ(errnoValue, 0);
    Server().ClearRecords();
    return session::CSessionMgr::Instance().Token();
  }

  std::wstring LabelText(HWND window) { return driver_.ReadControl(window, L"loading_label")->text; }
  bool Loading(HWND window) {
    return driver_.ReadControl(window, L"loading_label")->visible &&
           !driver_.ReadControl(window, L"browser_container")->visible;
  }

  // The result the server's page handed over last for `provider`, as its outbox holds it.
  std::string LastPageResult(const Provider& provider) {
    std::string result;
    for (const auto& message : Server().Outbox()) {
      if (message.channel == provider.channel) {
        result = message.code;
      }
    }
    return result;
  }

  // Plays the page: the person authorises `identity`, then the page calls LoginFinish with the
  // result the server handed out.
  // Returns the result.
  Json::Value CompletePage(HWND window, const Provider& provider, const std::string& identity) {
    EXPECT_TRUE(driver_.SubmitPageForm(window, L"browser", {{L"account", base::Utf8ToWide(identity)}}));
    const std::string result = LastPageResult(provider);
    EXPECT_FALSE(result.empty()) << "the page handed nothing over";
    const auto call = driver_.CallScript(window, L"browser", L"LoginFinish", {base::Utf8ToWide(result)});
    EXPECT_TRUE(call.has_value() && call->status == kit::ScriptCallStatus::Ok);
    Json::Value parsed;
    (void)net::JsonParse(result, parsed);
    return parsed;
  }

  session::UserInfo User() { return session::CSessionMgr::Instance().User(); }
};

TEST_F(WebLoginTest, LoadingLineCyclesEveryHalfSecondUntilThePageIsThere) {
  // Nothing answers there: the page never completes on its own.
  HWND window = OpenWeb(session::SessionMode::Login, kQq, "https://127.0.0.1:1/third/qqWebLogin?bind=0");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Loading(window));
  const std::vector<std::wstring> cycle{L"加载中.", L"加载中..", L"加载中...", L"加载中", L"加载中."};
  EXPECT_EQ(LabelText(window), cycle.front());
  for (size_t step = 1; step < cycle.size(); ++step) {
    ASSERT_TRUE(driver_.AdvanceClock(499ms));
    EXPECT_EQ(LabelText(window), cycle[step - 1]) << "changed before its half second";
    ASSERT_TRUE(driver_.AdvanceClock(1ms));
    EXPECT_EQ(LabelText(window), cycle[step]);
  }
  const auto browser = driver_.ReadControl(window, L"browser");
  EXPECT_FALSE(browser->documentComplete);
  EXPECT_FALSE(browser->scrollBars);

  ASSERT_TRUE(driver_.CompleteNavigation(window, L"browser"));
  EXPECT_FALSE(Loading(window));
  EXPECT_TRUE(driver_.ReadControl(window, L"browser")->shownToEngine);
  const std::wstring stopped = LabelText(window);
  ASSERT_TRUE(driver_.AdvanceClock(2000ms));
  EXPECT_EQ(LabelText(window), stopped) << "the timer still runs";
  ExpectReported("Open_CQqLogin");
}

TEST_F(WebLoginTest, LeavingStopsTheLoadingLineAndGoesBackByMode) {
  struct Case {
    session::SessionMode mode;
    const wchar_t* button;
    const wchar_t* back;
  };
  const Case cases[] = {{session::SessionMode::Login, L"return_btn", L"login_normal"},
                        {session::SessionMode::Login, L"close_btn", L"login_normal"},
                        {session::SessionMode::UserPage, L"return_btn", L"AccountSetting"},
                        {session::SessionMode::Downloader, L"close_btn", L"download_login"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.button) + " to " + base::WideToUtf8(c.back));
    HWND window = OpenWeb(c.mode, kWeChat, "https://127.0.0.1:1/third/weixinWebLogin?bind=1");
    ASSERT_NE(window, nullptr);
    ExpectReported("Open_CWxLogin");
    ASSERT_TRUE(driver_.Click(window, c.button));
    ASSERT_NE(driver_.WaitForWindow(c.back), nullptr);
    EXPECT_FALSE(Visible(kWxClass));
    EXPECT_FALSE(driver_.ReadControl(window, L"loading_label")->ownVisible);
    const std::wstring stopped = LabelText(window);
    ASSERT_TRUE(driver_.AdvanceClock(1500ms));
    EXPECT_EQ(LabelText(window), stopped);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// From a login window the page request carries no header; from the account centre it carries the
// session's token line, which the server's bind page needs.
TEST_F(WebLoginTest, OnlyTheAccountCentresRequestCarriesTheToken) {
  for (const Provider* provider : {&kQq, &kWeChat}) {
    SCOPED_TRACE(provider->channel);
    const std::string token = LogInVisitor();
    HWND login = OpenWeb(session::SessionMode::Login, *provider, Address(*provider, "0"));
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(Loading(login)) << "the server's page is there";
    auto requests = RequestsTo(provider->path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(HeaderOf(requests[0], "authorization"), "");
    EXPECT_TRUE(driver_.ReadControl(login, L"browser")->extraHeaders.empty());
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
    Server().ClearRecords();

    HWND centre = OpenWeb(session::SessionMode::UserPage, *provider, Address(*provider, "1"));
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(Loading(centre));
    requests = RequestsTo(provider->path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(HeaderOf(requests[0], "authorization"), token);
    EXPECT_EQ(driver_.ReadControl(centre, L"browser")->extraHeaders, L"authorization: " + base::Utf8ToWide(token));
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
    Server().ClearRecords();
  }
}

TEST_F(WebLoginTest, LoginResultGivesTheTokenLineByProviderAndTheUsersMembers) {
  for (const Provider* provider : {&kQq, &kWeChat}) {
    SCOPED_TRACE(provider->channel);
    session::CSessionMgr::Instance().ResetUserData();
    HWND window = OpenWeb(session::SessionMode::Login, *provider, Address(*provider, "0"));
    ASSERT_NE(window, nullptr);
    // The user-info refresh cannot reach the server: what routes is what the page handed over.
    UseClosedPort();
    const std::wstring result =
        LR"({"Authorization":"T0k","user_id":"u-7","is_register":1,"user_email":"a@b.c","username":"张三",)"
        LR"("bind":1,"bind_qq":1,"bind_weixin":0,"bind_phone":1,"delete_timestamp":0,)"
        LR"("realname_info":{"is_verified":true,"age":30,"anti_addiction":{"can_play":true}}})";
    const auto call = driver_.CallScript(window, L"browser", L"LoginFinish", {result});
    UseServer();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->status, kit::ScriptCallStatus::Ok);
    ASSERT_TRUE(flow_->Join());
    EXPECT_TRUE(listener_.WaitForCall("OnLoginResult(true)"));

    auto& session = session::CSessionMgr::Instance();
    EXPECT_EQ(session.Token(), std::string(provider->tokenPrefix) + "T0k");
    EXPECT_EQ(session.TokenLine(), "authorization: " + std::string(provider->tokenPrefix) + "T0k");
    EXPECT_EQ(session.GetTokenFromIni(), session.Token()) << "the cache holds the same line";
    SdkUserInfo info{};
    session.GetUserInfo(info);
    EXPECT_EQ(std::string(info.token), std::string(provider->tokenPrefix) + "T0k") << "without the header name";
    const auto user = User();
    EXPECT_EQ(user.user_id, "u-7");
    EXPECT_EQ(user.username, "张三");
    EXPECT_EQ(user.user_email, "a@b.c");
    EXPECT_TRUE(user.is_register && user.bind && user.bind_qq && !user.bind_weixin && user.bind_phone);
    EXPECT_TRUE(user.is_verified && user.can_play);
    EXPECT_EQ(user.age, 30);
    session.StopHeartbeat();
  }
}

// Without "bind=0" in the address the result is not read: only the provider's binding flag changes.
TEST_F(WebLoginTest, BindResultOnlySetsTheBindingFlag) {
  for (const Provider* provider : {&kQq, &kWeChat}) {
    SCOPED_TRACE(provider->channel);
    const std::string token = LogInVisitor();
    const std::string userId = User().user_id;
    HWND window = OpenWeb(session::SessionMode::UserPage, *provider, Address(*provider, "1"));
    ASSERT_NE(window, nullptr);
    UseClosedPort();
    (void)driver_.CallScript(window, L"browser", L"LoginFinish",
                             {std::wstring(LR"({"Authorization":"other","user_id":"other","bind_phone":1})")});
    UseServer();
    ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
    EXPECT_EQ(session::CSessionMgr::Instance().Token(), token);
    const auto user = User();
    EXPECT_EQ(user.user_id, userId);
    EXPECT_TRUE(user.*provider->bindFlag);
    EXPECT_FALSE(user.bind_phone);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

TEST_F(WebLoginTest, OnlyLoginFinishWithAnArgumentActs) {
  HWND window = OpenWeb(session::SessionMode::Login, kQq, Address(kQq, "0"));
  ASSERT_NE(window, nullptr);
  const auto other = driver_.CallScript(window, L"browser", L"LoginFinished", {std::wstring(L"{}")});
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->status, kit::ScriptCallStatus::UnknownName);
  const auto bare = driver_.CallScript(window, L"browser", L"LoginFinish", {});
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->status, kit::ScriptCallStatus::Ok);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(Visible(kQqClass)) << "nothing routed";
  EXPECT_TRUE(session::CSessionMgr::Instance().Token().empty());
  EXPECT_EQ(driver_.ReadControl(window, L"browser")->scriptCalls.size(), 2u);

  // The name is found ignoring case and width; a result that is not JSON stores empty values and
  // still routes: an unverified nobody goes to the real-name check.
  UseClosedPort();
  const auto folded = driver_.CallScript(window, L"browser", L"ｌｏｇｉｎＦＩＮＩＳＨ", {std::wstring(L"not json")});
  UseServer();
  ASSERT_TRUE(folded.has_value());
  EXPECT_EQ(folded->status, kit::ScriptCallStatus::Ok);
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
  EXPECT_EQ(session::CSessionMgr::Instance().Token(), "Bearer ");
  EXPECT_EQ(User().user_id, "");
  EXPECT_FALSE(User().is_verified);
}

// A result that is not a string (a number, a flag, nothing at all) reads as empty text: the call is
// handled, empty values are stored and the login routes on, as with a result that is not JSON.
TEST_F(WebLoginTest, ANonStringResultReadsAsEmptyText) {
  struct Case {
    const char* label;
    kit::ScriptValue argument;
  };
  const Case cases[] = {
      {"a whole number", int64_t{42}},
      {"a fraction", 1.5},
      {"a flag", true},
      {"undefined", std::monostate{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session::CSessionMgr::Instance().ResetUserData();
    HWND window = OpenWeb(session::SessionMode::Login, kQq, Address(kQq, "0"));
    ASSERT_NE(window, nullptr);
    UseClosedPort();
    const auto call = driver_.CallScript(window, L"browser", L"LoginFinish", {c.argument});
    UseServer();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->status, kit::ScriptCallStatus::Ok);
    ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
    EXPECT_EQ(session::CSessionMgr::Instance().Token(), "Bearer ");
    EXPECT_EQ(User().user_id, "");
    EXPECT_FALSE(User().is_verified);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

// The whole way through the server's pages: the login window's QQ button, the page, the person
// authorising an identity, the page's result; then the same identity again finds the same account.
TEST_F(WebLoginTest, QqLoginOfANewIdentityThenTheSameIdentityAgain) {
  const std::string identity = "qq_e2e_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string firstUser;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    session::CSessionMgr::Instance().ResetUserData();
    HWND login = Open(session::SessionMode::Login, WndKind::NormalLogin, L"login_normal");
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
    ASSERT_TRUE(driver_.Click(login, L"QQlogin"));
    HWND page = driver_.WaitForWindow(kQqClass);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver_.PumpUntilIdle());
    EXPECT_FALSE(Visible(L"login_normal"));
    EXPECT_FALSE(Loading(page));
    const auto requests = RequestsTo("/third/qqWebLogin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].query.find("bind=0&"), std::string::npos);
    EXPECT_EQ(HeaderOf(requests[0], "authorization"), "");

    const Json::Value result = CompletePage(page, kQq, identity);
    EXPECT_EQ(net::JsonInt(result, "is_register", -1), round == 0 ? 1 : 0);
    ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr) << "a QQ account starts unverified";
    const auto user = User();
    EXPECT_FALSE(user.user_id.empty());
    EXPECT_EQ(user.user_id, net::JsonString(result, "user_id", ""));
    EXPECT_TRUE(user.bind_qq);
    const std::string token = session::CSessionMgr::Instance().Token();
    EXPECT_EQ(token, "Bearer " + net::JsonString(result, "Authorization", "-"));
    int32_t errnoValue = 1;
    ASSERT_TRUE(session::SessionApi::Instance().GetUserInfo(errnoValue));
    EXPECT_EQ(errnoValue, 0) << "the server takes the token line";
    if (round == 0) {
      firstUser = user.user_id;
    } else {
      EXPECT_EQ(user.user_id, firstUser) << "the same identity is the same account";
    }
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
    Server().ClearRecords();
  }
}

// Opened from the account centre as its WeChat button opens it; shown again, the window loads its
// new address.
TEST_F(WebLoginTest, WeChatBindingFromTheAccountCentre) {
  const std::string token = LogInVisitor();
  HWND page = OpenWeb(session::SessionMode::UserPage, kWeChat, Address(kWeChat, "1"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver_.Click(page, L"return_btn"));
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  const std::string again = Address(kWeChat, "1");
  ASSERT_TRUE(kit::PostMessageW(driver_.FindWindow(L"Brumvel"), WM_SDK_SWITCH,
                                static_cast<kit::WPARAM>(WndKind::WeChatLogin), AddressBuffer(again)));
  ASSERT_NE(driver_.WaitForWindow(kWxClass), nullptr);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.FindWindows(kWxClass).size(), 1u) << "one window per kind";
  const auto browser = driver_.ReadControl(page, L"browser");
  EXPECT_EQ(browser->navigationCount, 2);
  EXPECT_EQ(browser->url, base::Utf8ToWide(again));
  EXPECT_EQ(RequestsTo("/third/weixinWebLogin").size(), 2u);

  CompletePage(page, kWeChat, "wx_e2e_" + token.substr(0, 12));
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  EXPECT_FALSE(Visible(kWxClass));
  EXPECT_TRUE(User().bind_weixin);
  EXPECT_EQ(session::CSessionMgr::Instance().Token(), token);
  const auto info = RequestsTo("/account/info");
  ASSERT_FALSE(info.empty()) << "the routing refreshed the user from the server";
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().GetUserInfo(errnoValue));
  EXPECT_EQ(errnoValue, 0);
  EXPECT_TRUE(User().bind_weixin) << "/account/info shows the binding";
}

}  // namespace
}  // namespace orrin::ui::e2e
