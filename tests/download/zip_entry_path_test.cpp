// Entry names of the game package as paths below the destination: what each name becomes, and the
// names that must give no path at all (they would leave the destination, or reach it cut short).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "download/ZipEntryPath.h"

namespace orrin::download {
namespace {

TEST(ZipEntryPathTest, NamesBecomePathsBelowTheDestination) {
  struct Case {
    std::string name;
    std::optional<std::string> relative;  // nothing when refused
    bool directory;
  };
  const Case cases[] = {
      {"brumvel.exe", "brumvel.exe", false},
      {"Game/data/level1.pak", "Game/data/level1.pak", false},
      {"Game/", "Game", true},
      {"bin\\launcher.sh", "bin/launcher.sh", false},
      {"./a//b/./c", "a/b/c", false},
      {"./", "", true},
      {"a..b/..c", "a..b/..c", false},
      {"data/C:x", "data/C:x", false},
      {"", std::nullopt, false},
      {".", std::nullopt, false},
      {"../evil", std::nullopt, false},
      {"a/../../b", std::nullopt, false},
      {"dir/..", std::nullopt, false},
      {"..\\..\\x", std::nullopt, false},
      {"/etc/passwd", std::nullopt, false},
      {"\\etc\\passwd", std::nullopt, false},
      {"C:\\Windows\\x.dll", std::nullopt, false},
      {"C:evil", std::nullopt, false},
      // A NUL cuts the name the file system sees: each of these would have opened "..", "" or "a".
      {std::string("\0\0\0\x07..\x0e", 7), std::nullopt, false},
      {std::string("..\0/x", 5), std::nullopt, false},
      {std::string("a\0", 2), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    const std::optional<EntryPath> path = SafeEntryPath(c.name);
    ASSERT_EQ(path.has_value(), c.relative.has_value());
    if (path) {
      EXPECT_EQ(path->relative, *c.relative);
      EXPECT_EQ(path->directory, c.directory);
    }
  }
}

}  // namespace
}  // namespace orrin::download
