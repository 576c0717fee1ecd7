#pragma once
// The text of a settings file in the Windows profile (INI) format, read and edited the way the
// profile functions do it. Pure functions on strings; any thread.
//
// Reading: a UTF-8 byte-order mark at the start is skipped and lines may end in LF or CRLF. A line
// whose first non-blank character is ';' or '#' is a comment. "[name]" opens a section; "key=value"
// is an entry, with blanks around the key and around the value dropped and one pair of matching
// double or single quotes around the value removed. Section and key names compare without regard
// to letter case (ASCII). Only the first section of a name is searched, and the first entry of a
// key in it wins, as GetPrivateProfileString does.
//
// Editing changes only what it must: the value part of the entry's line, or one new line at the end
// of the section (after its last line that is neither blank nor a comment), or a new section at the
// end of the text. Every
// other byte — comments, spacing, blank lines, the byte-order mark, the line ends — stays as it
// was; new lines take the line end the text already uses (LF for a text without one).

#include <optional>
#include <string>
#include <string_view>

namespace orrin::platform {

// The value of [section] key in `text`; nullopt when the section or the key is absent.
[[nodiscard]] std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                                          std::string_view key);

// True when `section`, `key` and `value` can be written without changing the file's structure:
// no line breaks anywhere, a non-empty key without '=', a section without ']', and no blanks
// around the key or the section name that a reader would drop.
[[nodiscard]] bool IsWritableProfileEntry(std::string_view section, std::string_view key, std::string_view value);

// `text` with [section] key set to `value` as described above. The entry must be writable
// (IsWritableProfileEntry).
[[nodiscard]] std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                                           std::string_view value);

}  // namespace orrin::platform
