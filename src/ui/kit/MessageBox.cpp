#include "ui/kit/MessageBox.h"

#include "ui/kit/Backend.h"

namespace orrin::ui::kit {

// Forwards the message box to whatever backend ActiveBackend returns and passes its result back
// unchanged.
int MessageBoxW(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  return ActiveBackend().ShowMessageBox(owner, text, caption, type);
}

}  // namespace orrin::ui::kit
