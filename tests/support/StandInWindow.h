#pragma once
// A window of a kind the windows under test lead to but that the test does not exercise: its real
// class name and layout, nothing else. RegisterStandIns puts them into the factory table in place
// of whatever was registered for their kinds.

#include <span>
#include <string>

#include "ui/framework/CWndBaseVirtual.h"

namespace orrin::test {

class StandInWindow final : public ui::CWndBaseVirtual {
 public:
  StandInWindow(HWND owner, ui::WndKind kind, std::wstring className, std::wstring layout)
      : CWndBaseVirtual(owner, kind), className_(std::move(className)), layout_(std::move(layout)) {}
  [[nodiscard]] std::wstring GetWindowClassName() const override { return className_; }
  [[nodiscard]] std::wstring GetSkinFile() override { return layout_; }

 private:
  std::wstring className_;
  std::wstring layout_;
};

struct StandIn {
  ui::WndKind kind;
  const wchar_t* className;
  const wchar_t* layout;
};

void RegisterStandIns(std::span<const StandIn> standIns);

}  // namespace orrin::test
