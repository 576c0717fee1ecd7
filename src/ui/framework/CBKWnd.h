#pragma once
// The background window of a page flow ("Brumvel", layout "MainBK.xml"): it owns the flow's child
// windows, shows one of them at a time and runs the modal loop the page opener waits on.
//
// RunModal creates the native window (covering the host window when there is one, which stays
// disabled while the flow runs), shows the first child and pumps messages until the background
// window is closed; it returns the code of the WM_CLOSE that was posted to it. Children ask for
// other children, and other threads drive the flow, only by posting messages to it:
// - WM_SDK_SWITCH (kind, argument): show the child of that kind (SwitchTo); a value without a
//   window changes nothing;
// - WM_SDK_LOGOUT: log out (telling the host), close every child and show the mode's login window
//   (DownloadWnd in downloader mode; otherwise NormalLogin, and the mode becomes Login);
// - WM_SDK_RELOGIN: the same without logging out;
// - WM_CLOSE: every child hears WM_CLOSE first (its own close handling runs), then the flow ends.
// Children are made once per kind and kept while hidden, so a child shown again has everything
// typed into it. A flow that has no child left to show (its first child, or the login window
// after a logout, cannot be created) ends at once with code 0 instead of waiting for a close that
// nobody can ask for.
//
// Lifetime: create it with new and call RunModal (or use RunBackgroundWindow); the object deletes
// itself when its window is destroyed, after its children, which delete themselves. It must not
// be touched after RunModal has returned.
// Threading: everything runs on the thread that calls RunModal (asserted); other threads post.

#include <optional>
#include <unordered_map>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/framework/WndKindTitle.h"
#include "kit/WindowImplBase.h"

namespace orrin::ui {

class CBKWnd final : public kit::WindowImplBase {
 public:
  // Nothing native yet. `host` may be null; `kind` and `argument` are what RunModal shows first.
  CBKWnd(HWND host, WndKind kind, kit::LPARAM argument);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnFinalMessage(HWND window) override;
  // Records the window as the flow's background window (FlowWindows.h): where the deletion
  // countdown's completion goes when no countdown dialog is up.
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;

  // Creates the window, shows the first child (with `argument`, or the constructor's when absent)
  // and runs the modal loop. Returns the close code; 0 when the window or its first child cannot
  // be created. The object is gone when this returns.
  kit::UINT_PTR RunModal(std::optional<kit::LPARAM> argument = std::nullopt);
  // Shows the child of `kind`, creating it on first use, and hides the one shown before. True when
  // that child is now shown; false, with nothing changed, when the kind has no window, and false
  // with the previous child shown again when the new child's window cannot be created.
  bool SwitchTo(WndKind kind, kit::LPARAM argument);
  // The factory: a new child object of `kind` for this window, or null when the kind has none.
  [[nodiscard]] std::unique_ptr<CWndBaseVirtual> CreateChild(WndKind kind, kit::LPARAM argument);
  // Hides every child and posts it WM_CLOSE with code 1; the children are forgotten (each deletes
  // itself when its window is gone). The child shown last stays `current` until the next switch.
  void CloseAllChildren();

 private:
  // A child object with the handle of its window; the handle tells whether the object still lives.
  struct Child {
    CWndBaseVirtual* window = nullptr;
    HWND handle = nullptr;
  };

  ~CBKWnd() override;
  [[nodiscard]] bool CreateNativeWindow();
  [[nodiscard]] std::optional<Child> LiveChild(WndKind kind);
  [[nodiscard]] bool ShowNewChild(WndKind kind, kit::LPARAM argument, const Child& previous);
  void SendCloseToChildren();
  // Closes every child and shows the login window of the mode; ends the flow when it cannot.
  void ReturnToLogin();

  const HWND host_;
  const WndKind initialKind_;
  const kit::LPARAM initialArgument_;
  Child current_;                            // window thread only
  std::unordered_map<int, Child> children_;  // by kind value; window thread only
  kit::ThreadChecker thread_;
};

// Runs a new flow for `host` showing `kind` with `argument` first, on the calling thread, and
// returns the code of its RunModal (0 when the window cannot be created). The signature of the
// session's background window runner.
int RunBackgroundWindow(HWND host, int kind, void* argument);

}  // namespace orrin::ui
