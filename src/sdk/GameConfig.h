#pragma once
// The host's identity as the SDK uses it: first from the host's record, then overridden by every
// non-empty value of "GameConfig.ini" section [Login] beside the host executable.

#include <string>

#include "OrrinGameSDK.h"

namespace orrin::sdk {

struct GameIdentity {
  std::string platform;  // empty unless the settings file names one
  std::string gameId;
  std::string packageName;
  std::string urlRoot;
  std::wstring packageUrl;  // empty unless the settings file names one
  std::string caFile;       // an extra certificate authority to trust, empty unless named
};

[[nodiscard]] GameIdentity IdentityFromRecord(const SdkInitConfig& config);
// Applies the non-empty values of the settings file at `path` (a missing file changes nothing).
void ApplyGameConfigFile(const std::string& path, GameIdentity& identity);

}  // namespace orrin::sdk
