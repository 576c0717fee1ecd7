#include "kit/gtk/GtkBackend.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "base/CSdkLogger.h"
#include "base/Mutex.h"
#include "base/Text.h"
#include "kit/HeadlessBackend.h"
#include "kit/IBrowserPeer.h"
#include "kit/MessageApi.h"
#include "kit/ModalLoop.h"
#include "kit/PaintManager.h"
#include "kit/RichEdit.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/GtkChildLayer.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WebKitBrowserPeer.h"

namespace orrin::kit::gtk {

namespace {

constexpr WPARAM kLeftButtonDown = 0x0001;  // MK_LBUTTON
constexpr WPARAM kEscapeKey = 0x1B;         // VK_ESCAPE

// A rich edit as its entry shows it, read on the window's thread after a paint.
struct EntryState {
  const RichEdit* key = nullptr;  // identifies the control; only compared, never followed off its thread
  RECT rect{};
  std::wstring text;
  bool pushText = false;  // the window changed the text itself: the entry takes it over
  std::wstring hint;
  int limit = 0;
  bool password = false;
  wchar_t mask = L'*';
  bool wantTab = false;
  bool readOnly = false;
  bool focused = false;
  uint32_t background = 0xFFFFFF;
  uint32_t textColor = 0x000000;
  RECT padding{};  // the field's text padding, so typed text starts where the kit draws it
  FontInfo font;
};

// The GTK side of one kit window.
struct Peer {
  HWND hwnd = nullptr;

  // Display thread only.
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* layer = nullptr;  // GtkFixed for native children
  std::map<const RichEdit*, GtkWidget*> entries;
  std::deque<POINT> reportedMoves;  // positions told to the kit that it has not echoed yet
  POINT position{};                 // where the peer was last placed or reported
  guint32 lastPressTime = GDK_CURRENT_TIME;
  bool buttonDown = false;
  bool iconified = false;
  bool settingEntry = false;  // an entry's text is being set from the kit: no copy back
  const RichEdit* kitFocus = nullptr;  // the field the kit had focused at the last sync

  std::atomic<int> scale{1};

  base::Mutex mutex;
  SurfacePtr frame ORRIN_GUARDED_BY(mutex);
  // What each rich edit's text was when the kit and its entry last agreed (window thread's view).
  std::map<const RichEdit*, std::wstring> agreed ORRIN_GUARDED_BY(mutex);
};

struct MessageBoxState {
  OpenMessageBox box;
  HWND host = nullptr;
  GtkWidget* dialog = nullptr;  // display thread only
  bool answered = false;        // display thread only
};

// The stand-in window a message box's modal loop runs on: hidden, no peer, closes on WM_CLOSE.
class MessageBoxHost final : public IWindowProc {
 public:
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

base::Mutex g_peersMutex;
std::map<HWND, std::shared_ptr<Peer>> g_peers ORRIN_GUARDED_BY(g_peersMutex);

std::shared_ptr<Peer> FindPeer(HWND window) {
  base::MutexLock lock(g_peersMutex);
  auto it = g_peers.find(window);
  return it != g_peers.end() ? it->second : nullptr;
}

std::string Utf8(std::wstring_view text) { return base::WideToUtf8(text); }
std::wstring Wide(const char* text) { return base::Utf8ToWide(text != nullptr ? text : ""); }

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageW(window, message, wParam, lParam);
}

// --- input, display thread ---------------------------------------------------------------------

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
      PostToWindow(peer->hwnd, WM_KEYDOWN, kEscapeKey, 0);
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
  base::MutexLock lock(peer->mutex);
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

// --- entries, display thread -------------------------------------------------------------------

struct EntryLink {
  HWND hwnd;
  const RichEdit* key;
  Peer* peer;
};

// Runs on the window's thread: the control behind `key`, if it is still in the window's tree.
RichEdit* FindRichEdit(HWND hwnd, const RichEdit* key) {
  PaintManager* manager = GetWindowPaintManager(hwnd);
  if (manager == nullptr || manager->GetRoot() == nullptr) {
    return nullptr;
  }
  RichEdit* found = nullptr;
  manager->GetRoot()->ForEach([&](Control& control) {
    if (&control == key) {
      found = AsRichEdit(control);
    }
  });
  return found;
}

void OnEntryChanged(GtkEditable* editable, gpointer data) {
  auto* link = static_cast<EntryLink*>(data);
  if (link->peer->settingEntry) {
    return;
  }
  std::wstring text = Wide(gtk_entry_get_text(GTK_ENTRY(editable)));
  const HWND hwnd = link->hwnd;
  const RichEdit* key = link->key;
  auto peer = FindPeer(hwnd);
  (void)PostTaskToWindowThread(hwnd, [hwnd, key, peer, text = std::move(text)] {
    RichEdit* edit = FindRichEdit(hwnd, key);
    if (edit == nullptr) {
      return;
    }
    if (peer) {
      base::MutexLock lock(peer->mutex);
      peer->agreed[key] = text;
    }
    edit->TakeEntryText(text);
  });
}

gboolean OnEntryFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  auto* link = static_cast<EntryLink*>(data);
  const HWND hwnd = link->hwnd;
  const RichEdit* key = link->key;
  (void)PostTaskToWindowThread(hwnd, [hwnd, key] {
    if (RichEdit* edit = FindRichEdit(hwnd, key); edit != nullptr && edit->GetManager() != nullptr) {
      edit->GetManager()->SetFocus(edit);
    }
  });
  return FALSE;
}

void OnEntryActivate(GtkEntry*, gpointer data) {
  auto* link = static_cast<EntryLink*>(data);
  // Enter in a field: the window's own handling of the key (a login window logs in).
  PostToWindow(link->hwnd, WM_CHAR, L'\r', 0);
}

gboolean OnEntryKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* link = static_cast<EntryLink*>(data);
  if (event->keyval == GDK_KEY_Tab && g_object_get_data(G_OBJECT(widget), "orrin-want-tab") != nullptr) {
    gint position = gtk_editable_get_position(GTK_EDITABLE(widget));
    gtk_editable_insert_text(GTK_EDITABLE(widget), "\t", 1, &position);
    gtk_editable_set_position(GTK_EDITABLE(widget), position);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Escape) {
    PostToWindow(link->hwnd, WM_KEYDOWN, kEscapeKey, 0);
    return TRUE;
  }
  return FALSE;
}

