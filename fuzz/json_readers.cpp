// Answers of the account server (and the web login pages' results) as the typed JSON readers see
// them. The input is "path\nJSON text": the first line is one more path to read besides the paths
// the SDK reads, so the path syntax is exercised as well as the documents.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "net/JsonReaders.h"

namespace {

constexpr std::array<std::string_view, 12> kPaths = {
    "",
    "errno",
    "data",
    "data.user_id",
    "data.realname_info.age",
    "data.list[0]",
    "holidays[3]",
    "[0]",
    "data.a[1][2]",
    "a..b",
    "data.",
    "x[",
};

void ReadAll(const Json::Value& root, std::string_view path) {
  (void)orrin::net::JsonInt(root, path, -7);
  (void)orrin::net::JsonInt64(root, path, -7);
  (void)orrin::net::JsonBool(root, path, false);
  const std::string text = orrin::net::JsonString(root, path, "fallback");
  ORRIN_FUZZ_CHECK(text.find('\0') == std::string::npos);
  const std::string loose = orrin::net::JsonText(root, path, "fallback");
  ORRIN_FUZZ_CHECK(loose.find('\0') == std::string::npos);
  (void)orrin::net::JsonIntLoose(root, path, -7);
  const size_t size = orrin::net::JsonArraySize(root, path);
  const Json::Value value = orrin::net::JsonValue(root, path);
  ORRIN_FUZZ_CHECK(size == 0 || (value.isArray() && value.size() == size));
  if (!value.isNull()) {
    // A value that is found is the same value the empty path reads from its copy.
    ORRIN_FUZZ_CHECK(orrin::net::JsonArraySize(value, "") == size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view path = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  const std::string text(newline == std::string_view::npos ? input : input.substr(newline + 1));

  Json::Value root;
  const bool parsed = orrin::net::JsonParse(text, root);
  ORRIN_FUZZ_CHECK(parsed ? (root.isObject() || root.isArray()) : root.isNull());
  for (const std::string_view known : kPaths) {
    ReadAll(root, known);
  }
  ReadAll(root, path);
  return 0;
}
