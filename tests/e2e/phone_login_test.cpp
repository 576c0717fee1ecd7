// The phone login window end to end: its fields and stages, the input checks, server errors at the
// clicked control, the SMS countdown on the virtual clock, the picture captcha the server asks for
// after a few codes, and the routing after a phone login, a binding and a visitor registration.

#include <algorithm>
#include <filesystem>

#include "session/SessionApi.h"
#include "WindowFlowFixture.h"
#include "net/CGameApi.h"
#include "net/RsaCrypto.h"
#include "session/CSessionMgr.h"
#include "CaptchaReader.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui::e2e {
namespace {

using session::SessionMode;

constexpr wchar_t kPhoneWindow[] = L"login_phone";
constexpr wchar_t kNetworkError[] = L"网络错误，请稍后重试!";
constexpr wchar_t kPhoneRefusal[] = L"请正确输入11位手机号";
constexpr wchar_t kSmsCodeRefusal[] = L"请正确输入短信中的6位验证码";
constexpr wchar_t kCaptchaRefusal[] = L"请正确输入图片上的验证码，或切换验证码图片";
constexpr char kSendCodePath[] = "/third/sendsmscode";
constexpr char kSmsLoginPath[] = "/third/smsLogin";
constexpr char kCaptchaPath[] = "/third/captcha";

std::wstring CountdownText(int seconds) { return L"重新获取（" + std::to_wstring(seconds) + L"s）"; }

std::string FormField(const accountserver::RecordedRequest& request, const std::string& name) {
  for (const auto& [field, value] : request.formFields) {
    if (field == name) return value;
  }
  return "<absent>";
}

// The value of `name` in a query string ("a=1&b=2").
std::string QueryParameter(const std::string& query, const std::string& name) {
  const std::string prefix = name + "=";
  size_t start = 0;
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    if (query.compare(start, prefix.size(), prefix) == 0) {
      return query.substr(start + prefix.size(), end - start - prefix.size());
    }
    start = end + 1;
  }
  return "<absent>";
}

class CPhoneLoginTest : public WindowFlowTest {
 protected:
  HWND OpenPhone(SessionMode mode = SessionMode::Login, kit::LPARAM argument = 0) {
    return Open(mode, WndKind::PhoneLogin, kPhoneWindow, argument);
  }

  // A mobile number no other test of the suite uses (the server counts codes per number).
  static std::string NewPhone() {
    static int next = 0;
    const std::string digits = std::to_string(10000000 + ++next);
    return "139" + digits;
  }
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

  // Sends SMS codes to `phone` straight through the API until the server wants a picture captcha
  // for it, so that the window's next request meets the captcha.
  void UseUpCodesWithoutCaptcha(const std::string& phone) {
    for (int sent = 0; sent < 10; ++sent) {
      int32_t errnoValue = 1;
      std::string captchaUrl;
      ASSERT_TRUE(session::SessionApi::Instance().PhoneCode(errnoValue, captchaUrl, phone, "", ""));
      if (errnoValue == 8100) {
        Server().ClearRecords();
        return;
      }
      ASSERT_EQ(errnoValue, 0);
    }
    FAIL() << "the server never asked for a captcha";
  }

