#pragma once
// Building blocks shared by CHttpClient, the file transfers and the statistics fetch: the TLS
// trust and the direct connection applied to a handle, and the callbacks libcurl calls during a
// transfer. The callbacks never let an exception escape into libcurl.

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace orrin::net {

// Speaks only HTTP and HTTPS, after redirects too: an address handed over by a server (a captcha
// picture, a statistics address) can never make the transfer read a local file or another scheme.
// Verifies the peer's certificate and host name. With a non-empty `extraCaFile` its certificates
// are added to the system's trusted roots of every new TLS connection; the string must outlive the
// transfers made with these options. An unreadable file fails the connection with
// CURLE_SSL_CACERT_BADFILE.
[[nodiscard]] CURLcode ApplyTransferSecurity(CURL* handle, const std::string& extraCaFile);

// No proxy for the next transfers, whatever the environment names.
void ApplyDirectConnection(CURL* handle);

// CURLOPT_HEADERFUNCTION / CURLOPT_WRITEFUNCTION appending to the std::string behind `target`.
size_t AppendToString(char* data, size_t size, size_t count, void* target);

// Where a download writes its body.
struct FileSink {
  std::FILE* file = nullptr;
  // When set, only a 206 (partial content) answer is written: a server that ignores the Range of a
  // resumed download would otherwise have its whole body appended after the bytes already there.
  CURL* rangeHandle = nullptr;
  bool checked = false;  // the status has been checked
};

// CURLOPT_WRITEFUNCTION writing to the FileSink behind `sink`. Returns the number of bytes written;
// 0 (which aborts the transfer) without a file or for a refused answer.
size_t WriteToFile(char* data, size_t size, size_t count, void* sink);

}  // namespace orrin::net
