#include "kit/BrowserSite.h"

#include "kit/Browser.h"
#include "kit/MessageApi.h"

namespace orrin::kit {

bool BrowserSite::Deliver(std::function<void(Browser&)> report, std::function<void()> dropped) {
  // The task holds the site, so a report in the queue never outlives what it reads.
  return PostTaskToWindowThread(window_, [self = shared_from_this(), report = std::move(report),
                                          dropped = std::move(dropped)] {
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

bool BrowserSite::CallExternal(std::wstring name, std::vector<ScriptValue> arguments,
                               std::function<void(const ScriptCallResult&)> reply) {
  auto dropped = [reply] {
    if (reply) {
      reply(ScriptCallResult{ScriptCallStatus::NoExternal, {}});
    }
  };
  return Deliver(
      [name = std::move(name), arguments = std::move(arguments), reply](Browser& control) {
        const ScriptCallResult result = control.InvokeExternal(name, arguments);
        if (reply) {
          reply(result);
        }
      },
      std::move(dropped));
}

}  // namespace orrin::kit
