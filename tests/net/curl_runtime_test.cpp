// libcurl's process-wide start and stop: counted across transport objects, and a start that
// fails leaves transport objects without a handle that fail every exchange without a request.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/Text.h"
#include "net/CHttpClient.h"
#include "net/CurlResult.h"
#include "net/CurlRuntime.h"
#include "net/FileTransfers.h"
#include "support/AccountServerFixture.h"
#include "support/TempDir.h"

namespace orrin::net {
namespace {

using orrin::test::AccountServerTest;
using orrin::test::ScopedLogCapture;

// Starts and stops the real libcurl, or fails the start with `failure`, and counts the calls.
class CountingRuntime final : public ICurlRuntime {
 public:
  // With the default failure of 0 the real curl_global_init runs. Any nonzero failure is returned
  // as the start's result without calling libcurl.
  explicit CountingRuntime(int failure = 0) : failure_(failure) {}
  int GlobalInit() override {
    ++inits;
    // The count rises before the failure is checked, so a failed start still counts once. The
    // second test relies on this when it expects inits to be 1.
    return failure_ != 0 ? failure_ : static_cast<int>(curl_global_init(CURL_GLOBAL_ALL));
  }
  void GlobalCleanup() override {
    ++cleanups;
    curl_global_cleanup();
  }
  int inits = 0;
  int cleanups = 0;

 private:
  int failure_;
};

TEST(CurlRuntimeTest, TheFirstObjectStartsLibcurlAndTheLastOneStopsIt) {
  // The live-object count is process-wide, so an object left over from another test would stop the
  // first object here from being the one that starts libcurl.
  ASSERT_EQ(CurlRuntime::LiveObjects(), 0);
  CountingRuntime runtime;
  const ScopedCurlRuntime installed(runtime);

  auto first = std::make_unique<CHttpClient>();
  auto second = std::make_unique<CHttpClient>();
  EXPECT_TRUE(first->HasHandle());
  EXPECT_TRUE(second->HasHandle());
  EXPECT_EQ(runtime.inits, 1);
  EXPECT_EQ(CurlRuntime::LiveObjects(), 2);

  // Trace: after the first reset one object lives and cleanups stays 0. After the second reset the
  // count reaches 0 and the single cleanup runs.
  first.reset();
  EXPECT_EQ(runtime.cleanups, 0);
  second.reset();
  EXPECT_EQ(runtime.cleanups, 1);
  EXPECT_EQ(CurlRuntime::LiveObjects(), 0);

  // Once the count has returned to 0, the next object is again the first, so inits goes from 1 to
  // 2.
  const CHttpClient later;
  EXPECT_TRUE(later.HasHandle());
  EXPECT_EQ(runtime.inits, 2) << "a later first object starts libcurl again";
}

TEST(CurlRuntimeTest, AFailedStartIsRememberedAndNeverCleanedUp) {
  ASSERT_EQ(CurlRuntime::LiveObjects(), 0);
  {
    // CURLE_FAILED_INIT is libcurl's code 2, which the log line in the third test reports.
    CountingRuntime failing(CURLE_FAILED_INIT);
    const ScopedCurlRuntime installed(failing);
    {
      const CHttpClient first;
      // The second object does not try the start again: inits stays at 1 and it gets no handle
      // either.
      const CHttpClient second;
      EXPECT_FALSE(first.HasHandle());
      EXPECT_FALSE(second.HasHandle()) << "objects made while the failed one lives stay without a handle";
      EXPECT_EQ(failing.inits, 1);
    }
    // A start that failed is never paired with GlobalCleanup, even when the last object that saw
    // it goes away.
    EXPECT_EQ(failing.cleanups, 0);
    EXPECT_EQ(CurlRuntime::LiveObjects(), 0);
  }
  // With the failing runtime uninstalled and no object alive, a new object starts libcurl afresh
  // and gets a handle.
  const CHttpClient recovered;
  EXPECT_TRUE(recovered.HasHandle());
}

class UnstartedLibcurlTest : public AccountServerTest {};

TEST_F(UnstartedLibcurlTest, ClientWithoutHandleFailsEveryExchangeWithoutARequest) {
  ASSERT_EQ(CurlRuntime::LiveObjects(), 0);
  ScopedLogCapture log;
  CountingRuntime failing(CURLE_FAILED_INIT);
  const ScopedCurlRuntime installed(failing);
  CHttpClient client;
  ASSERT_FALSE(client.HasHandle());

  HttpRequest request;
  request.url = Url("/test/echo");
  // The response fields are preset so the checks below can show that a failed Post leaves them
  // exactly as they were.
  request.responseHeaders = "kept headers";
  request.responseBody = "kept body";
  request.responseCode = 418;
  EXPECT_EQ(client.Post(request), kTransportFailedInit);
  EXPECT_EQ(request.responseHeaders, "kept headers");
  EXPECT_EQ(request.responseBody, "kept body");
  EXPECT_EQ(request.responseCode, 418);

  orrin::test::TempDir dir;
  const std::string path = dir.File("VerifyCode.png");
  EXPECT_FALSE(DownloadToFile(client, Url("/test/file?size=10"), base::Utf8ToWide(path)));
  EXPECT_FALSE(std::ifstream(path).good()) << "no file is created without a handle";
  // The size is preset to 5 so that an unchanged value proves GetFileSize wrote nothing.
  uint64_t size = 5;
  EXPECT_FALSE(GetFileSize(&client, Url("/test/file?size=10"), size));
  EXPECT_EQ(size, 5u);

  // None of the three exchanges reached the server: each failed before sending a request.
  EXPECT_TRUE(Server().Requests().empty());
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // Exactly one line is logged, for the failed start. The three failed exchanges log nothing of
  // their own.
  EXPECT_EQ(messages[0], "curl_global_init failed, error code: 2");
}

}  // namespace
}  // namespace orrin::net
