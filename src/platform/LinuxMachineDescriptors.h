#pragma once
// Machine descriptors on Linux: CPUID (x86), the permanent MAC addresses of the adapters that sit
// on a device (/sys/class/net), the machine id (/etc/machine-id) and the DMI identifiers that this
// user may read (/sys/class/dmi/id; the serial numbers and the UUID usually need root). Holds no
// state; any thread.

#include <string>

#include "platform/IMachineDescriptors.h"

namespace orrin::platform {

class LinuxMachineDescriptors final : public IMachineDescriptors {
 public:
  // The folders and file read; tests point them at trees of their own.
  struct Sources {
    std::string netClassFolder = "/sys/class/net";
    std::string machineIdFile = "/etc/machine-id";
    std::string dmiFolder = "/sys/class/dmi/id";
  };

  LinuxMachineDescriptors() = default;
  explicit LinuxMachineDescriptors(Sources sources);

  [[nodiscard]] MachineDescriptors Read() const override;

 private:
  Sources sources_;
};

}  // namespace orrin::platform
