#include "kit/gtk/WindowPeer.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/Text.h"
#include "kit/MessageApi.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/GtkDisplay.h"

namespace orrin::kit::gtk {

namespace {

constexpr WPARAM kLeftButtonDown = 0x0001;  // MK_LBUTTON

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageW(window, message, wParam, lParam);
}

// --- input: GTK runs these on the display thread ---------------------------------------------

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
    return TRUE;
  }
  gtk_widget_grab_focus(widget);
  peer->lastPressTime = event->time;
  peer->buttonDown = true;
  PostToWindow(peer->hwnd, WM_LBUTTONDOWN, kLeftButtonDown,
               MakeLParam(static_cast<int>(event->x), static_cast<int>(event->y)));
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (event->button != 1) {
    return TRUE;
  }
  peer->buttonDown = false;
  PostToWindow(peer->hwnd, WM_LBUTTONUP, 0, MakeLParam(static_cast<int>(event->x), static_cast<int>(event->y)));
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  PostToWindow(peer->hwnd, WM_MOUSEMOVE, (event->state & GDK_BUTTON1_MASK) != 0 ? kLeftButtonDown : 0,
               MakeLParam(static_cast<int>(event->x), static_cast<int>(event->y)));
  return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (event->mode == GDK_CROSSING_NORMAL) {
    // The pointer left the window: far outside, so hover ends.
    PostToWindow(peer->hwnd, WM_MOUSEMOVE, 0, MakeLParam(-32000, -32000));
  }
  return FALSE;
}

// Keys no entry took: the window's keyboard handling (Tab moves the focus, Enter presses).
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      PostToWindow(peer->hwnd, WM_KEYDOWN, VK_RETURN, 0);
      PostToWindow(peer->hwnd, WM_CHAR, L'\r', 0);
      return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      PostToWindow(peer->hwnd, WM_CHAR, L'\t', 0);
      return TRUE;
    case GDK_KEY_BackSpace:
      PostToWindow(peer->hwnd, WM_KEYDOWN, VK_BACK, 0);
      PostToWindow(peer->hwnd, WM_CHAR, L'\b', 0);
      return TRUE;
    case GDK_KEY_Escape:
      PostToWindow(peer->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
      return TRUE;
    case GDK_KEY_space:
      PostToWindow(peer->hwnd, WM_KEYDOWN, VK_SPACE, 0);
      PostToWindow(peer->hwnd, WM_CHAR, L' ', 0);
      return TRUE;
    default:
      break;
  }
  const gunichar character = gdk_keyval_to_unicode(event->keyval);
  if (character >= 0x20 && character < 0x10000 && (event->state & GDK_CONTROL_MASK) == 0) {
    PostToWindow(peer->hwnd, WM_CHAR, static_cast<WPARAM>(character), 0);
    return TRUE;
  }
  return FALSE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  const POINT now{event->x, event->y};
  if (now == peer->position) {
    return FALSE;
  }
  // Moved by the window manager or a caption drag: the kit's rectangle follows.
  peer->position = now;
  peer->reportedMoves.push_back(now);
  const HWND hwnd = peer->hwnd;
  (void)PostTaskToWindowThread(hwnd, [hwnd, now] {
    RECT rect{};
    if (GetWindowRect(hwnd, &rect) && (rect.left != now.x || rect.top != now.y)) {
      MoveWindow(hwnd, now.x, now.y, Width(rect), Height(rect), false);
    }
  });
  return FALSE;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  platform::MutexLock lock(peer->mutex);
  if (peer->frame) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, peer->frame.get(), 0, 0);
    cairo_paint(cr);
  }
  return TRUE;
}

void OnScaleChanged(GObject*, GParamSpec*, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  peer->scale.store(std::max(1, gtk_widget_get_scale_factor(peer->window)));
  const HWND hwnd = peer->hwnd;
  (void)PostTaskToWindowThread(hwnd, [hwnd] { InvalidateRect(hwnd, nullptr, false); });
}

