#pragma once

// The picture of a captcha: its text in the built-in 5 by 7 font, scaled up as far as the picture
// allows and centred, dark ink on white, sprinkled with light-grey dots that never reach the
// darkness of the ink, so a person reads it at a glance. Encoded as an RGB PNG. Thread-safe.

#include "CaptchaLayout.h"

#include <string>
#include <string_view>

namespace orrin::accountserver {

inline constexpr int kCaptchaMinWidth = 40;
inline constexpr int kCaptchaMaxWidth = 800;
inline constexpr int kCaptchaMinHeight = 20;
inline constexpr int kCaptchaMaxHeight = 400;

// The PNG bytes of text (characters of the font only) in a width by height picture, each clamped
// to the limits above; empty when encoding fails.
[[nodiscard]] std::string RenderCaptchaPng(std::string_view text, int width, int height);

}  // namespace orrin::accountserver
