#pragma once

// The small HTML pages the server shows in a browser (QQ and WeChat login, the payment page).

#include <string>
#include <string_view>

namespace orrin::accountserver {

// text with &, <, >, " and ' as character references, safe in element text and quoted attributes.
[[nodiscard]] std::string EscapeHtml(std::string_view text);
// A complete UTF-8 page; bodyMarkup is inserted as it is.
[[nodiscard]] std::string HtmlPage(std::string_view title, std::string_view bodyMarkup);

}  // namespace orrin::accountserver
