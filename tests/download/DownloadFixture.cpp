/*
 * Prepares and inspects the shared state that the downloader tests run against. SetUp starts the
 * account-server fixture first, then points the game API at that server. It then makes the
 * temporary program folder the host folder and moves HOME and the XDG data and config folders into
 * a temporary home. Finally it routes stats events to events_, attaches listener_ and resets the
 * session and DownloadState singletons. TearDown undoes this after waiting for download workers.
 * The helpers then read back the server's request log, the captured log lines, the recorded events
 * and the game's marker file.
 */
#include "download/DownloadFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "base/Text.h"
#include "download/DownloadEngine.h"
#include "download/DownloadState.h"
#include "net/CGameApi.h"
#include "platform/ProfileFile.h"
#include "session/CSessionMgr.h"
#include "session/SessionApi.h"
#include "stats/StaticWrapper.h"

namespace orrin::test {

void DownloadTest::SetUp() {
  // The base set-up must run first, because Server().BaseUrl() below needs the running server.
  AccountServerTest::SetUp();
  ASSERT_TRUE(net::CGameApi::Instance().Init("p", "g", "d", Server().BaseUrl(), ""));
  hostFolder_ = std::make_unique<platform::ScopedHostFolder>(Folder());
  homeVariable_ = std::make_unique<ScopedEnvironmentVariable>("HOME", home_.Path());
  dataVariable_ = std::make_unique<ScopedEnvironmentVariable>("XDG_DATA_HOME", home_.File("data"));
  configVariable_ = std::make_unique<ScopedEnvironmentVariable>("XDG_CONFIG_HOME", home_.File("config"));
  // The temporary home gets a Desktop folder beside data and config.
  mkdir(home_.File("Desktop").c_str(), 0755);
  stats::StaticWrapper::Instance().SetSink(&events_);
  auto& session = session::CSessionMgr::Instance();
  session.AttachHost(&listener_);
  session.mode = session::SessionMode::Downloader;
  session.loggedIn = false;
  // DownloadState is a process-wide singleton, so a stop request, phase, percent or window left by
  // an earlier test is cleared here.
  auto& state = download::DownloadState::Instance();
  state.stopRequested = false;
  state.phase = download::DownloadPhase::Downloading;
  state.extractPercent = download::kExtractStartPercent;
  state.progressWindow = nullptr;
}

void DownloadTest::TearDown() {
  // Workers are waited for before the host, sink and folder are detached, so that no running
  // worker still reports to listener_ or events_.
  EXPECT_TRUE(download::WaitForDownloadWorkers(std::chrono::seconds(60))) << "a download worker outlived its test";
  download::SetDownloaderWindowHooks({});
  auto& session = session::CSessionMgr::Instance();
  session.AttachHost(nullptr);
  session.SetPackageUrl(L"");
  session.loggedIn = false;
  stats::StaticWrapper::Instance().SetSink(nullptr);
  hostFolder_.reset();
  AccountServerTest::TearDown();
}

// For example, query "x=1" sets the URL to kPackagePath + "?x=1"; an empty query adds no '?'.
std::string DownloadTest::UsePackage(const std::string& query) {
  const std::string url = Url(std::string(kPackagePath) + (query.empty() ? "" : "?" + query));
  session::CSessionMgr::Instance().SetPackageUrl(base::Utf8ToWide(url));
  return url;
}

std::string DownloadTest::ServerPackage(const std::string& query) {
  const std::string url = Url(std::string(kPackagePath) + (query.empty() ? "" : "?" + query));
  TempDir scratch;
  // The file lives in a scratch folder that is removed on return; a failed download is only an
  // EXPECT failure, and what the file holds is still returned.
  EXPECT_TRUE(session::SessionApi::Instance().DownloadToFile(url, base::Utf8ToWide(scratch.File("p.zip"))));
  return ReadFile(scratch.File("p.zip"));
}

void DownloadTest::RunDownload() {
  download::StartDownloadGame();
  ASSERT_TRUE(download::WaitForDownloadWorkers(std::chrono::seconds(60))) << "the download worker did not end";
}

void DownloadTest::WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                                const std::string& value) {
  ASSERT_TRUE(platform::WriteProfileString(InFolder(file), section, key, value));
}

std::string DownloadTest::ReadSetting(const std::string& file, const std::string& section,
                                      const std::string& key) const {
  return platform::ReadProfileString(InFolder(file), section, key);
}

bool DownloadTest::Logged(const std::string& message) const {
  const std::vector<std::string> messages = log_.Messages();
  // Needs an exact match of the whole line.
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

std::vector<std::string> DownloadTest::DownloaderEvents() const {
  std::vector<std::string> selected;
  for (const std::string& event : events_.Events()) {
    // rfind(prefix, 0) == 0 is a starts-with test.
    if (event.rfind("Download_", 0) == 0 || event.rfind("ExtractZip_", 0) == 0) {
      selected.push_back(event);
    }
  }
  return selected;
}

int DownloadTest::PackageRequests(const std::string& method) const {
  int count = 0;
  for (const auto& request : RequestsTo(kPackagePath)) {
    count += request.method == method ? 1 : 0;
  }
  return count;
}

// Rereads the marker file every 20 ms until it has at least `expected` lines or 10 s pass, so the
// result may exceed `expected`.
int DownloadTest::GameStarts(int expected) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int lines = 0;
  for (;;) {
    std::istringstream in(ReadFile(InFolder("brumvel_started.txt")));
    lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    if (lines >= expected || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // With expected 0 the loop stops on its first read, so this waits 200 ms and counts again to
  // catch a start that arrives late.
  if (expected == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a start that would come late
    std::istringstream in(ReadFile(InFolder("brumvel_started.txt")));
    lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
  }
  return lines;
}

}  // namespace orrin::test
