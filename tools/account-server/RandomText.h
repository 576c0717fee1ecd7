#pragma once

// Unpredictable texts from OpenSSL's random generator: tokens, order numbers, captcha keys and the
// codes sent by SMS and e-mail. Every character is drawn uniformly from its alphabet.
// Thread-safe. A generator that cannot deliver ends the process: nothing here may be guessable.

#include <cstddef>
#include <string>
#include <string_view>

namespace orrin::accountserver {

// byteCount raw bytes.
[[nodiscard]] std::string RandomBytes(size_t byteCount);
// 2 * byteCount lower-case hexadecimal digits.
[[nodiscard]] std::string RandomHex(size_t byteCount);
// length characters drawn from alphabet (at most 256 characters).
[[nodiscard]] std::string RandomText(size_t length, std::string_view alphabet);
// length decimal digits, leading zeros allowed.
[[nodiscard]] std::string RandomDigits(size_t length);

}  // namespace orrin::accountserver
