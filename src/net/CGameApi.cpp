#include "net/CGameApi.h"

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/CurlResult.h"
#include "net/EndpointTable.h"
#include "net/JsonReaders.h"
#include "session/CSessionMgr.h"
#include "stats/StaticWrapper.h"

namespace orrin::net {

namespace {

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
  packageName_ = packageName;
  gameId_ = gameId;
  deviceId_ = deviceId;
  baseUrl_ = urlRoot;
  if (!platform.empty()) {
    platform_ = platform;
  }
  commonFields_ = {{"os_type", osType_},     {"package_name", packageName_}, {"game_id", gameId_},
                   {"server_id", serverId_}, {"region", region_},            {"device_id", deviceId_},
                   {"platform", platform_}};

  if (!m_pHttpClient) {
    m_pHttpClient = std::make_unique<CHttpClient>();
  }
  if (!m_pHttpClient->HasHandle()) {
    SDK_LOG_ERROR("m_pHttpClient initialization failed");
    m_pHttpClient.reset();
    return false;
  }
  if (m_pHttpHeartBeat) {
    return true;
  }
  m_pHttpHeartBeat = std::make_unique<CHttpClient>();
  if (!m_pHttpHeartBeat->HasHandle()) {
    SDK_LOG_ERROR("m_pHttpHeartBeat initialization failed");
    m_pHttpHeartBeat.reset();
    m_pHttpClient.reset();
    return false;
  }
  return true;
}

FormFields CGameApi::RequestFields(const FormFields& ownFields) const {
  FormFields fields = commonFields_;
  fields.emplace_back("local_time", LocalTimeText());
  fields.insert(fields.end(), ownFields.begin(), ownFields.end());
  return fields;
}

ApiOutcome CGameApi::Call(const EndpointSpec& endpoint, const FormFields& ownFields, bool sendToken,
                          int32_t& errnoValue) {
  auto& session = session::CSessionMgr::Instance();
  CHttpClient* client = endpoint.transport == Transport::Heartbeat ? m_pHttpHeartBeat.get() : m_pHttpClient.get();
  ApiOutcome outcome;
  if (client == nullptr) {
    outcome.curlCode = kTransportFailedInit;
    return outcome;
  }

  HttpRequest request;
  request.url = baseUrl_ + endpoint.path;
  request.formFields = RequestFields(ownFields);
  if (sendToken && !session.token.empty()) {
    request.headers.push_back(session.token);
  }
  outcome.curlCode = client->Post(request);
  if (!outcome.Completed()) {
    return outcome;
  }

  const std::string tokenLine =
      endpoint.capture == TokenCapture::None ? std::string() : FindTokenLine(request.responseHeaders);
  if (endpoint.capture == TokenCapture::BeforeErrno && !tokenLine.empty()) {
    session.UpdateToken(tokenLine);
  }
  Json::Value root;
  (void)JsonParse(request.responseBody, root);  // an answer that is not JSON reads as missing values
  errnoValue = JsonInt(root, "errno", 1);
  if (errnoValue == kTokenExpired && endpoint.watchesTokenExpiry) {
    session.OnTokenExpired();
  }
  if (errnoValue == 0 && endpoint.capture == TokenCapture::OnSuccess && !tokenLine.empty()) {
    session.UpdateToken(tokenLine);
  }
  outcome.data = JsonValue(root, "data");
  return outcome;
}

void CGameApi::ReportCall(const EndpointSpec& endpoint, int32_t errnoValue) {
  const std::wstring action = L"API_" + base::Utf8ToWide(endpoint.name);
  const std::wstring message = errnoValue == 0 ? L"Success" : std::to_wstring(static_cast<uint32_t>(errnoValue));
  stats::StaticWrapper::Instance().Report(action, message);
}

void CGameApi::FinishCall(const EndpointSpec& endpoint, const ApiOutcome& outcome, int32_t errnoValue,
                          const std::string& successDetail, const std::string& failureDetail) {
  ReportCall(endpoint, errnoValue);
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

bool CGameApi::SDKInit(int32_t& errnoValue) {
  const ApiOutcome outcome = Call(endpoints::kSdkInit, {}, false, errnoValue);
  if (!outcome.Completed()) {
    SDK_LOG_ERROR("SDKInit network error: curlCode=%d", outcome.curlCode);
    return false;
  }
  if (errnoValue == 0) {
    session::CSessionMgr::Instance().statsUrl = JsonString(outcome.data, "s_url", "");
  }
  SDK_LOG_INFO("SDKInit result: errno=%u", static_cast<uint32_t>(errnoValue));
  return true;
}

bool CGameApi::GetPublicKey(int32_t& errnoValue) {
  const ApiOutcome outcome = Call(endpoints::kGetPublicKey, {}, false, errnoValue);
  if (outcome.Completed() && errnoValue == 0) {
    session::CSessionMgr::Instance().pubkey = JsonString(outcome.data, "pubkey", "");
  }
  ReportCall(endpoints::kGetPublicKey, errnoValue);
  if (!outcome.Completed()) {
    SDK_LOG_ERROR("GetPublicKey network error: curlCode=%d", outcome.curlCode);
    return false;
  }
  SDK_LOG_INFO("GetPublicKey result: errno=%u", static_cast<uint32_t>(errnoValue));
  return true;
}

std::string CGameApi::DecorateTransferUrl(const std::string& url) const {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "platform=" + platform_;
}

bool CGameApi::DownloadToFile(const std::string& url, const std::wstring& path) {
  if (!m_pHttpClient || !m_pHttpClient->HasHandle()) {
    return false;
  }
  return net::DownloadToFile(*m_pHttpClient, DecorateTransferUrl(url), path);
}

bool CGameApi::GetFileSize(const std::string& url, uint64_t& size) {
  if (!m_pHttpClient || !m_pHttpClient->HasHandle()) {
    return false;
  }
  return net::GetFileSize(m_pHttpClient.get(), DecorateTransferUrl(url), size);
}

bool CGameApi::DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                                    DownloadProgressSink sink, const std::atomic<bool>* stopRequested) {
  if (!m_pHttpClient || !m_pHttpClient->HasHandle()) {
    return false;
  }
  return net::DownloadFilebyOffset(DecorateTransferUrl(url), path, offset, context, sink, stopRequested);
}

}  // namespace orrin::net
