#pragma once
// One WebKitGTK web view behind a browser control, living on the display thread (GtkDisplay.h).
//
// What it does for the control:
// - a navigation loads the address with the extra request header lines ("Name: value", CR LF or
//   LF between them) set on the request;
// - the top-level document finished (the main frame's load-changed FINISHED, never a frame or a
//   subresource) is reported as the document complete; an answer of HTTP status 400 or more is
//   first reported as a navigation error with that status, as the headless engine does; a load
//   that fails is reported as a navigation error only (kTlsFailureStatus for a certificate that is
//   not trusted, kLoadFailureStatus for anything else), so the document never completes; a load
//   cancelled by a newer one is not reported;
// - the page's top frame gets window.external from a user script that runs at document start in
//   the page's world: any method called on it hands its name and arguments, as a DOM event on the
//   document, to a bridge script that runs in a script world of its own in the top frame only.
//   The bridge alone can reach the view's script message handler (registered in its world only,
//   so neither page scripts nor frames can post to it) and adds what it reads from its own world:
//   the document's origin and whether it is the top-level one. The view drops a call whose origin
//   is not that of the document it shows now; the control's site then takes it only from the
//   top-level document of the origin the control navigated to (BrowserSite.h), delivered on the
//   window's thread, in order; everything else is dropped with a WARN log line;
// - the context menu is never shown; the scroll bars are hidden by a user style sheet when the
//   control says so;
// - the view is put into the window's child layer once the layer exists and follows the control's
//   rectangle and visibility.
//
// Trust: pages are verified as the transport verifies its servers. WebKit checks the chain against
// the system's roots and never loads past a TLS error (its TLS error policy is "fail"); when it
// refuses a certificate, the view verifies the presented chain against the extra CA file
// (BrowserTrust.h) for the page's host and port and, only when that verifies, allows exactly that
// certificate for that host and loads again, once per host and navigation. A view keeps the extra
// CA file named when it was made, as an open connection of the transport keeps the store it was
// verified with; views made under another file share none of the certificates allowed under the
// old one. Pages also run in WebKit's sandbox (bubblewrap).
//
// Web data (cookies, cache, local storage) is kept in memory only, in web contexts shared by the
// views of the process: nothing is written under the player's home folder, and every run of the
// game starts signed out of the providers' pages.
//
// The view is part of the web engine module (WebEngineModule.h): it reaches the library only
// through the host it is given (log, extra CA file) and the control through its site.
//
// Threading: made on any thread; every other method, including Destroy, on the display thread
// only. Destroy disconnects every signal, so no callback reaches the view or the site afterwards;
// the site itself drops reports that arrive after the control is gone.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/IBrowserEngineSite.h"
#include "kit/WindowTypes.h"
#include "kit/gtk/WebEngineModule.h"

namespace orrin::kit::gtk {

class WebKitView {
 public:
  // Where the view goes: the GtkFixed of the window's native children, or null while there is none.
  using LayerLookup = std::function<GtkFixed*()>;
  using HeaderLines = std::vector<std::pair<std::string, std::string>>;

  // The status of a navigation error: the certificate was not trusted (the number the transport
  // reports for a server it cannot verify), or the page could not be loaded for another reason.
  static constexpr int kTlsFailureStatus = -60;
  static constexpr int kLoadFailureStatus = -7;

  WebKitView(std::shared_ptr<IBrowserEngineSite> site, IWebEngineHost& host, LayerLookup layer);
  ~WebKitView();
  WebKitView(const WebKitView&) = delete;
  WebKitView& operator=(const WebKitView&) = delete;

  // Makes the web view; every other call does nothing before it and after Destroy.
  void Create();
  void Navigate(const std::string& url, HeaderLines headers);
  void SetScrollBarsVisible(bool visible);
  void SetBounds(const RECT& rect);
  void SetVisible(bool visible);
  // Runs `script` in the top frame of the loaded page, without waiting for it.
  void RunScript(const std::string& script);
  // Stops loading, disconnects every signal and destroys the web view.
  void Destroy();

  // The "Name: value" lines of `extraHeaders`; lines without a name are skipped.
  [[nodiscard]] static HeaderLines ParseHeaderLines(const std::string& extraHeaders);

 private:
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self);
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                                gpointer self);
  static void OnScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer self);
  static void OnWidgetDestroyed(GtkWidget* widget, gpointer self);

  [[nodiscard]] bool Alive() const { return view_ != nullptr && !widgetDestroyed_; }
  void Place();
  void Load();
  void InstallUserContent();
  void HandleScriptMessage(JSCValue* message);

  void Log(EngineLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  const std::shared_ptr<IBrowserEngineSite> site_;
  IWebEngineHost& host_;
  const LayerLookup layer_;
  std::string caFile_;  // the extra CA file when the view was made
  // Display thread only, like every member below.
  WebKitWebView* view_ = nullptr;  // one reference held from Create to Destroy
  WebKitUserContentManager* content_ = nullptr;
  bool placed_ = false;
  bool widgetDestroyed_ = false;  // the layer went away and took the widget with it
  bool visible_ = false;
  RECT bounds_{};
  bool scrollBars_ = true;
  std::string url_;
  HeaderLines headers_;
  bool loadFailed_ = false;
  bool reloadAfterTls_ = false;
  std::set<std::string> tlsHostsTried_;  // hosts whose certificate was checked in this navigation
  bool tlsRefused_ = false;              // the failing load's certificate was refused
};

}  // namespace orrin::kit::gtk
