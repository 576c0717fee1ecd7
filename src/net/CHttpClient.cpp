/*
 * Implements one libcurl transport. The constructor acquires the shared runtime and takes over an
 * idle handle left by a destroyed object, or makes a new one; the destructor hands its handle back
 * together with the CA file it was trusted under, then releases the runtime. Post, Get and
 * GetToFile each check the handle, run PerformExchange or PerformGet, and then ResetOptions, so
 * only the handle and its connection cache carry from one exchange to the next. An exchange first
 * makes sure the connections match the current extra CA file, then sets the URL, TLS and redirect
 * options, the proxy, the body, the bounded answer sinks and the time-outs, and only then
 * performs.
 */
#include "net/CHttpClient.h"

#include <curl/curl.h>

#include <string_view>
#include <utility>
#include <vector>

#include "net/CurlExchange.h"
#include "net/CurlResult.h"
#include "net/CurlRuntime.h"
#include "net/ProxyChoice.h"
#include "net/TlsTrust.h"

namespace orrin::net {

namespace {

// Builds the header list in order and hands it to the handle; `list` keeps it until the exchange
// is over. An empty list is not set.
CURLcode AttachHeaders(CURL* handle, const std::vector<std::string>& headers, CurlSlistPtr& list) {
  // On success curl_slist_append returns the list's head, which is the same pointer as before when
  // the list is non-empty; on failure the old list stays owned by `list`.
  for (const std::string& line : headers) {
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (extended == nullptr) {
      return CURLE_OUT_OF_MEMORY;
    }
    (void)list.release();
    list.reset(extended);
  }
  if (list) {
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
  }
  return CURLE_OK;
}

CURLcode AddFormPart(curl_mime* mime, const std::string& name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(mime);
  if (part == nullptr) {
    return CURLE_OUT_OF_MEMORY;
  }
  // A failed name stops the part before its data is set.
  const CURLcode named = curl_mime_name(part, name.c_str());
  // A value ends at its first NUL byte.
  return named != CURLE_OK ? named : curl_mime_data(part, value.c_str(), CURL_ZERO_TERMINATED);
}

CURLcode AddFilePart(curl_mime* mime, const std::string& name, const std::string& path) {
  curl_mimepart* part = curl_mime_addpart(mime);
  if (part == nullptr) {
    return CURLE_OUT_OF_MEMORY;
  }
  const CURLcode named = curl_mime_name(part, name.c_str());
  return named != CURLE_OK ? named : curl_mime_filedata(part, path.c_str());
}

// Builds the multipart body (form fields, then file fields) and hands it to the handle; `mime`
// keeps it until the exchange is over. A request without fields gets no body.
CURLcode AttachForm(CURL* handle, const HttpRequest& request, CurlMimePtr& mime) {
  if (request.formFields.empty() && request.fileFields.empty()) {
    return CURLE_OK;
  }
  // The form is bound to this handle and owned by `mime`, which frees it after the exchange.
  mime.reset(curl_mime_init(handle));
  if (!mime) {
    return CURLE_OUT_OF_MEMORY;
  }
  for (const auto& [name, value] : request.formFields) {
    if (const CURLcode result = AddFormPart(mime.get(), name, value); result != CURLE_OK) {
      return result;
    }
  }
  for (const auto& [name, path] : request.fileFields) {
    if (const CURLcode result = AddFilePart(mime.get(), name, path); result != CURLE_OK) {
      return result;
    }
  }
  return curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
}

long ResponseCode(CURL* handle) {
  long code = 0;
  // Stays 0 when no response arrived, for example when the connection failed.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

}  // namespace

CHttpClient::CHttpClient(std::shared_ptr<const IProxySource> proxySource)
    : proxySource_(proxySource ? std::move(proxySource) : DefaultProxySource()) {
  if (!CurlRuntime::Acquire()) {
    return;
  }
  // The idle handle brings its trust record, so its connections are reused only under the CA file
  // they were verified with.
  CurlRuntime::IdleHandle idle = CurlRuntime::TakeIdleHandle();
  if (idle.handle) {
    handle_ = std::move(idle.handle);
    trustedUnder_ = std::move(idle.trustedUnder);
    return;
  }
  // May fail and leave no handle; HasHandle then reports it.
  handle_ = MakeEasyHandle();
}

CHttpClient::~CHttpClient() {
  // Only a handle that has made an exchange, and so has a trust record, goes back to the pool; a
  // handle that never made one is freed here. It is handed back before Release, while the runtime
  // is still held.
  if (handle_ && trustedUnder_) {
    CurlRuntime::KeepIdleHandle({std::move(handle_), std::move(*trustedUnder_)});
  }
  // Frees a handle that was not handed back before Release can stop libcurl; after the move it
  // does nothing.
  handle_.reset();
  CurlRuntime::Release();
}

bool CHttpClient::TrustConnectionsUnder(const std::string& caFile) {
  // No record yet, or the same file, keeps the handle. With "a.pem" and then "b.pem", a new handle
  // is made.
  if (trustedUnder_ && *trustedUnder_ != caFile) {
    // The open connections were verified under other authorities: a fresh handle has none.
    handle_ = MakeEasyHandle();
  }
  trustedUnder_ = caFile;
  return handle_ != nullptr;
}

int CHttpClient::Post(HttpRequest& request) {
  if (!handle_) {
    return kTransportFailedInit;
  }
  // The exchange can replace the handle with a failed one, so the handle is checked again before
  // the reset.
  const int result = PerformExchange("POST", request);
  if (handle_) {
    ResetOptions();
  }
  return result;
}

int CHttpClient::Get(HttpRequest& request) {
  if (!handle_) {
    return kTransportFailedInit;
  }
  const int result = PerformExchange("GET", request);
  if (handle_) {
    ResetOptions();
  }
  return result;
}

int CHttpClient::GetToFile(const std::string& url, std::FILE* file) {
  if (!handle_) {
    return kTransportFailedInit;
  }
  const int result = PerformGet(url, file);
  if (handle_) {
    ResetOptions();
  }
  return result;
}

int CHttpClient::PerformExchange(const char* method, HttpRequest& request) {
  // Any method other than "POST" is sent as a GET.
  const bool post = std::string_view(method) == "POST";
  // Read on every exchange, so a changed CA file applies from the next exchange on.
  const std::string caFile = ExtraCaFile();
  if (!TrustConnectionsUnder(caFile)) {
    return kTransportFailedInit;
  }
  CURL* handle = handle_.get();
  if (const int result = SetCommonOptions(method, request.url, caFile); result != kTransportOk) {
    return result;
  }
  ApplySystemProxy(request.url);
  CurlSlistPtr headerList;
  if (const CURLcode result = AttachHeaders(handle, request.headers, headerList); result != CURLE_OK) {
    return ToTransportResult(result);
  }
  CurlMimePtr form;
  // A raw body takes the place of the form: form and file fields are not sent then. libcurl reads
  // rawBody from the request during the perform.
  if (post && !request.rawBody.empty()) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.rawBody.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.rawBody.size()));
  } else if (post) {
    if (const CURLcode result = AttachForm(handle, request, form); result != CURLE_OK) {
      return ToTransportResult(result);
    }
  } else {
    // Switches the handle to GET after an earlier POST's settings.
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  // These sinks live on the stack; ResetOptions clears their pointers from the handle once the
  // exchange returns.
  BoundedText headers{&request.responseHeaders, kMaxAnswerHeaderBytes};
  BoundedText body{&request.responseBody, kMaxAnswerBodyBytes};
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &AppendWithinRoom);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(&headers));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendWithinRoom);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&body));
  // An announced length beyond the limit fails the exchange before any of the body is read; the
  // appender above catches a body whose length is not announced.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBodyBytes));
  SetTimeouts();
  const CURLcode result = curl_easy_perform(handle);
  // Read even after a failure; 0 when no status line arrived.
  request.responseCode = ResponseCode(handle);
  return ToTransportResult(result);
}

