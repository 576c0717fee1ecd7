/*
 * Implements the display backend without a display: painters and browser peers that do nothing,
 * text measured from fixed advances per character, and message boxes answered from a queue. One
 * mutex on the backend guards its screen settings, queued answers, message-box records and shown
 * tooltips. A separate global mutex guards the browser-engine factory that all backend instances
 * share. Tests can queue answers and set the screen first, then read back the records and
 * tooltips.
 */
#include "kit/HeadlessBackend.h"

#include <algorithm>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "kit/IBrowserPeer.h"
#include "kit/IPainter.h"
#include "kit/WindowMessages.h"

namespace orrin::kit {

namespace {

// Accepts every draw call and discards it, so painting code runs unchanged.
class NullPainter final : public IPainter {
 public:
  void FillRect(const RECT&, uint32_t) override {}
  void DrawImage(const Image&, const RECT&, const RECT&) override {}
  void DrawText(const RECT&, std::wstring_view, const FontInfo&, uint32_t, UINT) override {}
};

// The browser peer used when no engine factory is installed or the factory returns null; every
// call does nothing.
class NullBrowserPeer final : public IBrowserPeer {
 public:
  void Navigate(std::wstring_view, std::wstring_view) override {}
  void SetScrollBarsVisible(bool) override {}
  void SetBounds(const RECT&) override {}
};

// The factory is process-wide rather than per backend, so SetHeadlessBrowserEngine affects every
// headless browser peer created after the call.
platform::Mutex g_engineMutex;
BrowserEngineFactory g_engineFactory ORRIN_GUARDED_BY(g_engineMutex);

// East Asian wide and full-width ranges: these take a full em.
bool IsWide(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
         (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
         (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD);
}

std::string Describe(std::wstring_view text) { return base::WideToUtf8(text); }

}  // namespace

SIZE HeadlessBackend::ScreenSize() const {
  platform::MutexLock guard(mutex_);
  return screen_;
}

int HeadlessBackend::Dpi() const {
  platform::MutexLock guard(mutex_);
  return dpi_;
}

std::unique_ptr<IPainter> HeadlessBackend::BeginPaint(HWND) { return std::make_unique<NullPainter>(); }

SIZE HeadlessBackend::MeasureText(std::wstring_view text, const FontInfo& font) const {
  // A font size of 0 or less is treated as 1, so every character has a width. Example: size 13
  // gives em 13 and narrow 7, so "ab\nc" measures 14 wide (its widest line) and 26 high.
  const int em = std::max(font.size, 1);
  const int narrow = (em + 1) / 2;
  int widest = 0;
  int width = 0;
  int lines = 1;
  for (wchar_t c : text) {
    if (c == L'\n') {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
      continue;
    }
    width += IsWide(c) ? em : narrow;
  }
  widest = std::max(widest, width);
  // Empty text measures 0 by 0. A trailing newline counts one more, empty line.
  return SIZE{widest, text.empty() ? 0 : em * lines};
}

int HeadlessBackend::ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  MessageBoxRecord record{owner, std::wstring(text), std::wstring(caption), type, 0, false};
  {
    platform::MutexLock guard(mutex_);
    // Taking the answer and recording the box under one lock stops two concurrent boxes from
    // taking the same answer and keeps the records in the order the answers were taken.
    if (answers_.empty()) {
      record.answer = DefaultAnswer(type);
      record.answeredByDefault = true;
    } else {
      record.answer = answers_.front();
      answers_.pop_front();
    }
    boxes_.push_back(record);
  }
  // Logging happens after the lock is released and uses the local copy of the record.
  if (record.answeredByDefault) {
    SDK_LOG_WARN("Message box \"%s\" (\"%s\") shown headless with no answer queued; answered %d",
                 Describe(caption).c_str(), Describe(text).c_str(), record.answer);
  } else {
    SDK_LOG_INFO("Message box \"%s\" (\"%s\") answered %d", Describe(caption).c_str(), Describe(text).c_str(),
                 record.answer);
  }
  return record.answer;
}

void HeadlessBackend::WindowDestroyed(HWND window) {
  platform::MutexLock guard(mutex_);
  toolTips_.erase(window);
}

void HeadlessBackend::ShowToolTip(HWND window, std::wstring_view text) {
  platform::MutexLock guard(mutex_);
  // An empty text removes the entry, so ShownToolTip reports empty both for a cleared tooltip and
  // for one never set.
  if (text.empty()) {
    toolTips_.erase(window);
  } else {
    toolTips_[window] = std::wstring(text);
  }
}

std::wstring HeadlessBackend::ShownToolTip(HWND window) const {
  platform::MutexLock guard(mutex_);
  auto it = toolTips_.find(window);
  return it != toolTips_.end() ? it->second : std::wstring();
}

void SetHeadlessBrowserEngine(BrowserEngineFactory factory) {
  platform::MutexLock guard(g_engineMutex);
  g_engineFactory = std::move(factory);
}

std::unique_ptr<IBrowserPeer> HeadlessBackend::CreateBrowserPeer(Browser& control) {
  return CreateHeadlessBrowserPeer(control);
}

std::unique_ptr<IBrowserPeer> CreateHeadlessBrowserPeer(Browser& control) {
  BrowserEngineFactory factory;
  {
    platform::MutexLock guard(g_engineMutex);
    // The factory is copied under the lock and called only after the lock is released, so the lock
    // is not held while the factory runs.
    factory = g_engineFactory;
  }
  std::unique_ptr<IBrowserPeer> engine = factory ? factory(control) : nullptr;
  // A missing factory or a null result falls back to the peer that does nothing.
  return engine ? std::move(engine) : std::make_unique<NullBrowserPeer>();
}

void HeadlessBackend::SetScreenSize(SIZE size) {
  platform::MutexLock guard(mutex_);
  screen_ = size;
}

void HeadlessBackend::SetDpi(int dpi) {
  platform::MutexLock guard(mutex_);
  dpi_ = dpi;
}

void HeadlessBackend::QueueMessageBoxAnswer(int answer) {
  platform::MutexLock guard(mutex_);
  answers_.push_back(answer);
}

std::vector<MessageBoxRecord> HeadlessBackend::MessageBoxes() const {
  platform::MutexLock guard(mutex_);
  return boxes_;
}

void HeadlessBackend::ClearMessageBoxes() {
  platform::MutexLock guard(mutex_);
  // Queued answers are dropped as well as the records, so the next box takes its default answer
  // unless new answers are queued.
  answers_.clear();
  boxes_.clear();
}

int HeadlessBackend::DefaultAnswer(UINT type) {
  // Only the bits that choose the button set count; other flags in the type do not change the
  // default.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDIGNORE;
    default:
      return IDOK;
  }
}

}  // namespace orrin::kit
