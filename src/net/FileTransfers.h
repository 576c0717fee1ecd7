#pragma once
// The three file transfers: a plain download to a file, a size probe, and a resumable ranged
// download with progress and cancellation.
//
// All of them follow up to kMaxRedirects redirects, never from HTTPS to plain HTTP (CurlExchange.h),
// read a URL without a scheme as HTTPS, verify the server's TLS certificate (TlsTrust.h) and treat
// an HTTP error status as a failed transfer, so an error page never ends up in a file or in a size.
// A body is written to its file as it arrives: unlike an API answer it is never held in memory.
// Every transfer goes through the proxy the API calls would use for the same address
// (ChooseProxyForUrl over the process's proxy source unless one is handed in). The size probe and
// the ranged download run on an easy handle of their own, made and destroyed within the call; they
// rely on libcurl having been started by a live CHttpClient and may run on any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "net/CHttpClient.h"

namespace orrin::net {

// Receives the progress of a ranged download as whole-file byte counts: `current` includes the
// resume offset; `total` is the full file length, 0 while the server has announced none. Called on
// the downloading thread.
using DownloadProgressSink = void (*)(uint64_t current, uint64_t total, void* context);

// GETs `url` into the file at `path` (created or truncated) on `client`'s handle, through the
// system proxy. True only when the whole body was written. Without a handle, or when the file
// cannot be opened, fails without a request.
[[nodiscard]] bool DownloadToFile(CHttpClient& client, const std::string& url, const std::wstring& path);

// Asks for the headers of `url` only and stores the announced body length in `size` (0 when none is
// announced) and, when `validator` is given, the answer's validator there (its strong ETag, else
// its Last-Modified date, else empty). True when the exchange succeeded. Goes through the proxy
// `mainClient` would use. Without `mainClient` or its handle (libcurl not started) returns false
// without a request and without a log line.
[[nodiscard]] bool GetFileSize(const CHttpClient* mainClient, const std::string& url, uint64_t& size,
                               std::string* validator = nullptr);

// What the caller of a ranged download knows of the package, and what the download tells back.
struct PackageTransfer {
  // The package's validator from the size probe; when set, a resumed transfer sends it as
  // If-Range, so a replaced package comes whole (and the file starts again) instead of its rest.
  std::string validator;
  // The package size from the size probe; the file never grows past it. 0 when not known.
  uint64_t expectedSize = 0;
  // Where the proxy choice is read; null for the process's default source.
  std::shared_ptr<const IProxySource> proxySource;

  // Filled by the download: the validator of the answer (empty when it had none) and whether the
  // file was emptied and written again from byte 0.
  std::string answerValidator;
  bool restarted = false;
};

// Downloads `url` from byte `offset` to the end into the file at `path`: appended when `offset` is
// not 0 (asking for the range "offset-"), otherwise the file is emptied and the whole body written.
// A resumed transfer answered with the whole package (200) empties the file and writes it from
// byte 0; a partial answer is appended only when it starts at `offset` (PackageWriter.h). The file
// is opened without following a link and only when it is a regular file of this user, so a link
// planted at `path` is never written through. Reports progress to `sink` (may be null) with
// `context` as whole-file counts that never pass the total, and aborts within one progress callback
// once `*stopRequested` is true (may be null); the bytes written so far stay in the file. No overall
// time limit. True only when the transfer completed, no byte past the announced length arrived and
// the file was written in full.
[[nodiscard]] bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset,
                                        void* context, DownloadProgressSink sink,
                                        const std::atomic<bool>* stopRequested);
[[nodiscard]] bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset,
                                        void* context, DownloadProgressSink sink,
                                        const std::atomic<bool>* stopRequested, PackageTransfer& package);

}  // namespace orrin::net
