// The three file transfers against the account server's /test/file and /test/no-length: file
// modes, the resume range, progress numbers, the stop flag, sizes, what happens to the file when
// the server answers with an error or ignores the range, and files longer than an API answer may be.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/FileTransfers.h"
#include "net/LoopbackListener.h"
#include "support/AccountServerFixture.h"
#include "support/ProgressRecorder.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using accountserver::RecordedRequest;
using orrin::test::AccountServerTest;
using orrin::test::PatternBytes;
using orrin::test::ProgressCall;
using orrin::test::ProgressRecorder;
using orrin::test::ReadFile;
using orrin::test::ScopedLogCapture;
using orrin::test::TempDir;
using orrin::test::WriteFile;

// Returns a pointer into the recorded request, so it stays valid only while that request lives;
// null means the header was not sent. Names are compared exactly, case included, and the first
// match wins.
const std::string* HeaderValue(const RecordedRequest& request, const std::string& name) {
  for (const auto& [headerName, value] : request.headers) {
    if (headerName == name) {
      return &value;
    }
  }
  return nullptr;
}

bool HasMessageStartingWith(const std::vector<std::string>& messages, const std::string& start) {
  for (const std::string& message : messages) {
    // rfind with position 0 can only match at the very start, so this is a prefix test; callers
    // give the fixed start of a log line and ignore whatever follows it.
    if (message.rfind(start, 0) == 0) {
      return true;
    }
  }
  return false;
}

// Each test gets its own temporary directory, the package path inside it, and a second file whose
// contents must never reach the download.
class FileTransfersTest : public AccountServerTest {
 protected:
  std::wstring WidePath() const { return base::Utf8ToWide(path_); }

  bool Download(const std::string& url, uint64_t offset, ProgressRecorder& progress) {
    // The recorder is passed both as the sink's context and through its own Sink function, along
    // with its stopRequested flag, so every progress call lands in progress.calls and a stop can
    // be raised from inside one.
    return DownloadFilebyOffset(url, WidePath(), offset, &progress, &ProgressRecorder::Sink, &progress.stopRequested);
  }

  TempDir dir_;
  std::string path_ = dir_.File("game_package.zip");
  // The lambda writes the file before its path is stored; it can use dir_ because members are
  // initialized in declaration order and dir_ comes first.
  std::string localFile_ = [this] {
    WriteFile(dir_.File("private.txt"), "not for the network");
    return dir_.File("private.txt");
  }();
  // Used by DownloadToFile and GetFileSize; DownloadFilebyOffset takes no client.
  CHttpClient client_;
};

TEST_F(FileTransfersTest, DownloadToFileReplacesTheFileWithTheBody) {
  // A longer old file proves the download replaces rather than overwrites: 200000 stale bytes must
  // give way to exactly the 70000 served.
  WriteFile(path_, std::string(200000, 'x'));

  ASSERT_TRUE(DownloadToFile(client_, Url("/test/file?size=70000"), WidePath()));

  EXPECT_EQ(ReadFile(path_), PatternBytes(0, 70000));
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
}