std::string ColorCss(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
  return text;
}

void StyleEntry(GtkWidget* entry, const EntryState& state) {
  auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(entry), "orrin-css"));
  if (provider == nullptr) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(entry), "orrin-css", provider, g_object_unref);
  }
  std::string family = Utf8(state.font.name);
  family = (family.empty() ? std::string() : "\"" + family + "\", ") + "\"Noto Sans CJK SC\", sans-serif";
  const std::string css = "entry { border: none; box-shadow: none; outline: none; border-radius: 0; min-height: 0; "
                          "padding: 0 " + std::to_string(std::max(state.padding.right, 0)) + "px 0 " +
                          std::to_string(std::max(state.padding.left, 0)) + "px; margin: 0; background: " +
                          ColorCss(state.background) + "; background-image: none; color: " +
                          ColorCss(state.textColor) + "; font-family: " + family +
                          "; font-size: " + std::to_string(std::max(state.font.size, 1)) + "px; }";
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

void ApplyEntries(Peer& peer, const std::vector<EntryState>& states) {
  if (peer.layer == nullptr) {
    return;
  }
  std::map<const RichEdit*, GtkWidget*> kept;
  const RichEdit* focused = nullptr;
  for (const EntryState& state : states) {
    GtkWidget* entry = nullptr;
    if (auto it = peer.entries.find(state.key); it != peer.entries.end()) {
      entry = it->second;
      peer.entries.erase(it);
    } else {
      entry = gtk_entry_new();
      gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
      gtk_widget_set_no_show_all(entry, TRUE);
      auto* link = new EntryLink{peer.hwnd, state.key, &peer};
      g_object_set_data_full(G_OBJECT(entry), "orrin-link", link, [](gpointer p) { delete static_cast<EntryLink*>(p); });
      g_signal_connect(entry, "changed", G_CALLBACK(OnEntryChanged), link);
      g_signal_connect(entry, "focus-in-event", G_CALLBACK(OnEntryFocusIn), link);
      g_signal_connect(entry, "activate", G_CALLBACK(OnEntryActivate), link);
      g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEntryKeyPress), link);
      gtk_fixed_put(GTK_FIXED(peer.layer), entry, state.rect.left, state.rect.top);
      // The kit's text is where the entry starts.
      peer.settingEntry = true;
      gtk_entry_set_text(GTK_ENTRY(entry), Utf8(state.text).c_str());
      peer.settingEntry = false;
    }
    gtk_fixed_move(GTK_FIXED(peer.layer), entry, state.rect.left, state.rect.top);
    gtk_widget_set_size_request(entry, Width(state.rect), Height(state.rect));
    gtk_entry_set_max_length(GTK_ENTRY(entry), state.limit > 0 && state.limit < 65536 ? state.limit : 0);
    gtk_entry_set_visibility(GTK_ENTRY(entry), state.password ? FALSE : TRUE);
    if (state.password) {
      gtk_entry_set_invisible_char(GTK_ENTRY(entry), static_cast<gunichar>(state.mask));
    }
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), state.hint.empty() ? nullptr : Utf8(state.hint).c_str());
    gtk_editable_set_editable(GTK_EDITABLE(entry), state.readOnly ? FALSE : TRUE);
    g_object_set_data(G_OBJECT(entry), "orrin-want-tab", state.wantTab ? entry : nullptr);
    StyleEntry(entry, state);
    if (state.pushText && Wide(gtk_entry_get_text(GTK_ENTRY(entry))) != state.text) {
      peer.settingEntry = true;
      gtk_entry_set_text(GTK_ENTRY(entry), Utf8(state.text).c_str());
      peer.settingEntry = false;
    }
    gtk_widget_show(entry);
    // The kit moved its focus to this field (Tab, or the window chose it): the entry takes the
    // keyboard. Only on a change, so a click into another entry is not undone by a paint that
    // ran before the kit heard of it.
    if (state.focused && peer.kitFocus != state.key) {
      gtk_widget_grab_focus(entry);
    }
    if (state.focused) {
      focused = state.key;
    }
    kept.emplace(state.key, entry);
  }
  // Rich edits that are gone or hidden.
  for (auto& [key, entry] : peer.entries) {
    gtk_widget_destroy(entry);
  }
  peer.entries = std::move(kept);
  peer.kitFocus = focused;
}

