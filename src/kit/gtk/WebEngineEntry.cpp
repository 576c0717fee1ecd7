// The entry of the web engine module: WebKitGTK views behind the library's browser controls. The
// only symbol the module shows; everything it needs of the library comes through the host.

#include <memory>

#include "kit/gtk/WebEngineModule.h"
#include "kit/gtk/WebKitPeer.h"

namespace orrin::kit::gtk {
namespace {

class WebKitEngine final : public IWebEngine {
 public:
  explicit WebKitEngine(IWebEngineHost& host) : host_(host) {}

  std::unique_ptr<IBrowserPeer> CreatePeer(std::shared_ptr<IBrowserEngineSite> site) override {
    if (!site) {
      return nullptr;
    }
    const HWND window = site->Window();
    IWebEngineHost* host = &host_;
    return std::make_unique<WebKitPeer>(std::move(site), host_, [host, window] { return host->ChildLayerOf(window); });
  }

 private:
  IWebEngineHost& host_;
};

}  // namespace
}  // namespace orrin::kit::gtk

extern "C" __attribute__((visibility("default"))) orrin::kit::gtk::IWebEngine* OrrinWebEngineOpen(
    int version, orrin::kit::gtk::IWebEngineHost* host) {
  if (version != orrin::kit::gtk::kWebEngineInterfaceVersion || host == nullptr) {
    return nullptr;
  }
  // One engine for the process; the library opens the module once and never closes it.
  static orrin::kit::gtk::WebKitEngine engine(*host);
  return &engine;
}
