/*
 * Forwards message boxes to the active backend.
 */
#include "kit/MessageBox.h"

#include "kit/Backend.h"

namespace orrin::kit {

int MessageBoxW(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
  return ActiveBackend().ShowMessageBox(owner, text, caption, type);
}

}  // namespace orrin::kit
