// Each kind of SDK window as the display draws it, compared with its reference picture: the skin's
// images, the CJK texts, the calendar with its holidays, the payment page with its QR code, the
// progress page, a tooltip.

#include <functional>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "base/Text.h"
#include "download/DownloadState.h"
#include "kit/gtk/GtkBackend.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "ui/pay/CPayWnd.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;

struct Shot {
  const char* name;
  SessionMode mode;
  WndKind kind;
  const wchar_t* className;
  // Before the window opens (the session it needs); may be empty.
  std::function<void()> before;
  // Once it is shown (a click that changes the page); may be empty.
  std::function<void(HWND)> after;
  // Controls whose pictures the server makes anew for each run.
  std::vector<std::wstring> masks;
};

class ScreenshotTest : public DisplayTest {
 protected:
  void Take(const Shot& shot, kit::LPARAM argument = 0) {
    SCOPED_TRACE(shot.name);
    if (shot.before) {
      shot.before();
    }
    const HWND window = Open(shot.mode, shot.kind, shot.className, argument);
    ASSERT_NE(window, nullptr);
    if (shot.after) {
      shot.after(window);
    }
    ASSERT_TRUE(driver_.PumpUntilIdle());
    const auto picture = Render(window);
    std::vector<kit::RECT> masks;
    for (const std::wstring& control : shot.masks) {
      masks.push_back(RectOf(window, control));
    }
    ExpectLooksLike(picture.get(), shot.name, masks);
    flow_.reset();
    ASSERT_TRUE(driver_.PumpUntilIdle());
    session::CSessionMgr::Instance().ResetUserData();
  }

  void LogInAdult(const std::string& account) {
    ASSERT_NO_FATAL_FAILURE(LogInAccount(account, "secret123"));
    int32_t errnoValue = 1;
    ASSERT_TRUE(session::SessionApi::Instance().RealAuthentication(errnoValue, "张三", "110105199003071239"));
    ASSERT_EQ(errnoValue, 0);
  }
};

TEST_F(ScreenshotTest, LoginAndRegistrationWindows) {
  const Shot shots[] = {
      {"login", SessionMode::Login, WndKind::NormalLogin, L"login_normal", {}, {}, {}},
      {"register", SessionMode::Login, WndKind::ImmediateRegister, L"ImmRegister", {}, {}, {}},
      {"phone", SessionMode::Login, WndKind::PhoneLogin, L"login_phone", {}, {}, {L"VerifyCodePng"}},
      {"recovery", SessionMode::Login, WndKind::ForgotPassword, L"forgot_password", {}, {}, {}},
  };
  for (const Shot& shot : shots) {
    ASSERT_NO_FATAL_FAILURE(Take(shot));
  }
}

TEST_F(ScreenshotTest, ComplianceWindowsAndTheCalendarWithItsHolidays) {
  const auto visitor = [this] { LogInVisitor(); };
  const Shot shots[] = {
      {"real_name", SessionMode::Login, WndKind::Authentication, L"RealAuthentication", visitor, {}, {}},
      {"anti_addiction", SessionMode::Login, WndKind::AntiAddictionPlay, L"login_AntiAddiction", visitor, {}, {}},
      {"calendar",
       SessionMode::Login,
       WndKind::Calendar,
       L"Calendar",
       [&] {
         visitor();
         // The Dragon Boat Festival of the clock's month.
         Server().InjectBodyFor("/sdk/holidays", R"({"errno":0,"data":{"holidays":["2024-06-10"]}})");
       },
       {},
       {}},
  };
  for (const Shot& shot : shots) {
    ASSERT_NO_FATAL_FAILURE(Take(shot));
  }
}

