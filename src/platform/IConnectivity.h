#pragma once
// Whether the machine has a network connection at all, asked before a statistics report is sent so
// that nothing is started on a machine without a network.

namespace orrin::platform {

class IConnectivity {
 public:
  virtual ~IConnectivity() = default;
  // True when the machine appears to have a network connection. May be called from any thread.
  [[nodiscard]] virtual bool IsConnected() const = 0;
};

}  // namespace orrin::platform
