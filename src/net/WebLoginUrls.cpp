// Addresses of the QQ and WeChat web-login pages. They carry the identity in their query instead of
// a form, since the page is opened by the embedded browser, not posted by the client.

#include <curl/curl.h>

#include <memory>

#include "base/Text.h"
#include "net/CGameApi.h"

namespace orrin::net {

namespace {

constexpr size_t kMaxWebLoginUrlBytes = 254;  // what fits the caller's 256-byte buffer

std::string Escape(const std::string& text) {
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size())), &curl_free);
  return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace

std::string CGameApi::WebLoginUrl(const char* path, const std::string& bind) const {
  platform::MutexLock guard(identityMutex_);
  std::string url = baseUrl_ + path + "bind=" + bind + "&local_time=" + Escape(LocalTimeText());
  url += "&os_type=" + osType_ + "&package_name=" + packageName_ + "&game_id=" + gameId_ + "&server_id=" + serverId_ +
         "&region=" + region_ + "&device_id=" + deviceId_;
  return url.substr(0, kMaxWebLoginUrlBytes);
}

std::string CGameApi::QQWebLoginUrl(const std::string& bind) const { return WebLoginUrl("/third/qqWebLogin?", bind); }

std::string CGameApi::WeChatWebLoginUrl(const std::string& bind) const {
  return WebLoginUrl("/third/weixinWebLogin?", bind);
}

}  // namespace orrin::net
