// Form bodies of the account server's web pages (application/x-www-form-urlencoded), as the
// server's form reader splits them into fields. What the encoder writes reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FormUrlEncoded.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const orrin::accountserver::FieldList fields = orrin::accountserver::ParseUrlEncoded(body);
  // Decoding never lengthens a text, and every field came from a non-empty pair.
  size_t decoded = 0;
  for (const auto& [name, value] : fields) decoded += name.size() + value.size();
  ORRIN_FUZZ_CHECK(decoded <= size);
  ORRIN_FUZZ_CHECK(fields.size() <= size);

  // The input split at its first NUL as a name and a value, encoded and read back.
  const size_t split = body.find('\0');
  const std::string_view name = body.substr(0, split);
  const std::string_view value = split == std::string_view::npos ? std::string_view() : body.substr(split + 1);
  const std::string encoded = orrin::accountserver::UrlEncode(name) + "=" + orrin::accountserver::UrlEncode(value) +
                              "&second=" + orrin::accountserver::UrlEncode(body);
  const orrin::accountserver::FieldList back = orrin::accountserver::ParseUrlEncoded(encoded);
  ORRIN_FUZZ_CHECK(back.size() == 2);
  ORRIN_FUZZ_CHECK(back[0].first == name && back[0].second == value);
  ORRIN_FUZZ_CHECK(back[1].first == "second" && back[1].second == body);
  return 0;
}