int CHttpClient::PerformGet(const std::string& url, std::FILE* file) {
  const std::string caFile = ExtraCaFile();
  if (!TrustConnectionsUnder(caFile)) {
    return kTransportFailedInit;
  }
  CURL* handle = handle_.get();
  FileSink sink{file};
  if (const int result = SetCommonOptions("GET", url, caFile); result != kTransportOk) {
    return result;
  }
  // The header lines of a file download are not collected.
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, nullptr);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  // An error page is not the file that was asked for.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  ApplySystemProxy(url);
  SetTimeouts();
  return ToTransportResult(curl_easy_perform(handle));
}

int CHttpClient::SetCommonOptions(const char* method, const std::string& url, const std::string& caFile) {
  CURL* handle = handle_.get();
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // A URL without a scheme is taken as HTTPS.
  curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  // The TLS verification and the redirect limits come from ApplyTransferSecurity; its code is
  // mapped to a transport result.
  return ToTransportResult(ApplyTransferSecurity(handle, url, caFile));
}

void CHttpClient::ApplySystemProxy(const std::string& url) {
  ProxyChoice choice = ApplyProxyForUrl(handle_.get(), *proxySource_, url);
  // Kept for proxyKind() and proxyText(), and read by ResetOptions.
  proxyKind_ = choice.kind;
  proxyText_ = std::move(choice.proxy);
}

void CHttpClient::SetTimeouts() {
  CURL* handle = handle_.get();
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs_));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
}

void CHttpClient::ResetOptions() {
  CURL* handle = handle_.get();
  // A proxy type is set only when the last exchange went through a proxy.
  if (proxyKind_ != ProxyKind::None) {
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, CurlProxyType(proxyKind_));
  }
  curl_easy_setopt(handle, CURLOPT_PROXY, nullptr);
  curl_easy_setopt(handle, CURLOPT_NOPROXY, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  // A raw body first, then the form: the handle ends in the state every exchange has always left.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
  // -1 makes libcurl take the length of POSTFIELDS from its terminating NUL again.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(handle, CURLOPT_URL, nullptr);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, nullptr);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 0L);
  // 0 means no size limit, which is how GetToFile has none.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 0L);
  // 0 removes both time-outs until SetTimeouts runs for the next exchange.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L);
}

}  // namespace orrin::net
