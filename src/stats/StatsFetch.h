#pragma once
// The HTTP side of a statistics report: the request address put on the wire and one plain GET
// whose answer is thrown away.

#include <string>
#include <string_view>

namespace orrin::stats {

// The report address as sent: UTF-8, with the bytes that may not appear literally in an HTTP
// request (controls, space, '#', and every byte of a non-ASCII character) written as "%XX"; the
// server decodes them back to the same text. Everything else, '&', '%' and '\' included, is kept.
// Empty when `url` is not valid text.
[[nodiscard]] std::string ToWireUrl(std::wstring_view url);

// Fetches `wireUrl` with one GET over http or https and discards the answer. TLS peers are
// verified against the system's roots plus the certificates of `extraCaFile` when it is not empty.
// Returns the libcurl result code (0 when the exchange completed, whatever the status). Blocks for
// at most about half a minute. Any thread; never throws.
[[nodiscard]] int FetchUrl(const std::string& wireUrl, const std::string& extraCaFile);

}  // namespace orrin::stats
