#pragma once
// The real-name window (kind Authentication, "RealAuthentication.xml"): the player's true name and
// identity-card number, checked locally and then sent to the account server.
//
// The routing after a login shows it while the user is not verified. A successful submission hands
// over to the session's routing again, which first refreshes the user record and then decides what
// follows (the play-time notice for a minor outside play time, or the end of the login). The close
// and return buttons go back to the mode's login window. Typed texts stay while the window is
// hidden.
//
// Threading: window thread only; the server call is made synchronously in the click handler.

#include <regex>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "kit/Button.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class CRealAuthentication final : public CWndBaseVirtual {
 public:
  static constexpr int kNameLimit = 200;
  static constexpr int kIdentityLimit = 30;

  explicit CRealAuthentication(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  // Reports the opening, sets up both fields, then the base initialisation.
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  // Checks the fields in order and stops at the first refusal; sends them when all pass.
  void Submit(kit::Control* button);
  // Back to the login window of the mode.
  void ReturnToLogin();

  kit::RichEdit* m_pNameEdit = nullptr;
  kit::RichEdit* m_pIdCardEdit = nullptr;
  // One or more ASCII letters or digits, the whole text.
  const std::wregex identityPattern_{L"^[0-9a-zA-Z]+$", std::regex::ECMAScript};
};

}  // namespace orrin::ui