// Gives the peer's window to its owner: the owner's peer, or the game's own window.
void ApplyOwner(Peer& peer, HWND owner, const PeerTable& peers) {
  if (auto ownerPeer = peers.Find(owner); ownerPeer && ownerPeer->window != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(peer.window), GTK_WINDOW(ownerPeer->window));
  } else if (!IsWindow(owner)) {
    // Owned by the game's own window: kept above it where the window manager allows.
    if (GdkWindow* foreign = ForeignWindow(owner); foreign != nullptr) {
      gdk_window_set_transient_for(gtk_widget_get_window(peer.window), foreign);
      g_object_unref(foreign);
    }
  }
}

}  // namespace

// --- the peer table ----------------------------------------------------------------------------

void PeerTable::Add(std::shared_ptr<Peer> peer) {
  platform::MutexLock lock(mutex_);
  const HWND window = peer->hwnd;
  peers_[window] = std::move(peer);
}

std::shared_ptr<Peer> PeerTable::Find(HWND window) const {
  platform::MutexLock lock(mutex_);
  auto it = peers_.find(window);
  return it != peers_.end() ? it->second : nullptr;
}

std::shared_ptr<Peer> PeerTable::Remove(HWND window) {
  platform::MutexLock lock(mutex_);
  auto it = peers_.find(window);
  if (it == peers_.end()) {
    return nullptr;
  }
  std::shared_ptr<Peer> peer = std::move(it->second);
  peers_.erase(it);
  return peer;
}

// --- window peers, display thread --------------------------------------------------------------

namespace {

// A peer's widgets: an undecorated top-level window holding the drawing area with the layer of
// native children (GtkFixed) above it.
struct PeerWidgets {
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* layer = nullptr;
};

PeerWidgets MakePeerWidgets() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_app_paintable(window, TRUE);
  // Transparent where the skin draws nothing (shadows, rounded corners, the background window),
  // when the screen can compose.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)); visual != nullptr) {
    gtk_widget_set_visual(window, visual);
  }
  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_can_focus(area, TRUE);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK);
  GtkWidget* layer = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(overlay), area);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
  // The layer passes the pointer through where it has no child.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, TRUE);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  return PeerWidgets{window, area, layer};
}

}  // namespace

void WarmPeerWidgets(const FontInfo& entryFont) {
  GtkDisplay::CheckDisplayThread("WarmPeerWidgets");
  const PeerWidgets widgets = MakePeerWidgets();
  // Realized, never shown: nothing reaches the screen.
  gtk_widget_realize(widgets.window);
  WarmEntry(widgets.layer, entryFont);
  gtk_widget_destroy(widgets.window);
}

void BuildPeer(Peer& peer) {
  GtkDisplay::CheckDisplayThread("BuildPeer");
  const PeerWidgets widgets = MakePeerWidgets();
  GtkWidget* window = widgets.window;
  GtkWidget* area = widgets.area;
  GtkWidget* layer = widgets.layer;

  Peer* raw = &peer;
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), raw);
  g_signal_connect(area, "button-press-event", G_CALLBACK(OnButtonPress), raw);
  g_signal_connect(area, "button-release-event", G_CALLBACK(OnButtonRelease), raw);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), raw);
  g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnLeave), raw);
  g_signal_connect_after(window, "key-press-event", G_CALLBACK(OnKeyPress), raw);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), raw);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(OnScaleChanged), raw);
  // Closing from the desktop asks the window, as its own close button would.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     PostMessageW(static_cast<Peer*>(data)->hwnd, WM_CLOSE, 0, 0);
                     return TRUE;
                   }),
                   raw);
  peer.window = window;
  peer.area = area;
  peer.layer = layer;
  gtk_widget_realize(window);
  peer.scale.store(std::max(1, gtk_widget_get_scale_factor(window)));
}

// Without a compositor an RGBA window shows black where it draws nothing. There the window is cut
// to the pixels it drew, so shadows and rounded corners show what lies behind, and a window that
// draws nothing at all (the background window over a game) is not seen.
void ShapeToFrame(Peer& peer) {
  GtkDisplay::CheckDisplayThread("ShapeToFrame");
  if (peer.window == nullptr || gdk_screen_is_composited(gtk_widget_get_screen(peer.window))) {
    return;
  }
  cairo_region_t* region = nullptr;
  {
    platform::MutexLock lock(peer.mutex);
    if (!peer.frame) {
      return;
    }
    region = gdk_cairo_region_create_from_surface(peer.frame.get());
  }
  gtk_widget_shape_combine_region(peer.window, region);
  cairo_region_destroy(region);
}

