#pragma once
// The browser engine of the headless backend for the SDK's web windows: it loads a page over the
// same verified TLS transport as every server call (system roots plus the configured extra CA,
// the system proxy, the redirect rules of CHttpClient) and reports the top-level document complete
// once the answer is there. It runs no script and so makes no calls on window.external itself: the
// page's calls are played by whoever stands in for the page (the test driver, the demo's
// autopilot), and the person at the page by SubmitForm, which sends the page's first form as a
// browser would. An engine that did report calls would report them through the control's
// BrowserSite, which takes them only from the top-level document of the origin the control was
// sent to, as it does for the display backend's engine.
//
// The kit cannot hold this engine (it stands on platform and base and may not see the transport),
// so the library installs MakeHeadlessPageEngine into the headless backend at start (sdk::WireLayers).
//
// A navigation sends the extra header lines the control was given (separated by CR LF or LF). An
// answer of any HTTP status is a loaded document (a status of 400 or more is reported as a
// navigation error first, as a browser reports it before showing the error page); a transport
// failure is only a navigation error, so the document never completes.
//
// Threading: the control calls it on the window's thread, and the exchange runs there, as every
// server call of a window does; the reports still reach the window through its BrowserSite, after
// the call has returned, like those of an engine that loads on threads of its own.

#include <memory>
#include <string>

#include "kit/BrowserSite.h"
#include "kit/IBrowserPeer.h"
#include "net/HttpRequest.h"

namespace orrin::kit {
class Browser;
}

namespace orrin::net {
class CHttpClient;
}

namespace orrin::ui {

class HeadlessPageEngine final : public kit::IBrowserPeer {
 public:
  explicit HeadlessPageEngine(std::shared_ptr<kit::BrowserSite> site);
  ~HeadlessPageEngine() override;

  void Navigate(std::wstring_view url, std::wstring_view extraHeaders) override;
  void SetScrollBarsVisible(bool) override {}
  void SetBounds(const kit::RECT&) override {}
  bool SubmitForm(const std::vector<std::pair<std::wstring, std::wstring>>& fields) override;

  // The loaded document's address and text (empty before one is loaded).
  [[nodiscard]] const std::string& PageUrl() const { return pageUrl_; }
  [[nodiscard]] const std::string& PageText() const { return pageText_; }

 private:
  void Load(net::HttpRequest& request, bool post);

  std::shared_ptr<kit::BrowserSite> site_;
  std::unique_ptr<net::CHttpClient> client_;  // made on first use
  std::string pageUrl_;
  std::string pageText_;
};

// The engine for one browser control in headless mode (kit::SetHeadlessBrowserEngine takes it).
[[nodiscard]] std::unique_ptr<kit::IBrowserPeer> MakeHeadlessPageEngine(kit::Browser& control);

}  // namespace orrin::ui
