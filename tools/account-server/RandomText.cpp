/*
 * Draws bytes from OpenSSL's RAND_bytes through FillRandom, which ends the process on failure. The
 * bytes are shaped into raw bytes, lower-case hex, or characters of an alphabet chosen by
 * rejection sampling.
 */
#include "RandomText.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orrin::accountserver {
namespace {

void FillRandom(unsigned char* target, size_t count) {
  // Any result other than 1 counts as failure and aborts, so no function here ever returns
  // unfilled bytes.
  if (RAND_bytes(target, static_cast<int>(count)) == 1) return;
  std::fputs("orrin-account-server: the random generator failed\n", stderr);
  std::abort();
}

}  // namespace

std::string RandomBytes(size_t byteCount) {
  std::string bytes(byteCount, '\0');
  FillRandom(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  return bytes;
}

std::string RandomHex(size_t byteCount) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::vector<unsigned char> bytes(byteCount);
  FillRandom(bytes.data(), bytes.size());
  std::string text;
  text.reserve(2 * byteCount);
  for (const unsigned char byte : bytes) {
    // High nibble first: byte 0xA7 gives "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string RandomText(size_t length, std::string_view alphabet) {
  // Bytes at or above the largest multiple of the alphabet size are drawn again, so that every
  // character is equally likely.
  const size_t size = alphabet.size();
  // For a 10-digit alphabet, 256 % 10 is 6, so limit is 250 and bytes 250 to 255 are drawn again.
  // For a size that divides 256, nothing is rejected.
  const size_t limit = 256 - 256 % size;
  std::string text;
  text.reserve(length);
  while (text.size() < length) {
    unsigned char byte = 0;
    // One byte per draw, so a text of length n costs at least n generator calls.
    FillRandom(&byte, 1);
    if (byte < limit) text += alphabet[byte % size];
  }
  return text;
}

std::string RandomDigits(size_t length) { return RandomText(length, "0123456789"); }

}  // namespace orrin::accountserver
