#pragma once
// A control that shows a web page. The window navigates it (with optional extra request headers,
// of which at most 1023 characters are kept), hears its events through an IBrowserEventHandler and
// sets its user-interface policy and window.external object through an IBrowserUiHandler.
//
// The engine is the backend's browser peer, made when the control joins a window. The peer
// reports back through the control's BrowserSite, from any thread; the site delivers each report
// on the window's thread to the "page side" entry points below: DocumentCompleted,
// NavigationFailed, ContextMenuRequested and InvokeExternal, which is exactly what a script's call
// window.external.Name(arguments) does. The test driver calls these entry points directly on the
// window's thread. Every external call is recorded with its outcome (GetScriptCalls).
//
// Attributes: homepage (navigated to when the control joins a window).

#include <memory>
#include <string>
#include <vector>

#include "kit/BrowserInterfaces.h"
#include "kit/BrowserSite.h"
#include "kit/Control.h"
#include "kit/IBrowserPeer.h"

namespace orrin::kit {

// One call a page made on window.external, as the control saw it.
struct ScriptCallRecord {
  std::wstring name;
  std::vector<ScriptValue> arguments;
  ScriptCallStatus status = ScriptCallStatus::Ok;
};

class Browser final : public Control {
 public:
  static constexpr std::wstring_view kClass = L"Browser";
  static constexpr size_t kMaxHeaderChars = 1023;

  Browser();
  ~Browser() override;
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  // Starts loading `url`. Unless an event handler cancels it, the page address becomes `url`, the
  // document counts as not complete and the navigation count grows by one.
  void Navigate(std::wstring_view url, std::wstring_view extraHeaders = {});
  [[nodiscard]] const std::wstring& GetUrl() const { return url_; }
  [[nodiscard]] const std::wstring& GetExtraHeaders() const { return headers_; }
  [[nodiscard]] int GetNavigationCount() const { return navigations_; }
  [[nodiscard]] bool IsDocumentComplete() const { return documentComplete_; }

  void SetEventHandler(IBrowserEventHandler* handler) { eventHandler_ = handler; }
  [[nodiscard]] IBrowserEventHandler* GetEventHandler() const { return eventHandler_; }
  void SetUiHandler(IBrowserUiHandler* handler) { uiHandler_ = handler; }
  [[nodiscard]] IBrowserUiHandler* GetUiHandler() const { return uiHandler_; }
  void SetScrollBarsVisible(bool visible);
  [[nodiscard]] bool AreScrollBarsVisible() const { return scrollBars_; }

  // Page side.
  void DocumentCompleted(std::wstring_view url, bool topLevel = true);
  void NavigationFailed(std::wstring_view url, int status);
  // True when the host handled the request and no menu is shown.
  bool ContextMenuRequested(POINT point);
  // window.external.name(arguments): name look-up on the host's external object, then the call.
  ScriptCallResult InvokeExternal(std::wstring_view name, std::span<const ScriptValue> arguments);
  [[nodiscard]] const std::vector<ScriptCallRecord>& GetScriptCalls() const { return calls_; }

  // Where the engine reports; null until the control has joined a window.
  [[nodiscard]] std::shared_ptr<BrowserSite> GetSite() const { return site_; }
  // The engine, for whoever plays the person at the page (SubmitForm); null before the control has
  // joined a window.
  [[nodiscard]] IBrowserPeer* GetPeer() const { return peer_.get(); }
  // Whether the engine was last told the control can be seen.
  [[nodiscard]] bool IsShownToEngine() const { return shownToEngine_; }

  void SetManager(PaintManager* manager, Control* parent) override;
  void SetPos(const RECT& rect) override;
  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void OnLayoutDone() override;

 private:
  std::shared_ptr<BrowserSite> site_;
  std::unique_ptr<IBrowserPeer> peer_;
  std::vector<ScriptCallRecord> calls_;
  bool shownToEngine_ = false;
  std::wstring url_;
  std::wstring headers_;
  std::wstring homePage_;
  int navigations_ = 0;
  bool documentComplete_ = false;
  bool scrollBars_ = true;
  IBrowserEventHandler* eventHandler_ = nullptr;
  IBrowserUiHandler* uiHandler_ = nullptr;
};

}  // namespace orrin::kit
