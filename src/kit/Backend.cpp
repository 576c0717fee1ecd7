#include "kit/Backend.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/CSdkLogger.h"
#include "kit/HeadlessBackend.h"
#include "kit/WindowRegistry.h"

namespace orrin::kit {

namespace {

constexpr const char* kBackendVariable = "ORRIN_UI_BACKEND";

std::mutex g_backendMutex;
// Every backend ever made stays alive: callers may still hold a reference to a replaced one.
std::vector<std::unique_ptr<IBackend>> g_backends;  // guarded by g_backendMutex
std::atomic<IBackend*> g_active{nullptr};

std::unique_ptr<IBackend> MakeBackend(std::string_view name) {
  if (name == "headless") {
    return std::make_unique<HeadlessBackend>();
  }
  return nullptr;
}

IBackend* Install(std::unique_ptr<IBackend> backend) {
  g_backends.push_back(std::move(backend));
  IBackend* installed = g_backends.back().get();
  g_active.store(installed, std::memory_order_release);
  return installed;
}

}  // namespace

IBackend& ActiveBackend() {
  if (IBackend* backend = g_active.load(std::memory_order_acquire)) {
    return *backend;
  }
  std::lock_guard guard(g_backendMutex);
  if (IBackend* backend = g_active.load(std::memory_order_acquire)) {
    return *backend;
  }
  const char* requested = std::getenv(kBackendVariable);
  std::string name = requested != nullptr && *requested != '\0' ? requested : "headless";
  auto backend = MakeBackend(name);
  if (!backend) {
    SDK_LOG_WARN("Unknown window backend \"%s\" in %s; using headless", name.c_str(), kBackendVariable);
    backend = MakeBackend("headless");
  }
  return *Install(std::move(backend));
}

bool SelectBackend(std::string_view name) {
  std::lock_guard guard(g_backendMutex);
  if (!WindowRegistry::Instance().LiveHandles().empty()) {
    SDK_LOG_ERROR("Window backend not changed to \"%.*s\": windows exist", static_cast<int>(name.size()), name.data());
    return false;
  }
  auto backend = MakeBackend(name);
  if (!backend) {
    return false;
  }
  Install(std::move(backend));
  return true;
}

}  // namespace orrin::kit
