/*
 * Runs one payment from signing the order to showing the QR code, and reports the outcome to the
 * host when the window closes. InitWindow calls SignOrder, and its result picks the normal page,
 * the error page or a switch to the payment-limit dialog. A method click runs StartPayment, which
 * asks the server for a link; WriteQrImage turns the link into a PNG file and ShowQrCode displays
 * it. One timer id serves both deadlines, and qrShown_ carries what the close handler reports.
 */
#include "ui/pay/CPayWnd.h"

#include <filesystem>
#include <string_view>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/ErrorCodeTable.h"
#include "platform/MachineIdCache.h"
#include "platform/ProgramFolders.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"
#include "ui/framework/SdkMessages.h"
#include "ui/framework/ChildWindowSupport.h"
#include "ui/pay/MakeQrPng.h"
#include "kit/ImageDescription.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "kit/WindowApi.h"

namespace orrin::ui {

namespace {

constexpr int32_t kPaymentLimitErrno = 7200;
constexpr char kQrFileName[] = "qrcode_rounded.png";
constexpr std::wstring_view kQrFailed = L"生成QRCodePng失败!";
constexpr char kWeChatSource[] = "native";
constexpr char kAlipaySource[] = "wap";

// Converts a fixed-size UTF-16 field of the order into the UTF-8 string the server calls take.
std::string Utf8Field(const char16_t* field, size_t capacity) {
  return base::Utf16ToUtf8(base::FromFixedField(field, capacity));
}

template <size_t N>
std::string Utf8Field(const char16_t (&field)[N]) {
  return Utf8Field(field, N);
}

// Where the picture may go when the program folder cannot be written: the SDK's folder in the
// user's cache folder (created on demand); empty when the user has none.
std::string CacheFolderPicturePath() {
  const std::string folder = platform::FolderOf(platform::MachineIdCache::DefaultPath());
  if (folder.empty()) {
    return {};
  }
  // This is the non-throwing overload, so a folder that cannot be created shows up only as a
  // failed write later.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder + kQrFileName;
}

}  // namespace

CPayWnd::CPayWnd(HWND owner, const SdkPayOrder* order) : CWndBaseVirtual(owner, WndKind::PayWindow) {
  // With no order, order_ keeps its zero-initialised value, and the server's answer in SignOrder
  // decides which page is shown.
  if (order != nullptr) {
    order_ = *order;
  }
}

std::wstring CPayWnd::GetWindowClassName() const { return L"PayDlg"; }

std::wstring CPayWnd::GetSkinFile() { return L"PayDlg.xml"; }

kit::LRESULT CPayWnd::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (message == kit::WM_TIMER && wParam == kTimerId) {
    (void)kit::KillTimer(GetHWND(), kTimerId);
    // The timer was killed just above so that it fires only once; the close goes through the owner
    // so that the whole window set closes.
    CloseWindowSet();
    return 0;
  }
  if (message == kit::WM_CLOSE) {
    (void)kit::KillTimer(GetHWND(), kTimerId);
    // One result per window, however many close messages reach it.
    if (!resultSent_) {
      resultSent_ = true;
      // The status is 1 when a QR code was shown and 0 otherwise; the host learns nothing more
      // about the payment.
      const int32_t status = qrShown_;
      const std::u16string cpOrderId = base::FromFixedField(order_.cp_orderid);
      const std::u16string productId = base::FromFixedField(order_.product_id);
      session::CSessionMgr::Instance().NotifyHost([&](QVRGameSDK::IQvrSdkListener& listener) {
        listener.OnPayResult(status, cpOrderId.c_str(), productId.c_str());
      });
    }
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CPayWnd::InitWindow() {
  CheckThread("CPayWnd::InitWindow");
  stats::StaticWrapper::Instance().Report(L"Open_CPayWnd", L"Success");
  SignOrder();
  // Checked before errorText_, which a payment limit also sets, so the limit goes to its own
  // dialog instead of the error page.
  if (payLimited_) {
    kit::PostMessageW(GetOwner(), WM_SDK_SWITCH, static_cast<kit::WPARAM>(WndKind::AntiAddictionPay), 0);
  } else if (!errorText_.empty()) {
    ShowErrorPage();
  } else {
    ShowNormalPage();
  }
  CWndBaseVirtual::InitWindow();
}

void CPayWnd::SignOrder() {
  // Starts non-zero, so a completed call that leaves it unset still counts as a refusal.
  int32_t errnoValue = 1;
  // productName_ and productPrice_ are set only through this call, and ShowNormalPage displays
  // them.
  const bool completed = session::SessionApi::Instance().PaySDK(
      errnoValue, Utf8Field(order_.cp_orderid), Utf8Field(order_.role_id), Utf8Field(order_.role_name),
      Utf8Field(order_.product_id), productName_, productPrice_);
  if (!completed) {
    // An incomplete exchange is reported as a network error, whatever errnoValue holds.
    errorText_ = net::kNetworkErrorText;
  } else if (errnoValue != 0) {
    errorText_ = net::ErrorCodeText(errnoValue);
    payLimited_ = errnoValue == kPaymentLimitErrno;
  }
}

void CPayWnd::ShowNormalPage() {
  auto& paint = GetPaintManager();
  paint.RequireControl<kit::Control>(L"game_acc_value")
      .SetText(base::Utf8ToWide(session::CSessionMgr::Instance().User().username));
  paint.RequireControl<kit::Control>(L"product_type_value").SetText(base::Utf8ToWide(productName_));
  paint.RequireControl<kit::Control>(L"pay_price_value").SetText(base::Utf8ToWide(productPrice_));
  paint.RequireControl<kit::Control>(L"wechatpay_btn").SetVisible(true);
  paint.RequireControl<kit::Control>(L"alipay_btn").SetVisible(true);
  // The QR picture and its explanation stay hidden until a method is chosen; the two-minute choice
  // timer starts just below.
  paint.RequireControl<kit::Control>(L"QRCode").SetVisible(false);
  paint.RequireControl<kit::Control>(L"ScanPayExplain").SetVisible(false);
  (void)kit::SetTimer(GetHWND(), kTimerId, kChoiceTimeoutMs);
}

void CPayWnd::ShowErrorPage() {
  auto& paint = GetPaintManager();
  paint.RequireControl<kit::Control>(L"PayDlg_Normal").SetVisible(false);
  paint.RequireControl<kit::Control>(L"PayDlg_Error").SetVisible(true);
  paint.RequireControl<kit::Control>(L"ErrorText").SetText(errorText_);
}

void CPayWnd::Notify(kit::Notification& notification) {
  CheckThread("CPayWnd::Notify");
  if (notification.sType != kit::kNotifyClick) {
    return;
  }
  const std::wstring& name = notification.SenderName();
  if (name == L"wechatpay_btn") {
    StartPayment(Method::WeChat, notification.pSender);
  } else if (name == L"alipay_btn") {
    StartPayment(Method::Alipay, notification.pSender);
  } else if (name == L"close_btn") {
    CloseWindowSet();
  }
}

void CPayWnd::StartPayment(Method method, kit::Control* button) {
  auto& api = session::SessionApi::Instance();
  int32_t errnoValue = 1;
  std::string link;
  const std::string cpOrderId = Utf8Field(order_.cp_orderid);
  const std::string roleId = Utf8Field(order_.role_id);
  const std::string roleName = Utf8Field(order_.role_name);
  const std::string productId = Utf8Field(order_.product_id);
  const bool completed = method == Method::WeChat
                             ? api.PayWechat(errnoValue, cpOrderId, roleId, roleName, productId, kWeChatSource, link)
                             : api.PayAlipay(errnoValue, cpOrderId, roleId, roleName, productId, kAlipaySource, link);
  // A completed call that returns an empty link ends here silently, because there is nothing to
  // encode.
  if (!ServerCallSucceeded(*this, button, completed, errnoValue) || link.empty()) {
    return;
  }
  const std::string path = WriteQrImage(link);
  if (path.empty()) {
    ShowErrorTip(button, kQrFailed);
    return;
  }
  ShowQrCode(method, path);
}

std::string CPayWnd::WriteQrImage(const std::string& link) {
  const auto image = RenderQrImage(link);
  if (!image) {
    return {};
  }
  const std::string programPath = platform::HostFolder() + kQrFileName;
  if (WritePng(*image, programPath)) {
    return programPath;
  }
  // The cache folder is the fallback for a read-only program folder; the warning records where the
  // picture went.
  const std::string cachePath = CacheFolderPicturePath();
  if (!cachePath.empty() && WritePng(*image, cachePath)) {
    SDK_LOG_WARN("MakeQrPng: the program folder is not writable, the QR image is %s", cachePath.c_str());
    return cachePath;
  }
  // Empty when the link cannot be encoded or neither folder can be written; StartPayment then
  // shows the failure tip.
  return {};
}

void CPayWnd::ShowQrCode(Method method, const std::string& path) {
  auto& paint = GetPaintManager();
  const bool weChat = method == Method::WeChat;
  paint.RequireControl<kit::Control>(L"wechatpay_btn").SetVisible(false);
  paint.RequireControl<kit::Control>(L"alipay_btn").SetVisible(false);
  const std::wstring file = base::Utf8ToWide(path);
  // A picture of an earlier order under the same name must be read again.
  (void)paint.RemoveImage(file);
  auto& qrCode = paint.RequireControl<kit::Control>(L"QRCode");
  qrCode.SetBkImage(kit::ImageDescription::DescribeFile(file));
  qrCode.SetVisible(true);
  auto& explain = paint.RequireControl<kit::Control>(L"ScanPayExplain");
  explain.SetText(weChat ? L"请使用微信扫描二维码支付" : L"请使用支付宝扫描二维码支付");
  explain.SetVisible(true);
  paint.RequireControl<kit::Control>(L"pay_title").SetText(weChat ? L"微信支付" : L"支付宝支付");
  (void)kit::KillTimer(GetHWND(), kTimerId);
  (void)kit::SetTimer(GetHWND(), kTimerId, kScanTimeoutMs);
  // Set only once the picture is on screen, so the close handler reports 1 only when a code was
  // really shown; just above, the choice timer was replaced by the ten-minute scan deadline.
  qrShown_ = 1;
}

// Posted to the owner rather than closing this window alone, so the whole window set closes after
// the current handler has returned.
void CPayWnd::CloseWindowSet() { kit::PostMessageW(GetOwner(), kit::WM_CLOSE, 0, 0); }

}  // namespace orrin::ui
