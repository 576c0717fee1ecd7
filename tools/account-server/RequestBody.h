#pragma once

// Reads a request's body through cpp-httplib's content reader: the parts of a multipart form
// become fields in body order (each with its name and its whole value), any other body is kept as
// it is. The body is outside input; cpp-httplib splits the parts, this keeps what they carry.

#include "ApiRequest.h"

#include <httplib.h>

#include <string>

namespace orrin::accountserver {

// False when the body cannot be read or parsed (a multipart body whose data comes before any part
// included).
[[nodiscard]] bool ReadRequestBody(const httplib::Request& http, const httplib::ContentReader& reader,
                                   FieldList& fields, std::string& body);

}  // namespace orrin::accountserver
