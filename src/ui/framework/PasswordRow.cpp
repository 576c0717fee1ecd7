/*
 * Swaps which of the two overlaid fields is visible and reads the one in use.
 */
#include "ui/framework/PasswordRow.h"

namespace orrin::ui {

void PasswordRow::TogglePlainView() {
  kit::RichEdit& from = plainView_ ? plain_ : masked_;
  kit::RichEdit& to = plainView_ ? masked_ : plain_;
  plainView_ = !plainView_;
  // `from` is the field shown before the toggle; its text moves into the one about to show.
  to.SetText(from.GetText());
  to.SetVisible(true);
  from.SetVisible(false);
}

const std::wstring& PasswordRow::Text() const { return plainView_ ? plain_.GetText() : masked_.GetText(); }

}  // namespace orrin::ui
