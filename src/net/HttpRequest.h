#pragma once
// The record of one HTTP exchange made by CHttpClient::Post or CHttpClient::Get.
//
// The caller fills the request members; the transport appends what arrives to the response
// members and stores the status code of the last response. Text is UTF-8.

#include <string>
#include <utility>
#include <vector>

namespace orrin::net {

struct HttpRequest {
  // Request, filled by the caller.
  std::string url;  // absolute URL; without a scheme it is requested over HTTPS
  // Parts of the multipart/form-data body, in this order. A value is sent up to its first NUL.
  std::vector<std::pair<std::string, std::string>> formFields;
  // (name, local file path) parts sent after the form fields; the file is read by libcurl.
  std::vector<std::pair<std::string, std::string>> fileFields;
  // Raw header lines ("Name: value"), each added to the request unchanged.
  std::vector<std::string> headers;
  // Post only: when not empty, sent as the whole body instead of the form and file fields (which
  // are then ignored); name its type among the header lines ("Content-Type: ...").
  std::string rawBody;

  // Response, filled by the transport.
  // Every header line received, each with its CR LF, in arrival order: the status and header lines
  // of every response, those of followed redirects included. At most kMaxAnswerHeaderBytes
  // (CHttpClient.h) are appended in one exchange.
  std::string responseHeaders;
  // Every body byte received, in arrival order; at most kMaxAnswerBodyBytes are appended in one
  // exchange.
  std::string responseBody;
  // Status code of the last response; 0 when none was received.
  long responseCode = 0;
};

}  // namespace orrin::net
