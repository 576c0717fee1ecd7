/*
 * OrrinGameSDK.h - the boundary of the Orrin game-account SDK (libOrrinGameSDK64.so).
 *
 * A host (a game or the OrrinDownLoad launcher) loads the library at run time, resolves the eleven
 * functions below by name, fills an SdkInitConfig with its identity and a listener, and calls
 * CreateQVRGameSDK once. Every outcome reaches the host through the listener and through the
 * SdkUserInfo record that GetUserInfo fills.
 *
 * Records: fixed layout, little-endian, 64-bit pointers, no packing pragmas. Text fields hold
 * NUL-terminated UTF-16LE (char16_t) of at most N-1 code units; an empty field means "not given".
 * The host owns every record; the library copies what it keeps and writes only SdkUserInfo.
 *
 * Threads: any export may be called from any host thread. Listener methods run on library threads
 * (see IQvrSdkListener); their string arguments are valid only during the call.
 */
#ifndef ORRIN_GAME_SDK_H
#define ORRIN_GAME_SDK_H

#include <cstddef>
#include <cstdint>

/* Linkage and calling convention of the exports, in one place. */
#define ORRIN_SDK_CALL
#if defined(ORRIN_SDK_BUILDING_LIBRARY)
#define ORRIN_SDK_API extern "C" __attribute__((visibility("default")))
#else
#define ORRIN_SDK_API extern "C"
#endif

/* Version of the library as data; GetSdkVersion delivers the same text. */
#define ORRIN_SDK_VERSION_TEXT u"1.0.0.1126"

/* An opaque, pointer-sized native window handle issued by the SDK's window kit or the host. */
typedef struct OrrinWindowHandle_* HWND;

namespace QVRGameSDK {

/* Implemented by the host. Eight methods in this slot order; the library never deletes it. */
class IQvrSdkListener {
 public:
  /* Slot 0: end of CreateQVRGameSDK, on the thread that called it. */
  virtual void OnInitResult(bool success) = 0;
  /* Slot 1: the SDK manager was destroyed by ReleaseQVRGameSDK, on that caller's thread. */
  virtual void OnReleased() = 0;
  /* Slot 2: the login flow finished, on the thread that runs the SDK windows. */
  virtual void OnLoginResult(bool success) = 0;
  /* Slot 3: a logout that notifies (always true). */
  virtual void OnLogoutResult(bool success) = 0;
  /* Slot 4: the payment window closed; status 1 when a payment QR code was shown, else 0. */
  virtual void OnPayResult(int status, const char16_t* cp_orderid, const char16_t* product_id) = 0;
  /* Slot 5: the account settings window closed. */
  virtual void OnUserPageClosed() = 0;
  /* Slot 6: the account server answered that the login token has expired. */
  virtual void OnTokenInvalid() = 0;
  /* Slot 7: a minor is outside the allowed play time (heartbeat thread). */
  virtual void OnPlayTimeForbidden() = 0;

 protected:
  /* Not virtual, so it takes no slot: the library never deletes a listener. */
  ~IQvrSdkListener() = default;
};

}  // namespace QVRGameSDK

/* Statistic parameters attached to every usage report; each field is sent under its own name. */
struct SdkStatisticConfig {
  char16_t ip[24];
  char16_t channelid[36];
  char16_t campaignid[36];
  char16_t groupid[36];
  char16_t creativeid[36];
  char16_t platform[64];
  char16_t gameversion[16];
  char16_t roleid[36];
  char16_t rolename[64];
  char16_t serverid[36];
};

/* Handed to CreateQVRGameSDK. */
struct SdkInitConfig {
  SdkStatisticConfig statistic;
  QVRGameSDK::IQvrSdkListener* listener; /* required; valid while the host uses the library */
  char16_t GameId[64];
  char16_t PackageName[64];
  char16_t machineId[64];       /* not read by the library */
  char16_t uiResourcePath[128]; /* the skin package file ("GameSdk.ui") or a folder of layouts */
  char16_t UrlRoot[128];        /* base URL of the account server */
  char16_t configPath[128];     /* not read by the library */
};

/* Filled by GetUserInfo. */
struct SdkUserInfo {
  char16_t userId[64];   /* at most 62 characters delivered */
  char16_t userName[64]; /* at most 62 characters delivered */
  char token[512];       /* ASCII, without the "authorization: " prefix, at most 511 characters */
  uint32_t age;          /* 0 when the server gave none */
  bool canPlay;
  bool verified;
  bool login;
  bool sdkInit;
};

/* Handed to OpenPayPage; copied before the call returns. */
struct SdkPayOrder {
  char16_t cp_orderid[128];
  char16_t role_id[64];
  char16_t role_name[256];
  char16_t product_id[64];
  char16_t reserved1[128]; /* not read by the library */
  uint8_t reserved2[32];   /* not read by the library */
};

