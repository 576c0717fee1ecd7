#pragma once
// The picture captcha the account server may ask for before it sends an SMS code: the size the
// picture is asked for in, the captcha key carried by the picture's address, and the file the
// picture is stored in.

#include <optional>
#include <string>
#include <string_view>

namespace orrin::ui {

// Appended to the captcha address the server hands out, so the picture fits its control.
inline constexpr std::string_view kCaptchaPictureSize = "&width=262&height=80";

// The value of the "key" parameter of `url`: the text after "?key=" (or, without one, after
// "&key=") up to the next '&'. Nothing when the address has no such parameter, or when no '&'
// follows it (the picture size is appended first, so one always does after a server's address).
[[nodiscard]] std::optional<std::string> CaptchaKeyOf(std::string_view url);

// Where the captcha picture is stored: "VerifyCode.png" in the host executable's folder. The
// folder already uses '/' as its separator (a '\\' would be part of a file name here), so the same
// text names the file for the download and for the window's image cache.
[[nodiscard]] std::wstring CaptchaPicturePath();

}  // namespace orrin::ui
