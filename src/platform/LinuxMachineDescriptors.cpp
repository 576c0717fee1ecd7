/*
 * Read fills a MachineDescriptors in four independent steps: CPUID registers on x86, MAC addresses
 * from the net class folder, the machine id file and the listed DMI files. Every file goes through
 * ReadDescriptor, which reads at most kMaxDescriptorBytes and trims the text, so a file that is
 * missing or unreadable gives an empty value instead of an error. The MAC list is lowered, sorted
 * and freed of duplicates, and the DMI list follows kDmiIdentifiers, so two reads of an unchanged
 * machine give equal results.
 */
#include "platform/LinuxMachineDescriptors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/AsciiCase.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orrin::platform {

namespace {

// Identifiers that tell one machine from another; model names and vendors are left out.
constexpr std::array<const char*, 4> kDmiIdentifiers = {"product_uuid", "product_serial", "board_serial",
                                                        "chassis_serial"};
constexpr const char* kZeroMac = "00:00:00:00:00:00";
constexpr const char* kRandomAddress = "1";  // addr_assign_type NET_ADDR_RANDOM
constexpr size_t kMaxDescriptorBytes = 4096;

std::string Trimmed(std::string text) {
  // Every byte up to and including the space counts as blank, so newlines and control characters
  // are trimmed too, while bytes above 0x7F are kept.
  const auto isSpace = [](unsigned char c) { return c <= ' '; };
  while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) {
    text.pop_back();
  }
  const auto first =
      std::find_if_not(text.begin(), text.end(), [&](char c) { return isSpace(static_cast<unsigned char>(c)); });
  return std::string(first, text.end());
}

// The trimmed first few kilobytes of a file; empty when it cannot be read.
std::string ReadDescriptor(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content(kMaxDescriptorBytes, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // gcount gives what was read even when end of file stopped the read: a 33-byte machine-id (32
  // hex digits and a newline) shrinks the buffer to 33, and trimming leaves 32.
  content.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return Trimmed(std::move(content));
}

void ReadCpuId(MachineDescriptors& out) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  // When leaf 0 is unsupported, every CPU field stays empty.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) {
    return;
  }
  std::array<char, 12> vendor{};
  // The vendor text is held in EBX, EDX and ECX, in that order, four bytes each.
  std::memcpy(vendor.data(), &ebx, 4);
  std::memcpy(vendor.data() + 4, &edx, 4);
  std::memcpy(vendor.data() + 8, &ecx, 4);
  out.cpuVendor = Trimmed(std::string(vendor.data(), vendor.size()));
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    out.cpuSignature = eax;
  }
  std::array<unsigned int, 12> brand{};
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    unsigned int* regs = brand.data() + leaf * 4;
    // A missing brand leaf leaves cpuBrand empty, while the vendor and signature read above stay
    // filled.
    if (__get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]) == 0) {
      return;
    }
  }
  std::array<char, sizeof(brand)> text{};
  std::memcpy(text.data(), brand.data(), sizeof(brand));
  // The 48 brand bytes may be padded with NULs, so strnlen stops at the first one; trimming then
  // drops any leading spaces.
  out.cpuBrand = Trimmed(std::string(text.data(), strnlen(text.data(), text.size())));
#else
  (void)out;  // no CPUID: the other descriptors identify the machine
#endif
}

// Adapters backed by a device (not bridges, tunnels or veth pairs) with an address of their own.
std::vector<std::string> ReadMacAddresses(const std::string& netClassFolder) {
  std::vector<std::string> macs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(netClassFolder, error)) {
    const std::filesystem::path adapter = entry.path();
    // An adapter without a device link, or one whose address the kernel assigned at random, is
    // skipped; a failed exists check counts as no device.
    if (!std::filesystem::exists(adapter / "device", error) ||
        ReadDescriptor(adapter / "addr_assign_type") == kRandomAddress) {
      continue;
    }
    std::string mac = ToAsciiLower(ReadDescriptor(adapter / "address"));
    // An empty or all-zero address tells no machine from another and is dropped.
    if (!mac.empty() && mac != kZeroMac) {
      macs.push_back(std::move(mac));
    }
  }
  // Sorting and removing duplicates make the list independent of directory order and of two
  // adapters that share an address.
  std::sort(macs.begin(), macs.end());
  macs.erase(std::unique(macs.begin(), macs.end()), macs.end());
  return macs;
}

std::vector<std::string> ReadDmiIdentifiers(const std::string& dmiFolder) {
  std::vector<std::string> identifiers;
  for (const char* name : kDmiIdentifiers) {
    // A file that is unreadable or empty is left out instead of appearing as "name=".
    const std::string value = ReadDescriptor(std::filesystem::path(dmiFolder) / name);
    if (!value.empty()) {
      identifiers.push_back(std::string(name) + "=" + value);
    }
  }
  return identifiers;  // already in a fixed order
}

}  // namespace

LinuxMachineDescriptors::LinuxMachineDescriptors(Sources sources) : sources_(std::move(sources)) {}

MachineDescriptors LinuxMachineDescriptors::Read() const {
  MachineDescriptors descriptors;
  ReadCpuId(descriptors);
  descriptors.macAddresses = ReadMacAddresses(sources_.netClassFolder);
  descriptors.machineGuid = ReadDescriptor(sources_.machineIdFile);
  descriptors.dmiIdentifiers = ReadDmiIdentifiers(sources_.dmiFolder);
  return descriptors;
}

}  // namespace orrin::platform