TEST_F(FileTransfersTest, DownloadToFileFailures) {
  struct Case {
    const char* name;
    std::string path;
    std::string url;
    size_t requests;
  };
  // The request counts tell where each case fails: 0 means before any request was sent, 1 means
  // the answer itself was refused.
  const Case cases[] = {
      {"folder missing: no request", dir_.File("missing/VerifyCode.png"), Url("/test/file?size=10"), 0},
      {"error status: no error page in the file", path_, Url("/test/file"), 1},
      // An address from a server must not copy a local file into the download.
      {"a local file's address: nothing read", path_, "file://" + localFile_, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records are cleared for each case so the count below covers only this case's traffic.
    Server().ClearRecords();

    EXPECT_FALSE(DownloadToFile(client_, c.url, base::Utf8ToWide(c.path)));

    EXPECT_EQ(Server().Requests().size(), c.requests);
    // In every case nothing may end up at the path: neither an error page nor the local file's
    // contents.
    EXPECT_EQ(ReadFile(c.path), "");
  }
}

TEST_F(FileTransfersTest, DownloadToFileFailsWhenTheFileCannotBeWrittenInFull) {
  // /dev/full accepts an open but fails every write with no space, which makes the failing close
  // reproducible; systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  // A small body stays in the file buffer until the close, which is where the write fails.
  EXPECT_FALSE(DownloadToFile(client_, Url("/test/file?size=100"), L"/dev/full"));
}

TEST_F(FileTransfersTest, GetFileSizeReportsTheAnnouncedLength) {
  struct Case {
    const char* name;
    std::string url;
    bool ok;
    uint64_t size;
  };
  const Case cases[] = {
      {"announced length", Url("/test/file?size=123457"), true, 123457},
      {"empty file", Url("/test/file?size=0"), true, 0},
      {"no Content-Length", Url("/test/no-length?size=5000"), true, 0},
      {"error status", Url("/test/file"), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRecords();
    ScopedLogCapture log;
    // Size starts at 99 so each case proves GetFileSize itself writes 0 when there is no length
    // and when it fails.
    uint64_t size = 99;

    EXPECT_EQ(GetFileSize(&client_, c.url, size), c.ok);

    EXPECT_EQ(size, c.size);
    const auto requests = Server().Requests();
    ASSERT_FALSE(requests.empty());
    // Only a HEAD is expected: the size comes from the headers, no body is fetched.
    EXPECT_EQ(requests[0].method, "HEAD");
    const std::string logLine = "GetFileSize: url=" + c.url + ", size=" + std::to_string(c.size) + ", res=";
    // The logged result is 0 on success and 22 for the error status, 22 being libcurl's code for
    // an HTTP error returned by the server.
    EXPECT_TRUE(HasMessageStartingWith(log.Messages(), logLine + (c.ok ? "0" : "22")));
  }
}

TEST_F(FileTransfersTest, GetFileSizeWithoutTheMainClientMakesNoRequest) {
  ScopedLogCapture log;
  uint64_t size = 7;

  // With no client the call fails before any request or log line, and the size passed in stays at
  // 7.
  EXPECT_FALSE(GetFileSize(nullptr, Url("/test/file?size=10"), size));

  EXPECT_EQ(size, 7u);
  EXPECT_TRUE(Server().Requests().empty());
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(FileTransfersTest, DownloadFromOffsetZeroTruncatesAndAsksForNoRange) {
  // 100000 stale bytes, longer than the 60000 served, show that offset 0 truncates the file; the
  // missing Range header shows no resume was asked for.
  WriteFile(path_, std::string(100000, 'x'));
  ProgressRecorder progress;
  constexpr uint64_t kSize = 60000;

  ASSERT_TRUE(Download(Url("/test/file?size=60000"), 0, progress));

  EXPECT_EQ(ReadFile(path_), PatternBytes(0, kSize));
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(HeaderValue(requests[0], "Range"), nullptr);
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.back().current, kSize);
  EXPECT_EQ(progress.calls.back().total, kSize);
}

TEST_F(FileTransfersTest, DownloadFromOffsetAppendsTheRestAndReportsWholeFileNumbers) {
  constexpr uint64_t kSize = 100000;
  constexpr uint64_t kOffset = 300;
  // The first 300 bytes on disk already match the served pattern, so the whole file comes out
  // right only if the rest is appended after them.
  WriteFile(path_, PatternBytes(0, kOffset));
  ProgressRecorder progress;

  ASSERT_TRUE(Download(Url("/test/file?size=100000"), kOffset, progress));

  EXPECT_EQ(ReadFile(path_), PatternBytes(0, kSize));
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string* range = HeaderValue(requests[0], "Range");
  ASSERT_NE(range, nullptr);
  // The resume range is open-ended from the offset: offset 300 gives bytes=300-.
  EXPECT_EQ(*range, "bytes=300-");
  ASSERT_FALSE(progress.calls.empty());
  // Progress counts the cached bytes too: current starts at 300 or above and ends at 100000, not
  // at the 99700 actually received.
  EXPECT_GE(progress.calls.front().current, kOffset);
  uint64_t previous = 0;
  for (const ProgressCall& call : progress.calls) {
    EXPECT_GE(call.current, previous);
    // total may be 0 before the length is known; once known it is the whole file's size, offset
    // included.
    EXPECT_TRUE(call.total == 0 || call.total == kSize) << call.total;
    previous = call.current;
  }
  EXPECT_EQ(progress.calls.back().current, kSize);
  EXPECT_EQ(progress.calls.back().total, kSize);
}

TEST_F(FileTransfersTest, DownloadWithoutAnnouncedLengthReportsTotalZero) {
  ProgressRecorder progress;

  ASSERT_TRUE(Download(Url("/test/no-length?size=50000"), 0, progress));

  EXPECT_EQ(ReadFile(path_), PatternBytes(0, 50000));
  ASSERT_FALSE(progress.calls.empty());
  for (const ProgressCall& call : progress.calls) {
    // Without a Content-Length every call reports total 0, while current still reaches all 50000
    // bytes written.
    EXPECT_EQ(call.total, 0u);
  }
  EXPECT_EQ(progress.calls.back().current, 50000u);
}

TEST_F(FileTransfersTest, StopFlagEndsTheTransferAndKeepsThePartialFile) {
  ScopedLogCapture log;
  ProgressRecorder progress;
  progress.stopOnFirstData = true;
  // 64 chunks of 16 KiB, 20 ms apart: more than a second unless the stop works.
  const std::string url = Url("/test/file?size=1048576&chunk_delay_ms=20");

  EXPECT_FALSE(Download(url, 0, progress));

  EXPECT_TRUE(progress.stopRequested.load());
  // Progress calls made after the flag was raised are counted; none may happen.
  EXPECT_EQ(progress.callsAfterStop, 0u) << "the transfer ends at the first progress call after the stop";
  const std::string partial = ReadFile(path_);
  EXPECT_FALSE(partial.empty());
  EXPECT_LT(partial.size(), 1048576u);
  // The bytes kept are a prefix of the served pattern, so the partial file is a valid start to
  // resume from.
  EXPECT_EQ(partial, PatternBytes(0, partial.size()));
  // res=42 is libcurl's code for a transfer aborted by its progress callback.
  EXPECT_TRUE(HasMessageStartingWith(log.Messages(), "DownloadFilebyOffset: url=" + url + ", offset=0, res=42"));
}

TEST_F(FileTransfersTest, FailedRangedDownloadLeavesTheFileAsItWas) {
  // Both cases resume at 300: with size=200 that offset lies past the end and the server answers
  // 416, without size it answers 400; either way the cached bytes must stay as they were.
  const std::string cached = PatternBytes(0, 300);
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"range beyond the end (416)", Url("/test/file?size=200")},
      {"error status (400)", Url("/test/file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, cached);
    ProgressRecorder progress;

    EXPECT_FALSE(Download(c.url, 300, progress));

    EXPECT_EQ(ReadFile(path_), cached);
  }
}

// A server that ignores the Range sends the whole package: appended after the cached bytes it would
// make a file that is no package at all, so the file starts again from byte 0 and the progress
// counts from 0 again.
TEST_F(FileTransfersTest, ServerIgnoringTheRangeStartsTheFileAgain) {
  // The listener answers with a full 200 and a 10-byte body whatever range is asked for, standing
  // in for a server that ignores Range.
  test::LoopbackListener server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789");
  ASSERT_TRUE(server.IsListening());
  WriteFile(path_, PatternBytes(0, 300));
  ProgressRecorder progress;
  ScopedLogCapture log;
  // This overload takes a PackageTransfer as well; its restarted field tells the caller the file
  // was begun again from byte 0.
  PackageTransfer package;

  EXPECT_TRUE(DownloadFilebyOffset("http://127.0.0.1:" + std::to_string(server.Port()) + "/game_package.zip",
                                   WidePath(), 300, &progress, &ProgressRecorder::Sink, &progress.stopRequested,
                                   package));

  // The 300 cached bytes are gone: the file holds only the 10 bytes sent, and progress ends at 10
  // of 10 rather than 310.
  EXPECT_EQ(ReadFile(path_), "0123456789");
  EXPECT_TRUE(package.restarted);
  // Range was still asked for, so the restart is a reaction to the answer, not a resume that was
  // skipped.
  EXPECT_NE(server.Received().find("\r\nRange: bytes=300-\r\n"), std::string::npos);
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.back().current, 10u);
  EXPECT_EQ(progress.calls.back().total, 10u);
  EXPECT_TRUE(HasMessageStartingWith(log.Messages(), "DownloadFilebyOffset: the server sent the whole package"));
}

// A link planted at the package's name by another user must not make the download write into the
// file it points to, whether resuming or starting afresh.
TEST_F(FileTransfersTest, LinkAtThePackageNameIsNeverWrittenThrough) {
  const std::string victim = dir_.File("victim.dat");
  WriteFile(victim, "someone else's data");
  // The package path becomes a symbolic link to victim.dat before any download is tried.
  ASSERT_EQ(symlink(victim.c_str(), path_.c_str()), 0);
  // Both a fresh start (0) and a resume (5) are tried against the same link.
  for (const uint64_t offset : {uint64_t{0}, uint64_t{5}}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    Server().ClearRecords();
    ScopedLogCapture log;
    ProgressRecorder progress;

    EXPECT_FALSE(Download(Url("/test/file?size=100"), offset, progress));

    EXPECT_EQ(ReadFile(victim), "someone else's data");
    // No request at all: the link is refused before the network is touched, and the log line names
    // the path.
    EXPECT_TRUE(Server().Requests().empty());
    EXPECT_TRUE(HasMessageStartingWith(log.Messages(), "DownloadFilebyOffset: " + path_ + " is a link"));
  }
}

TEST_F(FileTransfersTest, UnopenableFileMeansNoRequestAndNoLogLine) {
  ScopedLogCapture log;
  ProgressRecorder progress;

  // The folder is missing, so the file cannot be opened whatever the offset; unlike the link case
  // this failure logs nothing and calls no sink.
  EXPECT_FALSE(DownloadFilebyOffset(Url("/test/file?size=10"), base::Utf8ToWide(dir_.File("missing/package.zip")), 300,
                                    &progress, &ProgressRecorder::Sink, &progress.stopRequested));

  EXPECT_TRUE(Server().Requests().empty());
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_TRUE(progress.calls.empty());
}

TEST_F(FileTransfersTest, TransfersReadAUrlWithoutSchemeAsHttps) {
  // Host and port with no scheme before them; all three transfers must still fetch the same 1000
  // bytes from the test server.
  const std::string url = "127.0.0.1:" + std::to_string(Server().Port()) + "/test/file?size=1000";
  uint64_t size = 0;
  ProgressRecorder progress;

  EXPECT_TRUE(GetFileSize(&client_, url, size));
  EXPECT_EQ(size, 1000u);
  EXPECT_TRUE(Download(url, 0, progress));
  EXPECT_EQ(ReadFile(path_), PatternBytes(0, 1000));
  EXPECT_TRUE(DownloadToFile(client_, url, WidePath()));
  EXPECT_EQ(ReadFile(path_), PatternBytes(0, 1000));
}

// The limit on an API answer's length belongs to Post alone: a download on the same handle right
// after a Post that the limit ended still takes a file of any length.
TEST_F(FileTransfersTest, FilesLongerThanTheApiAnswerLimitDownloadWhole) {
  // One MiB past the API answer limit, so Post refuses this file while the downloads must take it
  // whole.
  constexpr size_t kSize = kMaxAnswerBodyBytes + 1024 * 1024;
  const std::string size = std::to_string(kSize);
  struct Case {
    const char* name;
    std::function<bool()> download;
  };
  const Case cases[] = {
      {"download to a file", [&] { return DownloadToFile(client_, Url("/test/file?size=" + size), WidePath()); }},
      {"download to a file, no announced length",
       [&] { return DownloadToFile(client_, Url("/test/no-length?size=" + size), WidePath()); }},
      {"ranged download",
       [&] { return DownloadFilebyOffset(Url("/test/file?size=" + size), WidePath(), 0, nullptr, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest apiCall;
    apiCall.url = Url("/test/file?size=" + size);
    // Each case first makes Post hit the limit on client_, so a limit left on that handle would
    // show up in the download that follows.
    ASSERT_EQ(client_.Post(apiCall), kTransportAnswerTooLarge);

    ASSERT_TRUE(c.download());

    // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure from printing megabytes of bytes.
    EXPECT_TRUE(ReadFile(path_) == PatternBytes(0, kSize));
  }
}

TEST_F(FileTransfersTest, NullSinkAndStopFlagAreAllowed) {
  // Null context, sink and stop flag: the download runs without reporting or stopping and still
  // writes all 2000 bytes.
  ASSERT_TRUE(DownloadFilebyOffset(Url("/test/file?size=2000"), WidePath(), 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(ReadFile(path_), PatternBytes(0, 2000));
}

}  // namespace
}  // namespace orrin::net
