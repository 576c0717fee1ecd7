/*
 * Builds the shared fixtures for the window kit tests: minimal PNG bytes with real CRCs, skin
 * files written as a folder or packed into a ZIP through minizip, a window that records its
 * messages, notifications and lifecycle steps, and a fixture that points the kit at a temporary
 * skin folder and tears down leftover windows. Each TestWindow writes into a WindowLog held by
 * shared_ptr, so a test can still read it after a self-deleting window has freed itself.
 * WindowThread runs a body on its own thread and signals completion through a promise, so Join and
 * the destructor can tell a finished body from a hung one.
 */
#include "KitFixtures.h"

#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <future>
#include <thread>

#include "kit/SkinResources.h"

namespace orrin::kit::test {

namespace {

// Writes the most significant byte first, as PNG lengths and CRCs are stored; 13 becomes the bytes
// 00 00 00 0D.
void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// A PNG chunk is length, type, data, CRC: the length counts only the data, while the CRC covers
// type and data together, which is why body joins them before crc32.
void AppendChunk(std::string& out, const std::string& type, const std::string& data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  AppendBigEndian(out, static_cast<uint32_t>(crc));
}

struct ZipCloser {
  void operator()(void* zip) const { zipClose(zip, nullptr); }
};

}  // namespace

std::string PngBytes(int width, int height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  AppendBigEndian(header, static_cast<uint32_t>(width));
  AppendBigEndian(header, static_cast<uint32_t>(height));
  // The explicit length 5 is required because the literal holds zero bytes, which would otherwise
  // end the string early; these are the five one-byte IHDR fields after width and height.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  AppendChunk(png, "IHDR", header);
  // IEND has no data, so its chunk is a zero length, the type, and the CRC of the type alone.
  AppendChunk(png, "IEND", "");
  return png;
}

void SkinFiles::WriteFolder(const std::string& folder) const {
  for (const auto& [name, content] : files_) {
    // Names may contain slashes, such as Login/close.png, so each file's parent folders are
    // created before it is written.
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::filesystem::create_directories(path.parent_path());
    orrin::test::WriteFile(path.string(), content);
  }
}

void SkinFiles::WriteZip(const std::string& path) const {
  // ZipCloser closes the archive on every way out, including the early return a failing ASSERT
  // makes inside this void function.
  std::unique_ptr<void, ZipCloser> zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE));
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : files_) {
    zip_fileinfo info{};
    // Each entry gets zeroed file info and is deflated at the default level; it is closed before
    // the next one is opened.
    ASSERT_EQ(zipOpenNewFileInZip64(zip.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip.get(), content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip.get()), ZIP_OK);
  }
}

int WindowLog::Count(UINT message) const {
  return static_cast<int>(std::count(messages.begin(), messages.end(), message));
}

// A notification counts only when both its type and its sender name match exactly.
int WindowLog::Count(std::wstring_view type, std::wstring_view sender) const {
  return static_cast<int>(std::count_if(notifications.begin(), notifications.end(), [&](const auto& entry) {
    return entry.first == type && entry.second == sender;
  }));
}

// For a self-deleting window this runs from the delete in OnFinalMessage, so the log's order ends
// with "final" then "deleted".
TestWindow::~TestWindow() {
  log_->deleted = true;
  log_->order.emplace_back("deleted");
}

LRESULT TestWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message is logged before the hook sees it; a hook that returns a value consumes the
  // message and the base handler never runs, while an empty optional falls through.
  log_->messages.push_back(message);
  if (setup_.onMessage) {
    if (const auto answer = setup_.onMessage(GetHWND(), message, wParam, lParam)) {
      return *answer;
    }
  }
  return WindowImplBase::HandleMessage(message, wParam, lParam);
}

void TestWindow::OnFinalMessage(HWND) {
  ++log_->finalMessages;
  log_->order.emplace_back("final");
  if (setup_.selfDeleting) {
    // The delete is the last step, so nothing touches a member afterwards; the log outlives it
    // because OpenedWindow holds its own shared_ptr.
    delete this;
  }
}

void TestWindow::InitWindow() {
  log_->order.emplace_back("init");
  if (setup_.onInit) {
    setup_.onInit(*this);
  }
}

std::wstring TestWindow::GetSkinFolder() {
  // An empty skinFolder keeps whatever folder the base class reports.
  return setup_.skinFolder.empty() ? WindowImplBase::GetSkinFolder() : setup_.skinFolder;
}

void TestWindow::Notify(Notification& notification) {
  if (notification.sType == kNotifyWindowInit) {
    log_->order.emplace_back("windowinit");
  }
  log_->notifications.emplace_back(notification.sType, notification.SenderName());
}

OpenedWindow OpenWindow(WindowSetup setup, HWND owner, UINT style) {
  // Forced on because the caller receives only the HWND and no pointer, so only the final message
  // can free the object.
  setup.selfDeleting = true;
  auto* window = new TestWindow(std::move(setup));  // deletes itself on its final message
  // The log pointer is copied before Create, so the returned log does not depend on the window
  // object still existing afterwards.
  OpenedWindow opened{nullptr, window->Log()};
  opened.window = window->Create(owner, L"test", style, 0);
  return opened;
}

KitTest::KitTest() {
  SetResourceFolder(skinDir_.Path() + "/");
  driver_.ClearMessageBoxes();
}

KitTest::~KitTest() {
  // Only windows of the calling thread are destroyed; then every pending message is drained so
  // nothing posted during teardown reaches the next test.
  for (HWND window : EnumerateWindows()) {
    if (IsWindowThread(window)) {
      DestroyWindow(window);
    }
  }
  MSG message;
  while (PeekMessageW(&message, PM_REMOVE)) {
  }
  driver_.ClearMessageBoxes();
}

void KitTest::AddLayout(const std::string& name, const std::string& layout) {
  orrin::test::WriteFile(skinDir_.File(name), layout);
}

// Shared by WindowThread and the running lambda, so a detached thread still has a live promise to
// fulfil.
struct WindowThread::State {
  std::promise<void> finished;
  // The future is taken at construction, before the thread starts, so the destructor and Join can
  // always wait on it.
  std::future<void> done = finished.get_future();
  std::thread thread;
};

WindowThread::WindowThread(std::function<void()> body) : state_(std::make_shared<State>()) {
  // The lambda keeps its own shared_ptr to State, so the body can finish and set the promise even
  // after this WindowThread is gone.
  state_->thread = std::thread([state = state_, body = std::move(body)] {
    body();
    state->finished.set_value();
  });
}

WindowThread::~WindowThread() {
  if (!state_->thread.joinable()) {
    return;
  }
  // A zero wait only polls: a finished body is joined, an unfinished one is detached so the
  // destructor never blocks.
  if (state_->done.wait_for(std::chrono::seconds{0}) == std::future_status::ready) {
    state_->thread.join();
  } else {
    state_->thread.detach();  // a hung body fails its test instead of hanging the run
  }
}

bool WindowThread::Join(std::chrono::milliseconds watchdog) {
  // The watchdog runs in real time, not on the virtual clock; on a timeout the thread stays
  // joinable and the destructor detaches it.
  if (state_->done.wait_for(watchdog) != std::future_status::ready) {
    return false;
  }
  state_->thread.join();
  return true;
}

}  // namespace orrin::kit::test
