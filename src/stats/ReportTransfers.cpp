/*
 * Runs report GETs concurrently on one libcurl multi handle, with running_ keyed by easy handle.
 * Start checks CanStart and UseMultiFor, takes a recycled or new Transfer and adds its easy handle
 * to the multi. Run drives the multi, and CollectEnded moves finished Transfers to idle_. The
 * first answered GET decides whether the connection multiplexes, which sets how many may run; over
 * HTTP/1.1, WidenWhenSlow raises limit_ while the oldest GET lags.
 */
#include "stats/ReportTransfers.h"

#include <curl/curl.h>

#include <algorithm>

#include "net/CurlOwners.h"
#include "stats/StatsFetch.h"

namespace orrin::stats {

struct ReportTransfers::Transfer {
  net::CurlEasyPtr easy;
  // Read by libcurl's TLS callback during the transfer, so it lives as long as the transfer.
  std::string extraCaFile;
  std::chrono::steady_clock::time_point started;
};

namespace {

// How many ended GETs keep their easy handle for the next ones.
constexpr size_t kIdleHandles = ReportTransfers::kMaxInFlight;

}  // namespace

void ReportTransfers::MultiDeleter::operator()(void* multi) const noexcept { curl_multi_cleanup(multi); }

ReportTransfers::ReportTransfers() = default;

ReportTransfers::~ReportTransfers() {
  AbortAll();
  multi_.reset();  // closes the connections before the easy handles go
}

bool ReportTransfers::CanStart(const std::string& extraCaFile) {
  if (running_.empty()) {
    return true;
  }
  WidenWhenSlow();
  // Before any answer the limit is 1; after an HTTP/2 answer it is kMaxInFlight; otherwise it is
  // limit_, which goes 1, 2, 4 and so on up to 64.
  const size_t most = !answered_ ? 1 : multiplexed_ ? kMaxInFlight : limit_;
  return running_.size() < most && trustedUnder_ == extraCaFile;
}

bool ReportTransfers::UseMultiFor(const std::string& extraCaFile) {
  if (multi_ && trustedUnder_ == extraCaFile) {
    return true;
  }
  // Nothing is under way (CanStart): the connections and sessions of the other file go.
  multi_.reset();
  idle_.clear();
  trustedUnder_ = extraCaFile;
  // A fresh multi has had no answer yet, so the next GETs run one at a time until one is answered.
  answered_ = false;
  multiplexed_ = false;
  limit_ = 1;
  if (!StartLibcurl()) {
    return false;
  }
  multi_.reset(curl_multi_init());
  if (!multi_) {
    return false;
  }
  CURLM* multi = multi_.get();
  curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxConnectionsPerHost);
  curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(kMaxInFlight));
  return true;
}

std::unique_ptr<ReportTransfers::Transfer> ReportTransfers::TakeIdleTransfer() {
  if (!idle_.empty()) {
    std::unique_ptr<Transfer> transfer = std::move(idle_.back());
    idle_.pop_back();
    curl_easy_reset(transfer->easy.get());  // every option afresh
    return transfer;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->easy = net::MakeEasyHandle();
  return transfer->easy ? std::move(transfer) : nullptr;
}

bool ReportTransfers::Start(const std::string& wireUrl, const std::string& extraCaFile) {
  if (!CanStart(extraCaFile) || !UseMultiFor(extraCaFile)) {
    return false;
  }
  std::unique_ptr<Transfer> transfer = TakeIdleTransfer();
  if (!transfer) {
    return false;
  }
  // Stored in the Transfer before being passed on, so the string given to PrepareReportGet lives
  // as long as the transfer.
  transfer->extraCaFile = extraCaFile;
  CURL* easy = transfer->easy.get();
  if (PrepareReportGet(easy, wireUrl, transfer->extraCaFile) != CURLE_OK) {
    return false;
  }
  // Over TLS the server's ALPN answer decides between HTTP/2 and HTTP/1.1; a GET waits for a
  // connection being opened to learn it rather than opening one of its own at once.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
  if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
    return false;
  }
  transfer->started = std::chrono::steady_clock::now();
  // running_ takes ownership only after add_handle succeeds; on any earlier return the Transfer is
  // destroyed with the local pointer.
  running_.emplace(easy, std::move(transfer));
  return true;
}

size_t ReportTransfers::CollectEnded() {
  size_t ended = 0;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    CURL* easy = message->easy_handle;
    // Removed from the multi before its Transfer is moved or destroyed, so the multi never keeps a
    // handle that has gone.
    curl_multi_remove_handle(multi_.get(), easy);
    const auto found = running_.find(easy);
    if (found == running_.end()) {
      continue;
    }
    ++ended;
    long status = 0;
    // A status of 0 means no HTTP answer arrived, for example after a failed connect, so it leaves
    // the multiplexing question open; only the first real answer settles it.
    if (!answered_ && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0) {
      answered_ = true;
      long version = CURL_HTTP_VERSION_NONE;
      multiplexed_ =
          curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK && version >= CURL_HTTP_VERSION_2_0;
    }
    // At most kIdleHandles are kept; beyond that, the Transfer is destroyed along with its map
    // entry.
    if (idle_.size() < kIdleHandles) {
      idle_.push_back(std::move(found->second));
    }
    running_.erase(found);
  }
  return ended;
}

size_t ReportTransfers::Run(std::chrono::milliseconds wait) {
  if (!multi_ || running_.empty()) {
    return 0;
  }
  int stillRunning = 0;
  (void)curl_multi_perform(multi_.get(), &stillRunning);
  size_t ended = CollectEnded();
  // Returns without polling when something ended or nothing is left, so the caller can start
  // queued reports at once.
  if (ended > 0 || running_.empty()) {
    return ended;
  }
  (void)curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
  (void)curl_multi_perform(multi_.get(), &stillRunning);
  return CollectEnded();
}

void ReportTransfers::WidenWhenSlow() {
  if (!answered_ || multiplexed_ || limit_ >= kMaxInFlight || running_.size() < limit_) {
    return;
  }
  // With kSlowAnswer at 2 ms, a GET started 3 ms ago counts as slow, and limit_ goes from 4 to 8,
  // for example.
  const auto slowSince = std::chrono::steady_clock::now() - kSlowAnswer;
  for (const auto& [easy, transfer] : running_) {
    if (transfer->started <= slowSince) {
      limit_ = std::min(limit_ * 2, kMaxInFlight);
      return;
    }
  }
}

void ReportTransfers::AbortAll() {
  for (auto& [easy, transfer] : running_) {
    curl_multi_remove_handle(multi_.get(), easy);
  }
  running_.clear();
}

}  // namespace orrin::stats
