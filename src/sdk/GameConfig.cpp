#include "sdk/GameConfig.h"

#include "base/Text.h"
#include "platform/ProfileFile.h"

namespace orrin::sdk {

namespace {

constexpr const char* kSection = "Login";

// Reads a value as into a fixed buffer of `bufferBytes`, and replaces `target` when it is non-empty.
void OverrideIfSet(const std::string& path, const char* key, size_t bufferBytes, std::string& target) {
  std::string value = base::CutUtf8(platform::ReadProfileString(path, kSection, key), bufferBytes - 1);
  if (!value.empty()) {
    target = std::move(value);
  }
}

}  // namespace

GameIdentity IdentityFromRecord(const SdkInitConfig& config) {
  GameIdentity identity;
  identity.gameId = base::Utf16ToUtf8(base::FromFixedField(config.GameId));
  identity.packageName = base::Utf16ToUtf8(base::FromFixedField(config.PackageName));
  identity.urlRoot = base::Utf16ToUtf8(base::FromFixedField(config.UrlRoot));
  return identity;
}

void ApplyGameConfigFile(const std::string& path, GameIdentity& identity) {
  OverrideIfSet(path, "platform", 64, identity.platform);
  OverrideIfSet(path, "GameId", 64, identity.gameId);
  OverrideIfSet(path, "PackageName", 64, identity.packageName);
  OverrideIfSet(path, "UrlRoot", 128, identity.urlRoot);
  OverrideIfSet(path, "CaFile", 4096, identity.caFile);
  std::string packageUrl;
  OverrideIfSet(path, "PackageUrl", 256, packageUrl);
  if (!packageUrl.empty()) {
    identity.packageUrl = base::Utf8ToWide(packageUrl);
  }
}

}  // namespace orrin::sdk