// Window thread: reads the window's visible rich edits for their entries.
std::vector<EntryState> ReadEntries(HWND hwnd, Peer& peer) {
  std::vector<EntryState> states;
  PaintManager* manager = GetWindowPaintManager(hwnd);
  if (manager == nullptr || manager->GetRoot() == nullptr) {
    return states;
  }
  base::MutexLock lock(peer.mutex);
  std::map<const RichEdit*, std::wstring> agreed;
  manager->GetRoot()->ForEach([&](Control& control) {
    auto* edit = AsRichEdit(control);
    if (edit == nullptr || !edit->IsVisible() || IsEmpty(edit->GetPos())) {
      return;
    }
    EntryState state;
    state.key = edit;
    state.rect = edit->GetPos();
    state.padding = edit->GetTextPadding();
    state.text = edit->GetText();
    auto it = peer.agreed.find(edit);
    state.pushText = it == peer.agreed.end() || it->second != state.text;
    agreed[edit] = state.text;
    state.hint = edit->GetHintText();
    state.limit = edit->GetLimitText();
    state.password = edit->IsPasswordMode();
    state.mask = edit->GetPasswordChar();
    state.wantTab = edit->IsWantTab();
    state.readOnly = edit->IsReadOnly() || !edit->IsEnabled();
    state.focused = edit->IsFocused();
    const CharFormat& format = edit->GetDefaultCharFormat();
    state.background = format.backColor.value_or(0xFFFFFF);
    state.textColor = format.textColor.value_or(edit->GetTextColor() & 0xFFFFFFu);
    const FontInfo* font = manager->GetFontInfo(edit->GetFont());
    state.font = font != nullptr ? *font : manager->GetDefaultFont();
    if (format.faceName) {
      state.font.name = *format.faceName;
    }
    if (format.size) {
      state.font.size = *format.size;
    }
    states.push_back(std::move(state));
  });
  peer.agreed = std::move(agreed);
  return states;
}

// --- window peers, display thread --------------------------------------------------------------

void BuildPeer(const std::shared_ptr<Peer>& peer) {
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

  Peer* raw = peer.get();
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
  peer->window = window;
  peer->area = area;
  peer->layer = layer;
  gtk_widget_realize(window);
  peer->scale.store(std::max(1, gtk_widget_get_scale_factor(window)));
}

