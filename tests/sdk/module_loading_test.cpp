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

  // The probe host's command line, run with the variables `unset` removed and `set` added to the
  // environment, its output going to out.txt.
  std::string ProbeCommand(const std::string& unset, const std::string& set, const std::string& mode = "") {
    return "env " + unset + " HOME='" + home_.Path() + "' XDG_CACHE_HOME='" + home_.Path() +
           "/.cache' XDG_CONFIG_HOME='" + home_.Path() + "/.config' XDG_DATA_HOME='" + home_.Path() +
           "/.local/share' " + set + " '" + ORRIN_PROBE_HOST + "' '" + game_.File("libOrrinGameSDK64.so") + "' '" +
           Server().BaseUrl() + "' '" + ORRIN_SKIN_FOLDER + "' " + mode + " > '" + game_.File("out.txt") + "' 2>&1";
  }

  // What the probe host printed, run as ProbeCommand says.
  std::string RunProbe(const std::string& unset, const std::string& set) {
    const std::string command = ProbeCommand(unset, set);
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
      {"headless",
       "-u DISPLAY -u WAYLAND_DISPLAY",
       "ORRIN_UI_BACKEND=headless",
       false,
       {"libwebkit2gtk", "libjavascriptcoregtk", "libgstreamer", "libOrrinWebKit", "libgtk-3", "libOrrinGtk"}},
      {"display named",
       "-u ORRIN_UI_BACKEND",
       "",
       true,
       {"libwebkit2gtk", "libjavascriptcoregtk", "libgstreamer", "libOrrinWebKit"}},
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

// On a display the windows come through the display module: a game that opens the login page gets a
// window the X server shows, with the module (and GTK) mapped only now.
TEST_F(ModuleLoadingTest, OnADisplayTheLoginWindowIsShownThroughTheDisplayModule) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    GTEST_SKIP() << "needs a display (the run under xvfb-run plays it)";
  }
  // The probe opens the login page and waits to be ended; the shell waits for a visible window of
  // the probe's process, notes whether the display module is mapped, then ends the probe.
  const std::string script = ProbeCommand("-u ORRIN_UI_BACKEND -u WAYLAND_DISPLAY", "", "--login") +
                             " & probe=$!\n"
                             "timeout 60 xdotool search --sync --onlyvisible --pid $probe > '" +
                             game_.File("windows.txt") +
                             "'\nfound=$?\n"
                             "grep -c libOrrinGtk.so /proc/$probe/maps > '" +
                             game_.File("module.txt") +
                             "'\n"
                             "kill $probe; wait $probe\nexit $found\n";
  WriteFile(game_.File("probe.sh"), script);
  const int status = std::system(("bash '" + game_.File("probe.sh") + "'").c_str());
  const std::string output = ReadFile(game_.File("out.txt"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no window of the game was shown\n" << output;
  EXPECT_NE(output.find("initialised: 1"), std::string::npos) << output;
  EXPECT_NE(output.find("login opened: 0"), std::string::npos) << output;
  EXPECT_NE(ReadFile(game_.File("module.txt")).substr(0, 1), "0") << "the display module is not mapped";
}

}  // namespace
}  // namespace orrin::test
