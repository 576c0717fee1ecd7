#pragma once
// Typed reads from a parsed JSON answer, shared by the API client and the web login.
//
// Every reader takes a path and, where it yields a value, a fallback that it returns whenever the
// value at the path is missing or of a type it does not accept. A path is a member name, or
// member names joined by "." for nested objects; a segment may end in an array index in square
// brackets ("holidays[3]", "[0]" for an element of the value reached so far). The empty path is
// the value itself. A path longer than 255 characters, a malformed path, an index past the end and
// any step inside a value that is not an object (or array, for an index) count as missing.
//
// The readers never throw and never modify the value; they may be used from any thread on values
// that thread owns.

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orrin::net {

// Parses `text` with jsoncpp's default reader settings. True when it parses without errors and its
// root is an object or an array; otherwise `root` is left null, so every read gives its fallback.
[[nodiscard]] bool JsonParse(const std::string& text, Json::Value& root);

// An integer, or a real number with an integral value, within the signed 32-bit range.
[[nodiscard]] int32_t JsonInt(const Json::Value& root, std::string_view path, int32_t fallback);

// An integer, or a real number with an integral value, within the signed 64-bit range.
[[nodiscard]] int64_t JsonInt64(const Json::Value& root, std::string_view path, int64_t fallback);

// A JSON boolean only; the numbers 0 and 1 give the fallback.
[[nodiscard]] bool JsonBool(const Json::Value& root, std::string_view path, bool fallback);

// A JSON string only (UTF-8). A string holding a NUL character ("\u0000") reads as empty, never as
// the part before the NUL.
[[nodiscard]] std::string JsonString(const Json::Value& root, std::string_view path, std::string_view fallback);

// A string, a number or a boolean as text, converted as jsoncpp converts values to strings
// ("17", "-3", "1.5", "true"). A string holding a NUL character reads as empty, as in JsonString.
[[nodiscard]] std::string JsonText(const Json::Value& root, std::string_view path, std::string_view fallback);

// A number (a real one truncated towards zero), a boolean (1 or 0), or a string read as a decimal
// number by the C atol rules (leading blanks, a sign, digits up to the first other character; no
// digits read as 0). A result outside the signed 32-bit range gives the fallback.
[[nodiscard]] int32_t JsonIntLoose(const Json::Value& root, std::string_view path, int32_t fallback);

// The element count of the array at the path; 0 for anything else.
[[nodiscard]] size_t JsonArraySize(const Json::Value& root, std::string_view path);

// A copy of the value at the path; null when missing.
[[nodiscard]] Json::Value JsonValue(const Json::Value& root, std::string_view path);

}  // namespace orrin::net
