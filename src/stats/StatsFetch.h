#pragma once
// The HTTP side of a statistics report: the request address put on the wire and one plain GET
// whose answer is thrown away.

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace orrin::stats {

// The report address as sent: UTF-8, with the bytes that may not appear literally in an HTTP
// request (controls, space, '#', and every byte of a non-ASCII character) written as "%XX"; the
// server decodes them back to the same text. Everything else, '&', '%' and '\' included, is kept.
// Empty when `url` is not valid text.
[[nodiscard]] std::string ToWireUrl(std::wstring_view url);

// Starts libcurl for the process the first time it is called; returns whether it started.
[[nodiscard]] bool StartLibcurl();

// Sets on `handle` every option of the GET that FetchUrl makes: the address, the web protocols
// only (also on redirects), the redirect limit, the timeouts, the discarded answer, the proxy and
// the TLS trust. `extraCaFile` must outlive the transfer. Returns the libcurl result code.
[[nodiscard]] int PrepareReportGet(CURL* handle, const std::string& wireUrl, const std::string& extraCaFile);

// Fetches `wireUrl` with one GET over http or https and discards the answer, through the proxy the
// API calls would take to the same address (the process's proxy source). TLS peers are
// verified against the system's roots plus the certificates of `extraCaFile` when it is not empty.
// Returns the libcurl result code (0 when the exchange completed, whatever the status). Blocks for
// at most about half a minute. Any thread; never throws.
[[nodiscard]] int FetchUrl(const std::string& wireUrl, const std::string& extraCaFile);

// The same fetch, one after another on one reused libcurl handle, so fetches to the same host share
// one keep-alive connection (the statistics sender keeps many under way instead: ReportTransfers.h). A connection is
// reused only under the extra CA file it was verified with. One thread at a time uses an object; any thread may make
// and release it.
class ReportFetcher {
 public:
  ReportFetcher();
  ~ReportFetcher();
  ReportFetcher(const ReportFetcher&) = delete;
  ReportFetcher& operator=(const ReportFetcher&) = delete;

  // Like FetchUrl. When `abort` is given and becomes true, a fetch under way ends within about a
  // second with CURLE_ABORTED_BY_CALLBACK.
  [[nodiscard]] int Fetch(const std::string& wireUrl, const std::string& extraCaFile,
                          const std::atomic<bool>* abort = nullptr);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace orrin::stats
