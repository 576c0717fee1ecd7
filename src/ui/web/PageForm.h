#pragma once
// The first form of an HTML page, as far as a headless engine needs it to submit it: where it
// goes, how, and its input fields with their values. Only what plain pages written for the web
// login use is read: <form> with "action" and "method", <input> with "name" and "value" (attribute
// values in double or single quotes, the five common character references decoded).
//
// Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orrin::ui {

struct PageForm {
  std::string action;                                       // as written; empty: the page's own address
  std::string method = "get";                               // lower case
  std::vector<std::pair<std::string, std::string>> fields;  // inputs with a name, in page order
};

// The page's first form; nothing when it has none.
[[nodiscard]] std::optional<PageForm> FindFirstForm(std::string_view page);

// `fields` with the values of `changes` put in (a name the form lacks is added at the end).
void ChangeFields(std::vector<std::pair<std::string, std::string>>& fields,
                  const std::vector<std::pair<std::string, std::string>>& changes);

// application/x-www-form-urlencoded text of `fields` (every byte but letters, digits and "-._~"
// escaped as %XX).
[[nodiscard]] std::string UrlEncodeFields(const std::vector<std::pair<std::string, std::string>>& fields);

// `action` resolved against the page address `base`: an absolute address as it is, a path from
// the root on the base's scheme and host, an empty action the base itself. Relative paths of other
// forms resolve against the base's folder.
[[nodiscard]] std::string ResolveAddress(const std::string& base, const std::string& action);

}  // namespace orrin::ui