  [[nodiscard]] std::string LastCodeSentTo(const std::string& phone) const {
    std::string code;
    for (const auto& message : Server().Outbox()) {
      if (message.channel == "sms" && message.address == phone) code = message.code;
    }
    return code;
  }
  [[nodiscard]] size_t CodesSentTo(const std::string& phone) const {
    const auto outbox = Server().Outbox();
    return static_cast<size_t>(
        std::count_if(outbox.begin(), outbox.end(), [&](const auto& message) { return message.address == phone; }));
  }
  [[nodiscard]] std::vector<accountserver::RecordedRequest> RequestsOn(const std::string& path) const {
    std::vector<accountserver::RecordedRequest> found;
    for (const auto& request : Server().Requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  [[nodiscard]] bool ControlVisible(HWND window, const std::wstring& name) {
    const auto state = driver_.ReadControl(window, name);
    return state && state->visible;
  }
  [[nodiscard]] std::wstring TextOf(HWND window, const std::wstring& name) {
    const auto state = driver_.ReadControl(window, name);
    return state ? state->text : L"<no control>";
  }

  void ExpectPhoneStage(HWND window) {
    EXPECT_TRUE(ControlVisible(window, L"PhoneEdit"));
    EXPECT_TRUE(ControlVisible(window, L"ConfirmLogin"));
    EXPECT_FALSE(ControlVisible(window, L"VerifyCode_group"));
    EXPECT_FALSE(ControlVisible(window, L"SendSmsCode"));
    EXPECT_EQ(driver_.ReadControl(window, L"SmsCodeEdit")->limit, 6);
  }
  void ExpectCaptchaStage(HWND window) {
    EXPECT_TRUE(ControlVisible(window, L"VerifyCode_group"));
    EXPECT_TRUE(ControlVisible(window, L"VerifyCodePng"));
    EXPECT_TRUE(ControlVisible(window, L"SendSmsCode"));
    for (const wchar_t* hidden : {L"PhoneEdit", L"GetSmsCode", L"GetSmsCodeTime", L"ConfirmLogin",
                                  L"OtherLoginMethod_text", L"OtherLoginMethod_group"}) {
      EXPECT_FALSE(ControlVisible(window, hidden)) << std::string(hidden, hidden + wcslen(hidden));
    }
    EXPECT_EQ(driver_.ReadControl(window, L"SmsCodeEdit")->limit, 10);
  }
  // The SMS button is back and no countdown is shown.
  void ExpectNoCountdown(HWND window) {
    EXPECT_TRUE(ControlVisible(window, L"GetSmsCode"));
    EXPECT_FALSE(ControlVisible(window, L"GetSmsCodeTime"));
  }
  void ExpectCountdownAt(HWND window, int seconds) {
    EXPECT_FALSE(ControlVisible(window, L"GetSmsCode"));
    EXPECT_TRUE(ControlVisible(window, L"GetSmsCodeTime"));
    EXPECT_EQ(TextOf(window, L"GetSmsCodeTime"), CountdownText(seconds));
  }

  // Hides and shows the window as a switch away and back does.
  void ShowAgain(HWND window) {
    ASSERT_TRUE(driver_.RunOnWindowThread(window, [window] {
      kit::ShowWindow(window, kit::SW_HIDE);
      kit::ShowWindow(window, kit::SW_SHOW);
    }));
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }

  // Types `phone` and asks for a code; the server asks for a captcha, which is then shown.
  void ReachCaptchaStage(HWND window, const std::string& phone) {
    UseUpCodesWithoutCaptcha(phone);
    ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(phone)));
    ASSERT_TRUE(driver_.Click(window, L"GetSmsCode"));
    ASSERT_TRUE(driver_.PumpUntilIdle());
    ASSERT_TRUE(ControlVisible(window, L"SendSmsCode")) << "no captcha stage";
  }
  // The key of the captcha picture the window fetched last.
  [[nodiscard]] std::string LastCaptchaKey() const {
    const auto fetches = RequestsOn(kCaptchaPath);
    return fetches.empty() ? "<no fetch>" : QueryParameter(fetches.back().query, "key");
  }

  [[nodiscard]] std::string PicturePath() const { return hostFolder_.Path() + "/VerifyCode.png"; }
  // What the player reads on the captcha picture the window stored; empty when it is unreadable.
  [[nodiscard]] std::string ReadStoredCaptcha() const {
    return accountserver::ReadCaptcha(orrin::test::ReadFile(PicturePath()), kCaptchaLength);
  }
  static constexpr size_t kCaptchaLength = 4;
};

TEST_F(CPhoneLoginTest, OpensInThePhoneStageWithItsFieldsSetUp) {
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  const FieldSetUp fields[] = {
      {L"PhoneEdit", L"请输入手机号", 11, false},
      {L"SmsCodeEdit", L"请输入验证码", 6, true},
  };
  ExpectFieldsSetUp(window, fields);
  ExpectPhoneStage(window);
  ExpectNoCountdown(window);
  EXPECT_TRUE(driver_.ReadControl(window, L"PhoneEdit")->focused) << "the phone field has the focus";
  ExpectReported("Open_CPhoneLogin");

  // The limits hold for typing: 12 digits give 11, 7 code characters give 6.
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", L"138001380001"));
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", L"1234567"));
  EXPECT_EQ(TextOf(window, L"PhoneEdit"), L"13800138000");
  EXPECT_EQ(TextOf(window, L"SmsCodeEdit"), L"123456");
}

