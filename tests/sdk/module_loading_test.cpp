// The web engine (and, where the display backend is a module, GTK) stays out of a game that
// never opens a web window: a host process that loads the library from a game folder and
// initialises the SDK against the account server has none of them mapped.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::test {
namespace {

class ModuleLoadingTest : public AccountServerTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    const std::filesystem::path library(ORRIN_SDK_LIBRARY);
    for (const auto& entry : std::filesystem::directory_iterator(library.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("libOrrin") && name.ends_with(".so")) {
        std::filesystem::copy_file(entry.path(), game_.File(name));
      }
    }
    WriteFile(game_.File("GameConfig.ini"),
              "[Login]\nUrlRoot=" + Server().BaseUrl() + "\nCaFile=" + Server().CaFile() + "\n");
  }

  // What the probe host printed, run with the variables `unset` removed and `set` added to the
  // environment.
  std::string RunProbe(const std::string& unset, const std::string& set) {
    const std::string command = "env " + unset + " HOME='" + home_.Path() + "' XDG_CACHE_HOME='" + home_.Path() +
                                "/.cache' XDG_CONFIG_HOME='" + home_.Path() + "/.config' XDG_DATA_HOME='" +
                                home_.Path() + "/.local/share' " + set + " '" + ORRIN_PROBE_HOST + "' '" +
                                game_.File("libOrrinGameSDK64.so") + "' '" + Server().BaseUrl() + "' '" +
                                ORRIN_SKIN_FOLDER + "' > '" + game_.File("out.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFile(game_.File("out.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("initialised: 1"), std::string::npos) << output;
    return output;
  }

  TempDir game_;
  TempDir home_;
};

struct ProbeCase {
  const char* name;
  const char* unset;  // env's options
  const char* set;    // NAME=VALUE ...
  bool needsDisplay;
  std::vector<const char*> unmapped;  // no mapped object's path may contain any of these
};

TEST_F(ModuleLoadingTest, InitialisedGameMapsNoWebEngineAndHeadlessNoToolkit) {
  const char* display = std::getenv("DISPLAY");
  const bool displayNamed = display != nullptr && *display != '\0';
  const std::vector<ProbeCase> cases = {
      {"headless", "-u DISPLAY -u WAYLAND_DISPLAY", "ORRIN_UI_BACKEND=headless", false,
       {"libwebkit2gtk", "libjavascriptcoregtk", "libgstreamer", "libOrrinWebKit"}},
      {"display named", "-u ORRIN_UI_BACKEND", "", true, {"libwebkit2gtk", "libjavascriptcoregtk", "libgstreamer", "libOrrinWebKit"}},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsDisplay && !displayNamed) {
      continue;  // run under xvfb-run to see the display case
    }
    const std::string output = RunProbe(c.unset, c.set);
    for (const char* library : c.unmapped) {
      SCOPED_TRACE(library);
      EXPECT_EQ(output.find(library), std::string::npos) << output;
    }
  }
}

}  // namespace
}  // namespace orrin::test
