/*
 * Drives the demo's windows from its own thread as a user would, following the one flow that
 * ORRIN_DEMO_AUTOPILOT names. Play waits for the login window and dispatches to a Play* method.
 * Each flow is a chain of Click, Type and Await* calls through driver_; the first failing step
 * calls GiveUp and the chain stops. Codes the server sends are read from outbox_ after a Mark, so
 * only later messages count. Every wait polls at kPollInterval until it succeeds, reaches its
 * deadline, or finds stop_ set by the destructor.
 */
#include "DemoAutopilot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "CaptchaReader.h"
#include "QrReader.h"
#include "base/Text.h"
#include "platform/ProgramFolders.h"
#include "kit/MessageApi.h"
#include "kit/WindowMessages.h"

namespace orrin::demo {

namespace {

using namespace std::chrono_literals;

// How long one step may take: a server call inside a click, or a window to appear.
constexpr auto kStepTime = 30s;
constexpr auto kPollInterval = 50ms;
// How long the progress page may take to download and unpack the game package.
constexpr auto kDownloadTime = 600s;
constexpr size_t kCaptchaLength = 4;  // the account server draws four characters
// This is the class of the host's flow windows. A flow has ended once the windows of this class
// seen at the last click are gone, and GiveUp closes all of them.
constexpr std::wstring_view kBackgroundWindowClass = L"Brumvel";
// A test identity of an adult born 7 March 1990 whose check digit is right.
constexpr std::wstring_view kRealName = L"张三";
constexpr std::wstring_view kIdentityNumber = L"110105199003071239";

// An unset variable reads as the empty text.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Accepts only these exact lower-case names; any other text gives nullopt.
std::optional<WayIn> ParseWayIn(std::string_view text) {
  if (text == "register") return WayIn::Register;
  if (text == "password") return WayIn::Password;
  if (text == "visitor") return WayIn::Visitor;
  if (text == "phone") return WayIn::Phone;
  if (text == "user-page") return WayIn::UserPage;
  if (text == "pay") return WayIn::Pay;
  if (text == "qq") return WayIn::Qq;
  if (text == "wechat") return WayIn::WeChat;
  if (text == "launcher") return WayIn::Launcher;
  return std::nullopt;
}

// Flushes after each line, so progress shows at once even when stdout is a pipe.
void Say(const std::string& text) {
  std::printf("autopilot: %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

// An unset or empty ORRIN_DEMO_AUTOPILOT keeps the autopilot off without a message, while an
// unknown name is reported and also keeps it off. The other variables are taken as they are,
// without checking that the chosen flow has what it needs.
std::optional<AutopilotSettings> AutopilotSettingsFromEnvironment() {
  const std::string way = Environment("ORRIN_DEMO_AUTOPILOT");
  if (way.empty()) {
    return std::nullopt;
  }
  const auto parsed = ParseWayIn(way);
  if (!parsed) {
    Say("unknown way in \"" + way +
        "\" (register, password, visitor, phone, user-page, pay, qq, wechat or launcher); not playing");
    return std::nullopt;
  }
  return AutopilotSettings{.way = *parsed,
                           .account = Environment("ORRIN_DEMO_ACCOUNT"),
                           .password = Environment("ORRIN_DEMO_PASSWORD"),
                           .phone = Environment("ORRIN_DEMO_PHONE"),
                           .identity = Environment("ORRIN_DEMO_IDENTITY"),
                           .outboxPath = Environment("ORRIN_DEMO_OUTBOX"),
                           .email = Environment("ORRIN_DEMO_EMAIL"),
                           .newPassword = Environment("ORRIN_DEMO_NEW_PASSWORD")};
}

DemoAutopilot::DemoAutopilot(AutopilotSettings settings)
    : settings_(std::move(settings)), driver_(nullptr, kStepTime), outbox_(settings_.outboxPath) {}

DemoAutopilot::~DemoAutopilot() {
  // Setting stop_ before the join makes every polling loop, and the outbox waits that receive
  // stop_, end at their next check instead of waiting out their deadline. It also keeps GiveUp
  // silent.
  stop_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
}

void DemoAutopilot::Start() {
  thread_ = std::thread([this] { Run(); });
}

// Only a flow that ran to its end is reported here. A failed flow has already spoken through
// GiveUp, or stopped silently because stop_ was set.
void DemoAutopilot::Run() {
  if (Play()) {
    Say("done: the last flow has ended");
  }
}

bool DemoAutopilot::Play() {
  // The launcher flow starts on the download login window, and every other way in starts on the
  // normal login window.
  const HWND login = Await(settings_.way == WayIn::Launcher ? L"download_login" : L"login_normal");
  if (login == nullptr) {
    return false;
  }
  switch (settings_.way) {
    case WayIn::Register:
      return PlayRegistration(login);
    case WayIn::Password:
      return PlayPasswordLogin(login);
    case WayIn::Visitor:
      return PlayVisitor(login);
    case WayIn::Phone:
      return PlayPhoneLogin(login);
    case WayIn::UserPage:
      // These two flows register first and then go on to the page they exercise.
      return PlayRegistration(login) && PlayUserPage();
    case WayIn::Pay:
      return PlayRegistration(login) && PlayPayPage();
    case WayIn::Qq:
      return PlayWebLogin(login, false);
    case WayIn::WeChat:
      return PlayWebLogin(login, true);
    case WayIn::Launcher:
      return PlayLauncher(login);
  }
  return false;
}

// The same password goes into both password fields, and the policy box is ticked before the form
// is confirmed.
bool DemoAutopilot::PlayRegistration(HWND login) {
  if (!Click(login, L"ImmRegister")) {
    return false;
  }
  const HWND form = Await(L"ImmRegister");
  return form != nullptr && Type(form, L"accEdit", base::Utf8ToWide(settings_.account)) &&
         Type(form, L"pswEdit", base::Utf8ToWide(settings_.password), true) &&
         Type(form, L"pswConfirmEdit", base::Utf8ToWide(settings_.password), true) && Click(form, L"RegisterPolicy") &&
         Click(form, L"ConfirmRegister") && PassRealNameCheck();
}

bool DemoAutopilot::PlayPasswordLogin(HWND login) {
  return Click(login, L"LoginPolicy") && Type(login, L"accEdit", base::Utf8ToWide(settings_.account)) &&
         Type(login, L"pswEdit", base::Utf8ToWide(settings_.password), true) && Click(login, L"ConfirmLogin") &&
         AwaitFlowEnd();
}

bool DemoAutopilot::PlayVisitor(HWND login) {
  return Click(login, L"LoginPolicy") && Click(login, L"Register") && PassRealNameCheck();
}

bool DemoAutopilot::PlayPhoneLogin(HWND login) {
  if (!Click(login, L"LoginPolicy") || !Click(login, L"PHlogin")) {
    return false;
  }
  const HWND phone = Await(L"login_phone");
  if (phone == nullptr || !Type(phone, L"PhoneEdit", base::Utf8ToWide(settings_.phone)) ||
      !Click(phone, L"GetSmsCode") || !AwaitControl(phone, L"VerifyCode_group")) {
    return false;
  }
  // Asking for an SMS code first shows a picture captcha. Its text is read from the picture the
  // host saved and typed into the same SmsCodeEdit field that later takes the SMS code.
  const auto captcha = ReadCaptchaPicture();
  if (!captcha) {
    GiveUp("the captcha picture cannot be read");
    return false;
  }
  Say("reads the captcha picture: " + *captcha);
  // The mark is taken before SendSmsCode is clicked, so a code sent to the same phone earlier is
  // not picked up.
  const auto mark = outbox_.Mark();
  if (!Type(phone, L"SmsCodeEdit", base::Utf8ToWide(*captcha)) || !Click(phone, L"SendSmsCode")) {
    return false;
  }
  const auto code = outbox_.WaitForSmsCode(settings_.phone, mark, kStepTime, stop_);
  if (!code) {
    GiveUp("no SMS code reached " + settings_.phone);
    return false;
  }
  Say("reads the SMS code " + *code + " from the server's outbox");
  return Type(phone, L"SmsCodeEdit", base::Utf8ToWide(*code)) && Click(phone, L"ConfirmLogin") && PassRealNameCheck();
}

bool DemoAutopilot::PlayWebLogin(HWND login, bool weChat) {
  if (!Click(login, L"LoginPolicy") || !Click(login, weChat ? L"WXlogin" : L"QQlogin")) {
    return false;
  }
  const HWND page = Await(weChat ? L"login_wx" : L"login_qq");
  if (page == nullptr || !AwaitPage(page)) {
    return false;
  }
  // The mark is taken before the form is submitted, so only the result of this authorisation is
  // read back.
  const auto mark = outbox_.Mark();
  Say("authorises " + settings_.identity + " on the " + (weChat ? "WeChat" : "QQ") + " page");
  if (const auto submitted =
          driver_.SubmitPageForm(page, L"browser", {{L"account", base::Utf8ToWide(settings_.identity)}});
      !submitted) {
    GiveUp("the page cannot be submitted: " + submitted.error);
    return false;
  }
  const auto result =
      outbox_.WaitForCode(weChat ? "wechat" : "qq", settings_.identity, "login", mark, kStepTime, stop_);
  if (!result) {
    GiveUp("the page handed no result over");
    return false;
  }
  Say("plays the page's call window.external.LoginFinish with the result from the server's outbox");
  const auto call = driver_.CallScript(page, L"browser", L"LoginFinish", {base::Utf8ToWide(*result)});
  if (!call || call->status != kit::ScriptCallStatus::Ok) {
    GiveUp("the window did not take the page's result");
    return false;
  }
  return PassRealNameCheck();
}

// Polls the browser control until its document is complete. The query string is cut from the URL
// before it is printed.
bool DemoAutopilot::AwaitPage(HWND window) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTime;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    printer_.PrintChanges();
    const auto browser = driver_.ReadControl(window, L"browser");
    if (browser && browser->documentComplete) {
      Say("sees the page " + base::WideToUtf8(browser->url.substr(0, browser->url.find(L'?'))) + " loaded");
      return true;
    }
    Pause();
  }
  GiveUp("the page did not load");
  return false;
}

bool DemoAutopilot::PlayLauncher(HWND login) {
  // The login finishes while the package still downloads: the set switches to the progress page,
  // which stays until the installation is done and the game starts.
  if (!Click(login, L"LoginPolicy") || !Click(login, L"Register")) {
    return false;
  }
  const HWND check = Await(L"RealAuthentication");
  if (check == nullptr || !Type(check, L"NameEdit", std::wstring(kRealName)) ||
      !Type(check, L"IDCardEdit", std::wstring(kIdentityNumber)) || !Click(check, L"Confirm_btn")) {
    return false;
  }
  // The progress page may take up to kDownloadTime, not the usual step time, before the flow
  // windows close.
  return Await(L"download_progress") != nullptr && AwaitFlowEnd(kDownloadTime);
}

bool DemoAutopilot::PassRealNameCheck() {
  const HWND check = Await(L"RealAuthentication");
  return check != nullptr && Type(check, L"NameEdit", std::wstring(kRealName)) &&
         Type(check, L"IDCardEdit", std::wstring(kIdentityNumber)) && Click(check, L"Confirm_btn") && AwaitFlowEnd();
}

bool DemoAutopilot::PlayUserPage() {
  const HWND centre = Await(L"AccountSetting");
  if (centre == nullptr || !Click(centre, L"bind_email_btn")) {
    return false;
  }
  const HWND bind = Await(L"Bind_email");
  // The mark comes before NextStep sends the e-mail code, so only that code is read.
  const auto mark = outbox_.Mark();
  if (bind == nullptr || !Type(bind, L"emailEdit", base::Utf8ToWide(settings_.email)) || !Click(bind, L"NextStep") ||
      !AwaitControl(bind, L"InputEmailCode")) {
    return false;
  }
  const auto code = outbox_.WaitForMailCode(settings_.email, "bind", mark, kStepTime, stop_);
  if (!code) {
    GiveUp("no e-mail code reached " + settings_.email);
    return false;
  }
  Say("reads the e-mail code " + *code + " from the server's outbox");
  if (!Type(bind, L"verifyCodeEdit", base::Utf8ToWide(*code)) || !Click(bind, L"NextStep1") ||
      !AwaitControl(bind, L"BindSucceed") || !Click(bind, L"Comfirm_btn") || Await(L"AccountSetting") == nullptr ||
      !Click(centre, L"change_psw_btn")) {
    return false;
  }
  const HWND change = Await(L"change_password");
  return change != nullptr && Type(change, L"oldPswEditLock", base::Utf8ToWide(settings_.password), true) &&
         Type(change, L"newPswEditLock1", base::Utf8ToWide(settings_.newPassword), true) &&
         Type(change, L"newPswEditLock2", base::Utf8ToWide(settings_.newPassword), true) &&
         Click(change, L"changePsw_btn") && Await(L"AccountSetting") != nullptr && Click(centre, L"close_btn") &&
         AwaitFlowEnd();
}

bool DemoAutopilot::PlayPayPage() {
  const HWND pay = Await(L"PayDlg");
  if (pay == nullptr || !Click(pay, L"wechatpay_btn") || !AwaitControl(pay, L"QRCode")) {
    return false;
  }
  const auto qr = driver_.ReadControl(pay, L"QRCode");
  const std::string path = qr ? base::WideToUtf8(qr->bkImageFile) : std::string();
  Say("QR image: " + path);
  const auto picture = qrreader::ReadPng(path);
  const auto texts = picture ? qrreader::DecodeQr(*picture) : std::vector<std::string>();
  // The pay step passes only when the image file named by the QR control holds exactly one
  // readable QR code; the encoded text is only printed.
  if (texts.size() != 1) {
    GiveUp("the QR picture cannot be read");
    return false;
  }
  Say("the QR code encodes " + texts[0]);
  return Click(pay, L"close_btn") && AwaitFlowEnd();
}

bool DemoAutopilot::AwaitFlowEnd() { return AwaitFlowEnd(kStepTime); }

bool DemoAutopilot::AwaitFlowEnd(std::chrono::seconds limit) {
  // The flows that were up at the last click: the host may open its next page as soon as they are
  // gone, even before the click has returned.
  const std::vector<HWND> flows = flowsAtLastClick_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    printer_.PrintChanges();
    const std::vector<HWND> now = driver_.FindWindows(kBackgroundWindowClass);
    // The flow ends when none of the windows present at the last click remains; windows opened
    // afterwards do not hold it up. Example: windows A and B exist at the click, then B closes and
    // C opens; A still counts, so the wait goes on until A is gone.
    if (std::none_of(flows.begin(), flows.end(),
                     [&now](HWND flow) { return std::find(now.begin(), now.end(), flow) != now.end(); })) {
      return true;
    }
    Pause();
  }
  GiveUp("the flow of windows did not end");
  return false;
}

// Returns the first visible window of the class, passing over hidden windows of the same class.
HWND DemoAutopilot::Await(const std::wstring& className) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTime;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    printer_.PrintChanges();
    for (HWND window : driver_.FindWindows(className)) {
      const auto info = driver_.ReadWindow(window);
      if (info && info->visible) {
        return window;
      }
    }
    Pause();
  }
  GiveUp("no window \"" + base::WideToUtf8(className) + "\" was shown");
  return nullptr;
}