// Without a compositor an RGBA window shows black where it draws nothing. There the window is cut
// to the pixels it drew, so shadows and rounded corners show what lies behind, and a window that
// draws nothing at all (the background window over a game) is not seen.
void ShapeToFrame(Peer& peer) {
  if (peer.window == nullptr || gdk_screen_is_composited(gtk_widget_get_screen(peer.window))) {
    return;
  }
  cairo_region_t* region = nullptr;
  {
    base::MutexLock lock(peer.mutex);
    if (!peer.frame) {
      return;
    }
    region = gdk_cairo_region_create_from_surface(peer.frame.get());
  }
  gtk_widget_shape_combine_region(peer.window, region);
  cairo_region_destroy(region);
}

// An X11 window the kit did not create (a game's window handed over as its handle): null on
// another display server or for a handle that names no window.
GdkWindow* ForeignWindow(HWND handle) {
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

void ApplyState(Peer& peer) {
  if (peer.window == nullptr) {
    return;
  }
  const auto info = GetWindowInfo(peer.hwnd);
  if (!info) {
    return;
  }
  GtkWindow* window = GTK_WINDOW(peer.window);
  const std::string title = Utf8(info->title);
  gtk_window_set_title(window, title.c_str());
  const bool tool = (info->exStyle & WS_EX_TOOLWINDOW) != 0;
  gtk_window_set_skip_taskbar_hint(window, tool ? TRUE : FALSE);
  gtk_window_set_keep_above(window, (info->exStyle & WS_EX_TOPMOST) != 0 ? TRUE : FALSE);
  if (info->owner != nullptr) {
    if (auto owner = FindPeer(info->owner); owner && owner->window != nullptr) {
      gtk_window_set_transient_for(window, GTK_WINDOW(owner->window));
    } else if (!IsWindow(info->owner)) {
      // Owned by the game's own window: kept above it where the window manager allows.
      if (GdkWindow* foreign = ForeignWindow(info->owner); foreign != nullptr) {
        gdk_window_set_transient_for(gtk_widget_get_window(peer.window), foreign);
        g_object_unref(foreign);
      }
    }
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

void DestroyPeer(Peer& peer) {
  for (auto& [key, entry] : peer.entries) {
    gtk_widget_destroy(entry);
  }
  peer.entries.clear();
  if (peer.window != nullptr) {
    gtk_widget_destroy(peer.window);
  }
  peer.window = nullptr;
  peer.area = nullptr;
  peer.layer = nullptr;
}

int AnswerOf(int response, UINT type) {
  switch (response) {
    case GTK_RESPONSE_OK:
      return IDOK;
    case GTK_RESPONSE_YES:
      return IDYES;
    case GTK_RESPONSE_NO:
      return IDNO;
    case GTK_RESPONSE_CANCEL:
      return IDCANCEL;
    default:
      // Closed from the desktop or with Escape: the box's cancelling answer.
      return response >= 0 ? response : HeadlessBackend::DefaultAnswer(type);
  }
}

}  // namespace

struct GtkBackend::Impl {
  mutable base::Mutex mutex;
  std::vector<std::shared_ptr<MessageBoxState>> boxes ORRIN_GUARDED_BY(mutex);
  mutable std::optional<SIZE> screen ORRIN_GUARDED_BY(mutex);
};

GtkBackend::GtkBackend(GtkDisplay& display) : display_(display), impl_(std::make_unique<Impl>()) {}

GtkBackend::~GtkBackend() = default;

SIZE GtkBackend::ScreenSize() const {
  {
    base::MutexLock lock(impl_->mutex);
    if (impl_->screen) {
      return *impl_->screen;
    }
  }
  SIZE size{1920, 1080};
  display_.Invoke([&size] {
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
  });
  base::MutexLock lock(impl_->mutex);
  impl_->screen = size;
  return size;
}

void GtkBackend::WindowCreated(HWND window) {
  const auto info = GetWindowInfo(window);
  if (info && info->className == kMessageBoxHostClass) {
    return;  // the message box is the dialog; its stand-in stays invisible
  }
  auto peer = std::make_shared<Peer>();
  peer->hwnd = window;
  {
    base::MutexLock lock(g_peersMutex);
    g_peers[window] = peer;
  }
  display_.Post([peer] {
    BuildPeer(peer);
    ApplyState(*peer);
  });
}

void GtkBackend::WindowChanged(HWND window) {
  auto peer = FindPeer(window);
  if (!peer) {
    return;
  }
  display_.Post([peer] { ApplyState(*peer); });
}

void GtkBackend::WindowDestroyed(HWND window) {
  std::shared_ptr<Peer> peer;
  {
    base::MutexLock lock(g_peersMutex);
    auto it = g_peers.find(window);
    if (it == g_peers.end()) {
      return;
    }
    peer = std::move(it->second);
    g_peers.erase(it);
  }
  // The peer lives until its widgets are gone: their signal handlers point at it.
  display_.Post([peer] { DestroyPeer(*peer); });
}

std::unique_ptr<IPainter> GtkBackend::BeginPaint(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  auto peer = FindPeer(window);
  const int scale = peer ? peer->scale.load() : 1;
  GtkDisplay* display = &display_;
  return std::make_unique<CairoPainter>(MakeFrame(Width(client), Height(client), scale),
                                        [peer, window, display](SurfacePtr frame) {
                                          if (!peer) {
                                            return;
                                          }
                                          {
                                            base::MutexLock lock(peer->mutex);
                                            peer->frame = std::move(frame);
                                          }
                                          auto entries = std::make_shared<std::vector<EntryState>>(
                                              ReadEntries(window, *peer));
                                          display->Post([peer, entries] {
                                            ApplyEntries(*peer, *entries);
                                            if (peer->area != nullptr) {
                                              ShapeToFrame(*peer);
                                              gtk_widget_queue_draw(peer->area);
                                            }
                                          });
                                        });
}

bool GtkBackend::ForeignWindowRect(HWND window, RECT& rect) const {
  bool found = false;
  display_.Invoke([&] {
    GdkWindow* foreign = ForeignWindow(window);
    if (foreign == nullptr) {
      return;
    }
    int x = 0;
    int y = 0;
    gdk_window_get_origin(foreign, &x, &y);
    rect = RECT{x, y, x + gdk_window_get_width(foreign), y + gdk_window_get_height(foreign)};
    found = true;
    g_object_unref(foreign);
  });
  return found;
}

SIZE GtkBackend::MeasureText(std::wstring_view text, const FontInfo& font) const {
  return MeasureTextWithPango(text, font);
}

void GtkBackend::BeginMoveDrag(HWND window, POINT screenPoint) {
  auto peer = FindPeer(window);
  if (!peer) {
    return;
  }
  display_.Post([peer, screenPoint] {
    // Only while the button that pressed is still down: a drag started after the release would
    // hold the pointer until the next click.
    if (peer->window == nullptr || !peer->buttonDown) {
      return;
    }
    peer->buttonDown = false;
    gtk_window_begin_move_drag(GTK_WINDOW(peer->window), 1, screenPoint.x, screenPoint.y, peer->lastPressTime);
  });
}

void GtkBackend::ShowToolTip(HWND window, std::wstring_view text) {
  auto peer = FindPeer(window);
  if (!peer) {
    return;
  }
  // GTK shows it after the usual hover delay beside the pointer, and hides it when it moves on.
  display_.Post([peer, text = Utf8(text)] {
    if (peer->area != nullptr) {
      gtk_widget_set_tooltip_text(peer->area, text.empty() ? nullptr : text.c_str());
    }
  });
}

int GtkBackend::ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  auto state = std::make_shared<MessageBoxState>();
  state->box = OpenMessageBox{owner, std::wstring(text), std::wstring(caption), type};
  MessageBoxHost hostProc;
  WindowCreateParams params;
  params.owner = IsWindow(owner) ? owner : nullptr;
  params.className = std::wstring(kMessageBoxHostClass);
  params.title = std::wstring(caption);
  params.style = WS_POPUP;
  const HWND host = CreateNativeWindow(params, hostProc);
  if (host == nullptr) {
    SDK_LOG_ERROR("Message box \"%s\" could not be shown: %s", Utf8(caption).c_str(), LastWindowError().c_str());
    return HeadlessBackend::DefaultAnswer(type);
  }
  state->host = host;
  {
    base::MutexLock lock(impl_->mutex);
    impl_->boxes.push_back(state);
  }
  auto ownerPeer = FindPeer(owner);
  display_.Post([state, ownerPeer] {
    GtkButtonsType buttons = GTK_BUTTONS_OK;
    switch (state->box.type & MB_TYPEMASK) {
      case MB_OKCANCEL:
        buttons = GTK_BUTTONS_OK_CANCEL;
        break;
      case MB_YESNO:
        buttons = GTK_BUTTONS_YES_NO;
        break;
      default:
        break;
    }
    GtkMessageType kind = GTK_MESSAGE_INFO;
    switch (state->box.type & MB_ICONMASK) {
      case MB_ICONERROR:
        kind = GTK_MESSAGE_ERROR;
        break;
      case MB_ICONWARNING:
        kind = GTK_MESSAGE_WARNING;
        break;
      case MB_ICONQUESTION:
        kind = GTK_MESSAGE_QUESTION;
        break;
      default:
        break;
    }
    GtkWindow* parent = ownerPeer && ownerPeer->window != nullptr ? GTK_WINDOW(ownerPeer->window) : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, kind, buttons, "%s",
                                               Utf8(state->box.text).c_str());
    if ((state->box.type & MB_TYPEMASK) == MB_YESNOCANCEL) {
      gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, "_Cancel",
                             GTK_RESPONSE_CANCEL, nullptr);
    }
    gtk_window_set_title(GTK_WINDOW(dialog), Utf8(state->box.caption).c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    // Marks the box as drawn once, for pictures of it.
    g_signal_connect_after(dialog, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer) -> gboolean {
                             g_object_set_data(G_OBJECT(widget), "orrin-drawn", widget);
                             return FALSE;
                           }),
                           nullptr);
    state->dialog = dialog;
    auto* held = new std::shared_ptr<MessageBoxState>(state);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
          auto& box = *static_cast<std::shared_ptr<MessageBoxState>*>(data);
          if (box->answered) {
            return;
          }
          box->answered = true;
          // The answer ends the modal loop on the caller's thread.
          PostMessageW(box->host, WM_CLOSE, static_cast<WPARAM>(AnswerOf(response, box->box.type)), 0);
          GtkWidget* widget = box->dialog;
          box->dialog = nullptr;
          gtk_widget_destroy(widget);
        }),
        held, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<MessageBoxState>*>(data); },
        GConnectFlags{});
    gtk_widget_show_all(dialog);
  });
  const UINT_PTR answer = RunModalLoop(host);
  if (IsWindow(host)) {
    // The loop ended without an answer (WM_QUIT): the box goes with its stand-in.
    DestroyWindow(host);
  }
  display_.Post([state] {
    if (state->dialog != nullptr) {
      state->answered = true;
      GtkWidget* widget = state->dialog;
      state->dialog = nullptr;
      gtk_widget_destroy(widget);
    }
  });
  {
    base::MutexLock lock(impl_->mutex);
    std::erase(impl_->boxes, state);
  }
  const int result = answer != 0 ? static_cast<int>(answer) : HeadlessBackend::DefaultAnswer(type);
  SDK_LOG_INFO("Message box \"%s\" answered %d", Utf8(caption).c_str(), result);
  return result;
}

