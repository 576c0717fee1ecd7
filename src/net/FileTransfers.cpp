#include "net/FileTransfers.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/CurlExchange.h"
#include "net/CurlOwners.h"
#include "net/CurlResult.h"
#include "net/PackageWriter.h"
#include "net/ProxyChoice.h"
#include "net/TlsTrust.h"
#include "platform/SafeFiles.h"

namespace orrin::net {

namespace {

constexpr long kSizeProbeTimeoutMs = 30000;
constexpr long kDownloadConnectTimeoutMs = 30000;
// Larger pieces per write callback than libcurl's 16 KiB default: fewer system calls per megabyte.
constexpr long kDownloadBufferBytes = 512 * 1024;

// Owns a file descriptor; closes it when it goes out of scope.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() { (void)Close(); }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error (data that did not reach the file).
  [[nodiscard]] bool Close() {
    if (fd_ < 0) {
      return true;
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct ProgressRecord {
  DownloadProgressSink sink = nullptr;
  void* context = nullptr;
  uint64_t offset = 0;
  uint64_t expectedSize = 0;
  const std::atomic<bool>* stopRequested = nullptr;
  const PackageWriter* writer = nullptr;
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

// The whole-file counts handed to the sink: what the file holds and the length it is to reach,
// never more than that length. Before the body begins, the offset and libcurl's announcement.
void WholeFileCounts(const ProgressRecord& progress, curl_off_t downloadTotal, uint64_t& current, uint64_t& total) {
  const PackageWriter& writer = *progress.writer;
  if (writer.BodyStarted()) {
    current = writer.FileLength();
    total = writer.FinalLength();
  } else {
    current = progress.offset;
    total = downloadTotal > 0 ? progress.offset + static_cast<uint64_t>(downloadTotal) : 0;
    if (progress.expectedSize != 0 && (total == 0 || total > progress.expectedSize)) {
      total = progress.expectedSize;
    }
  }
  if (total != 0 && current > total) {
    current = total;
  }
}

// CURLOPT_XFERINFOFUNCTION of the ranged download. Returning non-zero aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int ReportProgress(void* record, curl_off_t downloadTotal, curl_off_t /*downloadNow*/, curl_off_t /*uploadTotal*/,
                   curl_off_t /*uploadNow*/) {
  const auto* progress = static_cast<const ProgressRecord*>(record);
  if (progress == nullptr) {
    return 0;
  }
  if (progress->stopRequested != nullptr && progress->stopRequested->load()) {
    return 1;
  }
  if (progress->sink == nullptr || progress->writer == nullptr) {
    return 0;
  }
  uint64_t current = 0;
  uint64_t total = 0;
  WholeFileCounts(*progress, downloadTotal, current, total);
  try {
    progress->sink(current, total, progress->context);
  } catch (...) {
    return 1;
  }
  return 0;
}

// The options shared by the size probe and the ranged download; returns the TLS set-up's result.
CURLcode SetTransferOptions(CURL* handle, const std::string& url, const std::string& caFile,
                            const IProxySource& proxySource) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  (void)ApplyProxyForUrl(handle, proxySource, url);
  return ApplyTransferSecurity(handle, url, caFile);
}

CURLcode ProbeSize(CURL* handle, const std::string& url, const IProxySource& proxySource, uint64_t& size,
                   AnswerHeaders& headers) {
  const std::string caFile = ExtraCaFile();
  if (const CURLcode result = SetTransferOptions(handle, url, caFile, proxySource); result != CURLE_OK) {
    return result;
  }
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &RecordAnswerHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(&headers));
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

CURLcode DownloadRange(CURL* handle, const std::string& url, uint64_t offset, const PackageTransfer& package,
                       PackageWriter& writer, ProgressRecord& progress) {
  const std::string caFile = ExtraCaFile();
  const IProxySource& proxySource = package.proxySource ? *package.proxySource : *DefaultProxySource();
  if (const CURLcode result = SetTransferOptions(handle, url, caFile, proxySource); result != CURLE_OK) {
    return result;
  }
  const std::string range = std::to_string(offset) + "-";
  CurlSlistPtr headerLines;
  if (offset != 0) {
    curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
    if (!package.validator.empty()) {
      // The rest only while the package is the one the file began with; a replaced one comes whole.
      headerLines.reset(curl_slist_append(nullptr, ("If-Range: " + package.validator).c_str()));
      if (!headerLines) {
        return CURLE_OUT_OF_MEMORY;
      }
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerLines.get());
    }
  }
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &PackageWriter::OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(&writer));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &PackageWriter::OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&writer));
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&progress));
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kDownloadConnectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L);
  return curl_easy_perform(handle);
}

