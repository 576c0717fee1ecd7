#pragma once
// What a window plugs into a browser control: a handler for the browser's events, a handler for
// the host's user-interface policy, and the external object a page's script reaches as
// window.external (looked up by name, then invoked by identifier). All are called on the window's
// thread; the control does not own them, so they must outlive it or be unset first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kit/WindowTypes.h"

namespace orrin::kit {

class Browser;

// A value passed between a page's script and the window.
using ScriptValue = std::variant<std::monostate, bool, int64_t, double, std::wstring>;

enum class ScriptCallStatus {
  Ok,
  UnknownName,     // the external object knows no method of that name
  NotImplemented,  // the identifier is not one the external object handed out
  NoExternal,      // the host offers no external object
};

struct ScriptCallResult {
  ScriptCallStatus status = ScriptCallStatus::Ok;
  ScriptValue value;
};

class IScriptExternal {
 public:
  // The identifier of the method `name`, or nothing when there is none.
  [[nodiscard]] virtual std::optional<int> GetIdOfName(std::wstring_view name) = 0;
  virtual ScriptCallResult Invoke(int id, std::span<const ScriptValue> arguments) = 0;

 protected:
  ~IScriptExternal() = default;
};

class IBrowserEventHandler {
 public:
  // Before a navigation starts; answer true to cancel it.
  virtual bool OnBeforeNavigate(Browser&, std::wstring_view /*url*/) { return false; }
  // A document finished loading; `topLevel` is false for a frame inside the page.
  virtual void OnDocumentComplete(Browser&, std::wstring_view /*url*/, bool /*topLevel*/) {}
  virtual void OnNavigateError(Browser&, std::wstring_view /*url*/, int /*status*/) {}

 protected:
  ~IBrowserEventHandler() = default;
};

// Host flag: draw the page without a 3D border.
inline constexpr uint32_t kBrowserHostNo3dBorder = 0x0004;

class IBrowserUiHandler {
 public:
  // The page asks for its context menu; answer true when the host handled it (no menu is shown).
  virtual bool OnShowContextMenu(Browser&, POINT) { return false; }
  // kBrowserHost* flags.
  [[nodiscard]] virtual uint32_t GetHostFlags(Browser&) { return 0; }
  // A key the page is about to process; answer true when the host handled it.
  virtual bool OnTranslateAccelerator(Browser&, WPARAM /*key*/) { return false; }
  // The object behind window.external, or null.
  [[nodiscard]] virtual IScriptExternal* GetExternal(Browser&) { return nullptr; }

 protected:
  ~IBrowserUiHandler() = default;
};

}  // namespace orrin::kit
