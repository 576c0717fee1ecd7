/*
 * Reads the GTK backend's state for the display tests: message boxes from the backend's box list,
 * and entries, frames and on-screen state of windows through the peer table. Work that touches
 * widgets runs on the display thread through Display().Invoke, which the caller waits on, so
 * lambdas capture locals by reference. Only LastFrame stays on the caller's thread, reading the
 * frame under the peer's mutex. Screen captures copy what the X server shows of a mapped widget
 * into a cairo surface.
 */
#include "kit/gtk/testing/DisplayObserver.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include "base/Text.h"
#include "kit/Backend.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/GtkBackend.h"
#include "kit/gtk/GtkBackendState.h"
#include "kit/gtk/GtkDisplay.h"

namespace orrin::kit::gtk {

namespace {

// A null string from GTK becomes an empty wide string instead of reaching the conversion.
std::wstring Wide(const char* text) { return base::Utf8ToWide(text != nullptr ? text : ""); }

// Display thread: `widget`'s window as the X server shows it.
SurfacePtr CaptureWidget(GtkWidget* widget) {
  GtkDisplay::CheckDisplayThread("CaptureWidget");
  // An unmapped widget has nothing on the screen, so callers get null for a hidden window.
  if (widget == nullptr || !gtk_widget_get_mapped(widget)) {
    return nullptr;
  }
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  const int width = gdk_window_get_width(gdkWindow);
  const int height = gdk_window_get_height(gdkWindow);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, width, height);
  if (pixbuf == nullptr) {
    return nullptr;
  }
  // The surface keeps its own copy of the pixels at scale 1, so the pixbuf is dropped right after.
  SurfacePtr captured(gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr));
  g_object_unref(pixbuf);
  return captured;
}

// Display thread: `widget`, an entry in `layer`, as the display shows it.
ShownEntry ShownEntryOf(GtkWidget* layer, GtkWidget* widget) {
  GtkDisplay::CheckDisplayThread("ShownEntryOf");
  GtkEntry* entry = GTK_ENTRY(widget);
  ShownEntry state;
  int x = 0;
  int y = 0;
  // The position comes from the GtkFixed's child properties and the size from the size request,
  // not the allocation: x 10, y 20 with a 100x24 request gives {10, 20, 110, 44}.
  gtk_container_child_get(GTK_CONTAINER(layer), widget, "x", &x, "y", &y, nullptr);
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
  // Only the presence of the data on the widget counts, not its value.
  state.wantsTab = g_object_get_data(G_OBJECT(widget), "orrin-want-tab") != nullptr;
  state.visible = gtk_widget_get_visible(widget) != FALSE;
  return state;
}

std::shared_ptr<MessageBoxState> OldestBox(const GtkBackendState& state) {
  auto open = state.boxes.Open();
  return open.empty() ? nullptr : open.front();
}

// IDOK and any unlisted answer become GTK_RESPONSE_OK.
GtkResponseType ResponseOf(int answer) {
  switch (answer) {
    case IDCANCEL:
      return GTK_RESPONSE_CANCEL;
    case IDYES:
      return GTK_RESPONSE_YES;
    case IDNO:
      return GTK_RESPONSE_NO;
    default:
      return GTK_RESPONSE_OK;
  }
}

}  // namespace

GtkBackend* ActiveGtkBackend() { return dynamic_cast<GtkBackend*>(&ActiveBackend()); }

std::vector<OpenMessageBox> DisplayObserver::OpenMessageBoxes() const {
  std::vector<OpenMessageBox> open;
  for (const auto& state : backend_.State().boxes.Open()) {
    open.push_back(state->box);
  }
  return open;
}

bool DisplayObserver::AnswerMessageBox(int answer) const {
  const auto state = OldestBox(backend_.State());
  if (!state) {
    return false;
  }
  const GtkResponseType response = ResponseOf(answer);
  bool answered = false;
  // The dialog is checked again on the display thread; with a null dialog the box counts as
  // unanswered and false is returned.
  backend_.Display().Invoke([&] {
    if (state->dialog != nullptr) {
      gtk_dialog_response(GTK_DIALOG(state->dialog), response);
      answered = true;
    }
  });
  return answered;
}

SurfacePtr DisplayObserver::CaptureMessageBox() const {
  const auto state = OldestBox(backend_.State());
  if (!state) {
    return nullptr;
  }
  SurfacePtr captured;
  backend_.Display().Invoke([&] {
    // A dialog without the "orrin-drawn" data has not been drawn yet, so null is returned rather
    // than a blank capture.
    if (state->dialog != nullptr && g_object_get_data(G_OBJECT(state->dialog), "orrin-drawn") != nullptr) {
      captured = CaptureWidget(state->dialog);
    }
  });
  return captured;
}

std::vector<ShownEntry> DisplayObserver::EntriesOf(HWND window) const {
  std::vector<ShownEntry> shown;
  // The shared_ptr keeps the peer alive while the display thread reads it, even if the table drops
  // it meanwhile.
  auto peer = backend_.State().peers->Find(window);
  if (!peer) {
    return shown;
  }
  backend_.Display().Invoke([&] {
    for (const auto& [key, widget] : peer->entries.Widgets()) {
      shown.push_back(ShownEntryOf(peer->layer, widget));
    }
  });
  return shown;
}

SurfacePtr DisplayObserver::LastFrame(HWND window) const {
  auto peer = backend_.State().peers->Find(window);
  if (!peer) {
    return nullptr;
  }
  platform::MutexLock lock(peer->mutex);
  // An extra reference is handed out, so the caller's surface stays valid after the peer replaces
  // its frame.
  return peer->frame ? SurfacePtr(cairo_surface_reference(peer->frame.get())) : nullptr;
}

bool DisplayObserver::IsOnScreen(HWND window) const {
  auto peer = backend_.State().peers->Find(window);
  if (!peer) {
    return false;
  }
  bool mapped = false;
  backend_.Display().Invoke([&] {
    mapped = peer->window != nullptr && gtk_widget_get_mapped(peer->window) &&
             gdk_window_is_viewable(gtk_widget_get_window(peer->window));
  });
  return mapped;
}

SurfacePtr DisplayObserver::CaptureFromScreen(HWND window) const {
  auto peer = backend_.State().peers->Find(window);
  if (!peer) {
    return nullptr;
  }
  SurfacePtr captured;
  backend_.Display().Invoke([&] { captured = CaptureWidget(peer->window); });
  return captured;
}

}  // namespace orrin::kit::gtk
