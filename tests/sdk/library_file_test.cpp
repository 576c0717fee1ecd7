// What the built library file carries: no private key of any kind, so copying the library gives
// no one the means to read another player's token cache; and no load-time dependency on the web
// engine, which the library loads from a module beside itself only for a web window.

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

template <typename T>
bool ReadAt(const std::string& bytes, uint64_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    return false;
  }
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The DT_NEEDED entries of a 64-bit ELF file; the dynamic section's string table is found through
// the loadable segment that holds its address.
std::vector<std::string> NeededLibraries(const std::string& bytes) {
  std::vector<std::string> needed;
  Elf64_Ehdr header{};
  if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    ADD_FAILURE() << "not a 64-bit ELF file";
    return needed;
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (!ReadAt(bytes, header.e_phoff + i * header.e_phentsize, segments[i])) {
      ADD_FAILURE() << "program header " << i << " out of the file";
      return needed;
    }
  }
  const auto fileOffsetOf = [&segments](uint64_t address) -> uint64_t {
    for (const Elf64_Phdr& segment : segments) {
      if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address < segment.p_vaddr + segment.p_filesz) {
        return segment.p_offset + (address - segment.p_vaddr);
      }
    }
    return UINT64_MAX;
  };
  std::vector<Elf64_Dyn> entries;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_DYNAMIC) {
      continue;
    }
    Elf64_Dyn entry{};
    for (uint64_t at = segment.p_offset; ReadAt(bytes, at, entry) && entry.d_tag != DT_NULL; at += sizeof entry) {
      entries.push_back(entry);
    }
  }
  uint64_t strings = UINT64_MAX;
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag == DT_STRTAB) {
      strings = fileOffsetOf(entry.d_un.d_ptr);
    }
  }
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag == DT_NEEDED && strings != UINT64_MAX && strings + entry.d_un.d_val < bytes.size()) {
      needed.emplace_back(bytes.c_str() + strings + entry.d_un.d_val);
    }
  }
  return needed;
}

TEST(LibraryFileTest, HoldsNoPemPrivateKey) {
  const std::string bytes = orrin::test::ReadFile(ORRIN_SDK_LIBRARY);
  ASSERT_GT(bytes.size(), 100000u) << "the library file was read";
  for (const char* marker : {"PRIVATE KEY", "-----BEGIN RSA", "MIICXAIBAAKBgQ", "MIICWwIBAAKBgQ"}) {
    SCOPED_TRACE(marker);
    EXPECT_EQ(bytes.find(marker), std::string::npos);
  }
}

TEST(LibraryFileTest, NeedsNoToolkitAtLoad) {
  const std::vector<std::string> needed = NeededLibraries(orrin::test::ReadFile(ORRIN_SDK_LIBRARY));
  ASSERT_FALSE(needed.empty()) << "the library's dynamic section was read";
  bool libc = false;
  for (const std::string& library : needed) {
    SCOPED_TRACE(library);
    libc = libc || library.starts_with("libc.so");
    for (const char* forbidden : {"libwebkit2gtk", "libjavascriptcoregtk", "libsoup", "libOrrinWebKit", "libgtk-3",
                                  "libgdk-3", "libcairo", "libpango", "libOrrinGtk"}) {
      EXPECT_FALSE(library.starts_with(forbidden));
    }
  }
  EXPECT_TRUE(libc) << "the dynamic section was read in full";
}

}  // namespace
