#pragma once
// One password of a form, typed into either of two fields laid over each other: a masked field and
// a plain one. The row's eye button toggles the plain view: the field that becomes visible takes
// over the text of the one that is hidden, so what was typed survives the swap, and Text reads the
// field the user types into now. Which field shows is kept across showings of the window.
//
// Threading: window thread only (the fields' window).

#include <string>

#include "kit/RichEdit.h"

namespace orrin::ui {

class PasswordRow {
 public:
  PasswordRow(kit::RichEdit& masked, kit::RichEdit& plain) : masked_(masked), plain_(plain) {}

  void TogglePlainView();
  // The text of the field in use: the plain one while the plain view is on, else the masked one.
  [[nodiscard]] const std::wstring& Text() const;
  [[nodiscard]] bool IsPlainViewOn() const { return plainView_; }
  [[nodiscard]] kit::RichEdit& Masked() const { return masked_; }
  [[nodiscard]] kit::RichEdit& Plain() const { return plain_; }

 private:
  kit::RichEdit& masked_;
  kit::RichEdit& plain_;
  bool plainView_ = false;
};

}  // namespace orrin::ui
