#include "ui/pay/PayWindows.h"

#include <memory>

#include "ui/framework/WindowFactory.h"
#include "ui/pay/CPayWnd.h"

namespace orrin::ui {

void RegisterPayWindows() {
  // The argument is the order the pay page keeps for the flow's life; the window copies it.
  RegisterWindowKind(WndKind::PayWindow, [](HWND owner, kit::LPARAM argument) -> std::unique_ptr<CWndBaseVirtual> {
    return std::make_unique<CPayWnd>(owner, reinterpret_cast<const SdkPayOrder*>(argument));
  });
}

}  // namespace orrin::ui
