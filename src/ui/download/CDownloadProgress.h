#pragma once
// The download progress page ("download_progress", layout "download_progress.xml"), kind
// DownloadProgress: the bar, the status line and the speed line, refreshed once a second (timer
// 2001) from what the download worker publishes. Its close button is the only way to stop the
// worker: the first confirmed close asks it to stop; once it has ended in failure, or a stop is
// already on its way, a confirmed close ends the downloader at once. A close confirmed while the
// worker was already ending in failure is carried out by the next refresh that sees the failure.
//
// Lifetime: made by the factory table, kept by the background window, deletes itself with its
// window. Threading: window thread only; the worker's state is read through atomics.

#include <cstdint>

#include "ui/framework/CWndBaseVirtual.h"

namespace orrin::ui {

inline constexpr kit::UINT_PTR kProgressTimer = 2001;

class CDownloadProgress final : public CWndBaseVirtual {
 public:
  explicit CDownloadProgress(HWND owner);

  [[nodiscard]] std::wstring GetWindowClassName() const override;
  kit::LRESULT HandleMessage(kit::UINT message, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void InitWindow() override;
  [[nodiscard]] std::wstring GetSkinFile() override;
  void Notify(kit::Notification& notification) override;

 private:
  void Refresh();
  void OnClose();
  void EndAfterFailureIfCloseConfirmed();
  // Runs the early exit at most once for this page.
  void EndDownloader();

  kit::Control* bar_ = nullptr;
  kit::Control* status_ = nullptr;
  kit::Control* speed_ = nullptr;
  uint64_t previousBytes_ = 0;
  bool closeConfirmed_ = false;   // the player confirmed a close on this page
  bool downloaderEnded_ = false;  // this page has run the early exit
};

}  // namespace orrin::ui
