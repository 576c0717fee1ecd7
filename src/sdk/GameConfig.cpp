#include "sdk/GameConfig.h"

#include "base/Text.h"
#include "platform/ProfileFile.h"
#include "platform/ProfileText.h"

namespace orrin::sdk {

namespace {

constexpr const char* kSection = "Login";

// Reads a value of the file's text as into a fixed buffer of `bufferBytes`, and replaces `target`
// when it is non-empty.
void OverrideIfSet(const std::string& text, const char* key, size_t bufferBytes, std::string& target) {
  std::string value =
      base::CutUtf8(platform::FindProfileValue(text, kSection, key).value_or(std::string()), bufferBytes - 1);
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
  // One read of the file for all of its values, so they also come from one version of it.
  const std::string text = platform::ReadProfileText(path);
  OverrideIfSet(text, "platform", 64, identity.platform);
  OverrideIfSet(text, "GameId", 64, identity.gameId);
  OverrideIfSet(text, "PackageName", 64, identity.packageName);
  OverrideIfSet(text, "UrlRoot", 128, identity.urlRoot);
  OverrideIfSet(text, "CaFile", 4096, identity.caFile);
  std::string packageUrl;
  OverrideIfSet(text, "PackageUrl", 256, packageUrl);
  if (!packageUrl.empty()) {
    identity.packageUrl = base::Utf8ToWide(packageUrl);
  }
}

}  // namespace orrin::sdk
