/*
 * Implements the shared statistics test helpers. A global gtest environment points XDG_CACHE_HOME
 * at a temporary folder before any test runs and releases it after the last one, so process-wide
 * identifiers are cached there. FakeDescriptors replays a fixed list of machine readings and
 * counts them, and SomeMachine builds a complete reading per seed. The CRC-8 and MD5 helpers give
 * reference values computed apart from the library, and WaitFor polls for another thread's effect
 * until a deadline.
 */
#include "StatsTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "support/TempDir.h"

namespace orrin::stats::test {

namespace {

// Points XDG_CACHE_HOME at a temporary folder for the whole test program.
class CacheHomeEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<orrin::test::TempDir>();
    // An overwrite flag of 1 replaces any value already set in the environment.
    setenv("XDG_CACHE_HOME", folder_->Path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<orrin::test::TempDir> folder_;
};

[[maybe_unused]] const ::testing::Environment* const kCacheHome =
    ::testing::AddGlobalTestEnvironment(new CacheHomeEnvironment());  // gtest takes ownership

struct MdContextDeleter {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

}  // namespace

platform::MachineDescriptors FakeDescriptors::Read() const {
  // The post-increment hands out 0, 1, 2 and so on. With two readings, the reads return readings
  // 0, 1, 1, 1, because the index is clamped to the last one.
  const int read = reads_++;
  if (readings_.empty()) {
    return {};
  }
  return readings_[std::min<size_t>(static_cast<size_t>(read), readings_.size() - 1)];
}

platform::MachineDescriptors SomeMachine(int seed) {
  platform::MachineDescriptors machine;
  machine.cpuVendor = "GenuineIntel";
  machine.cpuSignature = 0x000906EA;
  machine.cpuBrand = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  std::array<char, 18> mac{};
  // Only the low byte of seed shapes the last MAC octet, so seed 1 gives an address ending in :01.
  // Its 17 characters plus the terminator fill the 18-byte buffer.
  std::snprintf(mac.data(), mac.size(), "52:54:00:12:34:%02x", seed & 0xFF);
  machine.macAddresses = {mac.data()};
  machine.machineGuid = "3d1219c7c4c5404aaa1f6d2a48adf" + std::to_string(100 + seed);
  return machine;
}

std::string BitwiseCrc8MaximHex(std::string_view bytes) {
  unsigned crc = 0;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      // This is reflected CRC-8/MAXIM: it starts at zero, takes the low bit first, uses 0x8C (the
      // polynomial 0x31 reversed) and applies no final XOR. For "123456789" it yields a1.
      crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0x8Cu : crc >> 1;
    }
  }
  std::array<char, 3> hex{};
  std::snprintf(hex.data(), hex.size(), "%02x", crc);
  return hex.data();
}

std::string ContextMd5UpperHex(std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
    return {};
  }
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    std::array<char, 3> pair{};
    std::snprintf(pair.data(), pair.size(), "%02X", digest[i]);
    hex += pair.data();
  }
  return hex;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // One last check after the deadline, so a condition that became true during the final sleep
      // still counts.
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{5});  // polling interval, not a timing assumption
  }
  return true;
}

}  // namespace orrin::stats::test
