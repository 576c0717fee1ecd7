#pragma once
// One HTTP transport: libcurl exchanges on one reused easy handle.
//
// Threading: an object is not locked; one thread at a time uses it (the API client keeps one for
// the window threads and one for the heartbeat thread). Objects may be created and destroyed on any
// thread; the first live object starts libcurl and the last one stops it (CurlRuntime).
//
// Every exchange follows up to kMaxRedirects redirects, never from HTTPS to plain HTTP nor to a
// scheme other than HTTP(S) (CurlExchange.h), reads a URL without a scheme as HTTPS, verifies the
// server's certificate and host name (system roots plus the extra CA file of TlsTrust.h), and goes
// through the proxy that the proxy source names at that moment (loopback and bypassed hosts go
// direct). An API answer (Post) is held in memory only up to the limits below; a file download
// streams to its file and has no limit.
// Options are set afresh for every exchange and reset after it; only the handle and its connection
// cache carry over, so keep-alive connections are reused: many exchanges with one server go over
// one connection. A connection is reused only under the extra CA file it was verified with: when
// the file named for an exchange is another one, the object first lets go of its connections.
// A new object takes over the handle (and open connections) a released one left behind
// (CurlRuntime), so short-lived threads calling the same server share a connection in turn.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "net/CurlOwners.h"
#include "net/HttpRequest.h"
#include "net/IProxySource.h"
#include "net/ProxySettings.h"

namespace orrin::net {

// The longest body of an API answer that Post accepts. The account server's answers are a few
// kilobytes; a longer body ends the exchange as a transport failure before it is held in memory.
inline constexpr size_t kMaxAnswerBodyBytes = 4 * 1024 * 1024;
// The most header text Post collects in one exchange, the header lines of followed redirects
// included.
inline constexpr size_t kMaxAnswerHeaderBytes = 64 * 1024;

class CHttpClient {
 public:
  // Starts libcurl when this is the first live transport object, then creates the easy handle.
  // Never throws; when libcurl cannot start the object has no handle (check HasHandle) and must
  // still be released like a good one. A null `proxySource` means the process default (the
  // environment).
  explicit CHttpClient(std::shared_ptr<const IProxySource> proxySource = nullptr);
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  [[nodiscard]] bool HasHandle() const { return handle_ != nullptr; }
  // Where this object reads its proxy choice; the file transfers made beside it read the same.
  [[nodiscard]] const std::shared_ptr<const IProxySource>& proxySource() const { return proxySource_; }

  // POSTs the request's form and file fields as multipart/form-data with its header lines and fills
  // the response members. Returns the libcurl result code (0 = success; an HTTP error status is not
  // a transport failure). Without a handle returns 2 (CURLE_FAILED_INIT) and leaves the request as
  // it was. An answer that announces a body longer than kMaxAnswerBodyBytes fails with 63
  // (CURLE_FILESIZE_EXCEEDED) before its body is read; a body or header text that outgrows its
  // limit as it arrives fails with 23 (CURLE_WRITE_ERROR), keeping only what fitted. A redirect to
  // a refused scheme fails with 1 (CURLE_UNSUPPORTED_PROTOCOL), a redirect chain longer than
  // kMaxRedirects with 47 (CURLE_TOO_MANY_REDIRECTS).
  [[nodiscard]] int Post(HttpRequest& request);

  // GETs the request's URL with its header lines (no body is sent) and fills the response members
  // under the same limits and rules as Post.
  [[nodiscard]] int Get(HttpRequest& request);

  // GETs `url` into the open `file` on this object's handle, with the same redirect, TLS, proxy and
  // time-out rules as Post but no limit on the body's length. An HTTP error status fails the
  // transfer (22) before any byte of the error page is written. Returns the libcurl result code; 2
  // without a handle.
  [[nodiscard]] int GetToFile(const std::string& url, std::FILE* file);

  [[nodiscard]] int connectTimeoutMs() const { return connectTimeoutMs_; }
  [[nodiscard]] int timeoutMs() const { return timeoutMs_; }
  // Replaces the limits applied to every later Post and Get (30000 and 60000 ms from the start),
  // for example to see a slow answer end in a time-out within a test's patience.
  void SetTimeoutLimits(int connectTimeoutMs, int timeoutMs) {
    connectTimeoutMs_ = connectTimeoutMs;
    timeoutMs_ = timeoutMs;
  }
  // The proxy applied to the last exchange (None when it went direct) and its text.
  [[nodiscard]] ProxyKind proxyKind() const { return proxyKind_; }
  [[nodiscard]] const std::string& proxyText() const { return proxyText_; }

 private:
  // The steps of Post and GetToFile between the handle check and the option reset; each returns a
  // transport result code (CurlResult.h).
  [[nodiscard]] int PerformExchange(const char* method, HttpRequest& request);
  [[nodiscard]] int PerformGet(const std::string& url, std::FILE* file);
  [[nodiscard]] int SetCommonOptions(const char* method, const std::string& url, const std::string& caFile);
  // Makes sure the handle's open connections were verified under `caFile`; false without a handle.
  [[nodiscard]] bool TrustConnectionsUnder(const std::string& caFile);
  void ApplySystemProxy(const std::string& url);
  void SetTimeouts();
  void ResetOptions();

  CurlEasyPtr handle_;
  // The extra CA file the handle's open connections were verified under; unset while it has none.
  std::optional<std::string> trustedUnder_;
  std::shared_ptr<const IProxySource> proxySource_;
  int connectTimeoutMs_ = 30000;  // CURLOPT_CONNECTTIMEOUT_MS of every exchange
  int timeoutMs_ = 60000;         // CURLOPT_TIMEOUT_MS (whole exchange) of every exchange
  ProxyKind proxyKind_ = ProxyKind::None;
  std::string proxyText_;
};

}  // namespace orrin::net
