/*
 * Moves engine reports onto the window's thread. Each report becomes a closure handed to Deliver,
 * which posts it through PostTaskToWindowThread together with a shared_ptr to the site. On the
 * window thread the closure runs the report if the control is still attached, and otherwise runs
 * the optional `dropped` callback. CallExternal adds the origin check at delivery, so a reply it
 * hears carries either the call's result or NoExternal.
 */
#include "kit/BrowserSite.h"

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "kit/Browser.h"
#include "kit/MessageApi.h"
#include "kit/PageOrigin.h"

namespace orrin::kit {

// Returns whatever PostTaskToWindowThread returns. When posting fails the closure never runs, so
// neither the report nor `dropped` is called.
bool BrowserSite::Deliver(std::function<void(Browser&)> report, std::function<void()> dropped) {
  // The task holds the site, so a report in the queue never outlives what it reads.
  return PostTaskToWindowThread(window_,
                                [self = shared_from_this(), report = std::move(report), dropped = std::move(dropped)] {
                                  // Read on the window thread, where Detach clears it, so the
                                  // check and the report see the same control.
                                  if (self->control_ != nullptr) {
                                    report(*self->control_);
                                  } else if (dropped) {
                                    dropped();
                                  }
                                });
}

bool BrowserSite::DocumentComplete(std::wstring url, bool topLevel) {
  return Deliver([url = std::move(url), topLevel](Browser& control) { control.DocumentCompleted(url, topLevel); });
}

bool BrowserSite::NavigationFailed(std::wstring url, int status) {
  return Deliver([url = std::move(url), status](Browser& control) { control.NavigationFailed(url, status); });
}

bool BrowserSite::IsDocumentComplete() const { return control_ != nullptr && control_->IsDocumentComplete(); }

bool BrowserSite::CallExternal(std::wstring name, std::vector<ScriptValue> arguments, ScriptCaller caller,
                               std::function<void(const ScriptCallResult&)> reply) {
  // Used when the control has detached by delivery time: the caller still hears NoExternal.
  auto dropped = [reply] {
    if (reply) {
      reply(ScriptCallResult{ScriptCallStatus::NoExternal, {}});
    }
  };
  return Deliver(
      [name = std::move(name), arguments = std::move(arguments), caller = std::move(caller), reply](Browser& control) {
        // Checked at delivery, against the address the control holds now: a call made by the old
        // page after the window sent the control elsewhere is dropped too.
        const std::string page = base::WideToUtf8(control.GetUrl());
        // Frames are always refused. The origin is compared with the control's address as it is
        // now, converted to UTF-8.
        if (!caller.mainFrame || !SamePageOrigin(caller.address, page)) {
          SDK_LOG_WARN("A call on window.external (%s) was dropped: it came from %s%s, not the page of %s",
                       base::WideToUtf8(name).c_str(), caller.mainFrame ? "" : "a frame of ",
                       PageOriginOf(caller.address).c_str(), PageOriginOf(page).c_str());
          if (reply) {
            reply(ScriptCallResult{ScriptCallStatus::NoExternal, {}});
          }
          return;
        }
        const ScriptCallResult result = control.InvokeExternal(name, arguments);
        if (reply) {
          reply(result);
        }
      },
      std::move(dropped));
}

}  // namespace orrin::kit
