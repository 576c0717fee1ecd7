#pragma once
// The process-wide life of libcurl, shared by every CHttpClient.
//
// The first live transport object starts libcurl (curl_global_init) and the last one to go stops
// it again (curl_global_cleanup), so a later first object starts it anew. A start that fails is
// remembered until the count drops to zero: objects created meanwhile stay without a handle, and
// no clean-up follows a failed start. The count is atomic; the start and the stop are serialised
// by a mutex, so objects may be created and released on any threads.
//
// Between transport objects the runtime also keeps a few idle easy handles with their open
// connections: a transport that goes (a page flow's thread ends) leaves its handle here, and the
// next transport made takes it over, so a new thread calling the same server reuses the connection
// instead of opening another. The idle handles are cleaned up before libcurl stops.

#include <string>

#include "net/CurlOwners.h"
#include "net/ICurlRuntime.h"

namespace orrin::net {

class CurlRuntime {
 public:
  // Counts one more live transport object and starts libcurl when it is the first. Returns whether
  // libcurl is usable (its start succeeded). Every call must be paired with Release(), whatever it
  // returned.
  [[nodiscard]] static bool Acquire();
  // Counts one transport object less; the last one stops libcurl when its start succeeded.
  static void Release();
  // Number of live transport objects.
  [[nodiscard]] static int LiveObjects();

  // An easy handle left by an earlier transport, with the extra CA file its connections were
  // verified under; a null handle when none is kept. Only while libcurl is started.
  struct IdleHandle {
    CurlEasyPtr handle;
    std::string trustedUnder;
  };
  [[nodiscard]] static IdleHandle TakeIdleHandle();
  // Keeps `idle` for a later transport (its options reset, its connections open) when there is
  // room; otherwise cleans it up. Call before the Release() of the transport that owned it.
  static void KeepIdleHandle(IdleHandle idle);
  // Number of idle handles kept.
  [[nodiscard]] static int IdleHandles();
  // Cleans up the idle handles, closing their connections: the next transport made starts without
  // an open connection.
  static void CloseIdleHandles();
};

// Makes the transport start and stop libcurl through `runtime` for the lifetime of this object
// (tests). Install it while no transport object is alive, and keep it until the last object made
// under it is gone.
class ScopedCurlRuntime {
 public:
  explicit ScopedCurlRuntime(ICurlRuntime& runtime);
  ~ScopedCurlRuntime();
  ScopedCurlRuntime(const ScopedCurlRuntime&) = delete;
  ScopedCurlRuntime& operator=(const ScopedCurlRuntime&) = delete;

 private:
  ICurlRuntime* previous_;
};

}  // namespace orrin::net
