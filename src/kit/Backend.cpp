/*
 * Chooses, makes and holds the process's active window backend. ActiveBackend reads an atomic
 * pointer without locking. On first use it takes the mutex, checks again, and builds the backend
 * named by ORRIN_UI_BACKEND or the automatic choice, falling back to headless. RegisterBackend
 * adds named factories under the same mutex. SelectBackend swaps the active backend only while no
 * window is live. Installed backends are appended to g_backends and never freed, so a reference
 * returned earlier stays valid after a swap.
 */
#include "kit/Backend.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/CSdkLogger.h"
#include "kit/HeadlessBackend.h"
#include "kit/WindowRegistry.h"
#include "platform/Mutex.h"

namespace orrin::kit {

namespace {

constexpr const char* kBackendVariable = "ORRIN_UI_BACKEND";

platform::Mutex g_backendMutex;
// Every backend ever made stays alive: callers may still hold a reference to a replaced one.
std::vector<std::unique_ptr<IBackend>> g_backends ORRIN_GUARDED_BY(g_backendMutex);
// Written only by Install, under g_backendMutex, with release order; readers load it with acquire
// order, so they see a fully built backend.
std::atomic<IBackend*> g_active{nullptr};

struct Registration {
  std::string name;
  BackendFactory factory;
  bool needsDisplay = false;
};
std::vector<Registration> g_registered ORRIN_GUARDED_BY(g_backendMutex);

// "headless" is matched before the registrations, so a registration under that name is never used.
// The result is null for an unknown name or when the factory returns null.
std::unique_ptr<IBackend> MakeBackend(std::string_view name) ORRIN_REQUIRES(g_backendMutex) {
  if (name == "headless") {
    return std::make_unique<HeadlessBackend>();
  }
  for (const Registration& registration : g_registered) {
    if (registration.name == name) {
      auto backend = registration.factory();
      if (!backend) {
        SDK_LOG_WARN("Window backend \"%.*s\" cannot run here", static_cast<int>(name.size()), name.data());
      }
      return backend;
    }
  }
  return nullptr;
}

// The backend to use when nobody chose one: the first display backend when a display is named.
std::string AutomaticChoice() ORRIN_REQUIRES(g_backendMutex) {
  // Takes the first display backend in registration order; re-registering a name keeps its place
  // in that order.
  if (DisplayNamed()) {
    for (const Registration& registration : g_registered) {
      if (registration.needsDisplay) {
        return registration.name;
      }
    }
  }
  return "headless";
}

IBackend* Install(std::unique_ptr<IBackend> backend) ORRIN_REQUIRES(g_backendMutex) {
  g_backends.push_back(std::move(backend));
  IBackend* installed = g_backends.back().get();
  g_active.store(installed, std::memory_order_release);
  return installed;
}

std::string RequestedOrAutomaticChoice() ORRIN_REQUIRES(g_backendMutex) {
  const char* requested = std::getenv(kBackendVariable);
  // An empty ORRIN_UI_BACKEND counts as unset.
  return requested != nullptr && *requested != '\0' ? requested : AutomaticChoice();
}

}  // namespace

IBackend& ActiveBackend() {
  if (IBackend* backend = g_active.load(std::memory_order_acquire)) {
    return *backend;
  }
  platform::MutexLock guard(g_backendMutex);
  // Checked again under the lock, because another thread may have installed a backend between the
  // first load and the lock; building here as well would replace that one.
  if (IBackend* backend = g_active.load(std::memory_order_acquire)) {
    return *backend;
  }
  std::string name = RequestedOrAutomaticChoice();
  auto backend = MakeBackend(name);
  if (!backend) {
    SDK_LOG_WARN("Window backend \"%s\" unknown or unavailable; using headless", name.c_str());
    // MakeBackend always builds "headless", so `backend` is non-null from here on.
    backend = MakeBackend("headless");
  }
  SDK_LOG_INFO("Window backend \"%.*s\"", static_cast<int>(backend->Name().size()), backend->Name().data());
  return *Install(std::move(backend));
}

std::string UpcomingBackendName() {
  if (IBackend* backend = g_active.load(std::memory_order_acquire)) {
    return std::string(backend->Name());
  }
  platform::MutexLock guard(g_backendMutex);
  return RequestedOrAutomaticChoice();
}

void RegisterBackend(std::string name, BackendFactory factory, bool needsDisplay) {
  platform::MutexLock guard(g_backendMutex);
  // A repeated name is replaced in place, keeping its position for AutomaticChoice.
  for (Registration& registration : g_registered) {
    if (registration.name == name) {
      registration.factory = std::move(factory);
      registration.needsDisplay = needsDisplay;
      return;
    }
  }
  g_registered.push_back(Registration{std::move(name), std::move(factory), needsDisplay});
}

bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool SelectBackend(std::string_view name) {
  platform::MutexLock guard(g_backendMutex);
  // Windows keep peers of the backend that made them, so the swap is refused while any handle is
  // live.
  if (!WindowRegistry::Instance().LiveHandles().empty()) {
    SDK_LOG_ERROR("Window backend not changed to \"%.*s\": windows exist", static_cast<int>(name.size()), name.data());
    return false;
  }
  auto backend = MakeBackend(name);
  if (!backend) {
    return false;
  }
  // The old backend stays in g_backends; only g_active moves to the new one.
  Install(std::move(backend));
  return true;
}

}  // namespace orrin::kit
