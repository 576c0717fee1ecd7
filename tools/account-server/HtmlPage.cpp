/*
 * Escapes text for HTML and wraps given markup in a complete page with a small inline style.
 */
#include "HtmlPage.h"

namespace orrin::accountserver {

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string HtmlPage(std::string_view title, std::string_view bodyMarkup) {
  // The title is escaped and used twice, as the window title and as the heading.
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(title) +
                     "</title><style>body{font-family:sans-serif;margin:24px;text-align:center}"
                     "input,button{font-size:16px;margin:8px;padding:6px}</style></head><body>\n<h1>" +
                     EscapeHtml(title) + "</h1>\n";
  // Callers escape any text in bodyMarkup themselves, since it goes in unchanged.
  page += bodyMarkup;
  page += "\n</body></html>\n";
  return page;
}

}  // namespace orrin::accountserver