/* The layout is the contract: every offset and size is checked here, where the boundary is built. */
static_assert(sizeof(char16_t) == 2 && sizeof(bool) == 1 && sizeof(void*) == 8, "64-bit host expected");
static_assert(offsetof(SdkStatisticConfig, ip) == 0);
static_assert(offsetof(SdkStatisticConfig, channelid) == 48);
static_assert(offsetof(SdkStatisticConfig, campaignid) == 120);
static_assert(offsetof(SdkStatisticConfig, groupid) == 192);
static_assert(offsetof(SdkStatisticConfig, creativeid) == 264);
static_assert(offsetof(SdkStatisticConfig, platform) == 336);
static_assert(offsetof(SdkStatisticConfig, gameversion) == 464);
static_assert(offsetof(SdkStatisticConfig, roleid) == 496);
static_assert(offsetof(SdkStatisticConfig, rolename) == 568);
static_assert(offsetof(SdkStatisticConfig, serverid) == 696);
static_assert(sizeof(SdkStatisticConfig) == 768);

static_assert(offsetof(SdkInitConfig, statistic) == 0);
static_assert(offsetof(SdkInitConfig, listener) == 768);
static_assert(offsetof(SdkInitConfig, GameId) == 776);
static_assert(offsetof(SdkInitConfig, PackageName) == 904);
static_assert(offsetof(SdkInitConfig, machineId) == 1032);
static_assert(offsetof(SdkInitConfig, uiResourcePath) == 1160);
static_assert(offsetof(SdkInitConfig, UrlRoot) == 1416);
static_assert(offsetof(SdkInitConfig, configPath) == 1672);
static_assert(sizeof(SdkInitConfig) == 1928);

static_assert(offsetof(SdkUserInfo, userId) == 0);
static_assert(offsetof(SdkUserInfo, userName) == 128);
static_assert(offsetof(SdkUserInfo, token) == 256);
static_assert(offsetof(SdkUserInfo, age) == 768);
static_assert(offsetof(SdkUserInfo, canPlay) == 772);
static_assert(offsetof(SdkUserInfo, verified) == 773);
static_assert(offsetof(SdkUserInfo, login) == 774);
static_assert(offsetof(SdkUserInfo, sdkInit) == 775);
static_assert(sizeof(SdkUserInfo) == 776);

static_assert(offsetof(SdkPayOrder, cp_orderid) == 0);
static_assert(offsetof(SdkPayOrder, role_id) == 256);
static_assert(offsetof(SdkPayOrder, role_name) == 384);
static_assert(offsetof(SdkPayOrder, product_id) == 896);
static_assert(offsetof(SdkPayOrder, reserved1) == 1024);
static_assert(offsetof(SdkPayOrder, reserved2) == 1280);
static_assert(sizeof(SdkPayOrder) == 1312);

/* The eleven exports. */
ORRIN_SDK_API void ORRIN_SDK_CALL CreateQVRGameSDK(const SdkInitConfig* config);
ORRIN_SDK_API void ORRIN_SDK_CALL ReleaseQVRGameSDK();
ORRIN_SDK_API int ORRIN_SDK_CALL OpenLoginPage(HWND host, bool async);
ORRIN_SDK_API int ORRIN_SDK_CALL OpenDownloaderLoginPage(HWND host, bool async);
ORRIN_SDK_API void ORRIN_SDK_CALL OpenLogoutPage();
ORRIN_SDK_API int ORRIN_SDK_CALL OpenUserPage(HWND host, bool async);
ORRIN_SDK_API int ORRIN_SDK_CALL OpenPayPage(HWND host, const SdkPayOrder* order, bool async);
ORRIN_SDK_API void ORRIN_SDK_CALL ReSetQVRGameSDKStatisticConfig(const SdkStatisticConfig* statistic);
ORRIN_SDK_API void ORRIN_SDK_CALL GetUserInfo(SdkUserInfo* out);
/* Copies the version text; returns 0, or 80 when it had to be truncated to fit. */
ORRIN_SDK_API int ORRIN_SDK_CALL GetSdkVersion(char16_t* buffer, int bufferBytes);
ORRIN_SDK_API void ORRIN_SDK_CALL SetSDKLogEnable(bool enable);

/* Function-pointer types for hosts that resolve the exports with dlsym. */
typedef void(ORRIN_SDK_CALL* PFN_CreateQVRGameSDK)(const SdkInitConfig*);
typedef void(ORRIN_SDK_CALL* PFN_ReleaseQVRGameSDK)();
typedef int(ORRIN_SDK_CALL* PFN_OpenLoginPage)(HWND, bool);
typedef int(ORRIN_SDK_CALL* PFN_OpenDownloaderLoginPage)(HWND, bool);
typedef void(ORRIN_SDK_CALL* PFN_OpenLogoutPage)();
typedef int(ORRIN_SDK_CALL* PFN_OpenUserPage)(HWND, bool);
typedef int(ORRIN_SDK_CALL* PFN_OpenPayPage)(HWND, const SdkPayOrder*, bool);
typedef void(ORRIN_SDK_CALL* PFN_ReSetQVRGameSDKStatisticConfig)(const SdkStatisticConfig*);
typedef void(ORRIN_SDK_CALL* PFN_GetUserInfo)(SdkUserInfo*);
typedef int(ORRIN_SDK_CALL* PFN_GetSdkVersion)(char16_t*, int);
typedef void(ORRIN_SDK_CALL* PFN_SetSDKLogEnable)(bool);

#endif /* ORRIN_GAME_SDK_H */
