#include "ui/framework/FlowWindows.h"
#include "ui/framework/CBKWnd.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "base/CSdkLogger.h"
#include "session/CSessionMgr.h"
#include "ui/framework/WindowFactory.h"
#include "kit/MessageApi.h"
#include "ui/framework/SdkMessages.h"
#include "kit/WindowApi.h"

namespace orrin::ui {

namespace {

using namespace kit;
using session::CSessionMgr;
using session::SessionMode;

constexpr std::wstring_view kTitle = L"Brumvel";
constexpr UINT_PTR kCloseChildCode = 1;

// The kind a WM_SDK_SWITCH asks for; nothing for a value no int can hold.
std::optional<WndKind> KindOf(WPARAM value) {
  if (value > static_cast<WPARAM>(INT_MAX)) {
    return std::nullopt;
  }
  return static_cast<WndKind>(static_cast<int>(value));
}

void RunSwitchHandler(WndKind kind, CWndBaseVirtual& child, LPARAM argument, bool created) {
  const auto entry = FindWindowKind(kind);
  if (entry && entry->onSwitch) {
    entry->onSwitch(child, argument, created);
  }
}

}  // namespace

CBKWnd::CBKWnd(HWND host, WndKind kind, LPARAM argument)
    : host_(host), initialKind_(kind), initialArgument_(argument) {}

CBKWnd::~CBKWnd() = default;

std::wstring CBKWnd::GetWindowClassName() const { return std::wstring(kTitle); }

std::wstring CBKWnd::GetSkinFile() { return L"MainBK.xml"; }

void CBKWnd::OnFinalMessage(HWND) {
  delete this;  // the children went before: the kit destroys owned windows first
}

void CBKWnd::InitWindow() { FlowWindows::Instance().backgroundWnd = GetHWND(); }

LRESULT CBKWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      SendCloseToChildren();
      break;
    case WM_SDK_SWITCH:
      if (const auto kind = KindOf(wParam)) {
        (void)SwitchTo(*kind, lParam);
      }
      break;
    case WM_SDK_LOGOUT:
      CSessionMgr::Instance().OnLogoutFinish(true);
      ReturnToLogin();
      break;
    case WM_SDK_RELOGIN:
      ReturnToLogin();
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(message, wParam, lParam);
}

UINT_PTR CBKWnd::RunModal(std::optional<LPARAM> argument) {
  thread_.Bind();
  const WndKind first = initialKind_;
  const LPARAM firstArgument = argument.value_or(initialArgument_);
  if (!CreateNativeWindow()) {
    SDK_LOG_ERROR("CBKWnd::RunModal: the background window cannot be created: %s", LastWindowError().c_str());
    return 0;  // this object has deleted itself
  }
  if (!SwitchTo(first, firstArgument)) {
    SDK_LOG_ERROR("CBKWnd::RunModal: no window can be shown for kind %d", static_cast<int>(first));
    DestroyWindow(GetHWND());  // deletes this object
    return 0;
  }
  return ShowModal();
}

// With a host, the background window is owned by it and covers it exactly; the modal loop then
// keeps the host disabled. The host is not made to be owned by the background window in turn:
// two windows owning each other would make destroying either destroy the other.
bool CBKWnd::CreateNativeWindow() {
  if (host_ == nullptr) {
    return Create(nullptr, kTitle, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX, 0) != nullptr;
  }
  RECT hostRect{};
  GetWindowRect(host_, &hostRect);
  const HWND window = Create(host_, kTitle, WS_POPUP, WS_EX_TOOLWINDOW);
  if (window == nullptr) {
    return false;
  }
  MoveWindow(window, hostRect.left, hostRect.top, Width(hostRect), Height(hostRect), false);
  return true;
}

std::unique_ptr<CWndBaseVirtual> CBKWnd::CreateChild(WndKind kind, LPARAM argument) {
  thread_.Check("CBKWnd::CreateChild");
  const auto entry = FindWindowKind(kind);
  if (!entry) {
    return nullptr;
  }
  return entry->create(GetHWND(), argument);
}

