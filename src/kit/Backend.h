#pragma once
// The backend the kit uses, chosen at run time: by SelectBackend, else by the environment
// variable ORRIN_UI_BACKEND, else "headless". Only "headless" exists so far.

#include <string_view>

#include "kit/IBackend.h"

namespace orrin::kit {

// The active backend, made on first use. Any thread.
[[nodiscard]] IBackend& ActiveBackend();

// Makes the backend called `name` the active one. Refused (false) for an unknown name and while
// any window exists, since windows keep peers of the backend that made them.
[[nodiscard]] bool SelectBackend(std::string_view name);

}  // namespace orrin::kit
