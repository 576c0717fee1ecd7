/*
 * Streams a request body through cpp-httplib's content reader into either a list of multipart
 * fields or one plain string, counting bytes as they arrive. An announced Content-Length over the
 * limit is refused before any reading. Otherwise the counting lambda stops the reader once the
 * running total exceeds the limit.
 */
#include "RequestBody.h"

#include <cstdint>

namespace orrin::accountserver {

BodyRead ReadRequestBody(const httplib::Request& http, const httplib::ContentReader& reader, size_t maxBodyBytes,
                         FieldList& fields, std::string& body) {
  if (http.has_header("Content-Length") && http.get_header_value<uint64_t>("Content-Length") > maxBodyBytes) {
    return BodyRead::TooLarge;  // refused before a byte of it is read
  }
  size_t received = 0;
  bool tooLarge = false;
  // Returning false from a data callback stops the reader. tooLarge records why it stopped,
  // because the reader itself only reports false.
  const auto counted = [&received, &tooLarge, maxBodyBytes](size_t length) {
    received += length;
    tooLarge = received > maxBodyBytes;
    return !tooLarge;
  };
  bool read = false;
  if (http.is_multipart_form_data()) {
    read = reader(
        [&fields](const httplib::MultipartFormData& part) {
          // Each part header opens a new field with an empty value; the data callbacks that follow
          // append to the last field.
          fields.emplace_back(part.name, std::string());
          return true;
        },
        [&fields, &counted](const char* data, size_t length) {
          // Data arriving before any part header has no field to go to, and this fails the read.
          if (fields.empty() || !counted(length)) return false;
          fields.back().second.append(data, length);
          return true;
        });
  } else {
    read = reader([&body, &counted](const char* data, size_t length) {
      if (!counted(length)) return false;
      body.append(data, length);
      return true;
    });
  }
  // Checked before read, because an oversized body also makes the reader return false.
  if (tooLarge) return BodyRead::TooLarge;
  return read ? BodyRead::Complete : BodyRead::Unreadable;
}

}  // namespace orrin::accountserver
