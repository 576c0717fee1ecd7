#include "net/CurlExchange.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "base/CSdkLogger.h"

namespace orrin::net {

namespace {

constexpr long kPartialContent = 206;

// CURLOPT_SSL_CTX_FUNCTION: runs after libcurl has loaded the system's roots into the new
// context's store, and adds the extra CA file's certificates to them.
CURLcode AddExtraCa(CURL* /*handle*/, void* sslContext, void* caFile) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  const auto* path = static_cast<const std::string*>(caFile);
  X509_STORE* store = context == nullptr ? nullptr : SSL_CTX_get_cert_store(context);
  if (store == nullptr || path == nullptr || X509_STORE_load_file(store, path->c_str()) != 1) {
    ERR_clear_error();
    SDK_LOG_ERROR("TLS: cannot load the CA file %s", path == nullptr ? "" : path->c_str());
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

bool RefusesAnswer(FileSink& sink) {
  if (sink.rangeHandle == nullptr || sink.checked) {
    return false;
  }
  sink.checked = true;
  long status = 0;
  curl_easy_getinfo(sink.rangeHandle, CURLINFO_RESPONSE_CODE, &status);
  if (status == kPartialContent) {
    return false;
  }
  SDK_LOG_ERROR("Ranged download: the server answered %ld instead of partial content", status);
  return true;
}

}  // namespace

CURLcode ApplyTransferSecurity(CURL* handle, const std::string& extraCaFile) {
  if (const CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"); result != CURLE_OK) {
    return result;
  }
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (extraCaFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, nullptr);
    return CURLE_OK;
  }
  const CURLcode result = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
  if (result != CURLE_OK) {
    SDK_LOG_ERROR("TLS: this libcurl cannot add the CA file %s, error code: %d", extraCaFile.c_str(),
                  static_cast<int>(result));
    return result;
  }
  // The callback only reads the path.
  return curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<void*>(static_cast<const void*>(&extraCaFile)));
}

void ApplyDirectConnection(CURL* handle) { curl_easy_setopt(handle, CURLOPT_PROXY, ""); }

size_t AppendToString(char* data, size_t size, size_t count, void* target) {
  const size_t bytes = size * count;
  try {
    static_cast<std::string*>(target)->append(data, bytes);
    return bytes;
  } catch (...) {
    return 0;
  }
}

size_t WriteToFile(char* data, size_t size, size_t count, void* sink) {
  auto* fileSink = static_cast<FileSink*>(sink);
  if (fileSink == nullptr || fileSink->file == nullptr || RefusesAnswer(*fileSink)) {
    return 0;
  }
  return std::fwrite(data, 1, size * count, fileSink->file);
}

}  // namespace orrin::net
