/*
 * Remembers the variable's value from before the change (none when unset) and restores it on
 * destruction through the same Set that sets or removes it.
 */
#include "support/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <utility>

namespace orrin::test {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* previous = std::getenv(name_.c_str())) {
    previous_ = previous;
  }
  Set(value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { Set(previous_); }

void ScopedEnvironmentVariable::Set(const std::optional<std::string>& value) {
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace orrin::test
