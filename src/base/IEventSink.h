#pragma once
// Where the library's named events go ("API_NormalLogin" with "Success" or an errno).
//
// Layers below the event reporter report through ReportEvent; the library installs the reporter as
// the sink at start, so the transport and the API client never depend on it. Until a sink is
// installed, events are dropped.
//
// Threading: ReportEvent may be called from any thread. The installed sink must stay alive while
// it is installed (the reporter is never destroyed).

#include <string>

namespace orrin::base {

class IEventSink {
 public:
  // Never fails and never waits for the network.
  virtual void Report(const std::wstring& action, const std::wstring& actionMsg) = 0;

 protected:
  ~IEventSink() = default;
};

// Installs `sink` (null removes it).
void SetEventSink(IEventSink* sink);
void ReportEvent(const std::wstring& action, const std::wstring& actionMsg);

}  // namespace orrin::base
