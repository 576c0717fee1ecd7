#pragma once
// The two machine identifiers of this process, as every report and the device identifier of every
// server request carry them.
//
// "mid2" comes from CCommonMID (at most 49 ASCII characters); "mid" is the MD5 digest of "mid2" as
// 32 upper-case hexadecimal digits. Once computed, both stay the same for the life of the process;
// while no "mid2" can be produced both are empty and the next call tries again. Any thread.

#include <string>
#include <string_view>

namespace orrin::stats {

// "mid2", or empty when no machine identifier can be produced.
[[nodiscard]] std::string GetMid2();
// "mid", or empty when "mid2" is empty.
[[nodiscard]] std::string GetMid();
// The MD5 digest of `text` as 32 upper-case hexadecimal digits; empty if the digest fails.
[[nodiscard]] std::string Md5UpperHex(std::string_view text);

}  // namespace orrin::stats
