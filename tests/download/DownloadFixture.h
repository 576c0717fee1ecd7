#pragma once
// What the downloader tests share: the account server with its game package, a temporary program
// folder as the host folder, a temporary home for the shortcuts, the recorded events, log lines
// and listener calls, and a run of the download worker with a watchdog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AccountServerFixture.h"
#include "support/RecordingListener.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"
#include "platform/ProgramFolders.h"

namespace orrin::test {

// The server's game package path.
inline constexpr const char* kPackagePath = "/download/game_package.zip";

class DownloadTest : public AccountServerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program folder with a trailing '/', and a file in it.
  [[nodiscard]] std::string Folder() const { return program_.Path() + "/"; }
  [[nodiscard]] std::string InFolder(const std::string& name) const { return program_.File(name); }
  // The package URL with `query` (may be empty), made the session's package URL.
  std::string UsePackage(const std::string& query = "");
  // The bytes the server serves at kPackagePath with `query`.
  [[nodiscard]] std::string ServerPackage(const std::string& query = "");
  // Starts a downloader run and waits for its worker to end (a failure when it does not within 60 s).
  void RunDownload();
  // Sets [section] key in a file of the program folder.
  void WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);
  [[nodiscard]] std::string ReadSetting(const std::string& file, const std::string& section,
                                        const std::string& key) const;
  // Whether a log line equal to `message` was written.
  [[nodiscard]] bool Logged(const std::string& message) const;
  // The events reported since the test began whose action starts with "Download_" or "ExtractZip_".
  [[nodiscard]] std::vector<std::string> DownloaderEvents() const;
  // The requests the server received for the package, by method ("HEAD", "GET").
  [[nodiscard]] int PackageRequests(const std::string& method) const;
  // How many lines the game wrote to its marker file (one per start); waits up to 10 s for `expected`.
  [[nodiscard]] int GameStarts(int expected) const;

  TempDir program_;
  TempDir home_;
  RecordingSink events_;
  RecordingListener listener_;
  ScopedLogCapture log_;
  std::unique_ptr<platform::ScopedHostFolder> hostFolder_;
  std::unique_ptr<ScopedEnvironmentVariable> homeVariable_, dataVariable_, configVariable_;
};

}  // namespace orrin::test
