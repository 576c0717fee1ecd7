#include "ui/download/CDownloadProgress.h"

#include "download/DownloadEngine.h"
#include "download/DownloadState.h"
#include "kit/MessageApi.h"
#include "kit/Notification.h"
#include "kit/WindowMessages.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"
#include "ui/download/DownloaderLinks.h"
#include "ui/download/ProgressView.h"

namespace orrin::ui {

CDownloadProgress::CDownloadProgress(HWND owner) : CWndBaseVirtual(owner, WndKind::DownloadProgress) {}

std::wstring CDownloadProgress::GetWindowClassName() const { return L"download_progress"; }

std::wstring CDownloadProgress::GetSkinFile() { return L"download_progress.xml"; }

void CDownloadProgress::InitWindow() {
  auto& paint = GetPaintManager();
  bar_ = paint.FindControl(L"download_bar");
  status_ = paint.FindControl(L"progress_text");
  speed_ = paint.FindControl(L"speed_text");
  kit::SetTimer(GetHWND(), kProgressTimer, 1000);
  CWndBaseVirtual::InitWindow();
}

kit::LRESULT CDownloadProgress::HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (message == kit::WM_TIMER && wParam == kProgressTimer) {
    Refresh();
    EndAfterFailureIfCloseConfirmed();
    return 0;
  }
  if (message == kit::WM_DESTROY) {
    kit::KillTimer(GetHWND(), kProgressTimer);
  }
  return CWndBaseVirtual::HandleMessage(message, wParam, lParam);
}

void CDownloadProgress::Notify(kit::Notification& notification) {
  CheckThread("CDownloadProgress::Notify");
  if (notification.sType != kit::kNotifyClick) {
    return;
  }
  const std::wstring name = notification.SenderName();
  if (name == L"close_btn") {
    OnClose();
  } else if (name == L"min_btn") {
    MinimiseWindowSet(GetOwner());
  } else if (name == L"HomeBtn") {
    OpenHomePage();
  } else if (name == L"ServiceBtn") {
    OpenServiceChat();
  }
}

void CDownloadProgress::OnClose() {
  if (!ConfirmDownloaderClose(GetHWND())) {
    return;
  }
  stats::StaticWrapper::Instance().Report(L"CDownloadProgress_CloseConfirm", L"Success");
  auto& state = download::DownloadState::Instance();
  closeConfirmed_ = true;
  // The worker has ended (in failure) or is already stopping: nobody else will end the downloader.
  if (state.stopRequested.exchange(true) || state.phase.load() == download::DownloadPhase::Failed) {
    EndDownloader();
  }
}

void CDownloadProgress::EndAfterFailureIfCloseConfirmed() {
  // A worker that had already passed its last look at stopRequested when the close was confirmed
  // ends in failure without running the early exit (its failure end only publishes the phase and
  // sets stopRequested, which the close had set already). The close is then carried out here, so
  // the player never has to confirm it a second time. A worker that noticed the stop runs the
  // early exit itself and never publishes Failed, so the two never both run it.
  if (closeConfirmed_ && download::DownloadState::Instance().phase.load() == download::DownloadPhase::Failed) {
    EndDownloader();
  }
}

void CDownloadProgress::EndDownloader() {
  if (downloaderEnded_) {
    return;
  }
  downloaderEnded_ = true;
  download::DownloadEarlyExit();
}

void CDownloadProgress::Refresh() {
  auto& session = session::CSessionMgr::Instance();
  auto& state = download::DownloadState::Instance();
  const uint64_t total = session.totalBytes;
  const uint64_t done = session.downloadedBytes;
  if (bar_ == nullptr && status_ == nullptr && speed_ == nullptr) {
    return;
  }
  const ProgressView view =
      ComputeProgressView({state.phase.load(), done, total, previousBytes_, state.extractPercent.load()});
  previousBytes_ = done;
  if (bar_ != nullptr && bar_->GetBkImage() != view.barImage) {
    bar_->SetBkImage(view.barImage);
  }
  if (status_ != nullptr) {
    status_->SetText(view.status);
  }
  if (speed_ != nullptr) {
    speed_->SetText(view.speed);
  }
}

}  // namespace orrin::ui
