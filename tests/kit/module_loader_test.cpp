// Where the kit loads its modules from: only a file at an absolute folder is ever loaded, so a
// relative or unknown folder never lets the loader search the system's library path or the
// current folder for a file of the same name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/ModuleLoader.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// zlib stands in for a module: a real shared object with a known entry, found where the kit's
// own zlib is.
std::string SystemZlib() {
  for (const char* candidate : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1"}) {
    if (fs::exists(candidate)) {
      return candidate;
    }
  }
  return {};
}

TEST(ModuleLoaderTest, LoadsOnlyFromAnAbsoluteFolder) {
  const std::string zlib = SystemZlib();
  if (zlib.empty()) {
    GTEST_SKIP() << "no libz.so.1 on this machine";
  }
  orrin::test::TempDir folder;
  fs::copy_file(zlib, fs::path(folder.Path()) / "module.so");
  const std::string relative = fs::relative(folder.Path(), fs::current_path()).string();
  ASSERT_FALSE(relative.empty());
  ASSERT_NE(relative.front(), '/');

  struct Case {
    const char* what;
    std::string folder;
    const char* file;
    const char* entry;
    bool loads;
  };
  const Case cases[] = {
      {"the module in an absolute folder", folder.Path(), "module.so", "zlibVersion", true},
      {"the same folder named relatively", relative, "module.so", "zlibVersion", false},
      {"a file that is not there", folder.Path(), "missing.so", "zlibVersion", false},
      {"a module without the entry", folder.Path(), "module.so", "NoSuchEntry", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orrin::kit::SetModuleFolder(c.folder);
    EXPECT_EQ(orrin::kit::OpenModuleEntry(c.file, c.entry) != nullptr, c.loads);
  }
  orrin::kit::SetModuleFolder("");
}

}  // namespace
