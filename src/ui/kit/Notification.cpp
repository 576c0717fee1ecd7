#include "ui/kit/Notification.h"

#include "ui/kit/Control.h"

namespace orrin::ui::kit {

// With no sender the name is a static empty string, so the returned reference stays valid.
const std::wstring& Notification::SenderName() const {
  static const std::wstring kNone;
  return pSender != nullptr ? pSender->GetName() : kNone;
}

}  // namespace orrin::ui::kit
