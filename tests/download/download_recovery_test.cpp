// The download worker against a real nginx in the cases that used to leave a player stuck for
// ever: a server that answers a ranged request with the whole package, and a package replaced on
// the server by a new build of the same size. Each run must end with the server's package on disk
// and the recorded size and validator of that package.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Text.h"
#include "download/DownloadFixture.h"
#include "download/DownloadState.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "support/NginxServer.h"

namespace orrin::download {
namespace {

using test::NginxServer;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr long kFirstBuild = 1700000000;
constexpr long kSecondBuild = 1700000600;

// A ZIP made by Info-ZIP holding one stored file of `fill` bytes; two calls with different fills
// give packages of exactly the same size.
std::string MakePackage(char fill) {
  TempDir scratch;
  WriteFile(scratch.File("payload.bin"), std::string(256 * 1024, fill));
  test::SetModificationTime(scratch.File("payload.bin"), kFirstBuild);
  const std::string command = "cd '" + scratch.Path() + "' && zip -q -X -0 package.zip payload.bin >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    return {};
  }
  return ReadFile(scratch.File("package.zip"));
}

class DownloadRecoveryTest : public test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    if (NginxServer::Program().empty() || std::system("command -v zip >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "nginx (nginx-light) or Info-ZIP zip is not installed; the real-server runs are skipped";
    }
  }

  void Publish(const std::string& package, long buildTime) {
    WriteFile(served_.File("game_package.zip"), package);
    test::SetModificationTime(served_.File("game_package.zip"), buildTime);
  }
  // The validator the size probe reads for the package now on the server.
  std::string ProbeValidator(const std::string& url) {
    uint64_t size = 0;
    std::string validator;
    EXPECT_TRUE(session::SessionApi::Instance().GetFileSize(url, size, &validator));
    return validator;
  }

  TempDir served_;
};

TEST_F(DownloadRecoveryTest, StuckCasesEndWithTheServersPackage) {
  const std::string first = MakePackage('a');
  const std::string second = MakePackage('b');
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  ASSERT_NE(first, second);
  struct Case {
    const char* name;
    bool ignoreRanges;       // nginx "max_ranges 0": 200 to a ranged request
    bool replaced;           // a new build of the same size since the partial download
    bool validatorRecorded;  // the partial download recorded the old build's validator
    const char* logLine;     // a log line that tells what happened, as its start
  };
  const Case cases[] = {
      {"plain nginx: the partial file is resumed", false, false, true,
       "DownloadThreadProc: local cache size=131072, resuming from offset=131072"},
      {"range ignored: the file starts again from byte 0", true, false, true,
       "DownloadFilebyOffset: the server sent the whole package"},
      {"same-size new build: the partial file is dropped", false, true, true,
       "DownloadThreadProc: package validator changed, deleting local cache"},
      {"same-size new build, no validator recorded yet: dropped too", false, true, false,
       "DownloadThreadProc: package validator changed, deleting local cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t logStart = log_.Messages().size();
    unlink(InFolder("DownLoad.ini").c_str());
    unlink(InFolder("GameConfig.ini").c_str());
    Publish(first, kFirstBuild);
    NginxServer server(served_.Path(), {.ignoreRanges = c.ignoreRanges});
    ASSERT_TRUE(server.Running()) << server.StartError();
    const std::string url = server.Url("/game_package.zip");
    session::CSessionMgr::Instance().SetPackageUrl(base::Utf8ToWide(url));
    // What an interrupted earlier run left: half of the first build and its recorded size.
    WriteFile(InFolder("game_package.zip"), first.substr(0, 131072));
    WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(first.size()));
    if (c.validatorRecorded) {
      WriteSetting("GameConfig.ini", "Login", "FileValidator", ProbeValidator(url));
    }
    if (c.replaced) {
      Publish(second, kSecondBuild);
    }
    const std::string& expected = c.replaced ? second : first;
    const std::string validator = ProbeValidator(url);
    // nginx's ETag comes in double quotes, and the settings reader takes a value's surrounding
    // quotes off (as Windows' does): the recorded validator reads back without them.
    ASSERT_GE(validator.size(), 2u);
    ASSERT_EQ(validator.front(), '"');
    ASSERT_EQ(validator.back(), '"');
    const std::string recorded = validator.substr(1, validator.size() - 2);

    RunDownload();

    EXPECT_TRUE(ReadFile(InFolder("game_package.zip")) == expected) << "the package on disk is not the server's";
    EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileTotalSize"), std::to_string(expected.size()));
    EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileValidator"), recorded);
    EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
    EXPECT_NE(DownloadState::Instance().phase.load(), DownloadPhase::Failed);
    bool logged = false;
    const std::vector<std::string> messages = log_.Messages();
    for (size_t i = logStart; i < messages.size(); ++i) {
      logged = logged || messages[i].rfind(c.logLine, 0) == 0;
    }
    EXPECT_TRUE(logged) << "no log line starting with: " << c.logLine;
  }
}

// The bundled account server sends no validator; when it ignores the Range the resumed run still
// ends with its package installed instead of failing on every start.
TEST_F(DownloadRecoveryTest, IgnoredRangeWithoutAValidatorStartsTheFileAgain) {
  const std::string package = ServerPackage();
  WriteFile(InFolder("game_package.zip"), package.substr(0, 300));
  WriteSetting("GameConfig.ini", "Login", "FileTotalSize", std::to_string(package.size()));
  UsePackage("ignore_range=1");

  RunDownload();

  EXPECT_TRUE(ReadFile(InFolder("game_package.zip")) == package) << "the package on disk is not the server's";
  EXPECT_EQ(ReadSetting("DownLoad.ini", "Install", "Complete"), "1");
  EXPECT_EQ(ReadSetting("GameConfig.ini", "Login", "FileValidator"), "");
  EXPECT_TRUE(Logged("DownloadThreadProc: local cache size=300, resuming from offset=300"));
}

}  // namespace
}  // namespace orrin::download
