#include "support/StandInWindow.h"

#include <memory>

#include "ui/framework/WindowFactory.h"

namespace orrin::test {

void RegisterStandIns(std::span<const StandIn> standIns) {
  for (const StandIn& standIn : standIns) {
    ui::RegisterWindowKind(standIn.kind, [standIn](HWND owner, kit::LPARAM) -> std::unique_ptr<ui::CWndBaseVirtual> {
      return std::make_unique<StandInWindow>(owner, standIn.kind, standIn.className, standIn.layout);
    });
  }
}

}  // namespace orrin::test
