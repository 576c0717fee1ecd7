/*
 * Resolves a notification's sender name.
 */
#include "kit/Notification.h"

#include "kit/Control.h"

namespace orrin::kit {

const std::wstring& Notification::SenderName() const {
  // A static empty string, so the returned reference stays valid without a sender.
  static const std::wstring kNone;
  return pSender != nullptr ? pSender->GetName() : kNone;
}

}  // namespace orrin::kit
