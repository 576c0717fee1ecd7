#include "platform/ProfileText.h"

#include <cstddef>
#include <vector>

#include "platform/AsciiCase.h"

namespace orrin::platform {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

// One line of the text: [begin, end) is its content without the line end; `next` is where the
// following line starts (the text's size for the last line).
struct Line {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
};

size_t ContentStart(std::string_view text) {
  return text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  for (size_t begin = ContentStart(text); begin < text.size();) {
    const size_t newline = text.find('\n', begin);
    const size_t stop = newline == std::string_view::npos ? text.size() : newline;
    const size_t end = stop > begin && text[stop - 1] == '\r' ? stop - 1 : stop;
    const size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsComment(std::string_view trimmed) { return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#'); }

// The name of the section a "[name]" line opens; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view trimmed) {
  if (trimmed.empty() || trimmed[0] != '[') {
    return std::nullopt;
  }
  const size_t close = trimmed.find(']');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  return Trim(trimmed.substr(1, close - 1));
}

// Where the '=' of an entry line is (relative to the line); nullopt for a line that is no entry.
std::optional<size_t> EqualsSign(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || IsComment(trimmed) || SectionName(trimmed).has_value()) {
    return std::nullopt;
  }
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::nullopt : std::optional<size_t>(equals);
}

std::string_view StripOneQuotePair(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Where [section] key is in the text, as line indexes.
struct EntryPlace {
  std::optional<size_t> sectionLine;  // the header of the first section of that name
  std::optional<size_t> entryLine;    // the first entry of the key in that section
  size_t lastFilledLine = 0;          // the section's last line that is neither blank nor a comment
};

EntryPlace Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                  std::string_view key) {
  EntryPlace place;
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = text.substr(lines[index].begin, lines[index].end - lines[index].begin);
    const std::string_view trimmed = Trim(line);
    if (const auto name = SectionName(trimmed)) {
      if (place.sectionLine) {
        break;  // the first section of the name has ended
      }
      if (EqualsIgnoringAsciiCase(*name, section)) {
        place.sectionLine = index;
        place.lastFilledLine = index;
      }
      continue;
    }
    if (!place.sectionLine || trimmed.empty() || IsComment(trimmed)) {
      continue;  // a comment at the end of a section usually introduces the next one
    }
    place.lastFilledLine = index;
    const auto equals = EqualsSign(line);
    if (equals && EqualsIgnoringAsciiCase(Trim(line.substr(0, *equals)), key)) {
      place.entryLine = index;
      break;
    }
  }
  return place;
}

// The line end the text uses: that of its first line, LF when it has none.
std::string_view LineEndOf(std::string_view text) {
  const size_t newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value;
  return line;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const EntryPlace place = Locate(text, lines, section, key);
  if (!place.entryLine) {
    return std::nullopt;
  }
  const Line& line = lines[*place.entryLine];
  const std::string_view content = text.substr(line.begin, line.end - line.begin);
  return std::string(StripOneQuotePair(Trim(content.substr(*EqualsSign(content) + 1))));
}

bool IsWritableProfileEntry(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasLineBreak = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
    return false;
  }
  if (key.empty() || Trim(key) != key || key.find('=') != std::string_view::npos || IsComment(key) ||
      key.front() == '[') {
    return false;
  }
  return Trim(section) == section && section.find(']') == std::string_view::npos;
}

std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const EntryPlace place = Locate(text, lines, section, key);
  const std::string_view lineEnd = LineEndOf(text);
  std::string result;
  result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (place.entryLine) {
    // Keep the key as written and the blanks after '=', replace the old value up to the line end.
    const Line& line = lines[*place.entryLine];
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    const size_t afterEquals = *EqualsSign(content) + 1;
    const size_t valueStart = content.find_first_not_of(kBlanks, afterEquals);
    const size_t keep = line.begin + (valueStart == std::string_view::npos ? content.size() : valueStart);
    result.append(text.substr(0, keep)).append(value).append(text.substr(line.end));
    return result;
  }
  if (place.sectionLine) {
    // The new entry goes on its own line after the section's last entry (or its header).
    const size_t at = lines[place.lastFilledLine].end;
    result.append(text.substr(0, at)).append(lineEnd).append(EntryLine(key, value)).append(text.substr(at));
    return result;
  }
  result.append(text);
  if (result.size() > ContentStart(text) && result.back() != '\n') {
    result.append(lineEnd);
  }
  result.append("[").append(section).append("]").append(lineEnd);
  result.append(EntryLine(key, value)).append(lineEnd);
  return result;
}

}  // namespace orrin::platform