TEST_F(ScreenshotTest, AccountCentreWindows) {
  int n = 0;
  const auto account = [this, &n] { LogInAccount("shot0" + std::to_string(++n), "secret123"); };
  const Shot shots[] = {
      {"account_centre", SessionMode::UserPage, WndKind::AccountSettings, L"AccountSetting", account, {}, {}},
      {"email_binding", SessionMode::UserPage, WndKind::EmailBind, L"Bind_email", account, {}, {}},
      {"password_change", SessionMode::UserPage, WndKind::ChangePassword, L"change_password", account, {}, {}},
      {"deletion", SessionMode::UserPage, WndKind::DeleteAccount, L"delete_account", account, {}, {}},
      // The second step: the field for the typed word, with the layout's grey hint in it.
      {"deletion_verify",
       SessionMode::UserPage,
       WndKind::DeleteAccount,
       L"delete_account",
       account,
       [this](HWND window) { ASSERT_TRUE(driver_.Click(window, L"delete_btn")); },
       {}},
  };
  for (const Shot& shot : shots) {
    ASSERT_NO_FATAL_FAILURE(Take(shot));
  }
  // A deletion due in 71 hours, 5 minutes and 10 seconds, one second of it gone.
  ASSERT_NO_FATAL_FAILURE(account());
  auto& session = session::CSessionMgr::Instance();
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_.WallNow().time_since_epoch()).count();
  session.EditUser([&](net::UserInfo& user) { user.delete_timestamp = now + 71 * 3600 + 5 * 60 + 10; });
  session.StartDeleteAccountTimerThread();
  const auto tick = [this](HWND) {
    // The flow's queue and the countdown both wait on the clock once all is quiet.
    ASSERT_TRUE(WaitFor([this] { return clock_.WaiterCount() >= 2; }));
    ASSERT_TRUE(driver_.AdvanceClock(std::chrono::milliseconds(1000)));
  };
  ASSERT_NO_FATAL_FAILURE(
      Take(Shot{"deletion_countdown", SessionMode::UserPage, WndKind::DeleteTimer, L"deleted_timer", {}, tick, {}}, 1));
  session.StopDeleteAccountTimerThread();
}

TEST_F(ScreenshotTest, PaymentWithItsQrCode) {
  SdkPayOrder order{};
  base::CopyToFixedField(order.cp_orderid, 128, u"cp-shot-1", 127);
  base::CopyToFixedField(order.role_id, 64, u"role-7", 63);
  base::CopyToFixedField(order.role_name, 256, u"勇者", 255);
  base::CopyToFixedField(order.product_id, 64, u"gems_60", 63);
  ASSERT_NO_FATAL_FAILURE(LogInAdult("shotpay01"));
  ASSERT_NO_FATAL_FAILURE(Take(Shot{"payment", SessionMode::PayPage, WndKind::PayWindow, L"PayDlg", {}, {}, {}},
                               reinterpret_cast<kit::LPARAM>(&order)));
  base::CopyToFixedField(order.cp_orderid, 128, u"cp-shot-2", 127);
  ASSERT_NO_FATAL_FAILURE(LogInAdult("shotpay02"));
  // The QR code holds the server's order number, new for each run: its square is left out.
  ASSERT_NO_FATAL_FAILURE(Take(Shot{"payment_qr",
                                    SessionMode::PayPage,
                                    WndKind::PayWindow,
                                    L"PayDlg",
                                    {},
                                    [this](HWND window) { ASSERT_TRUE(driver_.Click(window, L"wechatpay_btn")); },
                                    {L"QRCode"}},
                               reinterpret_cast<kit::LPARAM>(&order)));
}

TEST_F(ScreenshotTest, DownloaderLoginAndProgress) {
  auto& state = download::DownloadState::Instance();
  state.phase = download::DownloadPhase::Downloading;
  state.progressWindow = nullptr;
  auto& session = session::CSessionMgr::Instance();
  session.totalBytes = 200ull * 1048576;
  session.downloadedBytes = 100ull * 1048576;
  ASSERT_NO_FATAL_FAILURE(
      Take(Shot{"downloader_login", SessionMode::Downloader, WndKind::DownloadWnd, L"download_login", {}, {}, {}}));
  ASSERT_NO_FATAL_FAILURE(
      Take(Shot{"downloader_progress",
                SessionMode::Downloader,
                WndKind::DownloadProgress,
                L"download_progress",
                {},
                [this](HWND) { ASSERT_TRUE(driver_.AdvanceClock(std::chrono::milliseconds(1000))); },
                {}}));
  session.totalBytes = 0;
  session.downloadedBytes = 0;
  state.progressWindow = nullptr;
}

TEST_F(ScreenshotTest, ATooltipBesideTheFieldItIsAbout) {
  const HWND login = Open(SessionMode::Login, WndKind::NormalLogin, L"login_normal");
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(driver_.Click(login, L"LoginPolicy"));
  ASSERT_TRUE(driver_.Click(login, L"ConfirmLogin"));
  const ShownTip tip = NextTip(login);
  ASSERT_TRUE(tip.visible);
  const HWND tipWindow = TipOf(login);
  ASSERT_NE(tipWindow, nullptr);
  const auto picture = Render(tipWindow);
  ExpectLooksLike(picture.get(), "tooltip");
}

}  // namespace
}  // namespace orrin::ui::e2e
