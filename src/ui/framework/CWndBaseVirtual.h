#pragma once
// The base of every child window of a flow (login, registration, account centre, payment, ...).
//
// A child belongs to one background window (CBKWnd), its owner, which makes it through the
// factory (WindowFactory.h), creates and shows it with CreateAndShow, hides it when another child
// is shown and shows it again later with everything typed into it. What the base does for every
// child:
// - creation as a popup tool window titled with its kind's name, owned by the background window;
// - centring whenever it is shown: on the background window, or in downloader mode on the child
//   shown before it (the session's `downloaderChild`) while that is still a window; on the screen
//   when the reference window's rectangle is all zero;
// - in downloader mode, dragging the window from anywhere that is not a button, option, text or
//   edit control;
// - the error tip (ShowErrorTip), with its own CToolTipWnd;
// - the focus on the window's first field (FirstField) once its controls are laid out: at
//   "windowinit" the base posts WM_SDK_FOCUS_FIRST to the window, and on that message focuses the
//   field. A window that names no first field leaves the focus alone.
//
// Derived windows override, in this order: the window class name, the message handler (handle
// their own messages, then call CWndBaseVirtual::HandleMessage), InitWindow (their own set-up,
// then CWndBaseVirtual::InitWindow), the layout file, Notify and FirstField. They do not override
// OnFinalMessage; one that overrides OnWindowCreated calls CWndBaseVirtual::OnWindowCreated first.
//
// Lifetime: created with new (by a creator of the factory table); once its native window exists
// the object deletes itself on its final message. A failed CreateAndShow has already deleted it.
// Threading: window thread only, asserted; the object is made on that thread.

#include <memory>
#include <string>
#include <string_view>

#include "ui/framework/CToolTipWnd.h"
#include "ui/framework/WndKindTitle.h"
#include "kit/Control.h"
#include "kit/Notification.h"
#include "kit/WindowImplBase.h"

namespace orrin::ui {

class CWndBaseVirtual : public kit::WindowImplBase {
 public:
  CWndBaseVirtual(HWND owner, WndKind kind);

  // "ChildWnd"; every child overrides it.
  [[nodiscard]] std::wstring GetWindowClassName() const override;
  // Centres the window when it is shown, then the kit's handling.
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  // Deletes the object.
  void OnFinalMessage(HWND window) override;
  ~CWndBaseVirtual() override;
  // Creates the error tip's window and, in downloader mode, makes the whole window a drag area.
  void InitWindow() override;
  // Creates the native window (no parent, the kind's name as title, popup tool window), hands it
  // to the background window as its owner and shows it with activation. False when the window
  // could not be created; the object is then gone and must not be touched.
  [[nodiscard]] virtual bool CreateAndShow();

  // Shows `text` beside `control` (a control of this window) for a second, after the rules in
  // CToolTipWnd.h; does nothing while tips are disabled or the tip window does not exist.
  void ShowErrorTip(kit::Control* control, std::wstring_view text);

  // Posts WM_SDK_FOCUS_FIRST to this window: once the messages before it are handled, the first
  // field takes the focus (a form shown again asks for this).
  void FocusFirstField();

  [[nodiscard]] HWND GetOwner() const { return owner_; }
  [[nodiscard]] WndKind GetKind() const { return kind_; }
  [[nodiscard]] bool AreTipsEnabled() const { return tipsEnabled_; }
  void SetTipsEnabled(bool enabled) { tipsEnabled_ = enabled; }
  [[nodiscard]] CToolTipWnd* GetToolTip() const { return tooltip_.get(); }

 protected:
  // The thread that made the object, which owns its window.
  void CheckThread(const char* operation) const { thread_.Check(operation); }
  // The field that takes the focus once the window is laid out, or null: the base then never moves
  // the focus. Asked at "windowinit" and on WM_SDK_FOCUS_FIRST, after InitWindow.
  [[nodiscard]] virtual kit::Control* FirstField() { return nullptr; }
  // Adds the watch for "windowinit" beside the window's own Notify.
  void OnWindowCreated() override;

 private:
  // Receives the window's notifications after the window itself; at "windowinit" it asks for the
  // first field's focus.
  class WindowInitWatch final : public kit::INotify {
   public:
    explicit WindowInitWatch(CWndBaseVirtual& window) : window_(window) {}
    void Notify(kit::Notification& notification) override;

   private:
    CWndBaseVirtual& window_;
  };

  void CentreOnReference();
  [[nodiscard]] HWND ReferenceWindow() const;

  const HWND owner_;
  const WndKind kind_;
  std::unique_ptr<CToolTipWnd> tooltip_;
  WindowInitWatch windowInitWatch_{*this};
  bool tipsEnabled_ = true;
  kit::ThreadChecker thread_;
};

}  // namespace orrin::ui