bool DemoAutopilot::AwaitControl(HWND window, const std::wstring& name) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTime;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    printer_.PrintChanges();
    const auto control = driver_.ReadControl(window, name);
    if (control && control->visible) {
      return true;
    }
    Pause();
  }
  GiveUp("\"" + base::WideToUtf8(name) + "\" was not shown");
  return false;
}

bool DemoAutopilot::Type(HWND window, const std::wstring& field, const std::wstring& text, bool secret) {
  // Secret text is logged as one star per wide character, so the log shows only its length.
  const std::string shown = secret ? std::string(text.size(), '*') : base::WideToUtf8(text);
  Say("types \"" + shown + "\" into " + base::WideToUtf8(field));
  const auto result = driver_.Type(window, field, text);
  if (!result) {
    GiveUp("cannot type into " + base::WideToUtf8(field) + ": " + result.error);
    return false;
  }
  return true;
}

bool DemoAutopilot::Click(HWND window, const std::wstring& control) {
  Say("clicks " + base::WideToUtf8(control));
  // The window set is recorded before the click, because the click may close windows before it
  // returns and AwaitFlowEnd needs the set that was up beforehand.
  flowsAtLastClick_ = driver_.FindWindows(kBackgroundWindowClass);
  const auto result = driver_.Click(window, control);
  if (!result) {
    GiveUp("cannot click " + base::WideToUtf8(control) + ": " + result.error);
    return false;
  }
  printer_.PrintChanges();
  return true;
}

std::optional<std::string> DemoAutopilot::ReadCaptchaPicture() const {
  // A missing or unreadable file gives an empty string, which fails to decode and so yields no
  // text.
  std::ifstream file(platform::HostFolder() + "VerifyCode.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string text = accountserver::ReadCaptcha(png, kCaptchaLength);
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

// Besides the message, prints the full window state and posts WM_CLOSE to every flow window.
void DemoAutopilot::GiveUp(const std::string& why) {
  if (stop_) {
    return;  // the host is going away: nobody is left to tell
  }
  Say("gives up: " + why);
  printer_.PrintAll();
  for (HWND window : driver_.FindWindows(kBackgroundWindowClass)) {
    (void)kit::PostMessageW(window, kit::WM_CLOSE, 0, 0);
  }
}

void DemoAutopilot::Pause() const { std::this_thread::sleep_for(kPollInterval); }

}  // namespace orrin::demo
