#pragma once
// The one thread that runs GTK's main loop for the whole process. Every GTK and WebKitGTK call is
// made on it: the kit's window threads hand work over with Invoke (waits) or Post (returns at
// once). GTK is initialised on that thread the first time Open succeeds; a process without a
// display gets null and stays headless.
//
// Threading: Open, Invoke, Post, OnDisplayThread and CheckDisplayThread may be called from any thread. The display
// thread lives until the process ends: GTK cannot be initialised twice, so it is never stopped.

#include <functional>

#include "kit/WindowTypes.h"

namespace orrin::kit::gtk {

class GtkDisplay {
 public:
  // The display, opened on first use; null when GTK cannot open one (no DISPLAY/WAYLAND_DISPLAY,
  // or the server refused). The answer of the first call is kept. The first call's `startWork`
  // runs on the display thread once GTK has started, before any posted work (later calls' is
  // dropped): the warm-up readies GTK's first-window costs there ahead of the first window.
  static GtkDisplay* Open(std::function<void()> startWork = nullptr);

  // Runs `work` on the display thread and returns when it has run; runs it at once when called on
  // the display thread itself.
  void Invoke(const std::function<void()>& work);
  // Queues `work` for the display thread, in order with the other posted and invoked work.
  void Post(std::function<void()> work);

  // The size of the primary monitor (else the first one), measured as GTK started: asking the
  // display thread later would wait behind whatever it is building.
  [[nodiscard]] SIZE ScreenSize() const;

  [[nodiscard]] bool OnDisplayThread() const;
  // Stops the process, with an ERROR log line naming `operation`, when called off the display
  // thread: GTK is not thread-safe, so such a call is a data race on the widgets. In every build.
  static void CheckDisplayThread(const char* operation);

  GtkDisplay(const GtkDisplay&) = delete;
  GtkDisplay& operator=(const GtkDisplay&) = delete;

 private:
  GtkDisplay() = default;
  bool Start(std::function<void()> startWork);
};

}  // namespace orrin::kit::gtk
