#pragma once

// A value, or the error number a request is refused with. Used by the steps of an endpoint
// (authenticate, decrypt a password, check a code) so that a handler returns the first refusal.

#include <optional>
#include <utility>

namespace orrin::accountserver {

template <typename T>
class Refusable {
 public:
  // Implicit, so that a step returns its value as it is.
  Refusable(T value) : m_value(std::move(value)) {}
  [[nodiscard]] static Refusable Refuse(int errnoValue) { return Refusable(errnoValue, Tag{}); }

  [[nodiscard]] explicit operator bool() const { return m_value.has_value(); }
  [[nodiscard]] T& operator*() { return *m_value; }
  [[nodiscard]] const T& operator*() const { return *m_value; }
  [[nodiscard]] T* operator->() { return &*m_value; }
  [[nodiscard]] const T* operator->() const { return &*m_value; }
  // The error number; meaningful only when there is no value.
  [[nodiscard]] int Error() const { return m_errno; }

 private:
  struct Tag {};
  Refusable(int errnoValue, Tag) : m_errno(errnoValue) {}

  std::optional<T> m_value;
  int m_errno = 0;
};

}  // namespace orrin::accountserver
