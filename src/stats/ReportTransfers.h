#pragma once
// Many report GETs under way at once on one thread, over one libcurl multi handle. Where the
// server offers HTTP/2 (ALPN over TLS) the GETs travel as streams of one connection; where it does
// not, they spread over up to kMaxConnectionsPerHost kept-alive HTTP/1.1 connections, and further
// GETs wait inside libcurl for one of them. Each GET is made as FetchUrl makes it (StatsFetch.h):
// http and https only, also on redirects; the proxy the process would take to the address; the TLS
// trust with the extra CA file; the same timeouts; the answer is thrown away.
//
// Connections, and the TLS sessions that could resume them, are reused only under the extra CA
// file they were verified with: a GET under another file than the ones under way cannot start
// (CanStart) until those have ended, and then starts on a fresh multi handle and fresh easy
// handles.
//
// Threading: one thread at a time uses an object; any thread may make and destroy it. Never throws
// out of a member but Start (std::bad_alloc).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orrin::stats {

class ReportTransfers {
 public:
  // GETs under way at most. HTTP/2 servers commonly allow 100 to 128 streams per connection and
  // refuse more; some count a stream a moment longer than the client does and, refusing streams
  // often, drop the whole connection. 64 stays clear of that and still keeps a thousand reports a
  // second going against answers that take 50 ms.
  static constexpr size_t kMaxInFlight = 64;
  static constexpr long kMaxConnectionsPerHost = 64;

  ReportTransfers();
  // Ends every GET under way at once and closes the connections.
  ~ReportTransfers();
  ReportTransfers(const ReportTransfers&) = delete;
  ReportTransfers& operator=(const ReportTransfers&) = delete;

  // How long the oldest GET under way must have waited, while a report waits for a place, before
  // more HTTP/1.1 connections are worth their TLS handshakes.
  static constexpr std::chrono::milliseconds kSlowAnswer{2};

  // Whether a GET verified under `extraCaFile` may start now: fewer than the limit are under way,
  // and those that are were started under the same file. Until one GET has been answered on the
  // current multi handle, only one is under way: its connection tells whether the server
  // multiplexes, and GETs started beside it would each open a connection of their own. A server
  // that multiplexes then takes kMaxInFlight at once. Over HTTP/1.1 each GET under way holds a
  // connection of its own, so the limit starts at one and doubles (up to kMaxInFlight) when a
  // report is asked about while the limit is reached and the oldest GET under way has waited
  // longer than kSlowAnswer: a server that answers at once is served over a connection or two, as
  // before, and a slow one gets as many as its answers' delay needs. Ask only for a report that
  // waits to start.
  [[nodiscard]] bool CanStart(const std::string& extraCaFile);
  // Starts the GET of `wireUrl` (see CanStart); returns false when it could not be started.
  bool Start(const std::string& wireUrl, const std::string& extraCaFile);
  // Moves the GETs under way along, waiting at most `wait` for something to happen on their
  // connections; returns how many ended (whatever their outcome).
  size_t Run(std::chrono::milliseconds wait);
  // Ends every GET under way at once; the connections stay for later GETs.
  void AbortAll();

  [[nodiscard]] size_t InFlight() const { return running_.size(); }

 private:
  struct Transfer;
  struct MultiDeleter {
    void operator()(void* multi) const noexcept;
  };
  using MultiPtr = std::unique_ptr<void, MultiDeleter>;

  bool UseMultiFor(const std::string& extraCaFile);
  std::unique_ptr<Transfer> TakeIdleTransfer();
  size_t CollectEnded();
  // Doubles the HTTP/1.1 limit when it is reached and the oldest GET under way is slow.
  void WidenWhenSlow();

  // Easy handles of ended GETs, kept for the next ones with their connection state and TLS
  // sessions; they belong to the multi handle's CA file like its connections.
  std::vector<std::unique_ptr<Transfer>> idle_;
  std::unordered_map<void*, std::unique_ptr<Transfer>> running_;  // by easy handle
  std::string trustedUnder_;                                      // the extra CA file of multi_'s connections
  bool answered_ = false;                                         // a GET on multi_ has had an answer
  bool multiplexed_ = false;                                      // that answer came over HTTP/2 or later
  size_t limit_ = 1;                                              // GETs under way at most over HTTP/1.1
  MultiPtr multi_;  // declared last: closed before the easy handles it used
};

}  // namespace orrin::stats
