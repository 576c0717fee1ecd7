#include "net/CurlExchange.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string_view>

#include "base/CSdkLogger.h"
#include "net/TrustStore.h"
#include "platform/AsciiCase.h"

namespace orrin::net {

namespace {

constexpr const char* kWebProtocols = "http,https";
constexpr const char* kEncryptedProtocols = "https";

// CURLOPT_SSL_CTX_FUNCTION: gives the new connection's TLS context the process's shared store of
// trusted certificates (the system's roots plus the extra CA file) instead of the one libcurl
// would read from disk for every connection.
CURLcode UseSharedTrust(CURL* handle, void* sslContext, void* caFile) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  const auto* path = static_cast<const std::string*>(caFile);
  X509_STORE* store = context == nullptr || path == nullptr ? nullptr : TrustStore::Acquire(handle, *path);
  if (store == nullptr) {
    ERR_clear_error();
    SDK_LOG_ERROR("TLS: cannot load the CA file %s", path == nullptr ? "" : path->c_str());
    return CURLE_SSL_CACERT_BADFILE;
  }
  SSL_CTX_set_cert_store(context, store);  // the context takes over the reference
  return CURLE_OK;
}

}  // namespace

const char* RedirectProtocolsFor(std::string_view url) {
  return platform::StartsWithIgnoringAsciiCase(url, "http://") ? kWebProtocols : kEncryptedProtocols;
}

CURLcode ApplyTransferSecurity(CURL* handle, std::string_view url, const std::string& extraCaFile) {
  if (const CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols); result != CURLE_OK) {
    return result;
  }
  if (const CURLcode result = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocolsFor(url));
      result != CURLE_OK) {
    return result;
  }
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  const CURLcode result = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrust);
  if (result != CURLE_OK) {
    // A TLS library without context callbacks: libcurl's own trust, which cannot take the extra CA.
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, nullptr);
    if (extraCaFile.empty()) {
      return CURLE_OK;
    }
    SDK_LOG_ERROR("TLS: this libcurl cannot add the CA file %s, error code: %d", extraCaFile.c_str(),
                  static_cast<int>(result));
    return result;
  }
  // The shared store replaces what libcurl would load, so libcurl loads nothing itself.
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  // The callback only reads the path.
  return curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<void*>(static_cast<const void*>(&extraCaFile)));
}

CURLcode ApplyTransferSecurity(CURL* handle, const std::string& extraCaFile) {
  // Before the transfer, libcurl reports the address set with CURLOPT_URL as the effective one.
  const char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
    url = "";
  }
  return ApplyTransferSecurity(handle, std::string_view(url), extraCaFile);
}

void ApplyDirectConnection(CURL* handle) { curl_easy_setopt(handle, CURLOPT_PROXY, ""); }

size_t AppendWithinRoom(char* data, size_t size, size_t count, void* target) {
  auto* bounded = static_cast<BoundedText*>(target);
  const size_t bytes = size * count;
  if (bounded == nullptr || bounded->text == nullptr || bytes > bounded->room) {
    return 0;
  }
  try {
    bounded->text->append(data, bytes);
  } catch (...) {
    return 0;
  }
  bounded->room -= bytes;
  return bytes;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* sink) {
  auto* fileSink = static_cast<FileSink*>(sink);
  if (fileSink == nullptr || fileSink->file == nullptr) {
    return 0;
  }
  return std::fwrite(data, 1, size * count, fileSink->file);
}

}  // namespace orrin::net
