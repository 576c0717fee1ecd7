// The machine identifiers: mid2 is stable across calls and runs, short, ASCII and ends with its own
// CRC-8/MAXIM; the cache file is trusted only when it holds a base of the right form; mid is the
// MD5 of mid2 in upper-case hexadecimal.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "StatsTestSupport.h"
#include "platform/MachineIdCache.h"
#include "platform/VirtualClock.h"
#include "stats/CCommonMID.h"
#include "stats/Crc8Maxim.h"
#include "stats/MachineIds.h"
#include "support/TempDir.h"

namespace orrin::stats {
namespace {

using namespace std::chrono_literals;
using platform::MachineDescriptors;
using platform::MachineIdCache;
using test::FakeDescriptors;
using test::SomeMachine;

// Forty-five lower-case hexadecimal digits. The cache cases below show that one digit fewer or
// more, upper case, a non-hexadecimal character or a trailing line end each make a base invalid.
constexpr const char* kValidBase = "0123456789abcdef0123456789abcdef0123456789abc";

class MachineIdTest : public ::testing::Test {
 protected:
  // A component over `readings`, keeping its base in `file` of the test's folder.
  std::unique_ptr<CCommonMID> Component(std::vector<MachineDescriptors> readings, const std::string& file = "mid") {
    // Each call replaces descriptors_, so Reads() counts only the reads of the most recently built
    // component.
    descriptors_ = std::make_shared<FakeDescriptors>(std::move(readings));
    return std::make_unique<CCommonMID>(descriptors_, MachineIdCache(CachePath(file)));
  }
  // The cache folder is not created here; a case that writes the file beforehand must create its
  // parent itself.
  std::string CachePath(const std::string& file) const { return folder_.File("cache/" + file); }

  // GetMid2 on a virtual clock that lets every pause before a second reading pass at once.
  static std::optional<std::string> ComputeWithoutPauses(CCommonMID& component) {
    platform::VirtualClock clock;
    platform::ScopedClock installed(clock);
    // GetMid2 runs on its own thread so this thread can drive the virtual clock that the
    // computation waits on.
    auto computed = std::async(std::launch::async, [&] { return component.GetMid2(); });
    const bool done = test::WaitFor([&] {
      if (clock.WaiterCount() > 0) {
        // Half a second releases the pause before a second reading, as
        // IncompleteDescriptorsAreReadOnceMoreAfterHalfASecond pins down.
        clock.Advance(500ms);
      }
      return computed.wait_for(0s) == std::future_status::ready;
    });
    EXPECT_TRUE(done) << "the computation did not end";
    return computed.get();
  }

