#include "kit/gtk/GtkBackend.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <atomic>
#include <utility>
#include <vector>

#include "platform/Mutex.h"
#include "base/Text.h"
#include "kit/HeadlessBackend.h"
#include "kit/IBrowserPeer.h"
#include "kit/WindowApi.h"
#include "kit/gtk/CairoPainter.h"
#include "kit/gtk/GtkBackendState.h"
#include "kit/gtk/GtkChildLayer.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WebKitBrowserPeer.h"

namespace orrin::kit::gtk {

namespace {

// The newest display backend, through which ChildLayerOf (a free function the web engine's host
// calls with nothing but a window) finds the window's peer. A new backend is made only to be
// installed as the active one, and the kit installs one only while no window exists, so every
// window that has a peer belongs to the newest backend. Set by the backend's constructor, cleared
// by its destructor.
std::atomic<GtkBackend*> g_newestBackend{nullptr};

}  // namespace

GtkBackend::GtkBackend(GtkDisplay& display) : display_(display), state_(std::make_unique<GtkBackendState>(display)) {
  g_newestBackend.store(this, std::memory_order_release);
}

GtkBackend::~GtkBackend() {
  GtkBackend* self = this;
  g_newestBackend.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

SIZE GtkBackend::ScreenSize() const { return display_.ScreenSize(); }

void GtkBackend::WindowCreated(HWND window) {
  const auto info = GetWindowInfo(window);
  if (info && info->className == kMessageBoxHostClass) {
    return;  // the message box is the dialog; its stand-in stays invisible
  }
  auto peer = std::make_shared<Peer>(window);
  state_->peers->Add(peer);
  display_.Post([peer, peers = state_->peers] {
    BuildPeer(*peer);
    ApplyState(*peer, *peers);
  });
}

void GtkBackend::WindowChanged(HWND window) {
  auto peer = state_->peers->Find(window);
  if (!peer) {
    return;
  }
  display_.Post([peer, peers = state_->peers] { ApplyState(*peer, *peers); });
}

void GtkBackend::WindowDestroyed(HWND window) {
  std::shared_ptr<Peer> peer = state_->peers->Remove(window);
  if (!peer) {
    return;
  }
  // The peer lives until its widgets are gone: their signal handlers point at it.
  display_.Post([peer] { DestroyPeer(*peer); });
}

std::unique_ptr<IPainter> GtkBackend::BeginPaint(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  auto peer = state_->peers->Find(window);
  const int scale = peer ? peer->scale.load() : 1;
  GtkDisplay* display = &display_;
  return std::make_unique<CairoPainter>(
      MakeFrame(Width(client), Height(client), scale), [peer, display](SurfacePtr frame) {
        if (!peer) {
          return;
        }
        {
          platform::MutexLock lock(peer->mutex);
          peer->frame = std::move(frame);
        }
        auto entries = std::make_shared<std::vector<EntryState>>(peer->entries.Read());
        display->Post([peer, entries] {
          peer->entries.Apply(peer->layer, *entries);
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
  auto peer = state_->peers->Find(window);
  if (!peer) {
    return;
  }
  display_.Post([peer, screenPoint] { BeginPeerMoveDrag(*peer, screenPoint); });
}

void GtkBackend::ShowToolTip(HWND window, std::wstring_view text) {
  auto peer = state_->peers->Find(window);
  if (!peer) {
    return;
  }
  // GTK shows it after the usual hover delay beside the pointer, and hides it when it moves on.
  display_.Post([peer, text = base::WideToUtf8(text)] {
    if (peer->area != nullptr) {
      gtk_widget_set_tooltip_text(peer->area, text.empty() ? nullptr : text.c_str());
    }
  });
}

int GtkBackend::ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  return state_->boxes.Show(owner, state_->peers->Find(owner), text, caption, type);
}

std::unique_ptr<IBrowserPeer> GtkBackend::CreateBrowserPeer(Browser& control) {
  std::unique_ptr<IBrowserPeer> engine = CreateWebKitBrowserPeer(control);
  // Without a web engine in this build, pages load as they do headless (nothing is shown of them).
  if (engine) {
    return engine;
  }
  return CreateHeadlessBrowserPeer(control);
}

GtkFixed* ChildLayerOf(HWND window) {
  GtkDisplay::CheckDisplayThread("ChildLayerOf");
  GtkBackend* backend = g_newestBackend.load(std::memory_order_acquire);
  if (backend == nullptr) {
    return nullptr;
  }
  auto peer = backend->State().peers->Find(window);
  return peer && peer->layer != nullptr ? GTK_FIXED(peer->layer) : nullptr;
}

}  // namespace orrin::kit::gtk
