#pragma once
// The library's version text, as GetSdkVersion delivers it and every statistics report carries it.

namespace orrin::base {

inline constexpr const wchar_t* kSdkVersion = L"1.0.0.1126";

}  // namespace orrin::base
