/*
 * Loads web pages for the headless backend over CHttpClient. Navigate and SubmitForm each build an
 * HttpRequest and pass it to Load, which keeps the answer's address and text and reports to the
 * control's BrowserSite. SubmitForm reads its form from the text the last Load kept, so a page
 * must be loaded first.
 */
#include "ui/web/HeadlessPageEngine.h"

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "net/CHttpClient.h"
#include "ui/web/PageForm.h"
#include "kit/Browser.h"

namespace orrin::ui {

namespace {

constexpr long kFirstErrorStatus = 400;

// Splits on LF, drops a trailing CR and skips empty lines. For example, "A: 1\r\n\r\nB: 2" gives
// "A: 1" and "B: 2".
std::vector<std::string> HeaderLines(std::wstring_view extraHeaders) {
  std::vector<std::string> lines;
  const std::string text = base::WideToUtf8(extraHeaders);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

HeadlessPageEngine::HeadlessPageEngine(std::shared_ptr<kit::BrowserSite> site) : site_(std::move(site)) {}

HeadlessPageEngine::~HeadlessPageEngine() = default;

void HeadlessPageEngine::Navigate(std::wstring_view url, std::wstring_view extraHeaders) {
  net::HttpRequest request;
  request.url = base::WideToUtf8(url);
  request.headers = HeaderLines(extraHeaders);
  Load(request, false);
}

bool HeadlessPageEngine::SubmitForm(const std::vector<std::pair<std::wstring, std::wstring>>& fields) {
  // With no loaded page, or no form in it, nothing is sent and the result is false.
  const auto form = FindFirstForm(pageText_);
  if (!form) {
    return false;
  }
  auto values = form->fields;
  std::vector<std::pair<std::string, std::string>> changes;
  for (const auto& [name, value] : fields) {
    changes.emplace_back(base::WideToUtf8(name), base::WideToUtf8(value));
  }
  ChangeFields(values, changes);
  net::HttpRequest request;
  request.url = ResolveAddress(pageUrl_, form->action);
  const std::string encoded = UrlEncodeFields(values);
  if (form->method == "post") {
    request.rawBody = encoded;
    request.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    Load(request, true);
    return true;
  }
  // A GET replaces any query already in the action address. Action "/find?x=1" with field q=a
  // becomes the origin plus "/find?q=a".
  request.url = request.url.substr(0, request.url.find('?')) + "?" + encoded;
  Load(request, false);
  return true;
}

void HeadlessPageEngine::Load(net::HttpRequest& request, bool post) {
  // One client is made on first use and reused for every later load.
  if (!client_) {
    client_ = std::make_unique<net::CHttpClient>();
  }
  const int result = post ? client_->Post(request) : client_->Get(request);
  const std::wstring url = base::Utf8ToWide(request.url);
  if (result != 0) {
    SDK_LOG_WARN("Web page not loaded: curlCode=%d", result);
    // The transport's code is reported negated, and no page is kept or completed.
    site_->NavigationFailed(url, -result);
    return;
  }
  if (request.responseCode >= kFirstErrorStatus) {
    // There is no return here: the error page is still kept and reported complete after the error.
    site_->NavigationFailed(url, static_cast<int>(request.responseCode));
  }
  // The kept address is the one the request holds after the exchange, and later form actions
  // resolve against it.
  pageUrl_ = request.url;
  pageText_ = std::move(request.responseBody);
  site_->DocumentComplete(url, true);
}

std::unique_ptr<kit::IBrowserPeer> MakeHeadlessPageEngine(kit::Browser& control) {
  return std::make_unique<HeadlessPageEngine>(control.GetSite());
}

}  // namespace orrin::ui
