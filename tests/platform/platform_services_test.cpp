// The platform services behind the statistics: machine descriptors read from a sysfs-like tree,
// the cache file of the base machine id, and the default-route test of the connectivity check.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/CachedConnectivity.h"
#include "platform/LinuxConnectivity.h"
#include "platform/VirtualClock.h"
#include "platform/LinuxMachineDescriptors.h"
#include "platform/MachineIdCache.h"
#include "support/CountingConnectivity.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

using orrin::test::ReadFile;
using orrin::test::ScopedEnvironmentVariable;
using orrin::test::TempDir;
using orrin::test::WriteFile;

void WriteTree(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path, content);
}

// An adapter folder as /sys/class/net shows it; `device` says whether hardware backs it.
void AddAdapter(const TempDir& root, const std::string& name, const std::string& mac, const std::string& assignType,
                bool device) {
  const std::string folder = root.File("net/" + name);
  WriteTree(folder + "/address", mac + "\n");
  WriteTree(folder + "/addr_assign_type", assignType + "\n");
  if (device) {
    std::filesystem::create_directories(folder + "/device");
  }
}

TEST(LinuxMachineDescriptors, ReadsPermanentAdapterAddressesTheMachineIdAndReadableDmi) {
  TempDir root;
  AddAdapter(root, "eth0", "AA:BB:CC:00:11:22", "0", true);
  AddAdapter(root, "wlan0", "00:11:22:33:44:55", "3", true);
  AddAdapter(root, "eth1", "aa:bb:cc:00:11:22", "0", true);       // a bond slave with the same address
  AddAdapter(root, "veth12ab", "9e:01:02:03:04:05", "0", false);  // no device: virtual
  AddAdapter(root, "usb0", "de:ad:be:ef:00:01", "1", true);       // randomly assigned
  AddAdapter(root, "dummy0", "00:00:00:00:00:00", "0", true);
  WriteTree(root.File("machine-id"), " 3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  WriteTree(root.File("dmi/board_serial"), "BS-77\n");
  WriteTree(root.File("dmi/product_uuid"), "4c4c4544-0042-3510-8052-b4c04f564433\n");
  WriteTree(root.File("dmi/product_name"), "Some Model\n");  // not an identifier
  WriteTree(root.File("dmi/chassis_serial"), "   \n");       // blank counts as unreadable

  const MachineDescriptors read =
      LinuxMachineDescriptors({root.File("net"), root.File("machine-id"), root.File("dmi")}).Read();
  EXPECT_EQ(read.macAddresses, (std::vector<std::string>{"00:11:22:33:44:55", "aa:bb:cc:00:11:22"}));
  EXPECT_EQ(read.machineGuid, "3d1219c7c4c5404aaa1f6d2a48adfda4");
  EXPECT_EQ(read.dmiIdentifiers,
            (std::vector<std::string>{"product_uuid=4c4c4544-0042-3510-8052-b4c04f564433", "board_serial=BS-77"}));
}

TEST(LinuxMachineDescriptors, MissingSourcesGiveEmptyDescriptors) {
  TempDir root;
  const MachineDescriptors read =
      LinuxMachineDescriptors({root.File("no-net"), root.File("no-id"), root.File("no-dmi")}).Read();
  EXPECT_TRUE(read.macAddresses.empty());
  EXPECT_TRUE(read.machineGuid.empty());
  EXPECT_TRUE(read.dmiIdentifiers.empty());
  EXPECT_FALSE(read.IsComplete());
}

TEST(LinuxMachineDescriptors, ThisMachineReadsTheSameTwice) {
  const LinuxMachineDescriptors system;
  const MachineDescriptors first = system.Read();
  const MachineDescriptors second = system.Read();
  EXPECT_FALSE(first.IsEmpty());
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_FALSE(first.cpuVendor.empty());
  EXPECT_NE(first.cpuSignature, 0u);
#endif
  EXPECT_EQ(first.cpuVendor, second.cpuVendor);
  EXPECT_EQ(first.cpuSignature, second.cpuSignature);
  EXPECT_EQ(first.cpuBrand, second.cpuBrand);
  EXPECT_EQ(first.macAddresses, second.macAddresses);
  EXPECT_EQ(first.machineGuid, second.machineGuid);
  EXPECT_EQ(first.dmiIdentifiers, second.dmiIdentifiers);
}

TEST(MachineIdCache, DefaultPathFollowsTheXdgRules) {
  struct Case {
    const char* name;
    std::optional<std::string> cacheHome;
    std::optional<std::string> home;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"XDG_CACHE_HOME wins", "/x/cache", "/home/u", "/x/cache/OrrinGameSDK/mid"},
      {"else the home folder's .cache", std::nullopt, "/home/u", "/home/u/.cache/OrrinGameSDK/mid"},
      {"an empty XDG_CACHE_HOME is ignored", "", "/home/u", "/home/u/.cache/OrrinGameSDK/mid"},
      {"a relative XDG_CACHE_HOME is ignored", "rel/cache", "/home/u", "/home/u/.cache/OrrinGameSDK/mid"},
      {"neither: no cache file", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", c.cacheHome);
    const ScopedEnvironmentVariable home("HOME", c.home);
    EXPECT_EQ(MachineIdCache::DefaultPath(), c.path);
  }
}

TEST(MachineIdCache, WriteCreatesTheFoldersAndReplacesTheContentWhole) {
  TempDir folder;
  const MachineIdCache cache(folder.File("a/b/mid"));
  EXPECT_EQ(cache.Read(), "");
  ASSERT_TRUE(cache.Write("first value that is rather long"));
  ASSERT_TRUE(cache.Write("second"));
  EXPECT_EQ(cache.Read(), "second");
  EXPECT_EQ(ReadFile(folder.File("a/b/mid")), "second");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("a/b"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"mid"}) << "no temporary file is left behind";
}