std::vector<OpenMessageBox> GtkBackend::OpenMessageBoxes() const {
  base::MutexLock lock(impl_->mutex);
  std::vector<OpenMessageBox> open;
  for (const auto& state : impl_->boxes) {
    open.push_back(state->box);
  }
  return open;
}

bool GtkBackend::AnswerMessageBox(int answer) {
  std::shared_ptr<MessageBoxState> state;
  {
    base::MutexLock lock(impl_->mutex);
    if (impl_->boxes.empty()) {
      return false;
    }
    state = impl_->boxes.front();
  }
  GtkResponseType response = GTK_RESPONSE_OK;
  switch (answer) {
    case IDCANCEL:
      response = GTK_RESPONSE_CANCEL;
      break;
    case IDYES:
      response = GTK_RESPONSE_YES;
      break;
    case IDNO:
      response = GTK_RESPONSE_NO;
      break;
    default:
      break;
  }
  bool answered = false;
  display_.Invoke([&] {
    if (state->dialog != nullptr) {
      gtk_dialog_response(GTK_DIALOG(state->dialog), response);
      answered = true;
    }
  });
  return answered;
}

std::unique_ptr<IBrowserPeer> GtkBackend::CreateBrowserPeer(Browser& control) {
  std::unique_ptr<IBrowserPeer> engine = CreateWebKitBrowserPeer(control);
  // Without a web engine in this build, pages load as they do headless (nothing is shown of them).
  if (engine) {
    return engine;
  }
  return CreateHeadlessBrowserPeer(control);
}

