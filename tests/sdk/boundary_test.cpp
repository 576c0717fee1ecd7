// The library as a game sees it: loaded with dlopen, used only through its eleven exports.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "OrrinGameSDKExports.h"
#include "sdk/SdkLibrary.h"
#include "support/FixedField.h"
#include "support/InitConfig.h"
#include "support/RecordingListener.h"

namespace orrin::test {
namespace {

// ORRIN_SDK_EXPORTS applies EXPORT_NAME to each export, turning the list into string literals for
// the set. A duplicate would collapse into one entry, which the size check of eleven would catch.
#define EXPORT_NAME(name) #name,
const std::set<std::string> kExports = {ORRIN_SDK_EXPORTS(EXPORT_NAME)};
#undef EXPORT_NAME

class BoundaryTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test when dlopen failed, since the exports would then not have been
  // resolved.
  void SetUp() override {
    ASSERT_TRUE(sdk_.Loaded());
    // The skin is a folder, given without a trailing '/'.
    config_ = std::make_unique<SdkInitConfig>(
        MakeInitConfig(listener_, {.gameId = "1001", .packageName = "com.orrin.test", .uiResourcePath = skin_.Path()}));
  }

  SdkUserInfo UserInfo() {
    SdkUserInfo info;
    std::memset(&info, 0xAB, sizeof info);  // every byte must be written by the library
    sdk_.GetUserInfo(&info);
    return info;
  }

  SdkLibrary sdk_;
  TempDir skin_;
  RecordingListener listener_;
  std::unique_ptr<SdkInitConfig> config_;
};

TEST_F(BoundaryTest, ExportsExactlyTheElevenFunctions) {
  ASSERT_EQ(kExports.size(), 11u) << "the header's list of exports";
  for (const std::string& name : kExports) {
    SCOPED_TRACE(name);
    EXPECT_NE(sdk_.Symbol(name.c_str()), nullptr) << "not resolvable after loading";
  }
  // Lists the dynamic symbols the file defines, so an extra export is caught as well as a missing
  // one.
  const std::string command = "nm -D --defined-only '" + sdk_.LibraryPath() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> defined;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), pipe.get()) != nullptr) {
    char address[64], type[8], name[400];
    // nm prints address, type and name. Lines with fewer fields are skipped, and the field widths
    // keep sscanf inside the three buffers.
    if (std::sscanf(line.data(), "%63s %7s %399s", address, type, name) == 3) defined.insert(name);
  }
  EXPECT_EQ(defined, kExports);
}

TEST_F(BoundaryTest, RecordLayoutMatchesTheContract) {
  struct Field {
    const char* name;
    size_t offset;
    size_t expected;
  };
  // Each offset is paired with its name, so a mismatch is reported by the field's name through
  // SCOPED_TRACE.
  const Field fields[] = {
      {"SdkStatisticConfig.channelid", offsetof(SdkStatisticConfig, channelid), 48},
      {"SdkStatisticConfig.platform", offsetof(SdkStatisticConfig, platform), 336},
      {"SdkStatisticConfig.serverid", offsetof(SdkStatisticConfig, serverid), 696},
      {"sizeof SdkStatisticConfig", sizeof(SdkStatisticConfig), 768},
      {"SdkInitConfig.listener", offsetof(SdkInitConfig, listener), 768},
      {"SdkInitConfig.GameId", offsetof(SdkInitConfig, GameId), 776},
      {"SdkInitConfig.PackageName", offsetof(SdkInitConfig, PackageName), 904},
      {"SdkInitConfig.machineId", offsetof(SdkInitConfig, machineId), 1032},
      {"SdkInitConfig.uiResourcePath", offsetof(SdkInitConfig, uiResourcePath), 1160},
      {"SdkInitConfig.UrlRoot", offsetof(SdkInitConfig, UrlRoot), 1416},
      {"SdkInitConfig.configPath", offsetof(SdkInitConfig, configPath), 1672},
      {"sizeof SdkInitConfig", sizeof(SdkInitConfig), 1928},
      {"SdkUserInfo.userName", offsetof(SdkUserInfo, userName), 128},
      {"SdkUserInfo.token", offsetof(SdkUserInfo, token), 256},
      {"SdkUserInfo.age", offsetof(SdkUserInfo, age), 768},
      {"SdkUserInfo.canPlay", offsetof(SdkUserInfo, canPlay), 772},
      {"SdkUserInfo.sdkInit", offsetof(SdkUserInfo, sdkInit), 775},
      {"sizeof SdkUserInfo", sizeof(SdkUserInfo), 776},
      {"SdkPayOrder.role_id", offsetof(SdkPayOrder, role_id), 256},
      {"SdkPayOrder.role_name", offsetof(SdkPayOrder, role_name), 384},
      {"SdkPayOrder.product_id", offsetof(SdkPayOrder, product_id), 896},
      {"SdkPayOrder.reserved2", offsetof(SdkPayOrder, reserved2), 1280},
      {"sizeof SdkPayOrder", sizeof(SdkPayOrder), 1312},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(field.offset, field.expected);
  }
  // The library writes the flags at their byte offsets.
  sdk_.CreateQVRGameSDK(config_.get());
  const SdkUserInfo info = UserInfo();
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  // Reading the raw bytes checks the offsets themselves: sdkInit is at byte 775 as in the table,
  // and login is the byte before it.
  EXPECT_EQ(bytes[775], 1) << "sdkInit";
  EXPECT_EQ(bytes[774], 0) << "login";
}

