#pragma once
// The engine of one browser control on WebKitGTK, as the control sees it: every call of the
// control (on the window's thread) is handed to the control's WebKitView on the display thread, in
// order, without waiting for it, so a window thread never blocks on the display. Destroying the
// peer hands over the view's destruction last; nothing the view does afterwards reaches the
// control (its signals are disconnected, and the site drops what was already on its way).
//
// The peer is part of the web engine module (WebEngineModule.h): the display thread is reached
// through the host, the control through its site.
//
// `layer` finds the GtkFixed the view goes into (the window's child layer on the display backend,
// any GtkFixed in tests); it is asked on the display thread until it answers one.
//
// Threading: made, called and destroyed on the window's thread.

#include <memory>

#include "kit/IBrowserPeer.h"
#include "kit/gtk/WebEngineModule.h"
#include "kit/gtk/WebKitView.h"

namespace orrin::kit::gtk {

class WebKitPeer final : public IBrowserPeer {
 public:
  WebKitPeer(std::shared_ptr<IBrowserEngineSite> site, IWebEngineHost& host, WebKitView::LayerLookup layer);
  ~WebKitPeer() override;
  WebKitPeer(const WebKitPeer&) = delete;
  WebKitPeer& operator=(const WebKitPeer&) = delete;

  void Navigate(std::wstring_view url, std::wstring_view extraHeaders) override;
  void SetScrollBarsVisible(bool visible) override;
  void SetBounds(const RECT& rect) override;
  void SetVisible(bool visible) override;
  // Fills the loaded page's first form in the page's own script and submits it as a person's
  // click would (the page's submit handlers run); false before a document has completed.
  bool SubmitForm(const std::vector<std::pair<std::wstring, std::wstring>>& fields) override;
  // False before a document has completed.
  bool RunScript(std::wstring_view script) override;

  // `text` as a JavaScript string literal, quotes included.
  [[nodiscard]] static std::string ScriptString(std::wstring_view text);

 private:
  const std::shared_ptr<IBrowserEngineSite> site_;
  IWebEngineHost& host_;
  std::shared_ptr<WebKitView> view_;  // used on the display thread only
};

}  // namespace orrin::kit::gtk
