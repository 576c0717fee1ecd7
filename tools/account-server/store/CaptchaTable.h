#pragma once

// Picture captchas by key. A key lives until its expiry; its answer is the text of the picture
// last served for it (each picture request draws a new text), and a correct answer uses the key
// up. Answers compare without letter case. Thread-safe through the store.

#include "ServerClock.h"
#include "Store.h"

#include <string_view>

namespace orrin::accountserver {

enum class CaptchaCheck { Passed, Wrong, Unknown };  // Unknown: no such key, or it expired

class CaptchaTable {
 public:
  explicit CaptchaTable(Store& store) : m_store(store) {}

  [[nodiscard]] bool Create(std::string_view key, std::string_view answer, TimePoint now, TimePoint expiresAt);
  // False when the key is unknown or expired.
  [[nodiscard]] bool ReplaceAnswer(std::string_view key, std::string_view answer, TimePoint now);
  [[nodiscard]] CaptchaCheck Take(std::string_view key, std::string_view answer, TimePoint now);

 private:
  Store& m_store;
};

}  // namespace orrin::accountserver
