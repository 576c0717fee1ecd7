#pragma once
// The three file transfers: a plain download to a file, a size probe, and a resumable ranged
// download with progress and cancellation.
//
// All of them follow up to kMaxRedirects redirects, never from HTTPS to plain HTTP (CurlExchange.h),
// read a URL without a scheme as HTTPS, verify the server's TLS certificate (TlsTrust.h) and treat
// an HTTP error status as a failed transfer, so an error page never ends up in a file or in a size.
// A body of any length is written to its file: unlike an API answer it is never held in memory. The size probe and the ranged download go direct (no proxy)
// on an easy handle of their own, made and destroyed within the call; they rely on libcurl having
// been started by a live CHttpClient and may run on any thread.

#include <atomic>
#include <cstdint>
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
// announced). True when the exchange succeeded. Without `mainClient` or its handle (libcurl not
// started) returns false without a request and without a log line.
[[nodiscard]] bool GetFileSize(const CHttpClient* mainClient, const std::string& url, uint64_t& size);

// Downloads `url` from byte `offset` to the end into the file at `path`: appended when `offset` is
// not 0 (asking for the range "offset-", and accepting only a partial-content answer), otherwise
// the file is truncated and the whole body written. Reports progress to `sink` (may be null) with
// `context`, and aborts within one progress callback once `*stopRequested` is true (may be null);
// the bytes written so far stay in the file. No overall time limit. True only when the transfer
// completed and the file was written in full.
[[nodiscard]] bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset,
                                        void* context, DownloadProgressSink sink,
                                        const std::atomic<bool>* stopRequested);

}  // namespace orrin::net
