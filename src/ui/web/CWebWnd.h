#pragma once
// A child window that shows one page of the account service in its browser control (named
// "browser"): the page address it loads, the loading state while the page is on its way, and the
// two ways out.
//
// Every time the window is shown it shows its loading state, posts itself a WM_SIZE (so the
// control is laid out again for the page) and loads its address afresh. In the account centre (the
// session's mode is UserPage) the request carries the session's token line as its extra header;
// from every other mode it carries none. When the browser reports the top-level document complete
// the loading state ends; a page that never completes leaves it on until the player leaves.
// "return_btn" and "close_btn" both end the loading state and go back to the window the mode
// starts from: the password login window in Login mode, the downloader's page in Downloader mode,
// the account centre otherwise.
//
// Derived windows find the browser control in their creation hook (SetBrowser) and say what the
// loading state looks like (ShowLoading, HideLoading).
//
// Threading: window thread only.

#include <string>

#include "ui/framework/CWndBaseVirtual.h"
#include "ui/web/CWebBrowserLogicBase.h"
#include "kit/Browser.h"

namespace orrin::ui {

class CWebWnd : public CWndBaseVirtual, public CWebBrowserLogicBase {
 public:
  CWebWnd(HWND owner, WndKind kind, std::wstring url);

  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void Notify(kit::Notification& notification) override;
  void OnDocumentComplete(kit::Browser& browser, std::wstring_view url, bool topLevel) override;

  virtual void ShowLoading() = 0;
  virtual void HideLoading() = 0;

  // The page this window loads at its next show.
  void SetUrl(std::wstring url) { url_ = std::move(url); }
  [[nodiscard]] const std::wstring& GetUrl() const { return url_; }

  // The address handed over with a switch to a web window: a heap buffer of UTF-8 text that the
  // window takes over. Reads it (empty for null) and frees it.
  [[nodiscard]] static std::wstring TakeAddressBuffer(kit::LPARAM argument);

 protected:
  [[nodiscard]] kit::Browser* GetBrowser() const { return browser_; }
  void SetBrowser(kit::Browser* browser) { browser_ = browser; }

 private:
  void OnShown();
  void NavigateToUrl();

  std::wstring url_;
  kit::Browser* browser_ = nullptr;
};

}  // namespace orrin::ui