// Opens the package file for the transfer without following a link: appended to when resuming,
// emptied otherwise. -1 (with a log line saying why) when it is not a regular file of this user.
int OpenPackageFile(const std::wstring& path, uint64_t offset) {
  const std::string utf8Path = base::WideToUtf8(path);
  if (utf8Path.empty()) {
    return -1;
  }
  const int fd = platform::OpenOwnFileForAppend(
      utf8Path, platform::kSharedFileMode,
      offset != 0 ? platform::AppendStart::KeepContent : platform::AppendStart::Truncate);
  if (fd < 0 && (errno == ELOOP || errno == EPERM || errno == EINVAL)) {
    // Something another user may have planted: say so, while a missing folder stays quiet.
    SDK_LOG_ERROR("DownloadFilebyOffset: %s is a link or not a regular file of this user; not written",
                  utf8Path.c_str());
  }
  return fd;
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

bool GetFileSize(const CHttpClient* mainClient, const std::string& url, uint64_t& size, std::string* validator) {
  if (mainClient == nullptr || !mainClient->HasHandle()) {
    return false;
  }
  CurlEasyPtr handle = MakeEasyHandle();
  if (!handle) {
    return false;
  }
  size = 0;
  AnswerHeaders headers;
  const int result = ToTransportResult(ProbeSize(handle.get(), url, *mainClient->proxySource(), size, headers));
  handle.reset();
  if (validator != nullptr) {
    *validator = result == kTransportOk ? headers.Validator() : std::string();
  }
  SDK_LOG_INFO("GetFileSize: url=%s, size=%llu, res=%d", url.c_str(), static_cast<unsigned long long>(size), result);
  return result == kTransportOk;
}

bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                          DownloadProgressSink sink, const std::atomic<bool>* stopRequested) {
  PackageTransfer package;
  return DownloadFilebyOffset(url, path, offset, context, sink, stopRequested, package);
}

bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                          DownloadProgressSink sink, const std::atomic<bool>* stopRequested, PackageTransfer& package) {
  OwnedDescriptor file(OpenPackageFile(path, offset));
  if (!file.valid()) {
    return false;
  }
  CurlEasyPtr handle = MakeEasyHandle();
  if (!handle) {
    return false;
  }
  PackageWriter writer(file.get(), handle.get(), offset, package.expectedSize);
  ProgressRecord progress{sink, context, offset, package.expectedSize, stopRequested, &writer};
  const int result = ToTransportResult(DownloadRange(handle.get(), url, offset, package, writer, progress));
  const bool closed = file.Close();
  handle.reset();
  package.answerValidator = writer.Headers().Validator();
  package.restarted = writer.Restarted();
  SDK_LOG_INFO("DownloadFilebyOffset: url=%s, offset=%llu, res=%d", url.c_str(),
               static_cast<unsigned long long>(offset), result);
  if (!closed) {
    SDK_LOG_ERROR("DownloadFilebyOffset: the file could not be written in full: %s", base::WideToUtf8(path).c_str());
  }
  return result == kTransportOk && closed && !writer.Overran() && !writer.Refused();
}

}  // namespace orrin::net