// The other ways in are offered only where a player signs in; closing, and the return button in
// the phone stage, go back to where the mode came from.
TEST_F(CPhoneLoginTest, ModeDecidesTheOtherWaysInAndWhereClosingLeads) {
  struct Case {
    SessionMode mode;
    bool otherWaysIn;
    const wchar_t* back;
  };
  const Case cases[] = {
      {SessionMode::Login, true, L"login_normal"},
      {SessionMode::Downloader, true, L"download_login"},
      {SessionMode::UserPage, false, L"AccountSetting"},
      {SessionMode::PayPage, false, L"AccountSetting"},
  };
  for (const Case& c : cases) {
    for (const wchar_t* button : {L"close_btn", L"return_btn"}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", "
                                      << std::string(button, button + wcslen(button)));
      HWND window = OpenPhone(c.mode);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(ControlVisible(window, L"OtherLoginMethod_text"), c.otherWaysIn);
      EXPECT_EQ(ControlVisible(window, L"OtherLoginMethod_group"), c.otherWaysIn);
      ASSERT_TRUE(driver_.Click(window, button));
      ASSERT_NE(driver_.WaitForWindow(c.back), nullptr);
      EXPECT_FALSE(Visible(kPhoneWindow));
      flow_.reset();
      ASSERT_TRUE(driver_.PumpUntilIdle());
    }
  }
  EXPECT_TRUE(Server().Requests().empty());
}

// The checks in the order they read the fields. A refused input sends nothing; an accepted one
// reaches the server (which wants 11 digits starting with 1, hence its format error for 123).
TEST_F(CPhoneLoginTest, InputChecksRefuseAtTheClickedButtonAndSendNothing) {
  struct Case {
    const wchar_t* button;
    const wchar_t* phone;
    const wchar_t* code;
    const wchar_t* tip;
    const char* sentTo;  // null: refused by the window
  };
  const Case cases[] = {
      {L"GetSmsCode", L"", L"", kPhoneRefusal, nullptr},
      {L"GetSmsCode", L"12a", L"", kPhoneRefusal, nullptr},
      {L"GetSmsCode", L"138 0013800", L"", kPhoneRefusal, nullptr},
      {L"GetSmsCode", L"１３８", L"", kPhoneRefusal, nullptr},
      {L"GetSmsCode", L"123", L"", L"参数格式错误", kSendCodePath},
      {L"ConfirmLogin", L"", L"123456", kPhoneRefusal, nullptr},
      {L"ConfirmLogin", L"+8613800", L"123456", kPhoneRefusal, nullptr},
      {L"ConfirmLogin", L"13800138000", L"", kSmsCodeRefusal, nullptr},
      {L"ConfirmLogin", L"13800138000", L"12a", kSmsCodeRefusal, nullptr},
      {L"ConfirmLogin", L"13800138000", L"12 34", kSmsCodeRefusal, nullptr},
      {L"ConfirmLogin", L"123", L"1", L"参数格式错误", kSmsLoginPath},
  };
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.button, c.button + wcslen(c.button)) << " phone of "
                                    << wcslen(c.phone) << ", code of " << wcslen(c.code));
    Server().ClearRecords();
    ShowAgain(window);
    EXPECT_TRUE(TextOf(window, L"PhoneEdit").empty()) << "showing the window empties the fields";
    EXPECT_TRUE(TextOf(window, L"SmsCodeEdit").empty());
    ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", c.phone));
    ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", c.code));
    ASSERT_TRUE(driver_.Click(window, c.button));
    ExpectTipAt(window, c.button, c.tip);
    const auto requests = Server().Requests();
    if (c.sentTo == nullptr) {
      EXPECT_TRUE(requests.empty()) << "a refused input was sent";
    } else {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].path, c.sentTo);
      EXPECT_EQ(FormField(requests[0], "phone"), "123");
    }
    ExpectPhoneStage(window);
    ExpectNoCountdown(window);
  }
}

