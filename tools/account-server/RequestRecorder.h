#pragma once

// Every request the server received, in arrival order. Thread-safe.

#include "AccountServer.h"

#include <mutex>
#include <vector>

namespace orrin::accountserver {

class RequestRecorder {
 public:
  void Record(RecordedRequest request);
  [[nodiscard]] std::vector<RecordedRequest> All() const;
  // The GET requests of one path, in arrival order.
  [[nodiscard]] std::vector<RecordedRequest> Gets(const std::string& path) const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<RecordedRequest> m_requests;  // guarded by m_mutex
};

}  // namespace orrin::accountserver
