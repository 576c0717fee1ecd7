#pragma once

// The requests the server received, in arrival order, for tests to look at. It keeps at most
// `limit` of them (the most recent; 0 keeps none), so a server that runs for long or under load
// holds a bounded amount of memory. Whatever it keeps, it counts every request and every GET of
// one path (the statistics sink's). Thread-safe.

#include "AccountServer.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orrin::accountserver {

class RequestRecorder {
 public:
  RequestRecorder(size_t limit, std::string countedPath) : m_limit(limit), m_countedPath(std::move(countedPath)) {}

  void Record(RecordedRequest request);
  [[nodiscard]] std::vector<RecordedRequest> All() const;
  // The GET requests of one path, in arrival order.
  [[nodiscard]] std::vector<RecordedRequest> Gets(const std::string& path) const;
  // Forgets the kept requests; the counts go on.
  void Clear();
  // Requests received, and GETs of the counted path received, since the recorder was made.
  [[nodiscard]] uint64_t Received() const;
  [[nodiscard]] uint64_t CountedGets() const;
  // Time spent handling requests (from the parsed request to the answer handed back for writing),
  // summed over every request.
  void AddHandlingTime(std::chrono::nanoseconds time) { m_handlingNanoseconds.fetch_add(time.count()); }
  [[nodiscard]] std::chrono::nanoseconds HandlingTime() const {
    return std::chrono::nanoseconds(m_handlingNanoseconds.load());
  }

 private:
  const size_t m_limit;
  const std::string m_countedPath;
  mutable std::mutex m_mutex;
  std::deque<RecordedRequest> m_requests;  // guarded by m_mutex; at most m_limit
  uint64_t m_received = 0;                 // guarded by m_mutex
  uint64_t m_countedGets = 0;              // guarded by m_mutex
  std::atomic<int64_t> m_handlingNanoseconds{0};
};

}  // namespace orrin::accountserver