SurfacePtr GtkBackend::LastFrame(HWND window) const {
  auto peer = FindPeer(window);
  if (!peer) {
    return nullptr;
  }
  base::MutexLock lock(peer->mutex);
  return peer->frame ? SurfacePtr(cairo_surface_reference(peer->frame.get())) : nullptr;
}

std::vector<ShownEntry> GtkBackend::EntriesOf(HWND window) const {
  std::vector<ShownEntry> shown;
  auto peer = FindPeer(window);
  if (!peer) {
    return shown;
  }
  display_.Invoke([&] {
    for (const auto& [key, widget] : peer->entries) {
      GtkEntry* entry = GTK_ENTRY(widget);
      ShownEntry state;
      int x = 0;
      int y = 0;
      gtk_container_child_get(GTK_CONTAINER(peer->layer), widget, "x", &x, "y", &y, nullptr);
      int width = 0;
      int height = 0;
      gtk_widget_get_size_request(widget, &width, &height);
      state.rect = RECT{x, y, x + width, y + height};
      state.text = Wide(gtk_entry_get_text(entry));
      state.hint = Wide(gtk_entry_get_placeholder_text(entry));
      state.maxLength = gtk_entry_get_max_length(entry);
      state.masked = gtk_entry_get_visibility(entry) == FALSE;
      state.mask = static_cast<wchar_t>(gtk_entry_get_invisible_char(entry));
      state.editable = gtk_editable_get_editable(GTK_EDITABLE(entry)) != FALSE;
      state.wantsTab = g_object_get_data(G_OBJECT(widget), "orrin-want-tab") != nullptr;
      state.visible = gtk_widget_get_visible(widget) != FALSE;
      shown.push_back(std::move(state));
    }
  });
  return shown;
}

