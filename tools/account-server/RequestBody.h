#pragma once

// Reads a request's body through cpp-httplib's content reader: the parts of a multipart form
// become fields in body order (each with its name and its whole value), any other body is kept as
// it is. The body is outside input; cpp-httplib splits the parts, this keeps what they carry, and
// counts the bytes so that no body larger than the limit is kept.

#include "ApiRequest.h"

#include <httplib.h>

#include <cstddef>
#include <string>

namespace orrin::accountserver {

enum class BodyRead {
  Complete,
  Unreadable,  // cannot be read or parsed (a multipart body whose data comes before any part included)
  TooLarge,    // more than the limit, announced or counted; the rest is not read
};

// cpp-httplib refuses announced lengths over its limit by itself but passes chunked bodies of any
// length, so the bytes are counted here as well and the reading stops as soon as they pass it.
[[nodiscard]] BodyRead ReadRequestBody(const httplib::Request& http, const httplib::ContentReader& reader,
                                       size_t maxBodyBytes, FieldList& fields, std::string& body);

}  // namespace orrin::accountserver
