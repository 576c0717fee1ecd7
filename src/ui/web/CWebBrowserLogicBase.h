#pragma once
// The browser-side half of a web window: the handler of its browser control's events, the host's
// user-interface policy for the page, and the object the page's script reaches as window.external.
//
// Policy: the page's context menu is suppressed (answered as handled), the page is drawn without a
// 3D border, keys are left to the page. The external object knows exactly one method,
// "LoginFinish", with the identifier 1001; its name is looked up ignoring letter case and
// character width (full-width Latin letters match their ASCII forms). A call by an identifier that
// is not registered is refused as not implemented; a registered one runs OnExternalCall with the
// registered name and the call's arguments and is reported as done.
//
// The external object is part of the window object and lives exactly as long as it; the browser
// control only borrows it. Threading: the window's thread only (the control delivers every event
// and script call there).

#include <optional>
#include <span>
#include <string_view>

#include "kit/BrowserInterfaces.h"

namespace orrin::ui {

class CWebBrowserLogicBase : public kit::IBrowserEventHandler,
                             public kit::IBrowserUiHandler,
                             public kit::IScriptExternal {
 public:
  static constexpr std::wstring_view kLoginFinish = L"LoginFinish";
  static constexpr int kLoginFinishId = 1001;

  CWebBrowserLogicBase() = default;
  virtual ~CWebBrowserLogicBase() = default;
  CWebBrowserLogicBase(const CWebBrowserLogicBase&) = delete;
  CWebBrowserLogicBase& operator=(const CWebBrowserLogicBase&) = delete;

  // window.external.
  [[nodiscard]] std::optional<int> GetIdOfName(std::wstring_view name) override;
  kit::ScriptCallResult Invoke(int id, std::span<const kit::ScriptValue> arguments) override;

  // The host's user-interface policy.
  bool OnShowContextMenu(kit::Browser&, kit::POINT) override { return true; }
  [[nodiscard]] uint32_t GetHostFlags(kit::Browser&) override { return kit::kBrowserHostNo3dBorder; }
  bool OnTranslateAccelerator(kit::Browser&, kit::WPARAM) override { return false; }
  [[nodiscard]] kit::IScriptExternal* GetExternal(kit::Browser&) override { return this; }

  // Whether two method names are the same ignoring letter case and character width.
  [[nodiscard]] static bool SameMethodName(std::wstring_view a, std::wstring_view b);

 protected:
  // The page called the external method `name` (as registered) with `arguments`.
  virtual void OnExternalCall(std::wstring_view name, std::span<const kit::ScriptValue> arguments) = 0;
};

}  // namespace orrin::ui
