/*
 * Keeps the browser control's navigation state, dispatches to its handlers and records
 * window.external calls, forwarding to the backend's peer once one exists. Before the control
 * joins a window, Navigate and SetScrollBarsVisible only record state. SetManager then creates the
 * site and peer and pushes that state to the peer. The destructor detaches the site before
 * dropping the peer, so reports still queued for the window thread find no control.
 */
#include "kit/Browser.h"

#include "kit/Backend.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

Browser::Browser() = default;
Browser::~Browser() {
  if (site_) {
    site_->Detach();
  }
  peer_.reset();  // an engine may still hold the site; it reports into nothing from now on
}

void Browser::Navigate(std::wstring_view url, std::wstring_view extraHeaders) {
  // A cancelled navigation leaves the address, headers, completion flag and count as they were.
  if (eventHandler_ != nullptr && eventHandler_->OnBeforeNavigate(*this, url)) {
    return;
  }
  url_ = std::wstring(url);
  // Longer headers are cut to 1023 characters; substr takes shorter ones whole.
  headers_ = std::wstring(extraHeaders.substr(0, kMaxHeaderChars));
  documentComplete_ = false;
  ++navigations_;
  if (peer_) {
    peer_->Navigate(url_, headers_);
  }
}

void Browser::SetScrollBarsVisible(bool visible) {
  scrollBars_ = visible;
  if (peer_) {
    peer_->SetScrollBarsVisible(visible);
  }
}

void Browser::DocumentCompleted(std::wstring_view url, bool topLevel) {
  // A frame finishing does not mark the document complete.
  if (topLevel) {
    documentComplete_ = true;
  }
  if (eventHandler_ != nullptr) {
    eventHandler_->OnDocumentComplete(*this, url, topLevel);
  }
}

void Browser::NavigationFailed(std::wstring_view url, int status) {
  if (eventHandler_ != nullptr) {
    eventHandler_->OnNavigateError(*this, url, status);
  }
}

bool Browser::ContextMenuRequested(POINT point) {
  return uiHandler_ != nullptr && uiHandler_->OnShowContextMenu(*this, point);
}

ScriptCallResult Browser::InvokeExternal(std::wstring_view name, std::span<const ScriptValue> arguments) {
  // NoExternal stands when there is no UI handler or it offers no external object.
  ScriptCallResult result{ScriptCallStatus::NoExternal, {}};
  IScriptExternal* external = uiHandler_ != nullptr ? uiHandler_->GetExternal(*this) : nullptr;
  if (external != nullptr) {
    const auto id = external->GetIdOfName(name);
    result = id ? external->Invoke(*id, arguments) : ScriptCallResult{ScriptCallStatus::UnknownName, {}};
  }
  // Every call is recorded whatever its outcome, NoExternal included.
  calls_.push_back(ScriptCallRecord{std::wstring(name), {arguments.begin(), arguments.end()}, result.status});
  return result;
}

void Browser::SetManager(PaintManager* manager, Control* parent) {
  Control::SetManager(manager, parent);
  // The site and peer are made only once. A later SetManager with a manager keeps the first ones,
  // and a null manager makes none.
  if (manager == nullptr || peer_) {
    return;
  }
  site_ = std::make_shared<BrowserSite>(manager->GetPaintWindow(), this);
  peer_ = ActiveBackend().CreateBrowserPeer(*this);
  // A backend that could not make an engine leaves the control without one: it keeps its state
  // and loads nothing.
  if (peer_) {
    peer_->SetScrollBarsVisible(scrollBars_);
  }
  // The home page loads only when nothing has been navigated yet; a Navigate made before joining
  // takes precedence.
  if (!homePage_.empty() && url_.empty()) {
    Navigate(homePage_);
  }
}

void Browser::SetPos(const RECT& rect) {
  Control::SetPos(rect);
  if (peer_) {
    peer_->SetBounds(rect);
  }
}

void Browser::OnLayoutDone() {
  const bool shown = IsVisible();
  // The engine hears only changes. shownToEngine_ starts false, so the first visible layout sends
  // SetVisible(true), and a control that stays hidden sends nothing.
  if (peer_ && shown != shownToEngine_) {
    shownToEngine_ = shown;
    peer_->SetVisible(shown);
  }
}

AttributeResult Browser::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"homepage") {
    homePage_ = std::wstring(value);
    return AttributeResult::Applied;
  }
  return Control::SetAttribute(name, value);
}

}  // namespace orrin::kit
