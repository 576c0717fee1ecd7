/*
 * Compiles the pattern afresh on each call and requires the whole text to match, not just a part
 * of it.
 */
#include "ui/framework/InputPatterns.h"

#include <regex>

namespace orrin::ui {

bool MatchesPattern(std::wstring_view pattern, std::wstring_view text) {
  const std::wregex expression(pattern.begin(), pattern.end(), std::regex_constants::ECMAScript);
  return std::regex_match(text.begin(), text.end(), expression);
}

}  // namespace orrin::ui