  orrin::test::TempDir folder_;
  std::shared_ptr<FakeDescriptors> descriptors_;
};

void ExpectWellFormed(const std::string& mid2) {
  // Requires at least one body character plus the two checksum digits; a failing ASSERT here ends
  // only this helper, not the calling test.
  ASSERT_GE(mid2.size(), 3u);
  EXPECT_LE(mid2.size(), CCommonMID::kMaxMid2Length);
  for (const char c : mid2) {
    // Space and control bytes fail this check, and so do bytes above 0x7E, including every byte of
    // a UTF-8 sequence.
    EXPECT_TRUE(c > ' ' && c < 0x7F) << "not printable ASCII: " << static_cast<int>(c);
  }
  const std::string body = mid2.substr(0, mid2.size() - 2);
  // The last two characters must be the lower-case CRC-8/MAXIM of everything before them, computed
  // by the independent bitwise helper.
  EXPECT_EQ(mid2.substr(mid2.size() - 2), test::BitwiseCrc8MaximHex(body)) << mid2;
}

TEST_F(MachineIdTest, SameMid2AcrossCallsAndRuns) {
  // A reference value from the default file "mid". The next component uses a fresh file, so it
  // must compute the same value from the hardware again.
  const std::string mid2 = Component({SomeMachine(1)})->GetMid2().value_or("");
  ASSERT_FALSE(mid2.empty());

  auto firstRun = Component({SomeMachine(1)}, "first");
  const auto first = firstRun->GetMid2();
  EXPECT_EQ(firstRun->GetMid2(), first);
  EXPECT_EQ(descriptors_->Reads(), 1) << "later calls reuse the first computation";
  EXPECT_EQ(first, mid2) << "a fresh computation from the same descriptors agrees";

  // The next run finds the base in the cache file, even if an adapter has changed meanwhile.
  auto nextRun = Component({SomeMachine(2)}, "first");
  EXPECT_EQ(nextRun->GetMid2(), mid2);
  EXPECT_EQ(descriptors_->Reads(), 0) << "the cached base is used without reading the hardware";
}

TEST_F(MachineIdTest, Mid2IsShortAsciiAndEndsWithItsChecksum) {
  MachineDescriptors cpuOnly;
  cpuOnly.cpuVendor = "AuthenticAMD";
  cpuOnly.cpuBrand = "AMD EPYC";
  MachineDescriptors dmiOnly;
  dmiOnly.dmiIdentifiers = {"product_uuid=4C4C4544-0042-3510-8052-B4C04F564433"};
  MachineDescriptors unicodeBrand = SomeMachine(3);
  unicodeBrand.cpuBrand = "\xE9\xBE\x99\xE8\x8A\xAF 3A5000";  // 龙芯
  MachineDescriptors manyAdapters = SomeMachine(4);
  manyAdapters.macAddresses = {"00:11:22:33:44:55", "66:77:88:99:aa:bb", "cc:dd:ee:ff:00:11", "22:33:44:55:66:77"};

  std::vector<std::string> seen;
  const std::vector<std::pair<const char*, MachineDescriptors>> machines = {
      {"complete", SomeMachine(1)}, {"another machine", SomeMachine(2)}, {"CPU only", cpuOnly},
      {"DMI only", dmiOnly},        {"non-ASCII brand", unicodeBrand},   {"many adapters", manyAdapters}};
  for (const auto& [name, machine] : machines) {
    SCOPED_TRACE(name);
    // Each case keeps its base in a file named after it, so no machine can pick up another
    // machine's cached base.
    const std::string mid2 = ComputeWithoutPauses(*Component({machine}, name)).value_or("");
    ExpectWellFormed(mid2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), mid2), 0) << "two machines share " << mid2;
    seen.push_back(mid2);
  }
}

TEST_F(MachineIdTest, CacheFileIsUsedOnlyWhenItHoldsAValidBase) {
  struct Case {
    const char* name;
    std::string content;
    bool used;
  };
  const std::string valid = kValidBase;
  const std::vector<Case> cases = {
      {"a valid base", valid, true},
      {"one digit short", valid.substr(1), false},
      {"one digit long", valid + "0", false},
      {"upper-case digits", "0123456789ABCDEF0123456789ABCDEF0123456789ABC", false},
      {"not hexadecimal", "0123456789abcdef0123456789abcdef0123456789abg", false},
      {"a line end after the base", valid + "\n", false},
      {"a query in disguise", "0123456789abcdef0123456789abcdef01234&x=1#yz", false},
      {"empty", "", false},
  };
  // Computed from the descriptors alone with its own file; this is the value a rejected cache must
  // fall back to.
  const std::string derived = Component({SomeMachine(1)}, "reference")->GetMid2().value_or("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = CachePath(c.name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    orrin::test::WriteFile(path, c.content);

    const std::string mid2 = Component({SomeMachine(1)}, c.name)->GetMid2().value_or("");
    ExpectWellFormed(mid2);
    if (c.used) {
      EXPECT_EQ(mid2, Mid2FromBase(c.content));
      // Differing from the derived value shows the identifier came from the file, not from the
      // hardware.
      EXPECT_NE(mid2, derived);
      EXPECT_EQ(descriptors_->Reads(), 0);
      continue;
    }
    EXPECT_EQ(mid2, derived) << "a bad cache is replaced by the base of the descriptors";
    // A rejected file is overwritten with a valid base, whatever it held before.
    EXPECT_TRUE(IsValidBaseIdentifier(orrin::test::ReadFile(path))) << "and rewritten";
  }
}

