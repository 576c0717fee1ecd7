#pragma once
// The machine identifier "mid2": the same text on every call and every run on one machine.
//
// A base identifier of 45 lower-case hexadecimal digits comes from the cache file when that holds a
// valid one, else it is derived from the machine's descriptors (CPU, adapters, machine id, DMI) and
// written to the cache file. The base is then transformed by a fixed scheme of our own (its
// positions reordered, some digits swapped for others) and followed by the two lower-case
// hexadecimal digits of the CRC-8/MAXIM of the transformed text: 47 ASCII characters in all.
//
// Threading: GetMid2 may be called from any thread; the first successful computation happens under
// the object's mutex and is kept for the object's life. A failed computation is tried again on
// the next call.

#include <memory>
#include <optional>
#include <string>

#include "platform/IMachineDescriptors.h"
#include "platform/MachineIdCache.h"
#include "platform/Mutex.h"

namespace orrin::stats {

class CCommonMID {
 public:
  // Length of the base identifier and the longest "mid2" there can be.
  static constexpr size_t kBaseLength = 45;
  static constexpr size_t kMaxMid2Length = 49;

  // The process-wide component: this machine's descriptors and the current user's cache file.
  // Created on first use, never destroyed.
  static CCommonMID& Instance();

  CCommonMID(std::shared_ptr<const platform::IMachineDescriptors> descriptors, platform::MachineIdCache cache);
  CCommonMID(const CCommonMID&) = delete;
  CCommonMID& operator=(const CCommonMID&) = delete;

  // "mid2"; nothing when no identifier can be produced (no descriptor could be read).
  [[nodiscard]] std::optional<std::string> GetMid2();

 private:
  [[nodiscard]] std::optional<std::string> BaseIdentifier() const;
  [[nodiscard]] platform::MachineDescriptors ReadDescriptors() const;

  const std::shared_ptr<const platform::IMachineDescriptors> descriptors_;
  const platform::MachineIdCache cache_;
  platform::Mutex mutex_;
  std::string mid2_ ORRIN_GUARDED_BY(mutex_);  // empty until computed
};

// The "mid2" text of a valid base identifier: the transformed base followed by its CRC digits.
[[nodiscard]] std::string Mid2FromBase(const std::string& base);
// True for exactly kBaseLength lower-case hexadecimal digits.
[[nodiscard]] bool IsValidBaseIdentifier(const std::string& text);

}  // namespace orrin::stats
