#include "kit/gtk/GtkDisplay.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "base/CSdkLogger.h"

namespace orrin::kit::gtk {

namespace {

std::thread::id g_displayThreadId;  // written once before Open returns the display

struct PostedWork {
  std::function<void()> work;
};

gboolean RunPostedWork(gpointer data) {
  std::unique_ptr<PostedWork> posted(static_cast<PostedWork*>(data));
  posted->work();
  return G_SOURCE_REMOVE;
}

bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

GtkDisplay* GtkDisplay::Open() {
  static GtkDisplay* const display = [] {
    static GtkDisplay instance;
    return DisplayNamed() && instance.Start() ? &instance : nullptr;
  }();
  return display;
}

bool GtkDisplay::Start() {
  std::mutex mutex;
  std::condition_variable started;
  bool answered = false;
  bool opened = false;
  // The thread is detached: the main loop runs until the process ends, and GTK offers no way to
  // shut down and start again.
  std::thread([&] {
    const bool ok = gtk_init_check(nullptr, nullptr) != FALSE;
    {
      std::lock_guard guard(mutex);
      g_displayThreadId = std::this_thread::get_id();
      opened = ok;
      answered = true;
    }
    started.notify_one();
    if (ok) {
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
      std::lock_guard guard(mutex);
      finished = true;
    }
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

void GtkDisplay::Post(std::function<void()> work) {
  // An idle source always queues, even on the display thread itself, so posted work keeps its order.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPostedWork, new PostedWork{std::move(work)}, nullptr);
}

bool GtkDisplay::OnDisplayThread() const {
  return std::this_thread::get_id() == g_displayThreadId;
}

}  // namespace orrin::kit::gtk
