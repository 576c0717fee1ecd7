#pragma once
// The account-server calls as the windows and page flows make them: each runs the API client's
// operation with the session's token and applies what the answer carried to the session — a new
// token is kept and cached, an expired one is told to the host, the user record, the password key
// and the statistics address are stored. Signatures are those of the API client without the
// values the session supplies.
//
// Threads: any thread may call; every session change goes through the session's own locks, and no
// lock is held during the exchange itself.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/CGameApi.h"

namespace orrin::session {

class SessionApi {
 public:
  static SessionApi& Instance();

  bool SDKInit(int32_t& errnoValue);
  bool GetPublicKey(int32_t& errnoValue);

  bool NormalRegister(int32_t& errnoValue, const std::string& username, const std::string& password);
  bool VisitorRegister(int32_t& errnoValue);
  bool NormalLogin(int32_t& errnoValue, const std::string& username, const std::string& password);
  bool PhoneCode(int32_t& errnoValue, std::string& captchaUrl, const std::string& phone, const std::string& captchaKey,
                 const std::string& captchaCode);
  bool PhoneLogin(int32_t& errnoValue, const std::string& phone, const std::string& code, const std::string& captchaKey,
                  const std::string& captchaCode, const std::string& bind);
  bool RealAuthentication(int32_t& errnoValue, const std::string& trueName, const std::string& idCard);
  bool AccountBind(int32_t& errnoValue, const std::string& accountName, const std::string& password);
  bool GetUserInfo(int32_t& errnoValue);
  bool SendMailCode(int32_t& errnoValue, const std::string& email, const std::string& type);
  bool VerifyMailCode(int32_t& errnoValue, const std::string& email, const std::string& code);
  bool SetPassword(int32_t& errnoValue, const std::string& accountName, const std::string& password,
                   const std::string& email, const std::string& code);
  bool BindMail(int32_t& errnoValue, const std::string& email, const std::string& code);
  bool ChangePassword(int32_t& errnoValue, const std::string& oldPassword, const std::string& newPassword);
  bool DeleteAccount(int32_t& errnoValue);
  bool UnDeleteAccount(int32_t& errnoValue);

  bool Holidays(int32_t& errnoValue, const std::string& year, std::vector<std::string>& holidays);
  bool SendHeartBeat(int32_t& errnoValue);
  bool IsInTimeRange(int32_t& errnoValue, const std::string& year, bool& inTimeRange);
  bool PaySDK(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId, const std::string& roleName,
              const std::string& productId, std::string& productName, std::string& productPrice);
  bool PayWechat(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                 const std::string& roleName, const std::string& productId, const std::string& paySource,
                 std::string& paymentUrl);
  bool PayAlipay(int32_t& errnoValue, const std::string& cpOrderId, const std::string& roleId,
                 const std::string& roleName, const std::string& productId, const std::string& paySource,
                 std::string& paymentUrl);

  // The common call pattern of the API client with the session's token, applying what the answer
  // said of the token.
  net::ApiOutcome Call(const net::EndpointSpec& endpoint, const net::FormFields& ownFields, bool sendToken,
                       int32_t& errnoValue);

  // Calls that touch nothing of the session, offered here so the windows have one door.
  bool DownloadToFile(const std::string& url, const std::wstring& path);
  // The size probe and the resumable ranged download of the game package (FileTransfers.h).
  bool GetFileSize(const std::string& url, uint64_t& size, std::string* validator = nullptr);
  bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                            net::DownloadProgressSink sink, const std::atomic<bool>* stopRequested);
  bool DownloadFilebyOffset(const std::string& url, const std::wstring& path, uint64_t offset, void* context,
                            net::DownloadProgressSink sink, const std::atomic<bool>* stopRequested,
                            net::PackageTransfer& package);
  [[nodiscard]] std::string QQWebLoginUrl(const std::string& bind) const;
  [[nodiscard]] std::string WeChatWebLoginUrl(const std::string& bind) const;

 private:
  SessionApi() = default;
};

}  // namespace orrin::session
