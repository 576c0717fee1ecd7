/*
 * Transport results are plain casts of CURLcode values. The static_asserts stop the build if any
 * named transport constant ever differs from its libcurl code.
 */
#include "net/CurlResult.h"

namespace orrin::net {

static_assert(kTransportOk == CURLE_OK);
static_assert(kTransportRefusedProtocol == CURLE_UNSUPPORTED_PROTOCOL);
static_assert(kTransportFailedInit == CURLE_FAILED_INIT);
static_assert(kTransportWriteError == CURLE_WRITE_ERROR);
static_assert(kTransportAbortedByStop == CURLE_ABORTED_BY_CALLBACK);
static_assert(kTransportTooManyRedirects == CURLE_TOO_MANY_REDIRECTS);
static_assert(kTransportAnswerTooLarge == CURLE_FILESIZE_EXCEEDED);

int ToTransportResult(CURLcode code) { return static_cast<int>(code); }

const char* DescribeTransportResult(int result) { return curl_easy_strerror(static_cast<CURLcode>(result)); }

}  // namespace orrin::net
