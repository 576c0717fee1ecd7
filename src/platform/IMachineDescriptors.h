#pragma once
// The hardware and installation descriptors that a machine identifier is derived from.

#include <cstdint>
#include <string>
#include <vector>

namespace orrin::platform {

struct MachineDescriptors {
  std::string cpuVendor;                    // CPUID leaf 0, e.g. "GenuineIntel"; empty when unknown
  uint32_t cpuSignature = 0;                // CPUID leaf 1, EAX (family, model, stepping)
  std::string cpuBrand;                     // CPUID leaves 0x80000002..4, trimmed; empty when unknown
  std::vector<std::string> macAddresses;    // permanent MACs of physical adapters, "aa:bb:..", sorted
  std::string machineGuid;                  // the installation's machine id; empty when unreadable
  std::vector<std::string> dmiIdentifiers;  // "name=value" of the readable DMI identifiers, fixed order

  // True when every descriptor that a working machine always has could be read (CPU vendor,
  // machine id, at least one adapter); the DMI identifiers are optional.
  [[nodiscard]] bool IsComplete() const { return !cpuVendor.empty() && !machineGuid.empty() && !macAddresses.empty(); }
  // True when nothing at all could be read.
  [[nodiscard]] bool IsEmpty() const {
    return cpuVendor.empty() && cpuBrand.empty() && macAddresses.empty() && machineGuid.empty() &&
           dmiIdentifiers.empty();
  }
};

class IMachineDescriptors {
 public:
  virtual ~IMachineDescriptors() = default;
  // Reads the descriptors now. May be called from any thread.
  [[nodiscard]] virtual MachineDescriptors Read() const = 0;
};

}  // namespace orrin::platform
