#pragma once
// Building blocks shared by CHttpClient, the file transfers and the statistics fetch: the TLS
// trust, the protocol and redirect rules and the direct connection applied to a handle, and the
// callbacks libcurl calls during a transfer. The callbacks never let an exception escape into
// libcurl.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orrin::net {

// The most redirects one exchange follows; a longer chain, such as an address that redirects to
// itself, fails with CURLE_TOO_MANY_REDIRECTS after kMaxRedirects + 1 requests.
inline constexpr long kMaxRedirects = 5;

// The schemes a redirect of an exchange starting at `url` may lead to. Only an address that
// explicitly starts with "http://" (in any case) may go on to plain HTTP; every other start,
// HTTPS and an address without a scheme (requested over HTTPS) included, may lead to HTTPS only,
// so what was meant to travel encrypted is never re-sent or answered in clear text.
[[nodiscard]] const char* RedirectProtocolsFor(std::string_view url);

// Speaks only HTTP and HTTPS, after redirects too: an address handed over by a server (a captcha
// picture, a statistics address) can never make the transfer read a local file or another scheme.
// A redirect may lead only to the schemes RedirectProtocolsFor(url) names, so an exchange that
// starts over HTTPS never continues over plain HTTP (such a redirect fails with
// CURLE_UNSUPPORTED_PROTOCOL before any connection is made), and at most kMaxRedirects are
// followed. Verifies the peer's certificate and host name against the process's shared trust store
// (TrustStore.h): the system's trusted roots plus, with a non-empty `extraCaFile`, that file's
// certificates; the string must outlive the transfers made with these options. An unreadable file
// fails the connection with CURLE_SSL_CACERT_BADFILE.
[[nodiscard]] CURLcode ApplyTransferSecurity(CURL* handle, std::string_view url, const std::string& extraCaFile);

// The same for a handle whose CURLOPT_URL has already been set: the starting address is read back
// from the handle. When it cannot be read the exchange is taken to start over HTTPS.
[[nodiscard]] CURLcode ApplyTransferSecurity(CURL* handle, const std::string& extraCaFile);

// No proxy for the next transfers, whatever the environment names.
void ApplyDirectConnection(CURL* handle);

// Where an answer's header lines or body are collected: appended to `text` while no more than
// `room` bytes have been appended in all.
struct BoundedText {
  std::string* text = nullptr;
  size_t room = 0;  // bytes that may still be appended
};

// CURLOPT_HEADERFUNCTION / CURLOPT_WRITEFUNCTION appending to the BoundedText behind `target`. A
// piece that does not fit into the room left is not appended and aborts the transfer
// (CURLE_WRITE_ERROR), so an answer of any size never occupies more memory than the room allowed.
size_t AppendWithinRoom(char* data, size_t size, size_t count, void* target);

// Where a download writes its body.
struct FileSink {
  std::FILE* file = nullptr;
};

// CURLOPT_WRITEFUNCTION writing to the FileSink behind `sink`. Returns the number of bytes written;
// 0 (which aborts the transfer) without a file.
size_t WriteToFile(char* data, size_t size, size_t count, void* sink);

}  // namespace orrin::net
