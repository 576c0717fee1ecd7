#include "kit/gtk/WebKitView.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>

#include "base/Text.h"
#include "kit/PageOrigin.h"

namespace orrin::kit::gtk {

namespace {

constexpr const char* kChannel = "orrinExternal";
// The script world of the bridge: page scripts cannot see its globals, so the script message
// handler registered only there cannot be reached from the page or from any frame.
constexpr const char* kBridgeWorld = "orrin-external-bridge";
constexpr int kFirstErrorStatus = 400;

// window.external for the page, in the page's own world: any method name becomes a function that
// hands the call, as JSON text of plain values (objects as JSON text), to the bridge in a DOM
// event on the document. It holds nothing the page may not know.
constexpr const char* kPageExternalScript = R"JS((function () {
  var dispatch = EventTarget.prototype.dispatchEvent;
  var Call = CustomEvent;
  var stringify = JSON.stringify;
  var map = Array.prototype.map;
  var page = document;
  function plain(value) {
    if (value === undefined || value === null) { return null; }
    var kind = typeof value;
    if (kind === "boolean" || kind === "number" || kind === "string") { return value; }
    try { return stringify(value); } catch (e) { return String(value); }
  }
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== "string" || name === "then") { return undefined; }
      return function () {
        var call = stringify({name: name, args: map.call(arguments, plain)});
        dispatch.call(page, new Call("orrin-external-call", {detail: call}));
      };
    }
  });
  try {
    Object.defineProperty(window, "external", {value: external, writable: false, configurable: false});
  } catch (e) {
    window.external = external;
  }
})();)JS";

// The bridge, in its own world of the top frame only: it hears the page's calls and posts each to
// the view with the origin of the document it runs in and whether that is the top-level one, read
// from its own world, where the page cannot replace what it reads.
constexpr const char* kBridgeScript = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.orrinExternal;
  if (!channel) { return; }
  document.addEventListener("orrin-external-call", function (event) {
    var call = null;
    try { call = typeof event.detail === "string" ? JSON.parse(event.detail) : null; } catch (e) { return; }
    if (!call || typeof call.name !== "string" || !Array.isArray(call.args)) { return; }
    channel.postMessage({name: call.name, args: call.args, origin: String(location.origin),
                         top: window.top === window});
  }, true);
})();)JS";

constexpr const char* kNoScrollBarsStyle =
    "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }";

// Owns one GLib-allocated string.
struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GOwned = std::unique_ptr<T, GObjectDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorOwned = std::unique_ptr<GError, GErrorDeleter>;

std::string HostOf(const char* address) {
  GUri* uri = address != nullptr ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (uri == nullptr) {
    return {};
  }
  const char* host = g_uri_get_host(uri);
  std::string result = host != nullptr ? host : "";
  g_uri_unref(uri);
  return result;
}

// Whether `certificate` (with the chain it was presented with) verifies against `caFile` for the
// host and port of `address`; a file that cannot be read is said in `problem`.
bool VerifiesWithExtraCa(GTlsCertificate* certificate, const char* address, const std::string& caFile,
                         std::string& problem) {
  if (caFile.empty()) {
    return false;
  }
  GError* rawError = nullptr;
  GOwned<GTlsDatabase> database(g_tls_file_database_new(caFile.c_str(), &rawError));
  GErrorOwned error(rawError);
  if (!database) {
    problem = error ? error->message : "";
    return false;
  }
  rawError = nullptr;
  GOwned<GSocketConnectable> identity(g_network_address_parse_uri(address, 443, &rawError));
  error.reset(rawError);
  if (!identity) {
    return false;
  }
  rawError = nullptr;
  const GTlsCertificateFlags problems =
      g_tls_database_verify_chain(database.get(), certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                  identity.get(), nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &rawError);
  error.reset(rawError);
  return !error && problems == 0;
}