GdkWindow* ForeignWindow(HWND handle) {
  GtkDisplay::CheckDisplayThread("ForeignWindow");
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || handle == nullptr) {
    return nullptr;
  }
  const auto xid = static_cast<Window>(reinterpret_cast<uintptr_t>(handle));
  gdk_x11_display_error_trap_push(display);
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, xid);
  gdk_x11_display_error_trap_pop_ignored(display);
  return window;
}

void ApplyState(Peer& peer, const PeerTable& peers) {
  GtkDisplay::CheckDisplayThread("ApplyState");
  if (peer.window == nullptr) {
    return;
  }
  const auto info = GetWindowInfo(peer.hwnd);
  if (!info) {
    return;
  }
  GtkWindow* window = GTK_WINDOW(peer.window);
  const std::string title = base::WideToUtf8(info->title);
  gtk_window_set_title(window, title.c_str());
  const bool tool = (info->exStyle & WS_EX_TOOLWINDOW) != 0;
  gtk_window_set_skip_taskbar_hint(window, tool ? TRUE : FALSE);
  gtk_window_set_keep_above(window, (info->exStyle & WS_EX_TOPMOST) != 0 ? TRUE : FALSE);
  if (info->owner != nullptr) {
    ApplyOwner(peer, info->owner, peers);
  }
  gtk_widget_set_size_request(peer.area, std::max(Width(info->rect), 1), std::max(Height(info->rect), 1));
  gtk_window_resize(window, std::max(Width(info->rect), 1), std::max(Height(info->rect), 1));
  const POINT wanted{info->rect.left, info->rect.top};
  auto echoed = std::find(peer.reportedMoves.begin(), peer.reportedMoves.end(), wanted);
  if (echoed != peer.reportedMoves.end()) {
    // The kit following a move the peer reported: the peer is already there (or further on).
    peer.reportedMoves.erase(peer.reportedMoves.begin(), echoed + 1);
  } else if (wanted != peer.position) {
    peer.reportedMoves.clear();
    peer.position = wanted;
    gtk_window_move(window, wanted.x, wanted.y);
  }
  gtk_widget_set_sensitive(peer.layer, info->enabled ? TRUE : FALSE);
  // A window of no size (the background window of a flow without a game window) has nothing to show.
  const bool sized = Width(info->rect) > 0 && Height(info->rect) > 0;
  if (info->visible && sized) {
    if (!gtk_widget_get_visible(peer.window)) {
      gtk_window_move(window, wanted.x, wanted.y);
      gtk_widget_show_all(peer.window);
    }
    if (info->minimized && !peer.iconified) {
      gtk_window_iconify(window);
      peer.iconified = true;
    } else if (!info->minimized && peer.iconified) {
      gtk_window_deiconify(window);
      peer.iconified = false;
    }
  } else if (gtk_widget_get_visible(peer.window)) {
    gtk_widget_hide(peer.window);
  }
}

void BeginPeerMoveDrag(Peer& peer, POINT screenPoint) {
  GtkDisplay::CheckDisplayThread("BeginPeerMoveDrag");
  // Only while the button that pressed is still down: a drag started after the release would
  // hold the pointer until the next click.
  if (peer.window == nullptr || !peer.buttonDown) {
    return;
  }
  peer.buttonDown = false;
  gtk_window_begin_move_drag(GTK_WINDOW(peer.window), 1, screenPoint.x, screenPoint.y, peer.lastPressTime);
}

void DestroyPeer(Peer& peer) {
  GtkDisplay::CheckDisplayThread("DestroyPeer");
  peer.entries.DestroyEntries();
  if (peer.window != nullptr) {
    gtk_widget_destroy(peer.window);
  }
  peer.window = nullptr;
  peer.area = nullptr;
  peer.layer = nullptr;
}

}  // namespace orrin::kit::gtk
