#pragma once
// The record a game hands to CreateQVRGameSDK, filled the way the tests and the test hosts fill
// it: the listener, the game's identity, the account server and the skin, every other field
// empty. Like FixedField, needs only the boundary header, so that programs which load the library
// as a game does may use it too. Stateless; any thread.

#include <string_view>

#include "OrrinGameSDK.h"

namespace orrin::test {

// Name the fields given; the others stay empty.
struct InitConfigFields {
  std::string_view gameId = {};
  std::string_view packageName = {};
  std::string_view urlRoot = {};         // the account server's base URL
  std::string_view uiResourcePath = {};  // the skin package file or a folder of layouts
};

// Texts longer than their field are cut as PutField cuts them.
[[nodiscard]] SdkInitConfig MakeInitConfig(QVRGameSDK::IQvrSdkListener& listener, const InitConfigFields& fields);

}  // namespace orrin::test
