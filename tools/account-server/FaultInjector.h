#pragma once

// The misbehaviour asked for the next API answer: an injected error number and a fault, each used
// once by the next API request that arrives. A redirect fault also leaves a pending second leg:
// the request that follows the redirect (same path, query "hop=1") is answered normally.
// Thread-safe: tests inject from their own thread while pool threads take.

#include "AccountServer.h"
#include "ApiRequest.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orrin::accountserver {

struct PendingFault {
  Fault fault = Fault::None;
  std::chrono::milliseconds delay{};
  std::optional<int> errnoValue;
  std::optional<std::string> body;  // the whole answer body, sent as it is
  FieldList headers;                // header lines sent with that body
};

class FaultInjector {
 public:
  void InjectErrno(int errnoValue);
  void InjectBody(std::string body, FieldList headers = {});
  // A whole answer body for the next API request to `path` only; other paths answer normally.
  void InjectBodyFor(const std::string& path, std::string body);
  void InjectFault(Fault fault, std::chrono::milliseconds delay);
  // Takes what was injected for the next API answer (nothing left afterwards).
  [[nodiscard]] PendingFault TakeNext();
  // What was injected for the next request to `path`: a body meant for that path, else TakeNext().
  [[nodiscard]] PendingFault TakeNextFor(const std::string& path);

  // Remembers the request that was redirected, for its second leg.
  void ArmRedirect(const ApiRequest& redirected);
  // The redirected request when this path and query are its second leg (taken once).
  [[nodiscard]] std::optional<ApiRequest> TakeRedirect(const std::string& path,
                                                       const std::string& query);

 private:
  std::mutex m_mutex;
  PendingFault m_next;                    // guarded by m_mutex
  std::map<std::string, std::string> m_bodiesByPath;  // guarded by m_mutex
  std::optional<ApiRequest> m_redirected; // guarded by m_mutex
};

}  // namespace orrin::accountserver