// The web context of the views made while `caFile` is the extra CA file: web data in memory only,
// TLS errors never passed over. A certificate allowed for a host stays allowed in its context, so
// each extra CA file has a context of its own: after the setting changes, new views no longer
// trust what only the old file vouched for. The contexts live as long as the process (a game names
// one file, rarely two). Display thread only.
WebKitWebContext* ContextFor(const std::string& caFile) {
  static std::map<std::string, WebKitWebContext*> contexts;
  WebKitWebContext*& context = contexts[caFile];
  if (context == nullptr) {
    context = webkit_web_context_new_ephemeral();
    // The pages come from the network: their processes run in WebKit's sandbox (bubblewrap).
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(context),
                                                      WEBKIT_TLS_ERRORS_POLICY_FAIL);
  }
  return context;
}

// A script value as the kit passes it: numbers that are whole and exact stay integers.
ScriptValue ToScriptValue(JSCValue* value) {
  if (value == nullptr || jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
    return std::monostate{};
  }
  if (jsc_value_is_boolean(value)) {
    return jsc_value_to_boolean(value) != FALSE;
  }
  if (jsc_value_is_number(value)) {
    const double number = jsc_value_to_double(value);
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= kExactLimit) {
      return static_cast<int64_t>(number);
    }
    return number;
  }
  const GText text(jsc_value_to_string(value));
  return base::Utf8ToWide(text ? text.get() : "");
}

int Pixels(long value) {
  return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void SizeTo(GtkWidget* widget, const RECT& rect) {
  gtk_widget_set_size_request(widget, std::max(0, Pixels(rect.right - rect.left)),
                              std::max(0, Pixels(rect.bottom - rect.top)));
}

GOwned<JSCValue> Property(JSCValue* object, const char* name) {
  return GOwned<JSCValue>(jsc_value_object_get_property(object, name));
}

}  // namespace

WebKitView::WebKitView(std::shared_ptr<IBrowserEngineSite> site, IWebEngineHost& host, LayerLookup layer)
    : site_(std::move(site)), host_(host), layer_(std::move(layer)) {}

void WebKitView::Log(EngineLogLevel level, const char* format, ...) {
  if (!host_.LogEnabled()) {
    return;
  }
  char line[2048];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length >= 0) {
    host_.Log(level, std::string_view(line, std::min(static_cast<size_t>(length), sizeof line - 1)));
  }
}

WebKitView::~WebKitView() {
  // Destroy normally ran on the display thread already; the view never outlives its widget.
  if (view_ != nullptr) {
    Destroy();
  }
}

WebKitView::HeaderLines WebKitView::ParseHeaderLines(const std::string& extraHeaders) {
  HeaderLines lines;
  size_t start = 0;
  while (start < extraHeaders.size()) {
    size_t end = extraHeaders.find('\n', start);
    if (end == std::string::npos) {
      end = extraHeaders.size();
    }
    std::string line = extraHeaders.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    const auto trim = [](std::string& text) {
      const size_t first = text.find_first_not_of(" \t");
      const size_t last = text.find_last_not_of(" \t");
      text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    trim(name);
    trim(value);
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
      continue;
    }
    lines.emplace_back(std::move(name), std::move(value));
  }
  return lines;
}

void WebKitView::Create() {
  if (view_ != nullptr) {
    return;
  }
  caFile_ = host_.BrowserCaFile();
  content_ = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ContextFor(caFile_),
                                                         "user-content-manager", content_, nullptr)));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The pages are small forms; without the GPU the view also draws under Xvfb and next to a game
  // that owns the GPU.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  if (webkit_user_content_manager_register_script_message_handler_in_world(content_, kChannel, kBridgeWorld) == FALSE) {
    Log(EngineLogLevel::Warn, "The page's window.external could not be provided");
  }
  g_signal_connect(content_, (std::string("script-message-received::") + kChannel).c_str(), G_CALLBACK(OnScriptMessage),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(OnWidgetDestroyed), this);
  InstallUserContent();
  Place();
}

void WebKitView::InstallUserContent() {
  webkit_user_content_manager_remove_all_scripts(content_);
  webkit_user_content_manager_remove_all_style_sheets(content_);
  WebKitUserScript* bridge =
      webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, bridge);
  webkit_user_script_unref(bridge);
  WebKitUserScript* external = webkit_user_script_new(kPageExternalScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, external);
  webkit_user_script_unref(external);
  if (!scrollBars_) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kNoScrollBarsStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

