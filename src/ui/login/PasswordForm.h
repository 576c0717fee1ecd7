#pragma once
// The password form that the game's login window (CNormalWnd) and the downloader's login page
// (CDownloadLogin) share: the agreement box ("ck_sel_protocol"), the account and password fields
// ("accEdit", "pswEdit") and the login button ("ConfirmLogin"), and what both windows do with them
// alike: the agreement box and its two pages, the gate of the buttons that sign in, the password
// login, the hand-over of the typed name to the recovery window and the reset when the form is
// shown again. Each window keeps its own reports, buttons and routing.
//
// Threading: window thread only (the controls belong to the window).

#include <cstdint>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "kit/Option.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class PasswordForm {
 public:
  // Looks the form's controls up in `window` (a missing one fails loudly, as RequireControl does)
  // and sets the fields up: the account field has no limit of its own (a longer name can be typed
  // and the check refuses it), the password field keeps the tab key.
  explicit PasswordForm(CWndBaseVirtual& window);

  [[nodiscard]] kit::RichEdit& Account() const { return account_; }

  // The clicks both windows answer alike: the agreement box's label toggles it, the two agreement
  // links open their pages. False when `name` is none of them.
  bool OnAgreementClick(const std::wstring& name);
  // Whether the click on `name` signs in or leads to another way of signing in, which needs the
  // agreement box ticked.
  [[nodiscard]] static bool IsGated(const std::wstring& name);
  // True when the agreement box is ticked; otherwise shows the refusal at the box.
  [[nodiscard]] bool AgreementAccepted();

  // The password login: the input checks (a refusal shows its tip, sends nothing and gives false),
  // then the call with the typed account and the RSA-encrypted password. True when the call was
  // made; `completed` says whether the exchange completed and `errnoValue` holds the server's
  // answer then.
  [[nodiscard]] bool LogIn(bool& completed, int32_t& errnoValue);

  // The "forgot password" link: the recovery window reads the account name from the session, so
  // the typed name goes there (unchecked). With no name typed, shows the refusal at `link`, clears
  // the session's name and returns false; true when the recovery window may open.
  [[nodiscard]] bool HandAccountToRecovery(kit::Control* link);

  // Both fields emptied.
  void Empty();
  // The form shown again: both fields emptied, the first one focused, and the session's login
  // undone (the form is shown after a logout or when the flow comes back to it).
  void Reset();

 private:
  CWndBaseVirtual& window_;
  kit::Option& agreement_;
  kit::RichEdit& account_;
  kit::RichEdit& password_;
};

}  // namespace orrin::ui
