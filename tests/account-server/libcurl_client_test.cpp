// The server as the SDK's libcurl transport meets it: a forced POST method that follows
// redirects, multipart forms built with curl_mime, header text collected across redirects.

#include "ServerTestSupport.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace orrin::accountserver::test {
namespace {

struct CurlAnswer {
  // CURLE_FAILED_INIT remains when curl_easy_init fails and nothing is performed.
  CURLcode result = CURLE_FAILED_INIT;
  long status = 0;
  std::string headers;  // every header line of every response, redirects included
  std::string body;
  // libcurl reports -1 when the response announced no Content-Length.
  curl_off_t announcedLength = -1;
};

// Used both as the header and as the write callback. Returning size*count tells libcurl that every
// byte was taken; any other value would abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Built with designated initializers; any member left out keeps the default that means "not set".
struct CurlRequest {
  std::string url{};
  FieldList fields{};     // sent as a multipart POST when not empty
  bool post = false;      // POST also without fields
  std::string range{};    // CURLOPT_RANGE when not empty
  bool headOnly = false;  // CURLOPT_NOBODY
};

CurlAnswer Perform(const AccountServer& server, const CurlRequest& request) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  // Declared after the handle, so it is destroyed first; it stays empty unless fields are sent.
  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(nullptr, curl_mime_free);
  CurlAnswer answer;
  if (!handle) return answer;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Redirects are followed, and the header callback collects the header lines of every hop into
  // one string.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_CAINFO, server.CaFile().c_str());
  // The 10 s limit keeps a hung server from stalling the test run.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  // A custom POST method is kept on every redirect hop, whereas libcurl's default would switch a
  // POST to GET after a 302.
  if (request.post || !request.fields.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST");
  if (!request.fields.empty()) {
    // Parts are added in the order of fields, and CURL_ZERO_TERMINATED makes curl take each
    // value's length from its terminating zero.
    mime.reset(curl_mime_init(curl));
    for (const auto& [name, value] : request.fields) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, name.c_str());
      curl_mime_data(part, value.c_str(), CURL_ZERO_TERMINATED);
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
  }
  if (!request.range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, request.range.c_str());
  if (request.headOnly) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  answer.result = curl_easy_perform(curl);
  // Read even when the transfer failed; with no response received, the status stays 0.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &answer.announcedLength);
  return answer;
}

class LibcurlClientTest : public SharedServerTest {
 protected:
  [[nodiscard]] static std::string Url(const std::string& path) { return Server().BaseUrl() + path; }
};

TEST_F(LibcurlClientTest, MultipartPostIsRecordedInOrderAndAnswered) {
  const CurlAnswer answer = Perform(Server(), {.url = Url("/sdk/init"), .fields = EnvelopeFields()});
  ASSERT_EQ(answer.result, CURLE_OK) << curl_easy_strerror(answer.result);
  EXPECT_EQ(answer.status, 200);
  // The s_url in the JSON must carry the same base URL that the test builds from the server.
  EXPECT_NE(answer.body.find(R"("s_url":")" + Server().BaseUrl() + R"(/stats")"), std::string::npos) << answer.body;
  ASSERT_EQ(Server().Requests().size(), 1u);
  EXPECT_EQ(Server().Requests()[0].formFields, EnvelopeFields());
}

TEST_F(LibcurlClientTest, RedirectFaultShowsBothTokensInOrderAndEndsNormally) {
  Server().InjectFault(Fault::RedirectWithAuthorization);
  const auto started = std::chrono::steady_clock::now();
  const CurlAnswer answer = Perform(Server(), {.url = Url("/sdk/init"), .fields = EnvelopeFields()});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  ASSERT_EQ(answer.result, CURLE_OK) << curl_easy_strerror(answer.result);
  EXPECT_EQ(answer.status, 200);
  // Both hops' header lines are in one string; the leading newline makes sure a whole line
  // matches, and the first token must come before the second.
  const auto first = answer.headers.find("\nauthorization: first-token\r\n");
  const auto second = answer.headers.find("\nauthorization: second-token\r\n");
  ASSERT_NE(first, std::string::npos) << answer.headers;
  ASSERT_NE(second, std::string::npos) << answer.headers;
  EXPECT_LT(first, second);
  EXPECT_NE(answer.body.find(R"("errno":0)"), std::string::npos) << answer.body;
}

TEST_F(LibcurlClientTest, RedirectChainKeepsTheForcedPostAndCountsItsHops) {
  // After three redirect hops, each marked by its X-Hop header, the chain ends at /test/echo, and
  // the echo shows that the method is still POST.
  const CurlAnswer chain = Perform(Server(), {.url = Url("/test/redirect?n=3"), .post = true});
  ASSERT_EQ(chain.result, CURLE_OK) << curl_easy_strerror(chain.result);
  EXPECT_EQ(chain.status, 200);
  for (const char* hop : {"X-Hop: 1\r\n", "X-Hop: 2\r\n", "X-Hop: 3\r\n"}) {
    EXPECT_NE(chain.headers.find(hop), std::string::npos) << chain.headers;
  }
  EXPECT_NE(chain.body.find(R"("path":"/test/echo")"), std::string::npos) << chain.body;
  EXPECT_NE(chain.body.find(R"("method":"POST")"), std::string::npos) << chain.body;
}

TEST_F(LibcurlClientTest, DownloadsResumeAndSizeProbes) {
  struct TransferCase {
    const char* name;
    CurlRequest request;
    long status;
    size_t bodySize;
    curl_off_t announcedLength;  // -1: none announced
  };
  const std::string file = Url("/test/file?size=1000");
  // The range "300-" of a 1000-byte file gives 206 with 700 bytes. A HEAD-style probe announces
  // the length without any body, and the no-length endpoint sends 1024 bytes with no announced
  // length.
  const TransferCase cases[] = {
      {"whole download", {.url = file}, 200, 1000, 1000},
      {"resume from an offset", {.url = file, .range = "300-"}, 206, 700, 700},
      {"size probe", {.url = file, .headOnly = true}, 200, 0, 1000},
      {"size probe without a length", {.url = Url("/test/no-length"), .headOnly = true}, 200, 0, -1},
      {"download without a length", {.url = Url("/test/no-length")}, 200, 1024, -1},
  };
  for (const TransferCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const CurlAnswer answer = Perform(Server(), testCase.request);
    ASSERT_EQ(answer.result, CURLE_OK) << curl_easy_strerror(answer.result);
    EXPECT_EQ(answer.status, testCase.status);
    EXPECT_EQ(answer.body.size(), testCase.bodySize);
    EXPECT_EQ(answer.announcedLength, testCase.announcedLength);
  }
}

// A dropped connection is a libcurl error code with no HTTP status, not an error answer.
TEST_F(LibcurlClientTest, DroppedConnectionIsATransportFailure) {
  Server().InjectFault(Fault::DropConnection);
  const CurlAnswer answer = Perform(Server(), {.url = Url("/sdk/init"), .fields = EnvelopeFields()});
  EXPECT_NE(answer.result, CURLE_OK);
  EXPECT_EQ(answer.status, 0);
}

}  // namespace
}  // namespace orrin::accountserver::test
