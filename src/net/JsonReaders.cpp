#include "net/JsonReaders.h"

#include <json/reader.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

namespace orrin::net {
namespace {

constexpr size_t kMaxPathLength = 255;

// One step of a segment: the element `index` of the array reached so far.
[[nodiscard]] const Json::Value* Element(const Json::Value* value, std::string_view digits) {
  Json::ArrayIndex index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return nullptr;
  }
  if (value == nullptr || !value->isArray() || index >= value->size()) {
    return nullptr;
  }
  return &(*value)[index];
}

[[nodiscard]] const Json::Value* Member(const Json::Value* value, std::string_view name) {
  if (value == nullptr || !value->isObject()) {
    return nullptr;
  }
  return value->find(name.data(), name.data() + name.size());
}

// A segment is a member name followed by any number of "[index]"; the name may be empty only when
// an index follows.
[[nodiscard]] const Json::Value* Segment(const Json::Value* value, std::string_view segment) {
  const size_t bracket = segment.find('[');
  const std::string_view name = segment.substr(0, bracket);
  if (name.empty() && bracket == std::string_view::npos) {
    return nullptr;
  }
  if (!name.empty()) {
    value = Member(value, name);
  }
  std::string_view rest = bracket == std::string_view::npos ? std::string_view{} : segment.substr(bracket);
  while (!rest.empty() && value != nullptr) {
    const size_t close = rest.find(']');
    if (rest.front() != '[' || close == std::string_view::npos) {
      return nullptr;
    }
    value = Element(value, rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
  }
  return value;
}

// The value at `path` inside `root`, or null when there is none.
[[nodiscard]] const Json::Value* Find(const Json::Value& root, std::string_view path) {
  if (path.size() > kMaxPathLength) {
    return nullptr;
  }
  const Json::Value* value = &root;
  while (!path.empty() && value != nullptr) {
    const size_t dot = path.find('.');
    value = Segment(value, path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    if (dot != std::string_view::npos && path.empty()) {
      return nullptr;  // a trailing "." names an empty segment
    }
  }
  return value;
}

// A number truncated towards zero, if it lies within the signed 32-bit range.
[[nodiscard]] std::optional<int32_t> TruncatedInt32(const Json::Value& value) {
  if (value.isInt()) {
    return value.asInt();
  }
  if (value.type() != Json::realValue) {
    return std::nullopt;  // an integer outside the range
  }
  const double truncated = std::trunc(value.asDouble());
  if (!(truncated >= std::numeric_limits<int32_t>::min() && truncated <= std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int32_t>(truncated);
}

// `text` read as atol reads it, if the result lies within the signed 32-bit range.
[[nodiscard]] std::optional<int32_t> AtolInt32(const std::string& text) {
  errno = 0;
  const long long number = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

// A string value as text. One holding a NUL character reads as empty: the text goes on into
// C strings (an id "ab\u0000cd" would silently become "ab"), so a cut-short value must not pass.
[[nodiscard]] std::string StringText(const Json::Value& value) {
  std::string text = value.asString();
  return text.find('\0') == std::string::npos ? text : std::string();
}

}  // namespace

bool JsonParse(const std::string& text, Json::Value& root) {
  root = Json::Value();
  const Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
      return false;
    }
  } catch (const std::exception&) {
    return false;  // jsoncpp throws when nesting exceeds its depth limit
  }
  if (!parsed.isObject() && !parsed.isArray()) {
    return false;
  }
  root.swap(parsed);
  return true;
}

int32_t JsonInt(const Json::Value& root, std::string_view path, int32_t fallback) {
  const Json::Value* value = Find(root, path);
  return value != nullptr && value->isInt() ? value->asInt() : fallback;
}

int64_t JsonInt64(const Json::Value& root, std::string_view path, int64_t fallback) {
  const Json::Value* value = Find(root, path);
  return value != nullptr && value->isInt64() ? value->asInt64() : fallback;
}

bool JsonBool(const Json::Value& root, std::string_view path, bool fallback) {
  const Json::Value* value = Find(root, path);
  return value != nullptr && value->isBool() ? value->asBool() : fallback;
}

std::string JsonString(const Json::Value& root, std::string_view path, std::string_view fallback) {
  const Json::Value* value = Find(root, path);
  return value != nullptr && value->isString() ? StringText(*value) : std::string(fallback);
}

std::string JsonText(const Json::Value& root, std::string_view path, std::string_view fallback) {
  const Json::Value* value = Find(root, path);
  if (value == nullptr || !(value->isString() || value->isNumeric() || value->isBool())) {
    return std::string(fallback);
  }
  return value->isString() ? StringText(*value) : value->asString();
}

int32_t JsonIntLoose(const Json::Value& root, std::string_view path, int32_t fallback) {
  const Json::Value* value = Find(root, path);
  if (value == nullptr) {
    return fallback;
  }
  std::optional<int32_t> number;
  if (value->isBool()) {
    number = value->asBool() ? 1 : 0;
  } else if (value->isNumeric()) {
    number = TruncatedInt32(*value);
  } else if (value->isString()) {
    number = AtolInt32(value->asString());
  }
  return number.value_or(fallback);
}

size_t JsonArraySize(const Json::Value& root, std::string_view path) {
  const Json::Value* value = Find(root, path);
  return value != nullptr && value->isArray() ? value->size() : 0;
}

Json::Value JsonValue(const Json::Value& root, std::string_view path) {
  const Json::Value* value = Find(root, path);
  return value != nullptr ? *value : Json::Value();
}

}  // namespace orrin::net