// A failed exchange shows at the control that started it, the stage stays and no countdown starts.
TEST_F(CPhoneLoginTest, ServerErrorsShowAtTheClickedControl) {
  struct Case {
    const wchar_t* button;
    bool dropConnection;
    int errnoValue;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"GetSmsCode", true, 0, kNetworkError},       {L"GetSmsCode", false, 5000, L"频率限制"},
      {L"GetSmsCode", false, 8000, L"短信发送失败"}, {L"ConfirmLogin", true, 0, kNetworkError},
      {L"ConfirmLogin", false, 4000, L"密码错误"},   {L"Register", true, 0, kNetworkError},
      {L"Register", false, 5000, L"频率限制"},
  };
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(phone)));
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", L"123456"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.button, c.button + wcslen(c.button)) << " errno " << c.errnoValue);
    ExpectClickFails(window, c.button, c.dropConnection, c.errnoValue, c.text);
    EXPECT_TRUE(Visible(kPhoneWindow));
    ExpectPhoneStage(window);
    ExpectNoCountdown(window);
    EXPECT_EQ(TextOf(window, L"PhoneEdit"), Wide(phone)) << "the fields keep their contents";
  }
  EXPECT_EQ(CodesSentTo(phone), 0u);
  EXPECT_FALSE(session::CSessionMgr::Instance().loggedIn.load());
}

// A captcha picture that cannot be fetched is a network error at the button; the stage stays.
TEST_F(CPhoneLoginTest, UnreachableCaptchaPictureKeepsThePhoneStage) {
  Server().InjectBodyFor(kSendCodePath, R"({"errno":8100,"data":{"captcha_url":")" + Server().BaseUrl() +
                                            R"(/third/captcha?key=unknown"}})");
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(NewPhone())));
  ASSERT_TRUE(driver_.Click(window, L"GetSmsCode"));
  ExpectTipAt(window, L"GetSmsCode", kNetworkError);
  ExpectPhoneStage(window);
  ExpectNoCountdown(window);
  EXPECT_EQ(RequestsOn(kCaptchaPath).size(), 1u);
}

