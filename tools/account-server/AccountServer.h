#pragma once

// The HTTPS account server the SDK talks to, runnable in-process (tests) or as the program
// orrin-account-server. It listens on a loopback address with a certificate issued by its own
// certificate authority, answers the account API in the JSON envelope the SDK reads, records the
// requests it receives (the most recent ServerConfig::recordedRequests of them), and can be told to
// misbehave on the next API answer.
//
// Behind the API lie accounts in an SQLite database in the data folder, kept by the rules of
// ServerConfig::settings and timed by ServerConfig::clock; codes sent "by SMS or e-mail" land in
// the outbox (and on standard output).
//
// Threading: Start, Stop, Port, BaseUrl and CaFile belong to the thread that owns the object.
// Requests, StatsHits, ClearRecords, the Inject functions and Outbox may be called from any
// thread, also while requests are being served.

#include "MessageOutbox.h"
#include "ServerClock.h"
#include "ServerLimits.h"
#include "ServerSettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orrin::accountserver {

// How many of the most recent requests a server keeps for Requests() and StatsHits() by default:
// enough for any test, bounded for a server that runs long.
inline constexpr size_t kDefaultRecordedRequests = 10000;

struct ServerConfig {
  std::string dataDir;  // CA, server certificate, RSA key, database live here (created if absent)
  std::string host = "127.0.0.1";
  int port = 0;                                // 0: an ephemeral port
  ServerSettings settings{};                   // token lifetime, play-time calendar, catalogue and the other rules
  std::shared_ptr<const ServerClock> clock{};  // null: the system clock
  size_t recordedRequests = kDefaultRecordedRequests;  // 0: record none (the counts still go on)
  ServerLimits limits{};                               // body sizes, deadlines and workers
  // The /test/* paths that exercise a client's HTTP transport (one echoes the request's headers,
  // the authorization line included). Only servers started for tests answer them.
  bool testEndpoints = false;
};

struct RecordedRequest {
  std::string method, path, query;                              // query without '?'
  std::vector<std::pair<std::string, std::string>> headers;     // in arrival order, names as sent
  std::vector<std::pair<std::string, std::string>> formFields;  // multipart parts in body order (name, value)
};

// WrongLength: a success answer whose Content-Length announces more bytes than are sent before the
// connection closes.
enum class Fault {
  None,
  NotJson,
  ServerError500,
  DropConnection,
  SlowAnswer,
  RedirectWithAuthorization,
  CapitalisedAuthorization,
  WrongLength
};

class AccountServer {
 public:
  explicit AccountServer(ServerConfig config);
  ~AccountServer();  // stops and joins its threads
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  [[nodiscard]] bool Start();  // false (with a message on stderr) when it cannot listen
  void Stop();
  int Port() const;
  std::string BaseUrl() const;                     // "https://127.0.0.1:<port>", no trailing '/'
  std::string CaFile() const;                      // PEM file of the server's own certificate authority
  std::vector<RecordedRequest> Requests() const;   // the recorded requests, in arrival order
  std::vector<RecordedRequest> StatsHits() const;  // recorded GET requests of the statistics sink
  void ClearRecords();                             // forgets the recorded requests, not the counts
  // Counts since this object was made, whatever was recorded: requests received, GETs received by
  // the statistics sink, and TLS connections accepted (a client that reuses its connection adds
  // requests but no connections).
  uint64_t RequestCount() const;
  uint64_t StatsHitCount() const;
  uint64_t ConnectionCount() const;
  // Time spent handling requests since this object was made (parsed request to answer, without the
  // network and TLS), summed over every request.
  std::chrono::nanoseconds HandlingTime() const;
  // While held, the statistics sink answers nothing: its requests wait until it is opened again
  // (or the server stops), as a slow statistics server's would.
  void HoldStatsSink();
  void OpenStatsSink();
  void InjectErrno(int errnoValue);  // the next API answer is {"errno": value} (no "data")
  // The next API answer's body is exactly this text (JSON type), with these header lines.
  void InjectBody(std::string body, std::vector<std::pair<std::string, std::string>> headers = {});
  // The next API answer on `path` only is exactly this body; other paths answer normally meanwhile.
  void InjectBodyFor(const std::string& path, std::string body);
  // Applies to the next `times` API answers.
  void InjectFault(Fault fault, std::chrono::milliseconds delay = {}, int times = 1);
  // The next `times` requests to `path` (any method, any route or none) are answered with `status`
  // and "Location: <location>", sent as it is, and no body. An address that redirects to itself
  // loops for as many requests as `times` allows. Injecting again for a path replaces what is
  // left there; `times` 0 removes it.
  void InjectRedirectFor(const std::string& path, int status, std::string location, int times = 1);
  std::vector<OutboxMessage> Outbox() const;  // every SMS and e-mail code sent so far, in order

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace orrin::accountserver
