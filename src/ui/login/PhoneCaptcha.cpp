/*
 * Extracts the captcha key from a picture address and builds the local path of the captcha
 * picture.
 */
#include "ui/login/PhoneCaptcha.h"

#include "base/Text.h"
#include "platform/ProgramFolders.h"

namespace orrin::ui {

namespace {

constexpr std::string_view kKeyAfterQuestionMark = "?key=";
constexpr std::string_view kKeyAfterAmpersand = "&key=";
constexpr std::wstring_view kPictureName = L"VerifyCode.png";

}  // namespace

std::optional<std::string> CaptchaKeyOf(std::string_view url) {
  size_t found = url.find(kKeyAfterQuestionMark);
  // An address holding both forms yields the key after "?key=".
  if (found == std::string_view::npos) {
    found = url.find(kKeyAfterAmpersand);
  }
  if (found == std::string_view::npos) {
    return std::nullopt;
  }
  // Both markers are five characters long, so one offset serves whichever was found; for
  // "...?key=abc&width=262" the key is "abc".
  const size_t start = found + kKeyAfterQuestionMark.size();
  const size_t end = url.find('&', start);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(url.substr(start, end - start));
}

std::wstring CaptchaPicturePath() { return base::Utf8ToWide(platform::HostFolder()) + std::wstring(kPictureName); }

}  // namespace orrin::ui
