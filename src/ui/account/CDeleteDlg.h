#pragma once
// The account deletion request ("delete_account", layout "delete_account.xml"), kind
// DeleteAccount. The player confirms with the delete button, types the word "Delete" exactly
// (anything else is ignored without a message), and presses the delete button once more: only
// then does the request go to the server. When the server has scheduled the deletion, the session
// starts the deletion countdown and the flow switches to the countdown dialog. A refused request
// leaves the dialog as it is, without a message. Every show starts again at the confirm step; the
// typed word is kept.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; the server call runs synchronously inside the click.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "kit/RichEdit.h"

namespace orrin::ui {

class CDeleteDlg final : public CWndBaseVirtual {
 public:
  explicit CDeleteDlg(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  [[nodiscard]] kit::Control* FirstField() override { return input_; }
  void Reset();
  void OnDelete();
  void OnTypedWord();
  void RequestDeletion();

  bool confirmed_ = false;  // window thread only, like the controls below
  kit::Control* confirmGroup_ = nullptr;
  kit::Control* verifyGroup_ = nullptr;
  kit::RichEdit* input_ = nullptr;
  kit::Control* confirmText_ = nullptr;
  kit::Control* tipsText_ = nullptr;
  kit::Control* deleteButton_ = nullptr;
};

}  // namespace orrin::ui
