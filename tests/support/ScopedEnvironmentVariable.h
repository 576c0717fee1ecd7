#pragma once
// Sets (or, with nullopt, removes) an environment variable for the lifetime of this object and
// puts the state from before the object back afterwards; Set changes the value in between. The
// environment is the process's: one thread at a time.

#include <optional>
#include <string>

namespace orrin::test {

class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  // Sets the variable to `value` (removes it for nullopt) until the next Set or the end of scope.
  void Set(const std::optional<std::string>& value);

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace orrin::test
