/*
 * Keeps a bounded queue of recorded requests and two counters under one mutex. Record updates the
 * queue and both counters, while Clear empties only the queue.
 */
#include "RequestRecorder.h"

namespace orrin::accountserver {

void RequestRecorder::Record(RecordedRequest request) {
  std::lock_guard lock(m_mutex);
  ++m_received;
  // Counted before the limit check, so the counts grow even when m_limit is 0 and nothing is
  // stored.
  if (request.method == "GET" && request.path == m_countedPath) ++m_countedGets;
  if (m_limit == 0) return;
  // At the limit the oldest entry is dropped first: with limit 3, the fourth request evicts the
  // first.
  if (m_requests.size() == m_limit) m_requests.pop_front();
  m_requests.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestRecorder::All() const {
  std::lock_guard lock(m_mutex);
  // Returns copies, so callers read them without holding the lock.
  return {m_requests.begin(), m_requests.end()};
}

std::vector<RecordedRequest> RequestRecorder::Gets(const std::string& path) const {
  std::lock_guard lock(m_mutex);
  std::vector<RecordedRequest> hits;
  for (const auto& request : m_requests) {
    // Only kept requests are searched, so evicted or cleared ones are not found, unlike what
    // CountedGets counts.
    if (request.method == "GET" && request.path == path) hits.push_back(request);
  }
  return hits;
}

void RequestRecorder::Clear() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

uint64_t RequestRecorder::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

uint64_t RequestRecorder::CountedGets() const {
  std::lock_guard lock(m_mutex);
  return m_countedGets;
}

}  // namespace orrin::accountserver