TEST_F(CPhoneLoginTest, CountdownRunsFrom59To0AndTheButtonComesBackASecondLater) {
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(phone)));
  ASSERT_TRUE(driver_.Click(window, L"GetSmsCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(CodesSentTo(phone), 1u);
  const auto sent = RequestsOn(kSendCodePath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FormField(sent[0], "captcha_key"), "");
  EXPECT_EQ(FormField(sent[0], "captcha_code"), "");
  ExpectCountdownAt(window, 59);
  EXPECT_EQ(driver_.ReadControl(window, L"GetSmsCodeTime")->textColor, 0xFFAAAAAAu);

  ASSERT_TRUE(driver_.AdvanceClock(999ms));
  ExpectCountdownAt(window, 59);
  ASSERT_TRUE(driver_.AdvanceClock(1ms));
  ExpectCountdownAt(window, 58);
  for (int seconds = 57; seconds >= 0; --seconds) {
    ASSERT_TRUE(driver_.AdvanceClock(1000ms));
    ExpectCountdownAt(window, seconds);
    if (testing::Test::HasFailure()) return;
  }
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  ExpectNoCountdown(window);
  // The timer is gone: the button stays and the label shows 0 where it was left.
  ASSERT_TRUE(driver_.AdvanceClock(5000ms));
  ExpectNoCountdown(window);
  EXPECT_EQ(TextOf(window, L"PhoneEdit"), Wide(phone));
  EXPECT_EQ(CodesSentTo(phone), 1u);
}

TEST_F(CPhoneLoginTest, ShowingTheWindowAgainStopsTheCountdownAndEmptiesTheFields) {
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(phone)));
  ASSERT_TRUE(driver_.Click(window, L"GetSmsCode"));
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", L"12"));
  ASSERT_TRUE(driver_.AdvanceClock(3000ms));
  ExpectCountdownAt(window, 56);

  ShowAgain(window);
  ExpectNoCountdown(window);
  EXPECT_TRUE(TextOf(window, L"PhoneEdit").empty());
  EXPECT_TRUE(TextOf(window, L"SmsCodeEdit").empty());
  ASSERT_TRUE(driver_.AdvanceClock(2000ms));
  ExpectNoCountdown(window);

  // A new code starts the full minute again.
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(phone)));
  ASSERT_TRUE(driver_.Click(window, L"GetSmsCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ExpectCountdownAt(window, 59);
  EXPECT_EQ(CodesSentTo(phone), 2u);
}

// Each phone window counts down on its own timer: with two flows open, a countdown running in one
// does not keep the other window from showing and running its own.
TEST_F(CPhoneLoginTest, CountdownsOfTwoFlowsRunSideBySide) {
  HWND first = OpenPhone();
  ASSERT_NE(first, nullptr);
  // The second flow reaches its phone window from its login window, the way a player does.
  LoginFlow secondFlow(SessionMode::Login, WndKind::NormalLogin);
  HWND secondLogin = driver_.WaitForWindow(L"login_normal");
  ASSERT_NE(secondLogin, nullptr);
  ASSERT_TRUE(driver_.Click(secondLogin, L"LoginPolicy"));
  ASSERT_TRUE(driver_.Click(secondLogin, L"PHlogin"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const auto phoneWindows = driver_.FindWindows(kPhoneWindow);
  ASSERT_EQ(phoneWindows.size(), 2u);
  HWND second = phoneWindows[0] == first ? phoneWindows[1] : phoneWindows[0];

  ASSERT_TRUE(driver_.Type(first, L"PhoneEdit", Wide(NewPhone())));
  ASSERT_TRUE(driver_.Click(first, L"GetSmsCode"));
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  ExpectCountdownAt(first, 58);
  ASSERT_TRUE(driver_.Type(second, L"PhoneEdit", Wide(NewPhone())));
  ASSERT_TRUE(driver_.Click(second, L"GetSmsCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ExpectCountdownAt(second, 59);
  ASSERT_TRUE(driver_.AdvanceClock(1000ms));
  ExpectCountdownAt(first, 57);
  ExpectCountdownAt(second, 58);
}

// A game installed below a folder whose name holds an apostrophe still shows its captcha.
TEST_F(CPhoneLoginTest, CaptchaPictureInAFolderWithAnApostropheIsShown) {
  const std::string folder = hostFolder_.File("o'neil");
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  platform::ScopedHostFolder apostropheFolder(folder + "/");
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ReachCaptchaStage(window, NewPhone());
  const auto picture = driver_.ReadControl(window, L"VerifyCodePng");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->bkImageFile, Wide(folder + "/VerifyCode.png"));
  EXPECT_TRUE(picture->bkImageCached);
  EXPECT_EQ(picture->bkImageWidth, 262);
}

TEST_F(CPhoneLoginTest, ServerCaptchaShowsItsPictureAndChangingItFetchesANewOne) {
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ReachCaptchaStage(window, phone);
  ExpectCaptchaStage(window);
  EXPECT_TRUE(TextOf(window, L"SmsCodeEdit").empty());

  // The picture is asked for in the size of its control, with the key the server's address names.
  const auto fetches = RequestsOn(kCaptchaPath);
  ASSERT_EQ(fetches.size(), 1u);
  const std::string key = QueryParameter(fetches[0].query, "key");
  EXPECT_EQ(key.size(), 32u) << key;
  EXPECT_EQ(QueryParameter(fetches[0].query, "width"), "262");
  EXPECT_EQ(QueryParameter(fetches[0].query, "height"), "80");
  EXPECT_NE(QueryParameter(fetches[0].query, "platform"), "<absent>");

  // It is stored as VerifyCode.png in the host's folder and shown from there.
  const std::string firstPicture = orrin::test::ReadFile(PicturePath());
  EXPECT_EQ(ReadStoredCaptcha().size(), kCaptchaLength) << "the stored picture is not a readable captcha";
  auto picture = driver_.ReadControl(window, L"VerifyCodePng");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->bkImage, L"file='" + Wide(PicturePath()) + L"'");
  EXPECT_TRUE(picture->bkImageCached);
  EXPECT_EQ(picture->bkImageWidth, 262);
  EXPECT_EQ(picture->bkImageHeight, 80);
  const uint64_t firstFingerprint = picture->bkImageFingerprint;

  // Another picture for the same key, read afresh although its file name is the same.
  ASSERT_TRUE(driver_.Click(window, L"ChangeVerifyCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ExpectNoTip(window);
  ASSERT_EQ(RequestsOn(kCaptchaPath).size(), 2u);
  EXPECT_EQ(LastCaptchaKey(), key);
  ASSERT_NE(orrin::test::ReadFile(PicturePath()), firstPicture);
  picture = driver_.ReadControl(window, L"VerifyCodePng");
  EXPECT_TRUE(picture->bkImageCached);
  EXPECT_NE(picture->bkImageFingerprint, firstFingerprint) << "the old picture is still shown";
  ExpectCaptchaStage(window);
  EXPECT_EQ(RequestsOn(kSendCodePath).size(), 1u);
}

// Answers the server could never have drawn are refused by the window; a well-formed wrong one is
// the server's to refuse. The stage stays either way.
TEST_F(CPhoneLoginTest, CaptchaAnswersAreCheckedBeforeAndByTheServer) {
  struct Case {
    const wchar_t* answer;
    const wchar_t* tip;
    size_t requests;
  };
  const Case cases[] = {
      {L"", kCaptchaRefusal, 0},     {L"AB CD", kCaptchaRefusal, 0},  {L"AB-CD", kCaptchaRefusal, 0},
      {L"AB.C", kCaptchaRefusal, 0}, {L"验证码", kCaptchaRefusal, 0}, {L"ZZZZZZZZZZ", L"图片验证码错误", 1},
  };
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ReachCaptchaStage(window, NewPhone());
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", L"ABCDEFGHIJK"));
  EXPECT_EQ(TextOf(window, L"SmsCodeEdit"), L"ABCDEFGHIJ") << "ten characters in the captcha stage";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer of " << wcslen(c.answer) << " characters");
    Server().ClearRecords();
    ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", std::wstring(10, L'\b') + c.answer));
    ASSERT_TRUE(driver_.Click(window, L"SendSmsCode"));
    ExpectTipAt(window, L"SendSmsCode", c.tip);
    EXPECT_EQ(RequestsOn(kSendCodePath).size(), c.requests);
    ExpectCaptchaStage(window);
  }
}

// The correct answer gets the SMS code sent: back to the phone stage with the number kept and the
// countdown running; the login then carries the captcha it passed and ends at real-name
// authentication for the new, unverified phone account.
TEST_F(CPhoneLoginTest, CorrectCaptchaAnswerSendsTheCodeAndThePhoneLoginGoesOnToRealName) {
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ReachCaptchaStage(window, phone);
  const std::string key = LastCaptchaKey();
  const std::string answer = ReadStoredCaptcha();
  ASSERT_EQ(answer.size(), kCaptchaLength);
  const size_t codesBefore = CodesSentTo(phone);

  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", Wide(answer)));
  ASSERT_TRUE(driver_.Click(window, L"SendSmsCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const auto sent = RequestsOn(kSendCodePath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(FormField(sent[1], "phone"), phone);
  EXPECT_EQ(FormField(sent[1], "captcha_key"), key);
  EXPECT_EQ(FormField(sent[1], "captcha_code"), answer);
  EXPECT_EQ(CodesSentTo(phone), codesBefore + 1);
  ExpectPhoneStage(window);
  ExpectCountdownAt(window, 59);
  EXPECT_EQ(TextOf(window, L"PhoneEdit"), Wide(phone));
  EXPECT_TRUE(TextOf(window, L"SmsCodeEdit").empty());

  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", Wide(LastCodeSentTo(phone))));
  ASSERT_TRUE(driver_.Click(window, L"ConfirmLogin"));
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
  EXPECT_FALSE(Visible(kPhoneWindow));
  const auto logins = RequestsOn(kSmsLoginPath);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FormField(logins[0], "phone"), phone);
  EXPECT_EQ(FormField(logins[0], "code"), LastCodeSentTo(phone));
  EXPECT_EQ(FormField(logins[0], "captcha_key"), key);
  EXPECT_EQ(FormField(logins[0], "captcha_code"), answer);
  EXPECT_EQ(FormField(logins[0], "bind"), "0");
  EXPECT_EQ(CountRequestsTo("/account/info"), 1u) << "the user record is fetched before routing";
  EXPECT_FALSE(session::CSessionMgr::Instance().User().user_id.empty());
  EXPECT_TRUE(listener_.Calls().empty());
}

// An 8100 whose address names no key still fetches its picture; the key given before stays and
// goes out with the next answer.
TEST_F(CPhoneLoginTest, CaptchaAddressWithoutKeyStillShowsThePictureAndKeepsTheStoredKey) {
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ReachCaptchaStage(window, phone);
  const std::string key = LastCaptchaKey();
  const std::string answer = ReadStoredCaptcha();
  ASSERT_EQ(answer.size(), kCaptchaLength);

  Server().InjectBodyFor(kSendCodePath,
                         R"({"errno":8100,"data":{"captcha_url":")" + Server().BaseUrl() + R"(/test/file?size=64"}})");
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", L"AAAA"));
  ASSERT_TRUE(driver_.Click(window, L"SendSmsCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ExpectNoTip(window);
  const auto downloads = RequestsOn("/test/file");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(QueryParameter(downloads[0].query, "width"), "262");
  EXPECT_EQ(orrin::test::ReadFile(PicturePath()), orrin::test::PatternBytes(0, 64));
  ExpectCaptchaStage(window);

  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", Wide(answer)));
  ASSERT_TRUE(driver_.Click(window, L"SendSmsCode"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  const auto sent = RequestsOn(kSendCodePath);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(FormField(sent[1], "captcha_key"), key);
  EXPECT_EQ(FormField(sent[2], "captcha_key"), key);
  ExpectPhoneStage(window);
  ExpectCountdownAt(window, 59);
}

TEST_F(CPhoneLoginTest, ReturnInTheCaptchaStageGoesBackToThePhoneStageWithTheNumber) {
  const std::string phone = NewPhone();
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ReachCaptchaStage(window, phone);
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", L"ABCD"));
  ASSERT_TRUE(driver_.Click(window, L"return_btn"));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_TRUE(Visible(kPhoneWindow));
  ExpectPhoneStage(window);
  ExpectNoCountdown(window);
  EXPECT_TRUE(ControlVisible(window, L"OtherLoginMethod_group"));
  EXPECT_EQ(TextOf(window, L"PhoneEdit"), Wide(phone));
  EXPECT_TRUE(TextOf(window, L"SmsCodeEdit").empty());
  EXPECT_EQ(RequestsOn(kSendCodePath).size(), 1u);
}

// Made from the account centre with argument 1, the window binds the phone to the account that is
// logged in, also after a later switch to it with argument 0, and the flow returns to the centre.
TEST_F(CPhoneLoginTest, MadeWithArgumentOneBindsThePhoneAndReturnsToTheAccountCentre) {
  CreateAccount("phonebind1", "secret12");
  int32_t errnoValue = 1;
  ASSERT_TRUE(session::SessionApi::Instance().NormalLogin(
      errnoValue, "phonebind1", net::EncryptPassword(session::CSessionMgr::Instance().Pubkey(), "secret12")));
  ASSERT_EQ(errnoValue, 0);
  Server().ClearRecords();

  HWND window = OpenPhone(SessionMode::UserPage, 1);
  ASSERT_NE(window, nullptr);
  HWND background = driver_.FindWindow(L"Brumvel");
  ASSERT_NE(background, nullptr);
  ASSERT_TRUE(kit::PostMessageW(background, ui::WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::PhoneLogin), 0));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.FindWindows(kPhoneWindow).size(), 1u);

  const std::string phone = NewPhone();
  ASSERT_TRUE(driver_.Type(window, L"PhoneEdit", Wide(phone)));
  ASSERT_TRUE(driver_.Click(window, L"GetSmsCode"));
  ASSERT_TRUE(driver_.Type(window, L"SmsCodeEdit", Wide(LastCodeSentTo(phone))));
  ASSERT_TRUE(driver_.Click(window, L"ConfirmLogin"));
  ASSERT_NE(driver_.WaitForWindow(L"AccountSetting"), nullptr);
  const auto logins = RequestsOn(kSmsLoginPath);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(FormField(logins[0], "bind"), "1");
  EXPECT_TRUE(session::CSessionMgr::Instance().User().bind_phone);
}

// Unlike the login window's, this visitor registration fetches the user record before routing.
TEST_F(CPhoneLoginTest, VisitorRegistrationFetchesTheUserAndGoesOnToRealName) {
  HWND window = OpenPhone();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Click(window, L"Register"));
  ASSERT_NE(driver_.WaitForWindow(L"RealAuthentication"), nullptr);
  EXPECT_EQ(CountRequestsTo("/account/visitor"), 1u);
  EXPECT_EQ(CountRequestsTo("/account/info"), 1u);
  EXPECT_FALSE(session::CSessionMgr::Instance().User().user_id.empty());
}

}  // namespace
}  // namespace orrin::ui::e2e