void WebKitView::Place() {
  if (placed_ || !Alive()) {
    return;
  }
  GtkFixed* layer = layer_ ? layer_() : nullptr;
  if (layer == nullptr) {
    return;
  }
  GtkWidget* widget = GTK_WIDGET(view_);
  gtk_fixed_put(layer, widget, Pixels(bounds_.left), Pixels(bounds_.top));
  SizeTo(widget, bounds_);
  placed_ = true;
  gtk_widget_set_visible(widget, visible_ ? TRUE : FALSE);
}

void WebKitView::Navigate(const std::string& url, HeaderLines headers) {
  if (!Alive()) {
    return;
  }
  url_ = url;
  headers_ = std::move(headers);
  tlsHostsTried_.clear();
  Place();
  Load();
}

void WebKitView::Load() {
  reloadAfterTls_ = false;
  WebKitURIRequest* request = webkit_uri_request_new(url_.c_str());
  if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request); fields != nullptr) {
    for (const auto& [name, value] : headers_) {
      soup_message_headers_append(fields, name.c_str(), value.c_str());
    }
  }
  webkit_web_view_load_request(view_, request);
  g_object_unref(request);
}

void WebKitView::SetScrollBarsVisible(bool visible) {
  if (!Alive() || visible == scrollBars_) {
    scrollBars_ = visible;
    return;
  }
  scrollBars_ = visible;
  InstallUserContent();
}

void WebKitView::SetBounds(const RECT& rect) {
  bounds_ = rect;
  if (!Alive()) {
    return;
  }
  Place();
  if (!placed_) {
    return;
  }
  GtkWidget* widget = GTK_WIDGET(view_);
  if (GtkWidget* parent = gtk_widget_get_parent(widget); parent != nullptr && GTK_IS_FIXED(parent)) {
    gtk_fixed_move(GTK_FIXED(parent), widget, Pixels(rect.left), Pixels(rect.top));
  }
  SizeTo(widget, rect);
}

void WebKitView::SetVisible(bool visible) {
  visible_ = visible;
  if (!Alive()) {
    return;
  }
  Place();
  if (placed_) {
    gtk_widget_set_visible(GTK_WIDGET(view_), visible ? TRUE : FALSE);
  }
}

void WebKitView::RunScript(const std::string& script) {
  if (!Alive()) {
    return;
  }
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebKitView::Destroy() {
  if (view_ == nullptr) {
    return;
  }
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kChannel, kBridgeWorld);
  if (!widgetDestroyed_) {
    webkit_web_view_stop_loading(view_);
    gtk_widget_destroy(GTK_WIDGET(view_));
  }
  g_object_unref(view_);
  g_object_unref(content_);
  view_ = nullptr;
  content_ = nullptr;
}

void WebKitView::OnWidgetDestroyed(GtkWidget* /*widget*/, gpointer self) {
  static_cast<WebKitView*>(self)->widgetDestroyed_ = true;
}

void WebKitView::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto& me = *static_cast<WebKitView*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      me.loadFailed_ = false;
      return;
    case WEBKIT_LOAD_COMMITTED: {
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
      const guint status = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
      if (status >= kFirstErrorStatus) {
        const char* uri = webkit_web_view_get_uri(view);
        (void)me.site_->NavigationFailed(base::Utf8ToWide(uri != nullptr ? uri : ""), static_cast<int>(status));
      }
      return;
    }
    case WEBKIT_LOAD_FINISHED: {
      if (me.reloadAfterTls_) {
        me.Load();
        return;
      }
      if (me.loadFailed_) {
        return;
      }
      const char* uri = webkit_web_view_get_uri(view);
      (void)me.site_->DocumentComplete(base::Utf8ToWide(uri != nullptr ? uri : ""), true);
      return;
    }
    default:
      return;
  }
}

