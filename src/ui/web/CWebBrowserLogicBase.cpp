/*
 * Implements window.external for web windows. GetIdOfName turns a script method name into its
 * identifier using a one-entry table, and Invoke turns the identifier back into the registered
 * name and hands it to the window's OnExternalCall.
 */
#include "ui/web/CWebBrowserLogicBase.h"

#include <array>
#include <cwctype>

namespace orrin::ui {

namespace {

struct ExternalMethod {
  std::wstring_view name;
  int id;
};

constexpr std::array kExternalMethods{
    ExternalMethod{CWebBrowserLogicBase::kLoginFinish, CWebBrowserLogicBase::kLoginFinishId}};

// Full-width forms of the printable ASCII characters (U+FF01 to U+FF5E) read as those characters,
// then letters compare in lower case.
wchar_t Fold(wchar_t c) {
  // For example, U+FF21 minus 0xFEE0 gives 0x41, 'A', which then folds to 'a'.
  if (c >= 0xFF01 && c <= 0xFF5E) {
    c = static_cast<wchar_t>(c - 0xFEE0);
  }
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

}  // namespace

bool CWebBrowserLogicBase::SameMethodName(std::wstring_view a, std::wstring_view b) {
  // Names of different lengths never match, which lets the folding compare character by character.
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) {
      return false;
    }
  }
  return true;
}

std::optional<int> CWebBrowserLogicBase::GetIdOfName(std::wstring_view name) {
  for (const ExternalMethod& method : kExternalMethods) {
    if (SameMethodName(method.name, name)) {
      return method.id;
    }
  }
  return std::nullopt;
}

kit::ScriptCallResult CWebBrowserLogicBase::Invoke(int id, std::span<const kit::ScriptValue> arguments) {
  for (const ExternalMethod& method : kExternalMethods) {
    if (method.id == id) {
      OnExternalCall(method.name, arguments);
      return kit::ScriptCallResult{kit::ScriptCallStatus::Ok, {}};
    }
  }
  return kit::ScriptCallResult{kit::ScriptCallStatus::NotImplemented, {}};
}

}  // namespace orrin::ui
