/*
 * Implements the account-server client. Init stores the identity under identityMutex_, builds
 * commonFields_ from it and makes two transports whose only job is to prove that libcurl starts;
 * transportsReady_ then lets each thread get a transport of its own through ThreadClient. Call is
 * the path every endpoint shares: it copies the identity, posts the common fields, local_time and
 * the endpoint's own fields, and reads errno, data and a captured token out of the answer.
 * Endpoint operations such as SDKInit and GetPublicKey wrap Call and then report an event and log
 * a line. File transfers append the platform to the URL and run on the calling thread's transport
 * or its proxy choice.
 */
#include "net/CGameApi.h"

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/CurlResult.h"
#include "net/EndpointTable.h"
#include "base/IEventSink.h"
#include "net/JsonReaders.h"
#include "net/TokenHeader.h"

namespace orrin::net {

namespace {

// The errno that marks an expired token; it only sets CallToken::expired for endpoints that watch
// token expiry.
constexpr int32_t kTokenExpired = 3100;

}  // namespace

CGameApi& CGameApi::Instance() {
  // Created under the lock of a function-local static and never destroyed: threads that outlive
  // the host's calls may still use it.
  static CGameApi* api = new CGameApi();
  return *api;
}

bool CGameApi::Init(const std::string& packageName, const std::string& gameId, const std::string& deviceId,
                    const std::string& urlRoot, const std::string& platform) {
  // The lock is held for all of Init, so the transports are also created under identityMutex_, as
  // the header requires.
  platform::MutexLock guard(identityMutex_);
  packageName_ = packageName;
  gameId_ = gameId;
  deviceId_ = deviceId;
  baseUrl_ = urlRoot;
  // An empty platform keeps the previous one, which is "guanwang" before the first Init.
  if (!platform.empty()) {
    platform_ = platform;
  }
  // The pairs copy the member strings, so they are rebuilt on every Init; requests send them in
  // this order.
  commonFields_ = {
      {"os_type", osType_}, {"package_name", packageName_}, {"game_id", gameId_},   {"server_id", serverId_},
      {"region", region_},  {"device_id", deviceId_},       {"platform", platform_}};

  // A repeated Init reuses the transports it already has and creates only the missing ones.
  if (!m_pHttpClient) {
    m_pHttpClient = std::make_unique<CHttpClient>();
  }
  if (!m_pHttpClient->HasHandle()) {
    SDK_LOG_ERROR("m_pHttpClient initialization failed");
    transportsReady_ = false;
    m_pHttpClient.reset();
    return false;
  }
  if (m_pHttpHeartBeat) {
    transportsReady_ = true;
    return true;
  }
  m_pHttpHeartBeat = std::make_unique<CHttpClient>();
  if (!m_pHttpHeartBeat->HasHandle()) {
    SDK_LOG_ERROR("m_pHttpHeartBeat initialization failed");
    transportsReady_ = false;
    m_pHttpHeartBeat.reset();
    // Both are dropped so that a failed Init leaves no transport; transportsReady_ false makes
    // ThreadClient return null.
    m_pHttpClient.reset();
    return false;
  }
  transportsReady_ = true;
  return true;
}

CGameApi::Identity CGameApi::CurrentIdentity() const {
  platform::MutexLock guard(identityMutex_);
  return {baseUrl_, platform_, commonFields_};
}

std::string CGameApi::BaseUrl() const { return CurrentIdentity().baseUrl; }

FormFields CGameApi::CommonFields() const { return CurrentIdentity().commonFields; }

CHttpClient* CGameApi::ThreadClient() {
  if (!transportsReady_) {
    return nullptr;
  }
  // One transport per calling thread, ended with the thread. The library stays started meanwhile:
  // the transports Init made are never released.
  thread_local std::unique_ptr<CHttpClient> transport;
  if (!transport) {
    transport = std::make_unique<CHttpClient>();
  }
  // A transport made without a handle is kept, so that thread keeps getting null from then on.
  return transport->HasHandle() ? transport.get() : nullptr;
}

ApiOutcome CGameApi::Call(const EndpointSpec& endpoint, const FormFields& ownFields, bool sendToken, CallToken* token,
                          int32_t& errnoValue) {
  ApiOutcome outcome;
  CHttpClient* client = ThreadClient();
  // The errno and the token are left untouched, so the caller's preset errno of 1 stays.
  if (client == nullptr) {
    outcome.curlCode = kTransportFailedInit;
    return outcome;
  }

  // One copy for the whole request, so an Init on another thread cannot mix an old URL with new
  // fields.
  const Identity identity = CurrentIdentity();
  HttpRequest request;
  request.url = identity.baseUrl + endpoint.path;
  request.formFields = identity.commonFields;
  request.formFields.emplace_back("local_time", LocalTimeText());
  request.formFields.insert(request.formFields.end(), ownFields.begin(), ownFields.end());
  // The token header goes out only when it is asked for, a token is given and its sent value is
  // non-empty.
  if (sendToken && token != nullptr && !token->sent.empty()) {
    request.headers.push_back(TokenHeaderLine(token->sent));
  }
  outcome.curlCode = client->Post(request);
  // On a transport failure neither errno nor the token is written.
  if (!outcome.Completed()) {
    return outcome;
  }

  const std::optional<std::string> captured =
      endpoint.capture == TokenCapture::None ? std::nullopt : FindTokenValue(request.responseHeaders);
  Json::Value root;
  (void)JsonParse(request.responseBody, root);  // an answer that is not JSON reads as missing values
  // A missing errno, for example when the answer is not JSON, reads as 1, a failure.
  errnoValue = JsonInt(root, "errno", 1);
  if (token != nullptr) {
    // BeforeErrno keeps a token whatever the errno; OnSuccess keeps it only on errno 0. For
    // example, an OnSuccess endpoint that answers errno 3100 with a token header stores nothing.
    const bool capturable = endpoint.capture == TokenCapture::BeforeErrno ||
                            (endpoint.capture == TokenCapture::OnSuccess && errnoValue == 0);
    if (captured && capturable) {
      token->captured = *captured;
    }
    // Written on every completed call, so a true value left by an earlier call is cleared.
    token->expired = errnoValue == kTokenExpired && endpoint.watchesTokenExpiry;
  }
  outcome.data = JsonValue(root, "data");
  return outcome;
}

void CGameApi::ReportCall(const EndpointSpec& endpoint, int32_t errnoValue) {
  const std::wstring action = L"API_" + base::Utf8ToWide(endpoint.name);
  // A negative errno prints as its unsigned value: -1 gives "4294967295".
  const std::wstring message = errnoValue == 0 ? L"Success" : std::to_wstring(static_cast<uint32_t>(errnoValue));
  base::ReportEvent(action, message);
}

void CGameApi::FinishCall(const EndpointSpec& endpoint, const ApiOutcome& outcome, int32_t errnoValue,
                          const std::string& successDetail, const std::string& failureDetail) {
  ReportCall(endpoint, errnoValue);
  // The event is reported even for endpoints that do not log.
  if (!endpoint.logs) {
    return;
  }
  if (!outcome.Completed()) {
    SDK_LOG_ERROR("%s network error: curlCode=%d", endpoint.name, outcome.curlCode);
    return;
  }
  if (errnoValue != 0) {
    SDK_LOG_WARN("%s failed: %serrno=%u", endpoint.name, failureDetail.c_str(), static_cast<uint32_t>(errnoValue));
    return;
  }
  SDK_LOG_INFO("%s success%s", endpoint.name, successDetail.c_str());
}

bool CGameApi::SDKInit(int32_t& errnoValue, std::string& statsUrl) {
  // SDKInit logs but reports no event.
  const ApiOutcome outcome = Call(endpoints::kSdkInit, {}, false, nullptr, errnoValue);
  if (!outcome.Completed()) {
    SDK_LOG_ERROR("SDKInit network error: curlCode=%d", outcome.curlCode);
    return false;
  }
  if (errnoValue == 0) {
    statsUrl = JsonString(outcome.data, "s_url", "");
  }
  SDK_LOG_INFO("SDKInit result: errno=%u", static_cast<uint32_t>(errnoValue));
  return true;
}

bool CGameApi::GetPublicKey(int32_t& errnoValue, std::string& pubkey) {
  const ApiOutcome outcome = Call(endpoints::kGetPublicKey, {}, false, nullptr, errnoValue);
  if (outcome.Completed() && errnoValue == 0) {
    pubkey = JsonString(outcome.data, "pubkey", "");
  }
  // Reported even on a network failure, and then with the caller's preset errno.
  ReportCall(endpoints::kGetPublicKey, errnoValue);
  if (!outcome.Completed()) {
    SDK_LOG_ERROR("GetPublicKey network error: curlCode=%d", outcome.curlCode);
    return false;
  }
  SDK_LOG_INFO("GetPublicKey result: errno=%u", static_cast<uint32_t>(errnoValue));
  return true;
}

std::string CGameApi::DecorateTransferUrl(const std::string& url) const {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "platform=" + CurrentIdentity().platform;
}

bool CGameApi::DownloadToFile(const std::string& url, const std::wstring& path) {
  CHttpClient* client = ThreadClient();
  if (client == nullptr) {
    return false;
  }
  return net::DownloadToFile(*client, DecorateTransferUrl(url), path);
}

bool CGameApi::GetFileSize(const std::string& url, uint64_t& size, std::string* validator) {
  if (!transportsReady_) {
    return false;
  }
  return net::GetFileSize(ThreadClient(), DecorateTransferUrl(url), size, validator);
}

bool CGameApi::DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                                    DownloadProgressSink sink, const std::atomic<bool>* stopRequested) {
  // A fresh package for callers that do not keep one between calls.
  PackageTransfer package;
  return DownloadFilebyOffset(url, path, offset, context, sink, stopRequested, package);
}

bool CGameApi::DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                                    DownloadProgressSink sink, const std::atomic<bool>* stopRequested,
                                    PackageTransfer& package) {
  CHttpClient* client = ThreadClient();
  if (client == nullptr) {
    return false;
  }
  // Filled only when the caller's package has no source yet, so the transfer, which runs without
  // this client, uses the same proxy choice as the thread's transport.
  if (!package.proxySource) {
    package.proxySource = client->proxySource();
  }
  return net::DownloadFilebyOffset(DecorateTransferUrl(url), path, offset, context, sink, stopRequested, package);
}

}  // namespace orrin::net