gboolean WebKitView::OnLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri, GError* error,
                                  gpointer self) {
  auto& me = *static_cast<WebKitView*>(self);
  me.loadFailed_ = true;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return TRUE;  // a newer navigation took its place
  }
  me.Log(EngineLogLevel::Warn, "Web page not loaded: %s", error != nullptr ? error->message : "");
  (void)me.site_->NavigationFailed(base::Utf8ToWide(uri != nullptr ? uri : ""),
                                   me.tlsRefused_ ? kTlsFailureStatus : kLoadFailureStatus);
  me.tlsRefused_ = false;
  // No error page of the engine's own: the failure is the window's to show.
  return TRUE;
}

gboolean WebKitView::OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self) {
  auto& me = *static_cast<WebKitView*>(self);
  const std::string host = HostOf(uri);
  std::string problem;
  const bool trusted =
      me.tlsHostsTried_.insert(host).second && VerifiesWithExtraCa(certificate, uri, me.caFile_, problem);
  if (!problem.empty()) {
    me.Log(EngineLogLevel::Warn, "The extra CA file for web pages cannot be read: %s", problem.c_str());
  }
  if (trusted) {
    // Trusted by the extra CA: exactly this certificate for exactly this host, then load again
    // once this failed load has finished.
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate, host.c_str());
    me.reloadAfterTls_ = true;
    me.loadFailed_ = true;
    return TRUE;
  }
  me.Log(EngineLogLevel::Warn, "Web page refused: its certificate is not trusted (flags 0x%x)",
         static_cast<unsigned>(errors));
  me.tlsRefused_ = true;
  return FALSE;
}

gboolean WebKitView::OnContextMenu(WebKitWebView* /*view*/, WebKitContextMenu* /*menu*/, GdkEvent* /*event*/,
                                   WebKitHitTestResult* /*hit*/, gpointer /*self*/) {
  return TRUE;
}

void WebKitView::OnScriptMessage(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* message,
                                 gpointer self) {
  static_cast<WebKitView*>(self)->HandleScriptMessage(webkit_javascript_result_get_js_value(message));
}

void WebKitView::HandleScriptMessage(JSCValue* message) {
  if (message == nullptr || !jsc_value_is_object(message)) {
    return;
  }
  const auto name = Property(message, "name");
  const GText nameText(name && jsc_value_is_string(name.get()) ? jsc_value_to_string(name.get()) : nullptr);
  if (!nameText || *nameText.get() == '\0') {
    return;
  }
  const auto origin = Property(message, "origin");
  const GText originText(origin && jsc_value_is_string(origin.get()) ? jsc_value_to_string(origin.get()) : nullptr);
  const auto top = Property(message, "top");
  kit::ScriptCaller caller{originText ? originText.get() : "",
                           top && jsc_value_is_boolean(top.get()) && jsc_value_to_boolean(top.get()) != FALSE};
  // The document the view shows now must have the same origin as the one that made the call: a
  // call still on its way when the page went elsewhere is dropped.
  const char* page = webkit_web_view_get_uri(view_);
  if (!SamePageOrigin(caller.address, page != nullptr ? page : "")) {
    Log(EngineLogLevel::Warn, "A call on window.external was dropped: the page of %s is no longer shown",
        PageOriginOf(caller.address).c_str());
    return;
  }
  std::vector<ScriptValue> arguments;
  if (const auto list = Property(message, "args"); list && jsc_value_is_array(list.get())) {
    const auto length = Property(list.get(), "length");
    const int count = length ? jsc_value_to_int32(length.get()) : 0;
    for (int index = 0; index < count; ++index) {
      const GOwned<JSCValue> item(jsc_value_object_get_property_at_index(list.get(), static_cast<guint>(index)));
      arguments.push_back(ToScriptValue(item.get()));
    }
  }
  // The site takes the call only from the top-level document of the origin the control was sent to.
  (void)site_->CallExternal(base::Utf8ToWide(nameText.get()), std::move(arguments), std::move(caller), {});
}

}  // namespace orrin::kit::gtk