bool CBKWnd::SwitchTo(WndKind kind, LPARAM argument) {
  thread_.Check("CBKWnd::SwitchTo");
  const Child previous = current_;
  if (const auto existing = LiveChild(kind)) {
    if (IsWindow(previous.handle)) {
      kit::ShowWindow(previous.handle, SW_HIDE);
    }
    current_ = *existing;
    RunSwitchHandler(kind, *existing->window, argument, false);
    existing->window->ShowWindow(true, true);
  } else if (!ShowNewChild(kind, argument, previous)) {
    return false;
  }
  auto& session = CSessionMgr::Instance();
  if (session.mode == SessionMode::Downloader) {
    FlowWindows::Instance().downloaderChild = current_.handle;
  }
  return true;
}

// A child whose window was destroyed behind the background window's back (closed on its own) is
// forgotten, so that the next switch to its kind makes a new one.
std::optional<CBKWnd::Child> CBKWnd::LiveChild(WndKind kind) {
  const auto it = children_.find(static_cast<int>(kind));
  if (it == children_.end()) {
    return std::nullopt;
  }
  if (!IsWindow(it->second.handle)) {
    children_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

bool CBKWnd::ShowNewChild(WndKind kind, LPARAM argument, const Child& previous) {
  auto made = CreateChild(kind, argument);
  if (!made) {
    SDK_LOG_WARN("CBKWnd::SwitchTo: kind %d has no window", static_cast<int>(kind));
    return false;
  }
  if (IsWindow(previous.handle)) {
    kit::ShowWindow(previous.handle, SW_HIDE);
  }
  CWndBaseVirtual* child = made.release();  // from its creation on it deletes itself with its window
  RunSwitchHandler(kind, *child, argument, true);
  if (!child->CreateAndShow()) {
    SDK_LOG_ERROR("CBKWnd::SwitchTo: the window of kind %d cannot be created: %s", static_cast<int>(kind),
                  LastWindowError().c_str());
    if (IsWindow(previous.handle)) {
      kit::ShowWindow(previous.handle, SW_SHOW);
    }
    return false;
  }
  current_ = Child{child, child->GetHWND()};
  children_[static_cast<int>(kind)] = current_;
  return true;
}

void CBKWnd::CloseAllChildren() {
  thread_.Check("CBKWnd::CloseAllChildren");
  for (const auto& [kind, child] : children_) {
    if (IsWindow(child.handle)) {
      kit::ShowWindow(child.handle, SW_HIDE);
      PostMessageW(child.handle, WM_CLOSE, kCloseChildCode, 0);
    }
  }
  children_.clear();
}

// Each child hears WM_CLOSE once, even when it is both `current` and in `children`; a handler
// may send messages back to this window, so the handles are collected first.
void CBKWnd::SendCloseToChildren() {
  std::vector<HWND> handles{current_.handle};
  for (const auto& [kind, child] : children_) {
    if (std::find(handles.begin(), handles.end(), child.handle) == handles.end()) {
      handles.push_back(child.handle);
    }
  }
  children_.clear();
  for (HWND handle : handles) {
    if (IsWindow(handle)) {
      SendMessageW(handle, WM_CLOSE, 0, 0);
    }
  }
}

void CBKWnd::ReturnToLogin() {
  CloseAllChildren();
  auto& session = CSessionMgr::Instance();
  WndKind login = WndKind::DownloadWnd;
  if (session.mode != SessionMode::Downloader) {
    session.mode = SessionMode::Login;
    login = WndKind::NormalLogin;
  }
  if (!SwitchTo(login, 0)) {
    SDK_LOG_ERROR("CBKWnd: the login window of kind %d cannot be shown; the flow ends", static_cast<int>(login));
    Close(0);
  }
}

int RunBackgroundWindow(HWND host, int kind, void* argument) {
  auto* flow = new CBKWnd(host, static_cast<WndKind>(kind), reinterpret_cast<LPARAM>(argument));  // deletes itself
  return static_cast<int>(flow->RunModal());
}

}  // namespace orrin::ui
