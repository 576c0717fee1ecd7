#include "RequestRecorder.h"

namespace orrin::accountserver {

void RequestRecorder::Record(RecordedRequest request) {
  std::lock_guard lock(m_mutex);
  m_requests.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestRecorder::All() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<RecordedRequest> RequestRecorder::Gets(const std::string& path) const {
  std::lock_guard lock(m_mutex);
  std::vector<RecordedRequest> hits;
  for (const auto& request : m_requests) {
    if (request.method == "GET" && request.path == path) hits.push_back(request);
  }
  return hits;
}

void RequestRecorder::Clear() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

}  // namespace orrin::accountserver
