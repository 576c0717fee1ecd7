#pragma once
// The client of the account server: the game's identity, the two transports and the common
// request fields, and one operation per endpoint.
//
// Each operation takes the errno out-value first and returns true exactly when the HTTP exchange
// completed, whatever the errno; the errno is written only then, so callers preset it to 1.
//
// Threads: one instance for the process, created on first use under a lock and never destroyed.
// `m_pHttpClient` serves the threads that run the SDK's windows and page openers, one call at a
// time; `m_pHttpHeartBeat` serves only the heartbeat thread. Neither is locked.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/ApiCall.h"
#include "net/CHttpClient.h"
#include "net/FileTransfers.h"

namespace orrin::net {

inline constexpr const char* kProductionBaseUrl = "https://account.orrin.example";

class CGameApi {
 public:
  static CGameApi& Instance();
  CGameApi(const CGameApi&) = delete;
  CGameApi& operator=(const CGameApi&) = delete;

  // Stores the identity, rebuilds the common fields and creates the transports that do not exist
  // yet. False when the HTTP library cannot start; no transport is left then.
  [[nodiscard]] bool Init(const std::string& packageName, const std::string& gameId, const std::string& deviceId,
                          const std::string& urlRoot, const std::string& platform);

  // "/sdk/init": on errno 0 the session learns the statistics address.
  bool SDKInit(int32_t& errnoValue);
  // "/account/negotiate": on errno 0 the session keeps the server's password key.
  bool GetPublicKey(int32_t& errnoValue);

  // Account operations. Passwords are passed already encrypted (EncryptPassword). Login-type
  // answers refresh the session's user record and token.
  bool NormalRegister(int32_t& errnoValue, const std::string& username, const std::string& password);
  bool VisitorRegister(int32_t& errnoValue);
  bool NormalLogin(int32_t& errnoValue, const std::string& username, const std::string& password);
  // On errno 8100 `captchaUrl` receives the picture captcha's address; otherwise it is left alone.
  bool PhoneCode(int32_t& errnoValue, std::string& captchaUrl, const std::string& phone,
                 const std::string& captchaKey, const std::string& captchaCode);
  // bind "0" logs in by phone; bind "1" attaches the phone to the logged-in account.
  bool PhoneLogin(int32_t& errnoValue, const std::string& phone, const std::string& code,
                  const std::string& captchaKey, const std::string& captchaCode, const std::string& bind);
  // Addresses of the QQ and WeChat web-login pages (no request), cut to 254 bytes.
  [[nodiscard]] std::string QQWebLoginUrl(const std::string& bind) const;
  [[nodiscard]] std::string WeChatWebLoginUrl(const std::string& bind) const;
  bool RealAuthentication(int32_t& errnoValue, const std::string& trueName, const std::string& idCard);
  bool AccountBind(int32_t& errnoValue, const std::string& accountName, const std::string& password);
  // "/account/info": refreshes the session's user record.
  bool GetUserInfo(int32_t& errnoValue);
  bool SendMailCode(int32_t& errnoValue, const std::string& email, const std::string& type);
  bool VerifyMailCode(int32_t& errnoValue, const std::string& email, const std::string& code);
  bool SetPassword(int32_t& errnoValue, const std::string& accountName, const std::string& password,
                   const std::string& email, const std::string& code);
  bool BindMail(int32_t& errnoValue, const std::string& email, const std::string& code);
  bool ChangePassword(int32_t& errnoValue, const std::string& oldPassword, const std::string& newPassword);
  bool DeleteAccount(int32_t& errnoValue);
  bool UnDeleteAccount(int32_t& errnoValue);

  // Compliance and payment operations.
  bool Holidays(int32_t& errnoValue, const std::string& year, std::vector<std::string>& holidays);
  // Heartbeat thread only, on its own transport.
  bool SendHeartBeat(int32_t& errnoValue);
  bool IsInTimeRange(int32_t& errnoValue, const std::string& year, bool& inTimeRange);
  bool PaySDK(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
              const std::string& roleName, const std::string& productId, std::string& productName,
              std::string& productPrice);
  bool PayWechat(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                 const std::string& roleName, const std::string& productId, const std::string& paySource,
                 std::string& paymentUrl);
  bool PayAlipay(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                 const std::string& roleName, const std::string& productId, const std::string& paySource,
                 std::string& paymentUrl);

  // The three file transfers; the URL gets the platform pair appended first.
  bool DownloadToFile(const std::string& url, const std::wstring& path);
  bool GetFileSize(const std::string& url, uint64_t& size);
  bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                            DownloadProgressSink sink, const std::atomic<bool>* stopRequested);

  // Runs the common call pattern for `endpoint`; the endpoint reads its results from the outcome.
  ApiOutcome Call(const EndpointSpec& endpoint, const FormFields& ownFields, bool sendToken, int32_t& errnoValue);
  // Reports "API_" + name with "Success" for errno 0, else the errno's digits.
  static void ReportCall(const EndpointSpec& endpoint, int32_t errnoValue);

  // `url` with "?" or "&" and "platform=<platform>" appended.
  [[nodiscard]] std::string DecorateTransferUrl(const std::string& url) const;
  [[nodiscard]] const std::string& BaseUrl() const { return baseUrl_; }
  [[nodiscard]] const FormFields& CommonFields() const { return commonFields_; }
  [[nodiscard]] CHttpClient* MainClient() const { return m_pHttpClient.get(); }

 private:
  CGameApi() = default;

  [[nodiscard]] FormFields RequestFields(const FormFields& ownFields) const;
  // Reports the call's event and writes its log line: the network error, "<name> failed: <failure>
  // errno=N" or "<name> success<detail>".
  static void FinishCall(const EndpointSpec& endpoint, const ApiOutcome& outcome, int32_t errnoValue,
                         const std::string& successDetail, const std::string& failureDetail = {});
  [[nodiscard]] std::string WebLoginUrl(const char* path, const std::string& bind) const;
  bool PayOrder(const EndpointSpec& endpoint, int32_t& errnoValue, const FormFields& order,
                const std::string& cpOrderId, std::string& paymentUrl);

  std::unique_ptr<CHttpClient> m_pHttpClient;
  std::unique_ptr<CHttpClient> m_pHttpHeartBeat;
  std::string packageName_;
  std::string gameId_;
  std::string deviceId_;
  const std::string osType_ = "3";
  const std::string serverId_ = "1";
  const std::string region_ = "cn";
  std::string platform_ = "guanwang";
  std::string baseUrl_ = kProductionBaseUrl;
  FormFields commonFields_;
};

}  // namespace orrin::net