TEST_F(BoundaryTest, VersionTextIsCutToTheBuffer) {
  struct Case {
    int bytes;
    std::u16string expected;
    int result;
  };
  // The size is in bytes, two bytes to a char16_t, with one unit kept for the terminator. For
  // example, 10 bytes is 5 units, giving 4 characters "1.0." and result 80. 22 bytes holds all 10
  // characters of 1.0.0.1126 plus the terminator and returns 0.
  const Case cases[] = {
      {10, u"1.0.", 80}, {20, u"1.0.0.112", 80}, {22, u"1.0.0.1126", 0}, {64, u"1.0.0.1126", 0}, {2, u"", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::array<char16_t, 48> buffer;
    buffer.fill(u'#');
    EXPECT_EQ(sdk_.GetSdkVersion(buffer.data(), c.bytes), c.result);
    EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    // The unit at bytes/2 lies just past the given buffer and must still hold the '#' fill.
    EXPECT_EQ(buffer[static_cast<size_t>(c.bytes) / 2], u'#') << "nothing written past the buffer";
  }
}

TEST_F(BoundaryTest, UserInfoBeforeAnyLogin) {
  SdkUserInfo info = UserInfo();
  // Because of the 0xAB fill in UserInfo, these zeros must have been written by the library, not
  // left over.
  EXPECT_EQ(info.userId[0], 0);
  EXPECT_EQ(info.userName[0], 0);
  EXPECT_EQ(info.token[0], 0);
  EXPECT_EQ(info.age, 0u);
  EXPECT_FALSE(info.canPlay || info.verified || info.login || info.sdkInit);

  sdk_.CreateQVRGameSDK(config_.get());
  info = UserInfo();
  EXPECT_TRUE(info.sdkInit) << "reflects the last initialisation";
  EXPECT_FALSE(info.login);
}

TEST_F(BoundaryTest, LoggingCanBeSwitchedOnBeforeInitialisation) {
  sdk_.SetSDKLogEnable(true);
  const std::string before = sdk_.LogText();
  // Only the log switch has run, so the log shows the switch but no manager construction.
  EXPECT_NE(before.find("[INFO] SetSDKLogEnable: true"), std::string::npos) << before;
  EXPECT_EQ(before.find("CGameSDKMgr created"), std::string::npos) << "the switch does not create the manager";

  sdk_.CreateQVRGameSDK(config_.get());
  const std::string after = sdk_.LogText();
  EXPECT_NE(after.find("CGameSDKMgr created, GDI+ initialized"), std::string::npos);
  EXPECT_NE(after.find("SDK init started, gameId: 1001, packageName: com.orrin.test"), std::string::npos);
  EXPECT_NE(after.find("SDK init completed successfully"), std::string::npos);
}

TEST_F(BoundaryTest, MissingSkinPathFailsInitialisation) {
  sdk_.SetSDKLogEnable(true);
  const std::string missing = skin_.File("GameSdk.ui");
  // The skin path now names a file that does not exist, so initialisation fails and the path
  // appears in the error line.
  PutField(config_->uiResourcePath, missing);
  sdk_.CreateQVRGameSDK(config_.get());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(false)"});
  EXPECT_FALSE(UserInfo().sdkInit);
  EXPECT_NE(sdk_.LogText().find("[ERROR] UI resource path not found: " + missing), std::string::npos);

  // A skin package file that exists is accepted.
  WriteFile(missing, "PK");
  listener_.Clear();
  sdk_.CreateQVRGameSDK(config_.get());
  EXPECT_EQ(listener_.Calls(), std::vector<std::string>{"OnInitResult(true)"});
}

TEST_F(BoundaryTest, ReleaseTwiceReleasesOnceAndTheManagerComesBack) {
  sdk_.CreateQVRGameSDK(config_.get());
  sdk_.ReleaseQVRGameSDK();
  // The second release finds no manager and sends no second OnReleased.
  sdk_.ReleaseQVRGameSDK();
  EXPECT_EQ(listener_.Calls(), (std::vector<std::string>{"OnInitResult(true)", "OnReleased()"}));
  EXPECT_FALSE(UserInfo().sdkInit);

  // GetUserInfo above created the manager again: the next release finds it.
  sdk_.ReleaseQVRGameSDK();
  EXPECT_EQ(listener_.Calls().back(), "OnReleased()");
  // Three calls in all: the init result and one release for each manager that existed.
  EXPECT_EQ(listener_.Calls().size(), 3u);
}

}  // namespace
}  // namespace orrin::test
