#include "kit/Browser.h"

#include "kit/Backend.h"

namespace orrin::kit {

Browser::Browser() = default;
Browser::~Browser() = default;

void Browser::Navigate(std::wstring_view url, std::wstring_view extraHeaders) {
  if (eventHandler_ != nullptr && eventHandler_->OnBeforeNavigate(*this, url)) {
    return;
  }
  url_ = std::wstring(url);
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
  IScriptExternal* external = uiHandler_ != nullptr ? uiHandler_->GetExternal(*this) : nullptr;
  if (external == nullptr) {
    return ScriptCallResult{ScriptCallStatus::NoExternal, {}};
  }
  const auto id = external->GetIdOfName(name);
  if (!id) {
    return ScriptCallResult{ScriptCallStatus::UnknownName, {}};
  }
  return external->Invoke(*id, arguments);
}

void Browser::SetManager(PaintManager* manager, Control* parent) {
  Control::SetManager(manager, parent);
  if (manager == nullptr || peer_) {
    return;
  }
  peer_ = ActiveBackend().CreateBrowserPeer(*this);
  peer_->SetScrollBarsVisible(scrollBars_);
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

AttributeResult Browser::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"homepage") {
    homePage_ = std::wstring(value);
    return AttributeResult::Applied;
  }
  return Control::SetAttribute(name, value);
}

}  // namespace orrin::kit
