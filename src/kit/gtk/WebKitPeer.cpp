/*
 * Forwards each call of a browser control from the window thread to its WebKitView by posting work
 * to the display thread. Each posted closure holds its own shared reference to the view. The view
 * therefore lives until the last work posted for it has run, even after the peer is gone. Script
 * calls are refused until the site reports a completed document. Form fields are turned into
 * JavaScript string literals by ScriptString and passed to a page function that fills and submits
 * the first form.
 */
#include "kit/gtk/WebKitPeer.h"

#include <cstdio>

#include "base/Text.h"

namespace orrin::kit::gtk {

namespace {

// Fields are [name, value] pairs; a field whose element is missing or has no value property is
// skipped. The false returned when there is no form is not read by the posted RunScript.
constexpr const char* kSubmitFormScript = R"JS((function (fields) {
  var form = document.forms[0];
  if (!form) { return false; }
  fields.forEach(function (field) {
    var element = form.elements.namedItem(field[0]);
    if (element && "value" in element) { element.value = field[1]; }
  });
  if (typeof form.requestSubmit === "function") { form.requestSubmit(); } else { form.submit(); }
  return true;
}))JS";

}  // namespace

// view_ can use site_ here because site_ is declared, and so built, before view_. Create is posted
// first, so it runs before any later posted call.
WebKitPeer::WebKitPeer(std::shared_ptr<IBrowserEngineSite> site, IWebEngineHost& host, WebKitView::LayerLookup layer)
    : site_(std::move(site)), host_(host), view_(std::make_shared<WebKitView>(site_, host, std::move(layer))) {
  host_.PostToDisplay([view = view_] { view->Create(); });
}

WebKitPeer::~WebKitPeer() {
  // The posted work holds the view, so the view ends on the display thread after everything
  // handed to it before.
  host_.PostToDisplay([view = std::move(view_)] { view->Destroy(); });
}

void WebKitPeer::Navigate(std::wstring_view url, std::wstring_view extraHeaders) {
  // UTF-8 conversion and header parsing happen on the window thread, so the closure carries only
  // owned strings. It is mutable so the headers can be moved into Navigate.
  host_.PostToDisplay([view = view_, url = base::WideToUtf8(url),
                       headers = WebKitView::ParseHeaderLines(base::WideToUtf8(extraHeaders))]() mutable {
    view->Navigate(url, std::move(headers));
  });
}

void WebKitPeer::SetScrollBarsVisible(bool visible) {
  host_.PostToDisplay([view = view_, visible] { view->SetScrollBarsVisible(visible); });
}

void WebKitPeer::SetBounds(const RECT& rect) {
  host_.PostToDisplay([view = view_, rect] { view->SetBounds(rect); });
}

void WebKitPeer::SetVisible(bool visible) {
  host_.PostToDisplay([view = view_, visible] { view->SetVisible(visible); });
}

bool WebKitPeer::SubmitForm(const std::vector<std::pair<std::wstring, std::wstring>>& fields) {
  if (!site_->IsDocumentComplete()) {
    return false;
  }
  // For example, {{L"user", L"a\"b"}} gives [["user","a\"b"]]. No fields gives [], and the form is
  // then submitted unchanged.
  std::string list = "[";
  for (const auto& [name, value] : fields) {
    if (list.size() > 1) {
      list += ",";
    }
    list += "[" + ScriptString(name) + "," + ScriptString(value) + "]";
  }
  list += "]";
  // The function expression is called at once with the list, as in
  // (function(fields){...})([...]);.
  host_.PostToDisplay(
      [view = view_, script = std::string(kSubmitFormScript) + "(" + list + ");"] { view->RunScript(script); });
  return true;
}

bool WebKitPeer::RunScript(std::wstring_view script) {
  if (!site_->IsDocumentComplete()) {
    return false;
  }
  host_.PostToDisplay([view = view_, script = base::WideToUtf8(script)] { view->RunScript(script); });
  return true;
}

std::string WebKitPeer::ScriptString(std::wstring_view text) {
  std::string literal = "\"";
  for (const char character : base::WideToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(character);
    if (character == '"' || character == '\\') {
      literal += '\\';
      literal += character;
    } else if (byte < 0x20 || character == '<') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      literal += escaped;
    } else {
      literal += character;
    }
  }
  // Line and paragraph separators end a line inside a literal in older engines.
  for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    for (size_t at = literal.find(separator); at != std::string::npos; at = literal.find(separator, at)) {
      literal.replace(at, 3, separator[2] == '\xA8' ? "\\u2028" : "\\u2029");
    }
  }
  return literal + "\"";
}

}  // namespace orrin::kit::gtk
