/*
 * Validates the login and registration fields against their input patterns, one field at a time.
 * CheckField matches a single field and raises its error tip. CheckLoginInput chains the account
 * and the password, and CheckRegistrationInput builds on it with the confirmation field and an
 * equality test.
 */
#include "ui/login/LoginInputChecks.h"

#include <string>

namespace orrin::ui {

namespace {

// Shows `refusal` at `field` when its text does not match `pattern`.
bool CheckField(CWndBaseVirtual& window, kit::RichEdit& field, std::wstring_view pattern, std::wstring_view refusal) {
  if (MatchesPattern(pattern, field.GetText())) {
    return true;
  }
  window.ShowErrorTip(&field, refusal);
  return false;
}

}  // namespace

bool CheckLoginInput(CWndBaseVirtual& window, kit::RichEdit& account, kit::RichEdit& password) {
  if (!CheckField(window, account, kAccountPattern, kAccountFormatError)) {
    return false;
  }
  return CheckField(window, password, kPasswordPattern, kPasswordFormatError);
}

bool CheckRegistrationInput(CWndBaseVirtual& window, kit::RichEdit& account, kit::RichEdit& password,
                            kit::RichEdit& confirmation) {
  if (!CheckLoginInput(window, account, password)) {
    return false;
  }
  if (!CheckField(window, confirmation, kPasswordPattern, kPasswordFormatError)) {
    return false;
  }
  // The texts are compared only after both have passed the password pattern, so a mismatch tip
  // never hides a format error.
  if (password.GetText() != confirmation.GetText()) {
    window.ShowErrorTip(&confirmation, kPasswordMismatchError);
    return false;
  }
  return true;
}

}  // namespace orrin::ui
