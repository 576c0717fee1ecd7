#pragma once

// The misbehaviour asked for the next API answer: an injected error number and a fault, each used
// once by the next API request that arrives. A redirect fault also leaves a pending second leg:
// the request that follows the redirect (same path, query "hop=1") is answered normally.
// Scripted redirects are kept per path and answer requests of any kind on that path.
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

struct ScriptedRedirect {
  int status = 302;
  std::string location;  // the Location header, sent as it is
};

class FaultInjector {
 public:
  void InjectErrno(int errnoValue);
  void InjectBody(std::string body, FieldList headers = {});
  // A whole answer body for the next API request to `path` only; other paths answer normally.
  void InjectBodyFor(const std::string& path, std::string body);
  // The fault applies to the next `times` API answers (libcurl sends a request again, once, when a
  // kept-alive connection is dropped before any answer: a server that keeps dropping needs two).
  void InjectFault(Fault fault, std::chrono::milliseconds delay, int times = 1);
  // Takes what was injected for the next API answer (nothing left afterwards).
  [[nodiscard]] PendingFault TakeNext();
  // What was injected for the next request to `path`: a body meant for that path, else TakeNext().
  [[nodiscard]] PendingFault TakeNextFor(const std::string& path);

  // The next `times` requests to `path`, whatever their method and whether or not a route serves
  // the path, are answered with `redirect` and no body.
  void InjectRedirectFor(const std::string& path, ScriptedRedirect redirect, int times = 1);
  // The redirect scripted for a request to `path` now, if any (it counts as used).
  [[nodiscard]] std::optional<ScriptedRedirect> TakeRedirectFor(const std::string& path);

  // Remembers the request that was redirected, for its second leg.
  void ArmRedirect(const ApiRequest& redirected);
  // The redirected request when this path and query are its second leg (taken once).
  [[nodiscard]] std::optional<ApiRequest> TakeRedirect(const std::string& path, const std::string& query);

 private:
  std::mutex m_mutex;
  PendingFault m_next;                                // guarded by m_mutex
  int m_faultRepeats = 0;                             // further answers m_next's fault applies to; guarded by m_mutex
  std::map<std::string, std::string> m_bodiesByPath;  // guarded by m_mutex
  std::optional<ApiRequest> m_redirected;             // guarded by m_mutex
  struct RedirectScript {
    ScriptedRedirect redirect;
    int remaining = 0;
  };
  std::map<std::string, RedirectScript> m_redirectsByPath;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
