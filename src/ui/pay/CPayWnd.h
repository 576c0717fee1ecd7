#pragma once
// The payment window ("PayDlg", layout "PayDlg.xml"), kind PayWindow, for one order of the game.
//
// At initialisation the server signs the order: the window then shows the account, the product and
// its price and offers WeChat Pay and Alipay for two minutes; a payment limit of the play-time rules
// (errno 7200) sends the flow to the payment-limit dialog instead; any other failure shows the error
// page until the player closes it. Choosing a method asks the server for the payment address, draws
// it as a QR code into "qrcode_rounded.png" and shows it for ten minutes. Either time running out
// closes the window set. The window does not wait for the payment itself: when it closes it tells
// the host through OnPayResult whether a QR code was shown.
//
// The picture goes to the program folder; where that cannot be written (a game installed read-only)
// it goes to the user's cache folder, so the payment can still be taken.
//
// Lifetime: made by the factory table with the order the page keeps for the flow's life (the window
// copies it), kept by the background window, deletes itself with its window. Threading: window
// thread only; the server calls run synchronously inside the initialisation and the clicks.

#include <string>

#include "OrrinGameSDK.h"
#include "ui/framework/CWndBaseVirtual.h"

namespace orrin::ui {

class CPayWnd final : public CWndBaseVirtual {
 public:
  static constexpr kit::UINT_PTR kTimerId = 1002;
  static constexpr kit::UINT kChoiceTimeoutMs = 120'000;
  static constexpr kit::UINT kScanTimeoutMs = 600'000;

  // `order` may be null (an empty order, which the server refuses).
  CPayWnd(HWND owner, const SdkPayOrder* order);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  enum class Method { WeChat, Alipay };

  void SignOrder();
  void ShowNormalPage();
  void ShowErrorPage();
  void StartPayment(Method method, kit::Control* button);
  // Writes the QR picture of `link`; the path of the file written, or empty.
  [[nodiscard]] std::string WriteQrImage(const std::string& link);
  void ShowQrCode(Method method, const std::string& path);
  void CloseWindowSet();

  SdkPayOrder order_{};
  bool payLimited_ = false;  // window thread only, like every member below
  std::wstring errorText_;
  std::string productName_;   // UTF-8
  std::string productPrice_;  // UTF-8
  int32_t qrShown_ = 0;
  bool resultSent_ = false;
};

}  // namespace orrin::ui