bool GtkBackend::IsOnScreen(HWND window) const {
  auto peer = FindPeer(window);
  if (!peer) {
    return false;
  }
  bool mapped = false;
  display_.Invoke([&] {
    mapped = peer->window != nullptr && gtk_widget_get_mapped(peer->window) &&
             gdk_window_is_viewable(gtk_widget_get_window(peer->window));
  });
  return mapped;
}

namespace {

// Display thread: `widget`'s window as the X server shows it.
SurfacePtr CaptureWidget(GtkWidget* widget) {
  if (widget == nullptr || !gtk_widget_get_mapped(widget)) {
    return nullptr;
  }
  SurfacePtr captured;
  {
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    const int width = gdk_window_get_width(gdkWindow);
    const int height = gdk_window_get_height(gdkWindow);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, width, height);
    if (pixbuf != nullptr) {
      captured.reset(gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr));
      g_object_unref(pixbuf);
    }
  }
  return captured;
}

}  // namespace

SurfacePtr GtkBackend::CaptureFromScreen(HWND window) const {
  auto peer = FindPeer(window);
  if (!peer) {
    return nullptr;
  }
  SurfacePtr captured;
  display_.Invoke([&] { captured = CaptureWidget(peer->window); });
  return captured;
}

SurfacePtr GtkBackend::CaptureMessageBox() const {
  std::shared_ptr<MessageBoxState> state;
  {
    base::MutexLock lock(impl_->mutex);
    if (impl_->boxes.empty()) {
      return nullptr;
    }
    state = impl_->boxes.front();
  }
  SurfacePtr captured;
  display_.Invoke([&] {
    if (state->dialog != nullptr && g_object_get_data(G_OBJECT(state->dialog), "orrin-drawn") != nullptr) {
      captured = CaptureWidget(state->dialog);
    }
  });
  return captured;
}

GtkFixed* ChildLayerOf(HWND window) {
  auto peer = FindPeer(window);
  return peer && peer->layer != nullptr ? GTK_FIXED(peer->layer) : nullptr;
}

}  // namespace orrin::kit::gtk
