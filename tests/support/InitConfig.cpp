/*
 * Builds a zero-initialised SdkInitConfig, points it at the listener and copies the four texts
 * through PutField, which cuts each text to fit its fixed field.
 */
#include "support/InitConfig.h"

#include "support/FixedField.h"

namespace orrin::test {

SdkInitConfig MakeInitConfig(QVRGameSDK::IQvrSdkListener& listener, const InitConfigFields& fields) {
  SdkInitConfig config{};
  config.listener = &listener;
  PutField(config.GameId, fields.gameId);
  PutField(config.PackageName, fields.packageName);
  PutField(config.UrlRoot, fields.urlRoot);
  PutField(config.uiResourcePath, fields.uiResourcePath);
  return config;
}

}  // namespace orrin::test
