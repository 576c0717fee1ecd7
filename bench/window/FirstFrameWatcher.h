#pragma once
// Watches the X server for the first frame a program presents: every top-level window created
// after Arm() gets a damage record, and a window counts as drawn once its pixels, read back from
// the server after a damage report, hold at least two distinct colours and it is at least
// `minWidth` x `minHeight` (a cleared or background-only surface is not a frame yet; a small helper
// window is not the one measured). The time is that of the damage report which preceded the
// read-back that qualified, on the steady clock, so it compares with times taken in other
// processes on the same machine.
//
// Threading: one thread owns a watcher; it talks to the X server only inside its calls.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace orrin::bench {

struct DrawnWindow {
  std::chrono::steady_clock::time_point at;
  int width = 0;
  int height = 0;
};

class FirstFrameWatcher {
 public:
  // Opens the display named by DISPLAY; Ok() tells whether it and the DAMAGE extension are there.
  FirstFrameWatcher();
  ~FirstFrameWatcher();
  FirstFrameWatcher(const FirstFrameWatcher&) = delete;
  FirstFrameWatcher& operator=(const FirstFrameWatcher&) = delete;

  [[nodiscard]] bool Ok() const { return display_ != nullptr && damageEvent_ >= 0; }
  [[nodiscard]] const std::string& Error() const { return error_; }

  // Forgets the windows seen so far; windows created from now on are watched.
  void Arm();
  // Waits until a watched window is drawn as described above, or `timeout` passes.
  [[nodiscard]] std::optional<DrawnWindow> WaitForFrame(int minWidth, int minHeight, std::chrono::milliseconds timeout);

 private:
  void Watch(Window window);
  bool Qualifies(Window window, int minWidth, int minHeight, DrawnWindow& drawn);
  void ForgetAll();

  Display* display_ = nullptr;
  int damageEvent_ = -1;
  std::string error_;
  std::map<Window, Damage> watched_;
};

}  // namespace orrin::bench
