#include "stats/CCommonMID.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <utility>

#include "base/CSdkLogger.h"
#include "platform/Clock.h"
#include "platform/LinuxMachineDescriptors.h"
#include "platform/Mutex.h"
#include "stats/Crc8Maxim.h"
#include "stats/NeverDestroyed.h"

namespace orrin::stats {

namespace {

using namespace std::chrono_literals;

// Adapters may still be appearing shortly after boot: a reading that misses some descriptors is
// taken once more after this pause.
constexpr platform::Millis kRetryDelay = 500ms;

// Position i of the transformed text takes position (i * kStride + kOffset) % kBaseLength of the
// base; kStride shares no factor with kBaseLength, so every position is taken exactly once.
constexpr size_t kStride = 16;
constexpr size_t kOffset = 7;
static_assert(std::gcd(kStride, CCommonMID::kBaseLength) == 1, "the stride must be coprime with the base length");

// Digits swapped pairwise after the reordering: 0 and 7, 3 and c, 5 and 9, a and e.
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kSwappedDigits = "712c496085eb3daf";

constexpr const char* kHex = "0123456789abcdef";

std::string HexOf(const unsigned char* bytes, size_t count) {
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex.push_back(kHex[bytes[i] >> 4]);
    hex.push_back(kHex[bytes[i] & 0x0F]);
  }
  return hex;
}

// One line per descriptor, in a fixed order, so the same machine always gives the same text.
std::string CanonicalText(const platform::MachineDescriptors& descriptors) {
  std::array<char, 9> signature{};
  std::snprintf(signature.data(), signature.size(), "%08x", descriptors.cpuSignature);
  std::string text = "cpu=" + descriptors.cpuVendor + "/" + signature.data() + "/" + descriptors.cpuBrand + "\n";
  text += "guid=" + descriptors.machineGuid + "\n";
  text += "mac=";
  for (const std::string& mac : descriptors.macAddresses) {
    text += mac + ",";
  }
  text += "\n";
  for (const std::string& dmi : descriptors.dmiIdentifiers) {
    text += "dmi=" + dmi + "\n";
  }
  return text;
}

// The first kBaseLength hexadecimal digits of the SHA-256 of the descriptors' text.
std::optional<std::string> DeriveBase(const platform::MachineDescriptors& descriptors) {
  if (descriptors.IsEmpty()) {
    return std::nullopt;
  }
  const std::string text = CanonicalText(descriptors);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length * 2 < CCommonMID::kBaseLength) {
    return std::nullopt;
  }
  return HexOf(digest.data(), length).substr(0, CCommonMID::kBaseLength);
}

std::string Transform(const std::string& base) {
  std::string transformed(base.size(), '\0');
  for (size_t i = 0; i < base.size(); ++i) {
    const char digit = base[(i * kStride + kOffset) % base.size()];
    transformed[i] = kSwappedDigits[kHexDigits.find(digit)];
  }
  return transformed;
}

// Sleeps on the active clock, so that a test with a virtual clock controls the pause.
void PauseBeforeRetry() {
  platform::Mutex mutex;
  platform::CondVar never;
  platform::MutexLock lock(mutex);
  (void)platform::ActiveClock().WaitFor(mutex, never, kRetryDelay, [] { return false; });
}

}  // namespace

bool IsValidBaseIdentifier(const std::string& text) {
  return text.size() == CCommonMID::kBaseLength && text.find_first_not_of(kHexDigits) == std::string::npos;
}

std::string Mid2FromBase(const std::string& base) {
  const std::string transformed = Transform(base);
  std::array<char, 3> crc{};
  std::snprintf(crc.data(), crc.size(), "%02x", Crc8Maxim(transformed));
  return transformed + crc.data();
}

CCommonMID& CCommonMID::Instance() {
  static NeverDestroyed<CCommonMID> instance(std::make_shared<platform::LinuxMachineDescriptors>(),
                                             platform::MachineIdCache::ForCurrentUser());
  return instance.Get();
}

CCommonMID::CCommonMID(std::shared_ptr<const platform::IMachineDescriptors> descriptors, platform::MachineIdCache cache)
    : descriptors_(std::move(descriptors)), cache_(std::move(cache)) {}

std::optional<std::string> CCommonMID::GetMid2() {
  platform::MutexLock guard(mutex_);
  if (!mid2_.empty()) {
    return mid2_;
  }
  const std::optional<std::string> base = BaseIdentifier();
  if (!base) {
    return std::nullopt;
  }
  mid2_ = Mid2FromBase(*base);
  return mid2_;
}

// The cached base when the cache holds a valid one; else a new one from the descriptors, which is
// then cached. A cache that cannot be written only costs a new derivation next run.
std::optional<std::string> CCommonMID::BaseIdentifier() const {
  if (std::string cached = cache_.Read(); IsValidBaseIdentifier(cached)) {
    return cached;
  }
  std::optional<std::string> base = DeriveBase(ReadDescriptors());
  if (!base) {
    SDK_LOG_WARN("Machine id: no machine descriptor could be read");
    return std::nullopt;
  }
  if (!cache_.Write(*base)) {
    SDK_LOG_WARN("Machine id: cannot write the cache file %s", cache_.Path().c_str());
  }
  return base;
}

platform::MachineDescriptors CCommonMID::ReadDescriptors() const {
  if (descriptors_ == nullptr) {
    return {};
  }
  platform::MachineDescriptors first = descriptors_->Read();
  if (first.IsComplete()) {
    return first;
  }
  PauseBeforeRetry();
  platform::MachineDescriptors second = descriptors_->Read();
  return second.IsEmpty() ? first : second;
}

}  // namespace orrin::stats
