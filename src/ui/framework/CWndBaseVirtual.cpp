#include "ui/framework/FlowWindows.h"
#include "ui/framework/CWndBaseVirtual.h"

#include "session/CSessionMgr.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"
#include "ui/framework/SdkMessages.h"

namespace orrin::ui {

namespace {

using namespace kit;

// Caption band measured from the client edges: all of the window, so that a downloader page can
// be dragged from anywhere that is not a control of its own.
constexpr RECT kWholeWindowCaption{0, 0, 0, 9999};

bool IsDownloaderMode() { return session::CSessionMgr::Instance().mode == session::SessionMode::Downloader; }

}  // namespace

CWndBaseVirtual::CWndBaseVirtual(HWND owner, WndKind kind)
    : owner_(owner), kind_(kind), tooltip_(std::make_unique<CToolTipWnd>()) {
  thread_.Bind();
}

CWndBaseVirtual::~CWndBaseVirtual() = default;

std::wstring CWndBaseVirtual::GetWindowClassName() const { return L"ChildWnd"; }

LRESULT CWndBaseVirtual::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SDK_FOCUS_FIRST) {
    if (Control* field = FirstField()) {
      GetPaintManager().SetFocus(field);
    }
    return 0;
  }
  if (message == WM_SHOWWINDOW && wParam != 0) {
    CentreOnReference();
  }
  if (message == WM_DESTROY) {
    GetPaintManager().RemoveNotifier(&windowInitWatch_);
  }
  return WindowImplBase::HandleMessage(message, wParam, lParam);
}

void CWndBaseVirtual::OnWindowCreated() {
  // After the window's own registration, so the window sees each notification first.
  GetPaintManager().AddNotifier(&windowInitWatch_);
}

void CWndBaseVirtual::WindowInitWatch::Notify(Notification& notification) {
  if (notification.sType == kNotifyWindowInit && window_.FirstField() != nullptr) {
    window_.FocusFirstField();
  }
}

void CWndBaseVirtual::FocusFirstField() { PostMessageW(GetHWND(), WM_SDK_FOCUS_FIRST, 0, 0); }

void CWndBaseVirtual::OnFinalMessage(HWND) {
  delete this;  // the window is gone; nothing refers to this object any more
}

void CWndBaseVirtual::InitWindow() {
  CheckThread("CWndBaseVirtual::InitWindow");
  if (tipsEnabled_ && tooltip_) {
    (void)tooltip_->Attach(GetHWND());  // without it the window works, only without tips
  }
  if (IsDownloaderMode()) {
    GetPaintManager().SetCaptionRect(kWholeWindowCaption);
  }
}

bool CWndBaseVirtual::CreateAndShow() {
  CheckThread("CWndBaseVirtual::CreateAndShow");
  const HWND owner = owner_;
  const HWND window = Create(nullptr, WndKindTitle(kind_), WS_POPUP, WS_EX_TOOLWINDOW);
  if (window == nullptr) {
    return false;  // this object has deleted itself
  }
  SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  ShowWindow(true, true);
  return true;
}

void CWndBaseVirtual::ShowErrorTip(Control* control, std::wstring_view text) {
  CheckThread("CWndBaseVirtual::ShowErrorTip");
  if (!tipsEnabled_ || !tooltip_ || !IsWindow(tooltip_->GetHWND())) {
    return;
  }
  if (tooltip_->IsPending() || control == tooltip_->GetControl()) {
    return;
  }
  tooltip_->Queue(control, std::wstring(text));
}

HWND CWndBaseVirtual::ReferenceWindow() const {
  const HWND previous = FlowWindows::Instance().downloaderChild.load();
  if (IsDownloaderMode() && IsWindow(previous)) {
    return previous;
  }
  return owner_;
}

// Integer halves truncate, as the window positions have always been computed.
void CWndBaseVirtual::CentreOnReference() {
  const HWND window = GetHWND();
  RECT own{};
  GetWindowRect(window, &own);
  const int width = Width(own);
  const int height = Height(own);
  RECT reference{};
  GetWindowRect(ReferenceWindow(), &reference);
  if (reference == RECT{}) {
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return;
  }
  const int x = (reference.left + reference.right) / 2 - width / 2;
  const int y = (reference.top + reference.bottom) / 2 - height / 2;
  MoveWindow(window, x, y, width, height, false);
}

}  // namespace orrin::ui