TEST_F(MachineIdTest, NoDescriptorsGiveNoIdentifierAndALaterCallTriesAgain) {
  platform::VirtualClock clock;
  platform::ScopedClock installed(clock);
  auto component = Component({MachineDescriptors{}, MachineDescriptors{}, SomeMachine(5)});

  auto failed = std::async(std::launch::async, [&] { return component->GetMid2(); });
  // Waiting until the worker blocks on the clock keeps the advance from happening before the pause
  // starts, where it would be lost.
  ASSERT_TRUE(clock.WaitForWaiters(1));  // the pause before the second reading
  clock.Advance(500ms);
  ASSERT_EQ(failed.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(failed.get(), std::nullopt);
  // Exactly two readings: the first empty one, then the second empty one after the pause. The
  // third, complete reading is left for the later call.
  EXPECT_EQ(descriptors_->Reads(), 2);
  EXPECT_FALSE(std::filesystem::exists(CachePath("mid"))) << "nothing is cached after a failure";

  const auto later = component->GetMid2();
  ASSERT_TRUE(later.has_value());
  // The retry takes the third reading, so it agrees with a component that only ever sees seed 5's
  // machine.
  EXPECT_EQ(later, Component({SomeMachine(5)}, "fresh")->GetMid2());
}

TEST_F(MachineIdTest, IncompleteDescriptorsAreReadOnceMoreAfterHalfASecond) {
  platform::VirtualClock clock;
  platform::ScopedClock installed(clock);
  MachineDescriptors noAdapterYet = SomeMachine(6);
  noAdapterYet.macAddresses.clear();
  auto component = Component({noAdapterYet, SomeMachine(6)});

  auto computed = std::async(std::launch::async, [&] { return component->GetMid2(); });
  ASSERT_TRUE(clock.WaitForWaiters(1));
  // One millisecond short of half a second, the computation must still be waiting; the last
  // millisecond releases it.
  clock.Advance(499ms);
  EXPECT_EQ(computed.wait_for(0s), std::future_status::timeout) << "read again too early";
  clock.Advance(1ms);
  ASSERT_EQ(computed.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(computed.get(), Component({SomeMachine(6)}, "complete")->GetMid2())
      << "the identifier comes from the second, complete reading";
}

TEST(Crc8Maxim, MatchesTheCatalogueAndABitwiseComputation) {
  EXPECT_EQ(Crc8Maxim("123456789"), 0xA1) << "catalogue check value";
  EXPECT_EQ(test::BitwiseCrc8MaximHex("123456789"), "a1");
  EXPECT_EQ(Crc8Maxim(""), 0x00);
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    // Since 37 is odd, (i * 37 + 11) & 0xFF runs through all 256 byte values in the first 256
    // steps. Every prefix length from 1 to 300 is compared.
    bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    std::array<char, 3> hex{};
    std::snprintf(hex.data(), hex.size(), "%02x", Crc8Maxim(bytes));
    ASSERT_EQ(hex.data(), test::BitwiseCrc8MaximHex(bytes)) << "length " << bytes.size();
  }
}

TEST(Md5, KnownDigestsInUpperCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
  };
  for (const auto& [text, digest] : cases) {
    SCOPED_TRACE(text);
    // Well-known MD5 digests, written in upper case to match the format of Md5UpperHex.
    EXPECT_EQ(Md5UpperHex(text), digest);
  }
}

// The process-wide identifiers on this machine, with the cache under the test's XDG_CACHE_HOME.
TEST(ProcessIdentifiers, MidIsTheMd5OfMid2AndBothStay) {
  // Uses the process-wide cache under the XDG_CACHE_HOME that the test support sets for the whole
  // program.
  const std::string mid2 = GetMid2();
  ASSERT_FALSE(mid2.empty()) << "this machine has a CPU, an id and adapters";
  ExpectWellFormed(mid2);
  const std::string mid = GetMid();
  // The MD5 is recomputed through an EVP context, apart from the library's own routine.
  EXPECT_EQ(mid, test::ContextMd5UpperHex(mid2));
  EXPECT_EQ(mid.size(), 32u);
  EXPECT_EQ(mid.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(GetMid2(), mid2);
  EXPECT_EQ(GetMid(), mid);

  // getenv cannot return null here, because the global test environment set the variable before
  // any test ran.
  const std::string cacheFile = std::string(std::getenv("XDG_CACHE_HOME")) + "/OrrinGameSDK/mid";
  const std::string cached = orrin::test::ReadFile(cacheFile);
  EXPECT_TRUE(IsValidBaseIdentifier(cached)) << cacheFile;
  EXPECT_EQ(Mid2FromBase(cached), mid2) << "the next run reads the same base back";
}

}  // namespace
}  // namespace orrin::stats
