// The desktop entry written for a game: what its Exec line makes of a program path with characters
// the format treats specially. desktop-file-validate checks the whole entry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/DesktopEntries.h"
#include "support/TempDir.h"

namespace orrin::platform {
namespace {

using test::ReadFile;
using test::TempDir;

// A program path with characters the desktop entry format treats specially still names the program.
TEST(DesktopEntryTest, SpecialCharactersInThePathAreQuoted) {
  TempDir folder;
  const DesktopEntry entry{"Brumvel\xEF\xBC\x9ASkyreach", folder.Path() + "/a \"b\" $c %d\\e/brumvel.exe",
                           folder.Path(), folder.Path() + "/brumvel.exe"};
  const std::string path = WriteDesktopEntry(folder.Path(), entry);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(ReadFile(path).find("Exec=\"" + folder.Path() + "/a \\\\\"b\\\\\" \\\\$c %%d\\\\\\\\e/brumvel.exe\""),
            std::string::npos)
      << ReadFile(path);
  EXPECT_EQ(std::system(("desktop-file-validate '" + path + "'").c_str()), 0);
}

}  // namespace
}  // namespace orrin::platform
