/*
 * Keeps one X connection that listens for windows created directly under the root window and gives
 * each a DAMAGE record; each damage report triggers a read-back of that window's pixels, and the
 * first viewable window of the asked size holding two colours ends the wait. Arm must come before
 * the measured program creates its windows, since only CreateNotify events read afterwards are
 * watched. The installed error handler silences every X error, so requests on vanished windows
 * simply fail.
 */
#include "FirstFrameWatcher.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <cstdint>

namespace orrin::bench {

namespace {

// Watched windows come and go on their own; a request about one that is gone is not an error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Returns true as soon as any pixel differs from the top-left one; an image with no differing
// pixel counts as not drawn.
bool TwoColours(XImage* image) {
  // For depth 24 this is 0xFFFFFF, so the unused top byte of a 32-bit pixel cannot pass for a
  // second colour; depth 32 or more keeps every bit and avoids shifting by 32.
  const uint32_t mask = image->depth >= 32 ? 0xFFFFFFFFu : ((1u << image->depth) - 1u);
  if (image->bits_per_pixel != 32) {
    const unsigned long first = XGetPixel(image, 0, 0);
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        if (XGetPixel(image, x, y) != first) return true;
      }
    }
    return false;
  }
  // With 32-bit pixels the rows are read directly, stepping by bytes_per_line because rows may be
  // padded.
  const auto* row0 = reinterpret_cast<const uint32_t*>(image->data);
  const uint32_t first = row0[0] & mask;
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      if ((row[x] & mask) != first) return true;
    }
  }
  return false;
}

}  // namespace

FirstFrameWatcher::FirstFrameWatcher() {
  XSetErrorHandler(&IgnoreErrors);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    error_ = "no X display (DISPLAY unset or unreachable)";
    return;
  }
  int errorBase = 0;
  if (XDamageQueryExtension(display_, &damageEvent_, &errorBase) == False) {
    damageEvent_ = -1;
    error_ = "the X server has no DAMAGE extension";
    return;
  }
  // SubstructureNotify on the root delivers the CreateNotify events that WaitForFrame turns into
  // watched windows.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

FirstFrameWatcher::~FirstFrameWatcher() {
  if (display_ != nullptr) {
    ForgetAll();
    XCloseDisplay(display_);
  }
}

void FirstFrameWatcher::ForgetAll() {
  for (const auto& [window, damage] : watched_) XDamageDestroy(display_, damage);
  watched_.clear();
  XSync(display_, False);
}

void FirstFrameWatcher::Arm() {
  ForgetAll();
  // Discards events queued before arming so an earlier window's creation or damage is not counted.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
}

void FirstFrameWatcher::Watch(Window window) {
  // A window already watched keeps its one damage record.
  if (watched_.count(window) != 0) return;
  watched_.emplace(window, XDamageCreate(display_, window, XDamageReportNonEmpty));
}

bool FirstFrameWatcher::Qualifies(Window window, int minWidth, int minHeight, DrawnWindow& drawn) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable ||
      attributes.width < minWidth || attributes.height < minHeight) {
    return false;
  }
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const bool drawnNow = TwoColours(image);
  XDestroyImage(image);
  drawn.width = attributes.width;
  drawn.height = attributes.height;
  return drawnNow;
}

std::optional<DrawnWindow> FirstFrameWatcher::WaitForFrame(int minWidth, int minHeight,
                                                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      const auto at = std::chrono::steady_clock::now();
      if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_)) {
        Watch(event.xcreatewindow.window);
      } else if (event.type == damageEvent_ + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // Emptying the damage region lets a later draw of the same window report again, since
        // ReportNonEmpty reports only when the region stops being empty.
        XDamageSubtract(display_, notify.damage, None, None);
        // The time comes from when the event was read, so the read-back's cost is not counted.
        DrawnWindow drawn{at};
        if (Qualifies(notify.drawable, minWidth, minHeight, drawn)) return drawn;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    (void)poll(&connection, 1, static_cast<int>(left.count()));
  }
}

}  // namespace orrin::bench
