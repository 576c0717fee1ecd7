#include "kit/gtk/GtkDisplay.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "base/CSdkLogger.h"
#include "platform/Mutex.h"

namespace orrin::kit::gtk {

namespace {

std::thread::id g_displayThreadId;  // written once before Open returns the display
SIZE g_screenSize{1920, 1080};      // written once before Open returns the display

SIZE MeasureScreen() {
  SIZE size = g_screenSize;
  GdkDisplay* gdk = gdk_display_get_default();
  GdkMonitor* monitor = gdk != nullptr ? gdk_display_get_primary_monitor(gdk) : nullptr;
  if (monitor == nullptr && gdk != nullptr && gdk_display_get_n_monitors(gdk) > 0) {
    monitor = gdk_display_get_monitor(gdk, 0);
  }
  if (monitor != nullptr) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    size = SIZE{area.width, area.height};
  }
  return size;
}

// Work handed to the display thread waits here, in order; each idle source runs the oldest. The
// hand-over goes through this mutex rather than only through GLib's main context, whose own locking
// the thread sanitizer cannot see. Never destroyed: the display thread outlives static objects.
struct PostedQueue {
  platform::Mutex mutex;
  std::deque<std::function<void()>> work ORRIN_GUARDED_BY(mutex);
};

PostedQueue& Posted() {
  static auto* const queue = new PostedQueue;
  return *queue;
}

gboolean RunPostedWork(gpointer /*unused*/) {
  std::function<void()> work;
  {
    platform::MutexLock guard(Posted().mutex);
    if (Posted().work.empty()) {
      return G_SOURCE_REMOVE;
    }
    work = std::move(Posted().work.front());
    Posted().work.pop_front();
  }
  work();
  return G_SOURCE_REMOVE;
}

bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

GtkDisplay* GtkDisplay::Open(std::function<void()> startWork) {
  static GtkDisplay* const display = [&startWork] {
    static GtkDisplay instance;
    return DisplayNamed() && instance.Start(std::move(startWork)) ? &instance : nullptr;
  }();
  return display;
}

bool GtkDisplay::Start(std::function<void()> startWork) {
  std::mutex mutex;
  std::condition_variable started;
  bool answered = false;
  bool opened = false;
  // The thread is detached: the main loop runs until the process ends, and GTK offers no way to
  // shut down and start again.
  std::thread([&, startWork = std::move(startWork)] {
    const bool ok = gtk_init_check(nullptr, nullptr) != FALSE;
    const SIZE screen = ok ? MeasureScreen() : g_screenSize;
    {
      // Notified under the lock: Start's frame, which holds the condition variable, may end as soon
      // as the lock is free.
      std::lock_guard guard(mutex);
      g_displayThreadId = std::this_thread::get_id();
      g_screenSize = screen;
      opened = ok;
      answered = true;
      started.notify_one();
    }
    if (ok) {
      if (startWork) {
        startWork();  // before the main loop runs anything posted
      }
      gtk_main();
    }
  }).detach();
  std::unique_lock lock(mutex);
  started.wait(lock, [&] { return answered; });
  if (!opened) {
    SDK_LOG_WARN("No display could be opened; windows are not shown");
  }
  return opened;
}

void GtkDisplay::Invoke(const std::function<void()>& work) {
  if (OnDisplayThread()) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  Post([&] {
    work();
    {
      // Notified under the lock: the caller's frame, which holds the condition variable, may end as
      // soon as the lock is free.
      std::lock_guard guard(mutex);
      finished = true;
      done.notify_one();
    }
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

void GtkDisplay::Post(std::function<void()> work) {
  // An idle source always queues, even on the display thread itself, so posted work keeps its order.
  {
    platform::MutexLock guard(Posted().mutex);
    Posted().work.push_back(std::move(work));
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPostedWork, nullptr, nullptr);
}

SIZE GtkDisplay::ScreenSize() const { return g_screenSize; }

bool GtkDisplay::OnDisplayThread() const { return std::this_thread::get_id() == g_displayThreadId; }

void GtkDisplay::CheckDisplayThread(const char* operation) {
  if (std::this_thread::get_id() == g_displayThreadId) {
    return;
  }
  SDK_LOG_ERROR("%s called off the display thread", operation);
  std::fprintf(stderr, "display backend: %s called off the display thread\n", operation);
  std::abort();
}

}  // namespace orrin::kit::gtk