TEST(MachineIdCache, UnusableLocationsKeepNothing) {
  TempDir folder;
  WriteFile(folder.File("plain-file"), "x");
  const MachineIdCache underAFile(folder.File("plain-file/mid"));
  EXPECT_FALSE(underAFile.Write("value"));
  EXPECT_EQ(underAFile.Read(), "");
  const MachineIdCache none("");
  EXPECT_FALSE(none.Write("value"));
  EXPECT_EQ(none.Read(), "");
}

TEST(Connectivity, Ipv4DefaultRoute) {
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* name;
    std::string rows;
    bool found;
  };
  const std::vector<Case> cases = {
      {"default route through a gateway", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
      {"default route on a point-to-point link", "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", true},
      {"only the local network", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
      {"a default route that is down", "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {"a reject route", "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {"on the loopback", "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {"a truncated line", "eth0\t00000000\t010200C0\n", false},
      {"no routes", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasIpv4DefaultRoute(header + c.rows), c.found);
  }
  EXPECT_FALSE(HasIpv4DefaultRoute("eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"))
      << "the first line is the header";
}

TEST(Connectivity, Ipv6DefaultRoute) {
  const std::string any = "00000000000000000000000000000000";
  struct Case {
    const char* name;
    std::string rows;
    bool found;
  };
  const std::vector<Case> cases = {
      {"default route through a gateway",
       any + " 00 " + any + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003 eth0\n", true},
      {"the kernel's unreachable route on the loopback",
       any + " 00 " + any + " 00 " + any + " ffffffff 00000001 00000000 00200200       lo\n", false},
      {"a reject route elsewhere", any + " 00 " + any + " 00 " + any + " ffffffff 00000001 00000000 00000201 eth0\n",
       false},
      {"only a prefix route",
       "fd000000000000000000000000000000 40 " + any + " 00 " + any + " 00000100 00000001 00000000 00000001     eth0\n",
       false},
      {"no routes", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasIpv6DefaultRoute(c.rows), c.found);
  }
}

TEST(Connectivity, TheCachedAnswerIsKeptForASecondThenTheSourceIsAskedAgain) {
  VirtualClock clock;
  const ScopedClock installed(clock);
  const auto source = std::make_shared<orrin::test::CountingConnectivity>(true);
  const CachedConnectivity cached(source);
  struct Step {
    const char* name;
    Millis advance;
    bool sourceSays;
    bool answer;
    int asked;  // questions the source has had in all
  };
  const std::vector<Step> steps = {
      {"the first question goes to the source", Millis{0}, true, true, 1},
      {"within the second: the kept answer", Millis{999}, false, true, 1},
      {"after the second: the source again", Millis{1}, false, false, 2},
      {"the new answer is kept in turn", Millis{999}, true, false, 2},
      {"and replaced after its second", Millis{1}, true, true, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    clock.Advance(step.advance);
    source->SetConnected(step.sourceSays);
    EXPECT_EQ(cached.IsConnected(), step.answer);
    EXPECT_EQ(source->Asked(), step.asked);
  }
}

}  // namespace
}  // namespace orrin::platform
