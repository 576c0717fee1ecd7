#pragma once
// What the extraction tests share: a work folder with the package and the destination inside it
// (so that an escape would land beside the destination, where it is seen), the recorded events and
// log lines, the archive makers and a description of an unpacked tree to compare with unzip's.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "download/DownloadState.h"
#include "download/ExtractZip.h"
#include "support/AccountServerFixture.h"
#include "support/RecordingSink.h"
#include "support/TempDir.h"

namespace orrin::test {

// Runs a Python program that writes the archive at sys.argv[1] with zipfile. The program may use
// RawName(bytes, utf8_flag): a ZipInfo whose stored name is exactly those bytes.
void MakeWithPython(const std::string& archive, const std::string& program);
// Runs `command` with /bin/sh; a test failure when it does not exit with 0.
void RunShell(const std::string& command);
// Quotes `text` for /bin/sh.
[[nodiscard]] std::string Quoted(const std::string& text);

// Every path below `root` (without it) with its kind, permission bits, modification time (files, and
// folders unless `folderTimes` is false: a folder made for an entry without one of its own gets the
// time of the moment) and content or link target, one readable line each.
[[nodiscard]] std::map<std::string, std::string> DescribeTree(const std::string& root, bool folderTimes = true);

class ExtractZipTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] std::string Archive() const { return work_.File("package.zip"); }
  // The destination folder.
  [[nodiscard]] std::string Destination() const { return work_.File("game"); }
  download::ExtractOutcome Extract();
  // Empties the destination for the next case of a table.
  void ResetDestination();
  // Every path below the work folder except the archive and the destination's content.
  [[nodiscard]] std::vector<std::string> OutsideDestination() const;
  // Whether an ERROR or INFO message contains `text`.
  [[nodiscard]] bool Logged(const std::string& text) const;

  TempDir work_;
  RecordingSink events_;
  ScopedLogCapture log_;
  download::DownloadState& state_ = download::DownloadState::Instance();

 private:
  mode_t previousMask_ = 0;
};

}  // namespace orrin::test
