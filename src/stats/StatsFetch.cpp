#include "stats/StatsFetch.h"

#include <curl/curl.h>

#include <memory>

#include "base/Text.h"
#include "net/CurlExchange.h"
#include "net/IProxySource.h"
#include "net/ProxyChoice.h"

namespace orrin::stats {

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTransferTimeoutSeconds = 30;
constexpr long kMaxRedirects = 5;
constexpr const char* kWebProtocols = "http,https";
constexpr const char* kUpperHex = "0123456789ABCDEF";

struct CurlEasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

bool MustEscape(unsigned char byte) { return byte <= 0x20 || byte >= 0x7F || byte == '#'; }

size_t DiscardBody(char* /*data*/, size_t size, size_t count, void* /*unused*/) { return size * count; }

// CURLOPT_XFERINFOFUNCTION: ends the transfer once the abort flag behind `abort` is set.
int AbortWhenAsked(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(abort);
  return flag != nullptr && flag->load() ? 1 : 0;
}

CURLcode ApplyGetOptions(CURL* handle, const std::string& wireUrl) {
  if (const CURLcode result = curl_easy_setopt(handle, CURLOPT_URL, wireUrl.c_str()); result != CURLE_OK) {
    return result;
  }
  // The address comes from the server; only the web protocols may be fetched, also on redirects.
  if (const CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols); result != CURLE_OK) {
    return result;
  }
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // many threads: no SIGALRM for name look-ups
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
  // The reports take the way out every other exchange of the process takes.
  (void)net::ApplyProxyForUrl(handle, *net::DefaultProxySource(), wireUrl);
  return CURLE_OK;
}

}  // namespace

bool StartLibcurl() {
  // Started once for the process and never stopped: the sender may run until exit.
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

int PrepareReportGet(CURL* handle, const std::string& wireUrl, const std::string& extraCaFile) {
  if (const CURLcode result = ApplyGetOptions(handle, wireUrl); result != CURLE_OK) {
    return result;
  }
  return net::ApplyTransferSecurity(handle, extraCaFile);
}

std::string ToWireUrl(std::wstring_view url) {
  const std::string text = base::WideToUtf8(url);
  std::string wire;
  wire.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (!MustEscape(byte)) {
      wire.push_back(character);
      continue;
    }
    wire.push_back('%');
    wire.push_back(kUpperHex[byte >> 4]);
    wire.push_back(kUpperHex[byte & 0x0F]);
  }
  return wire;
}

struct ReportFetcher::Handle {
  CurlEasyPtr easy;
  bool trusted = false;      // the handle has made a fetch
  std::string trustedUnder;  // the extra CA file its connections were verified under
};

ReportFetcher::ReportFetcher() : handle_(std::make_unique<Handle>()) {}

ReportFetcher::~ReportFetcher() = default;

int ReportFetcher::Fetch(const std::string& wireUrl, const std::string& extraCaFile, const std::atomic<bool>* abort) {
  if (!StartLibcurl()) {
    return CURLE_FAILED_INIT;
  }
  if (handle_->trusted && handle_->trustedUnder != extraCaFile) {
    handle_->easy.reset();  // its connections were verified under other authorities
  }
  if (!handle_->easy) {
    handle_->easy.reset(curl_easy_init());
    if (!handle_->easy) {
      return CURLE_FAILED_INIT;
    }
  }
  handle_->trusted = true;
  handle_->trustedUnder = extraCaFile;
  CURL* handle = handle_->easy.get();
  curl_easy_reset(handle);  // every option afresh; the connections stay
  if (const int result = PrepareReportGet(handle, wireUrl, handle_->trustedUnder); result != CURLE_OK) {
    return result;
  }
  if (abort != nullptr) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenAsked);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(abort)));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
  return curl_easy_perform(handle);
}

int FetchUrl(const std::string& wireUrl, const std::string& extraCaFile) {
  if (!StartLibcurl()) {
    return CURLE_FAILED_INIT;
  }
  const CurlEasyPtr handle(curl_easy_init());
  if (handle == nullptr) {
    return CURLE_FAILED_INIT;
  }
  if (const int result = PrepareReportGet(handle.get(), wireUrl, extraCaFile); result != CURLE_OK) {
    return result;
  }
  return curl_easy_perform(handle.get());
}

}  // namespace orrin::stats
