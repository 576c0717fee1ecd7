#include "net/FileTransfers.h"

#include <curl/curl.h>

#include <utility>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/CurlExchange.h"
#include "net/CurlOwners.h"
#include "net/CurlResult.h"
#include "net/TlsTrust.h"

namespace orrin::net {

namespace {

constexpr long kSizeProbeTimeoutMs = 30000;
constexpr long kDownloadConnectTimeoutMs = 30000;

struct ProgressRecord {
  DownloadProgressSink sink = nullptr;
  void* context = nullptr;
  uint64_t offset = 0;
  const std::atomic<bool>* stopRequested = nullptr;
};

FilePtr OpenFile(const std::wstring& path, const char* mode) {
  const std::string utf8Path = base::WideToUtf8(path);
  if (utf8Path.empty()) {
    return nullptr;
  }
  return FilePtr(std::fopen(utf8Path.c_str(), mode));
}

// Closes the file and reports whether everything buffered reached it.
bool CloseFile(FilePtr file) { return std::fclose(file.release()) == 0; }

// CURLOPT_XFERINFOFUNCTION of the ranged download. Returning non-zero aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int ReportProgress(void* record, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t /*uploadTotal*/,
                   curl_off_t /*uploadNow*/) {
  const auto* progress = static_cast<const ProgressRecord*>(record);
  if (progress == nullptr) {
    return 0;
  }
  if (progress->stopRequested != nullptr && progress->stopRequested->load()) {
    return 1;
  }
  if (progress->sink == nullptr) {
    return 0;
  }
  const uint64_t current = progress->offset + (downloadNow > 0 ? static_cast<uint64_t>(downloadNow) : 0);
  const uint64_t total = downloadTotal > 0 ? progress->offset + static_cast<uint64_t>(downloadTotal) : 0;
  try {
    progress->sink(current, total, progress->context);
  } catch (...) {
    return 1;
  }
  return 0;
}

// The options shared by the size probe and the ranged download; returns the TLS set-up's result.
CURLcode SetDirectTransferOptions(CURL* handle, const std::string& url, const std::string& caFile) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  ApplyDirectConnection(handle);
  return ApplyTransferSecurity(handle, url, caFile);
}

CURLcode ProbeSize(CURL* handle, const std::string& url, uint64_t& size) {
  const std::string caFile = ExtraCaFile();
  if (const CURLcode result = SetDirectTransferOptions(handle, url, caFile); result != CURLE_OK) {
    return result;
  }
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kSizeProbeTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kSizeProbeTimeoutMs);
  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    return result;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length > 0) {
    size = static_cast<uint64_t>(length);
  }
  return CURLE_OK;
}

CURLcode DownloadRange(CURL* handle, const std::string& url, uint64_t offset, FileSink& sink,
                       ProgressRecord& progress) {
  const std::string caFile = ExtraCaFile();
  if (const CURLcode result = SetDirectTransferOptions(handle, url, caFile); result != CURLE_OK) {
    return result;
  }
  const std::string range = std::to_string(offset) + "-";
  if (offset != 0) {
    curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &RecordContentRange);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(&sink));
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&progress));
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kDownloadConnectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L);
  return curl_easy_perform(handle);
}

}  // namespace

bool DownloadToFile(CHttpClient& client, const std::string& url, const std::wstring& path) {
  if (!client.HasHandle()) {
    return false;
  }
  FilePtr file = OpenFile(path, "wb");
  if (!file) {
    return false;
  }
  const int result = client.GetToFile(url, file.get());
  const bool closed = CloseFile(std::move(file));
  return result == kTransportOk && closed;
}

bool GetFileSize(const CHttpClient* mainClient, const std::string& url, uint64_t& size) {
  if (mainClient == nullptr || !mainClient->HasHandle()) {
    return false;
  }
  CurlEasyPtr handle = MakeEasyHandle();
  if (!handle) {
    return false;
  }
  size = 0;
  const int result = ToTransportResult(ProbeSize(handle.get(), url, size));
  handle.reset();
  SDK_LOG_INFO("GetFileSize: url=%s, size=%llu, res=%d", url.c_str(), static_cast<unsigned long long>(size),
               result);
  return result == kTransportOk;
}

bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                          DownloadProgressSink sink, const std::atomic<bool>* stopRequested) {
  FilePtr file = OpenFile(path, offset != 0 ? "ab" : "wb");
  if (!file) {
    return false;
  }
  CurlEasyPtr handle = MakeEasyHandle();
  if (!handle) {
    return false;
  }
  ProgressRecord progress{sink, context, offset, stopRequested};
  FileSink fileSink{file.get(), offset != 0 ? handle.get() : nullptr, offset};
  const int result = ToTransportResult(DownloadRange(handle.get(), url, offset, fileSink, progress));
  const bool closed = CloseFile(std::move(file));
  handle.reset();
  SDK_LOG_INFO("DownloadFilebyOffset: url=%s, offset=%llu, res=%d", url.c_str(),
               static_cast<unsigned long long>(offset), result);
  if (!closed) {
    SDK_LOG_ERROR("DownloadFilebyOffset: the file could not be written in full: %s",
                  base::WideToUtf8(path).c_str());
  }
  return result == kTransportOk && closed;
}

}  // namespace orrin::net
