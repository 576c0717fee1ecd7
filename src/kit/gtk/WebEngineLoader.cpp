/*
 * Lends the web engine module the library's logger, display thread, window child layers and extra
 * CA file, and loads the module. LoadEngine finds the module's entry and hands it the host from
 * LibraryWebEngineHost. That host is a function-local static, so it outlives the engine as the
 * entry requires. LoadedWebEngine keeps the first result of LoadEngine in a static. A failed load
 * therefore stays null for the rest of the process, and threads that call during the first load
 * wait for it.
 */
#include "kit/gtk/WebEngineLoader.h"

#include <string>

#include "base/CSdkLogger.h"
#include "kit/BrowserTrust.h"
#include "kit/ModuleLoader.h"
#include "kit/gtk/GtkChildLayer.h"
#include "kit/gtk/GtkDisplay.h"

namespace orrin::kit::gtk {

namespace {

// The trailing return covers a value outside the three enumerators, which the switch would fall
// out of; such a value is logged as an error.
base::LogLevel ToLogLevel(EngineLogLevel level) {
  switch (level) {
    case EngineLogLevel::Info:
      return base::LogLevel::Info;
    case EngineLogLevel::Warn:
      return base::LogLevel::Warn;
    case EngineLogLevel::Error:
      return base::LogLevel::Error;
  }
  return base::LogLevel::Error;
}

class LibraryHost final : public IWebEngineHost {
 public:
  [[nodiscard]] bool LogEnabled() const override { return base::CSdkLogger::Instance().IsEnabled(); }

  void Log(EngineLogLevel level, std::string_view message) override {
    // A string_view need not end in a null, so "%.*s" prints exactly its size; the precision
    // argument must be an int.
    SDK_LOG(ToLogLevel(level), "%.*s", static_cast<int>(message.size()), message.data());
  }

  void PostToDisplay(std::function<void()> work) override {
    // The engine only exists once the display is open; without one there is nowhere to run.
    if (GtkDisplay* display = GtkDisplay::Open()) {
      display->Post(std::move(work));
    }
  }

  [[nodiscard]] _GtkFixed* ChildLayerOf(HWND window) override { return gtk::ChildLayerOf(window); }

  [[nodiscard]] std::string BrowserCaFile() override { return kit::BrowserCaFile(); }
};

IWebEngine* LoadEngine() {
  // A null entry means the module or its symbol could not be found; no engine is made in that
  // case.
  auto* open = reinterpret_cast<WebEngineOpen>(OpenModuleEntry(kWebEngineModuleFile, kWebEngineEntry));
  if (open == nullptr) {
    return nullptr;
  }
  IWebEngine* engine = open(kWebEngineInterfaceVersion, &LibraryWebEngineHost());
  if (engine == nullptr) {
    SDK_LOG_ERROR("Module %s refused interface version %d", kWebEngineModuleFile, kWebEngineInterfaceVersion);
    return nullptr;
  }
  SDK_LOG_INFO("Web engine loaded from %s%s", ModuleFolder().c_str(), kWebEngineModuleFile);
  return engine;
}

}  // namespace

IWebEngineHost& LibraryWebEngineHost() {
  static LibraryHost host;
  return host;
}

IWebEngine* LoadedWebEngine() {
  // Null is kept as well, so a module that failed is not opened again.
  static IWebEngine* const engine = LoadEngine();
  return engine;
}

}  // namespace orrin::kit::gtk
