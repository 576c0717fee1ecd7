// The picture captcha's address that the account server hands out, as the phone login reads the
// captcha key from it. A key is what the address carries between "key=" and the next '&', and a
// key put into an address the way the server builds one reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ui/login/PhoneCaptcha.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  for (const std::string& address :
       {std::string(url), std::string(url) + std::string(orrin::ui::kCaptchaPictureSize)}) {
    const std::optional<std::string> key = orrin::ui::CaptchaKeyOf(address);
    if (key) {
      ORRIN_FUZZ_CHECK(key->find('&') == std::string::npos);
      ORRIN_FUZZ_CHECK(address.find("key=" + *key + "&") != std::string::npos);
    }
  }
  // The input as a key (up to its first '&', which no key holds) in the server's form of address.
  const std::string_view key = url.substr(0, url.find('&'));
  const std::string built =
      "https://127.0.0.1:8443/captcha?key=" + std::string(key) + std::string(orrin::ui::kCaptchaPictureSize);
  const std::optional<std::string> read = orrin::ui::CaptchaKeyOf(built);
  ORRIN_FUZZ_CHECK(read.has_value() && *read == key);
  return 0;
}
