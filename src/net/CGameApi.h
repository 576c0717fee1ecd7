#pragma once
// The client of the account server: the game's identity, the transports and the common request
// fields, and one operation per endpoint.
//
// Each operation takes the errno out-value first and returns true exactly when the HTTP exchange
// completed, whatever the errno; the errno is written only then, so callers preset it to 1. The
// client keeps nothing of a call: what an answer carries (the user record, a new token, the
// password key, the statistics address) comes back in the operation's out-values and its
// CallToken, and events go to the installed event sink.
//
// Threads: one instance for the process, created on first use under a lock and never destroyed.
// Any thread may call. Each thread that makes calls uses a transport of its own, made on its first
// call and kept until the thread ends, so no transport is ever used by two threads at once and
// keep-alive connections are reused within a thread. `Init` checks that the HTTP library starts
// (`m_pHttpClient` for the page flows, `m_pHttpHeartBeat` for the heartbeat) and replaces the
// identity under `identityMutex_`; calls read a copy of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/ApiCall.h"
#include "net/CHttpClient.h"
#include "net/FileTransfers.h"
#include "net/UserInfo.h"
#include "platform/Mutex.h"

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

  // "/sdk/init": on errno 0 `statsUrl` receives the statistics address.
  bool SDKInit(int32_t& errnoValue, std::string& statsUrl);
  // "/account/negotiate": on errno 0 `pubkey` receives the server's password key.
  bool GetPublicKey(int32_t& errnoValue, std::string& pubkey);

  // Account operations. Passwords are passed already encrypted (EncryptPassword). `user` is the
  // caller's user record: login-type answers overwrite it (the registration keeps its pending
  // deletion), the others change the fields they concern.
  bool NormalRegister(int32_t& errnoValue, CallToken& token, const std::string& username, const std::string& password,
                      UserInfo& user);
  bool VisitorRegister(int32_t& errnoValue, CallToken& token, UserInfo& user);
  bool NormalLogin(int32_t& errnoValue, CallToken& token, const std::string& username, const std::string& password,
                   UserInfo& user);
  // On errno 8100 `captchaUrl` receives the picture captcha's address; otherwise it is left alone.
  bool PhoneCode(int32_t& errnoValue, std::string& captchaUrl, const std::string& phone, const std::string& captchaKey,
                 const std::string& captchaCode);
  // bind "0" logs in by phone; bind "1" attaches the phone to the logged-in account.
  bool PhoneLogin(int32_t& errnoValue, CallToken& token, const std::string& phone, const std::string& code,
                  const std::string& captchaKey, const std::string& captchaCode, const std::string& bind,
                  UserInfo& user);
  // Addresses of the QQ and WeChat web-login pages (no request), cut to 254 bytes.
  [[nodiscard]] std::string QQWebLoginUrl(const std::string& bind) const;
  [[nodiscard]] std::string WeChatWebLoginUrl(const std::string& bind) const;
  bool RealAuthentication(int32_t& errnoValue, CallToken& token, const std::string& trueName, const std::string& idCard,
                          UserInfo& user);
  bool AccountBind(int32_t& errnoValue, CallToken& token, const std::string& accountName, const std::string& password);
  // "/account/info": the user record.
  bool GetUserInfo(int32_t& errnoValue, CallToken& token, UserInfo& user);
  bool SendMailCode(int32_t& errnoValue, CallToken& token, const std::string& email, const std::string& type);
  bool VerifyMailCode(int32_t& errnoValue, CallToken& token, const std::string& email, const std::string& code);
  bool SetPassword(int32_t& errnoValue, CallToken& token, const std::string& accountName, const std::string& password,
                   const std::string& email, const std::string& code);
  bool BindMail(int32_t& errnoValue, CallToken& token, const std::string& email, const std::string& code,
                UserInfo& user);
  bool ChangePassword(int32_t& errnoValue, CallToken& token, const std::string& oldPassword,
                      const std::string& newPassword);
  bool DeleteAccount(int32_t& errnoValue, CallToken& token, UserInfo& user);
  bool UnDeleteAccount(int32_t& errnoValue, CallToken& token, UserInfo& user);

  // Compliance and payment operations.
  bool Holidays(int32_t& errnoValue, CallToken& token, const std::string& year, std::vector<std::string>& holidays);
  bool SendHeartBeat(int32_t& errnoValue, CallToken& token);
  bool IsInTimeRange(int32_t& errnoValue, CallToken& token, const std::string& year, bool& inTimeRange);
  bool PaySDK(int32_t& errnoValue, CallToken& token, const std::string& cpOrderId, const std::string& roleId,
              const std::string& roleName, const std::string& productId, std::string& productName,
              std::string& productPrice);
  bool PayWechat(int32_t& errnoValue, CallToken& token, const std::string& cpOrderId, const std::string& roleId,
                 const std::string& roleName, const std::string& productId, const std::string& paySource,
                 std::string& paymentUrl);
  bool PayAlipay(int32_t& errnoValue, CallToken& token, const std::string& cpOrderId, const std::string& roleId,
                 const std::string& roleName, const std::string& productId, const std::string& paySource,
                 std::string& paymentUrl);

  // The three file transfers; the URL gets the platform pair appended first.
  bool DownloadToFile(const std::string& url, const std::wstring& path);
  // The probe and the ranged download go through the calling thread's transport's proxy choice.
  bool GetFileSize(const std::string& url, uint64_t& size, std::string* validator = nullptr);
  bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                            DownloadProgressSink sink, const std::atomic<bool>* stopRequested);
  bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                            DownloadProgressSink sink, const std::atomic<bool>* stopRequested,
                            PackageTransfer& package);

  // Runs the common call pattern for `endpoint` on the calling thread's transport; the endpoint
  // reads its results from the outcome. `token` may be null for calls that neither send nor
  // receive one.
  ApiOutcome Call(const EndpointSpec& endpoint, const FormFields& ownFields, bool sendToken, CallToken* token,
                  int32_t& errnoValue);
  // Reports "API_" + name with "Success" for errno 0, else the errno's digits.
  static void ReportCall(const EndpointSpec& endpoint, int32_t errnoValue);

  // `url` with "?" or "&" and "platform=<platform>" appended.
  [[nodiscard]] std::string DecorateTransferUrl(const std::string& url) const;
  [[nodiscard]] std::string BaseUrl() const;
  [[nodiscard]] FormFields CommonFields() const;
  // The calling thread's transport; null until a successful Init.
  [[nodiscard]] CHttpClient* ThreadClient();

 private:
  CGameApi() = default;

  // What a request needs of the identity, copied under the identity lock.
  struct Identity {
    std::string baseUrl;
    std::string platform;
    FormFields commonFields;
  };
  [[nodiscard]] Identity CurrentIdentity() const;
  // Reports the call's event and writes its log line: the network error, "<name> failed: <failure>
  // errno=N" or "<name> success<detail>".
  static void FinishCall(const EndpointSpec& endpoint, const ApiOutcome& outcome, int32_t errnoValue,
                         const std::string& successDetail, const std::string& failureDetail = {});
  [[nodiscard]] std::string WebLoginUrl(const char* path, const std::string& bind) const;
  bool PayOrder(const EndpointSpec& endpoint, int32_t& errnoValue, CallToken& token, const FormFields& order,
                const std::string& cpOrderId, std::string& paymentUrl);

  // Made by Init to prove the HTTP library starts; they also keep it started for the life of the
  // process. Written only by Init, under identityMutex_.
  std::unique_ptr<CHttpClient> m_pHttpClient;
  std::unique_ptr<CHttpClient> m_pHttpHeartBeat;
  std::atomic<bool> transportsReady_{false};
  // The identity.
  mutable platform::Mutex identityMutex_;
  std::string packageName_ ORRIN_GUARDED_BY(identityMutex_);
  std::string gameId_ ORRIN_GUARDED_BY(identityMutex_);
  std::string deviceId_ ORRIN_GUARDED_BY(identityMutex_);
  const std::string osType_ = "3";
  const std::string serverId_ = "1";
  const std::string region_ = "cn";
  std::string platform_ ORRIN_GUARDED_BY(identityMutex_) = "guanwang";
  std::string baseUrl_ ORRIN_GUARDED_BY(identityMutex_) = kProductionBaseUrl;
  FormFields commonFields_ ORRIN_GUARDED_BY(identityMutex_);
};

}  // namespace orrin::net
