/*
 * Reads the first HTML form from page text using plain string searches. FindFirstForm finds the
 * form tag and the named input tags before "</form"; ChangeFields applies the caller's values;
 * UrlEncodeFields builds the form-encoded text; and ResolveAddress turns the form's action into a
 * full address based on the page's address. Searches run on a lower-cased copy while values are
 * cut from the original text, so tag and attribute names match in any case but values keep their
 * own case.
 */
#include "ui/web/PageForm.h"

#include <algorithm>
#include <cctype>

#include "platform/AsciiCase.h"

namespace orrin::ui {

namespace {

// Decodes only these six references, in one pass. Others such as "&nbsp;" stay as they are, and
// "&amp;lt;" becomes "&lt;", not "<".
std::string DecodeReferences(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&quot;", '"'}, {"&#39;", '\''}, {"&#x27;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [reference, character] : kReferences) {
        // substr stops at the end of the text, so a reference cut short there fails to match and
        // the '&' is copied as it is.
        if (text.substr(i, reference.size()) == reference) {
          out += character;
          i += reference.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) {
      out += text[i++];
    }
  }
  return out;
}

// The value of attribute `name` in the tag text `tag` (from "<" to ">").
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  // The lower-cased copy is searched and the original is cut at the same positions, so `name` must
  // be given in lower case and both texts must have the same length.
  const std::string lowerTag = platform::ToAsciiLower(tag);
  for (size_t at = lowerTag.find(name); at != std::string::npos; at = lowerTag.find(name, at + 1)) {
    // The match must follow whitespace, so "data-name=" is not taken for "name". A match at
    // position 0 is never taken, since that is where the tag's '<' is.
    const bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(lowerTag[at - 1]));
    size_t cursor = at + name.size();
    while (cursor < tag.size() && std::isspace(static_cast<unsigned char>(tag[cursor]))) ++cursor;
    if (!startsWord || cursor >= tag.size() || tag[cursor] != '=') continue;
    ++cursor;
    while (cursor < tag.size() && std::isspace(static_cast<unsigned char>(tag[cursor]))) ++cursor;
    // An '=' with nothing after it gives an empty value.
    if (cursor >= tag.size()) return std::string();
    const char quote = tag[cursor];
    if (quote == '"' || quote == '\'') {
      const size_t end = tag.find(quote, cursor + 1);
      // An unclosed quote gives no value at all.
      if (end == std::string_view::npos) return std::nullopt;
      return DecodeReferences(tag.substr(cursor + 1, end - cursor - 1));
    }
    // An unquoted value ends at whitespace or '>'; for example, value=a&amp;b> gives "a&b".
    size_t end = cursor;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return DecodeReferences(tag.substr(cursor, end - cursor));
  }
  return std::nullopt;
}

// The next tag "<name ...>" at or after `from` in the lower-cased page; npos when there is none.
size_t FindTag(const std::string& lowerPage, std::string_view name, size_t from) {
  const std::string open = "<" + std::string(name);
  for (size_t at = lowerPage.find(open, from); at != std::string::npos; at = lowerPage.find(open, at + 1)) {
    const size_t after = at + open.size();
    // The name must be followed by whitespace, '>' or '/', so "<format" is not a form and
    // "<inputs" is not an input. A match at the very end of the page is skipped.
    if (after < lowerPage.size() && (std::isspace(static_cast<unsigned char>(lowerPage[after])) ||
                                     lowerPage[after] == '>' || lowerPage[after] == '/')) {
      return at;
    }
  }
  return std::string::npos;
}

}  // namespace

std::optional<PageForm> FindFirstForm(std::string_view page) {
  const std::string lowerPage = platform::ToAsciiLower(page);
  const size_t start = FindTag(lowerPage, "form", 0);
  if (start == std::string::npos) {
    return std::nullopt;
  }
  // The form's own tag runs to its first '>', and inputs are searched only after that point.
  const size_t startEnd = page.find('>', start);
  if (startEnd == std::string_view::npos) {
    return std::nullopt;
  }
  // Without a closing tag, inputs are read to the end of the page.
  size_t end = lowerPage.find("</form", startEnd);
  if (end == std::string::npos) {
    end = page.size();
  }
  PageForm form;
  const std::string_view formTag = page.substr(start, startEnd - start + 1);
  form.action = Attribute(formTag, "action").value_or("");
  // The method defaults to "get" and is lower-cased, so a form with "POST" is sent as a post.
  form.method = platform::ToAsciiLower(Attribute(formTag, "method").value_or("get"));
  for (size_t at = FindTag(lowerPage, "input", startEnd); at != std::string::npos && at < end;
       at = FindTag(lowerPage, "input", at + 1)) {
    const size_t tagEnd = page.find('>', at);
    if (tagEnd == std::string_view::npos) {
      break;
    }
    const std::string_view tag = page.substr(at, tagEnd - at + 1);
    // Inputs with no name or an empty one are left out, and a missing value is sent as empty.
    if (auto name = Attribute(tag, "name"); name && !name->empty()) {
      form.fields.emplace_back(std::move(*name), Attribute(tag, "value").value_or(""));
    }
  }
  return form;
}

void ChangeFields(std::vector<std::pair<std::string, std::string>>& fields,
                  const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    // Only the first field with a given name is changed; a name the form lacks is added at the
    // end.
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&name](const auto& field) { return field.first == name; });
    if (found != fields.end()) {
      found->second = value;
    } else {
      fields.emplace_back(name, value);
    }
  }
}

std::string UrlEncodeFields(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string_view text, std::string& out) {
    for (const unsigned char c : text) {
      // Letters and digits as isalnum judges them, plus - . _ and ~, stay as they are. Every other
      // byte becomes % and two upper-case hex digits, so a space becomes %20.
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    // '&' goes only between pairs, so an empty field list gives an empty string.
    if (!out.empty()) {
      out += '&';
    }
    encode(name, out);
    out += '=';
    encode(value, out);
  }
  return out;
}

std::string ResolveAddress(const std::string& base, const std::string& action) {
  // An empty action sends the form back to the page's own address, query included.
  if (action.empty()) {
    return base;
  }
  const std::string lowerAction = platform::ToAsciiLower(action);
  // Absolute http and https actions are used as they are, whatever the case of the scheme.
  if (lowerAction.starts_with("https://") || lowerAction.starts_with("http://")) {
    return action;
  }
  const size_t schemeEnd = base.find("://");
  const size_t hostEnd = schemeEnd == std::string::npos ? std::string::npos : base.find('/', schemeEnd + 3);
  const std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
  if (action.front() == '/') {
    return origin + action;
  }
  const std::string path = base.substr(origin.size(), base.find_first_of("?#", origin.size()) - origin.size());
  const size_t folderEnd = path.rfind('/');
  return origin + (folderEnd == std::string::npos ? "/" : path.substr(0, folderEnd + 1)) + action;
}

}  // namespace orrin::ui
