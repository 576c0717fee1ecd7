#pragma once
// The text of a ZIP entry's name (or a link's target) as UTF-8.
//
// A name that is valid UTF-8 is taken as it is, whether or not the entry carries the UTF-8 flag:
// archives made on Linux hold UTF-8 names without the flag. A name that is not valid UTF-8 comes
// from an archive made on Chinese Windows, which writes names in the ANSI code page 936 (GBK) and
// sets no flag; it is decoded from that code page. A name that is neither gives nothing: a name that
// cannot be read whole is never cut or guessed at.
//
// Threading: any thread; no shared state.

#include <optional>
#include <string>
#include <string_view>

namespace orrin::download {

[[nodiscard]] bool IsValidUtf8(std::string_view text);

// `raw` as UTF-8 as described above; nothing when it is neither UTF-8 nor code page 936.
[[nodiscard]] std::optional<std::string> EntryNameToUtf8(std::string_view raw);

}  // namespace orrin::download
