/*
 * OrrinGameSDKExports.h - the exports of OrrinGameSDK.h as one list, for hosts that load the
 * library at run time and resolve its functions by name.
 *
 * ORRIN_SDK_EXPORTS(X) expands X(name) once per export, in the order OrrinGameSDK.h declares them.
 * An entry is only the name: the type of its pointer is taken from the declaration itself, so the
 * list cannot disagree with a signature, and a name the header does not declare fails to compile.
 * The PFN_ typedefs of OrrinGameSDK.h are checked against the declarations here too.
 */
#ifndef ORRIN_GAME_SDK_EXPORTS_H
#define ORRIN_GAME_SDK_EXPORTS_H

#include <type_traits>

#include "OrrinGameSDK.h"

#define ORRIN_SDK_EXPORTS(X)        \
  X(CreateQVRGameSDK)               \
  X(ReleaseQVRGameSDK)              \
  X(OpenLoginPage)                  \
  X(OpenDownloaderLoginPage)        \
  X(OpenLogoutPage)                 \
  X(OpenUserPage)                   \
  X(OpenPayPage)                    \
  X(ReSetQVRGameSDKStatisticConfig) \
  X(GetUserInfo)                    \
  X(GetSdkVersion)                  \
  X(SetSDKLogEnable)

/* The pointer type of the export `name`, as declared. */
#define ORRIN_SDK_EXPORT_TYPE(name) decltype(&::name)

#define ORRIN_SDK_CHECK_PFN_TYPE(name)                                   \
  static_assert(std::is_same_v<ORRIN_SDK_EXPORT_TYPE(name), PFN_##name>, \
                "PFN_" #name " differs from the declaration of " #name);
ORRIN_SDK_EXPORTS(ORRIN_SDK_CHECK_PFN_TYPE)
#undef ORRIN_SDK_CHECK_PFN_TYPE

/* One pointer per export, named after it; null until resolved. */
struct OrrinSdkExports {
#define ORRIN_SDK_EXPORT_POINTER(name) ORRIN_SDK_EXPORT_TYPE(name) name = nullptr;
  ORRIN_SDK_EXPORTS(ORRIN_SDK_EXPORT_POINTER)
#undef ORRIN_SDK_EXPORT_POINTER
};

/*
 * Sets every pointer of `exports` to lookup(name), one export after the other in the order of the
 * list. `lookup` takes the name as a C string and returns the address of that symbol or null (dlsym
 * on the library's handle, for instance); a null answer leaves the pointer null, so the caller
 * decides which exports it cannot do without.
 */
template <typename Lookup>
void OrrinResolveSdkExports(OrrinSdkExports& exports, Lookup&& lookup) {
#define ORRIN_SDK_RESOLVE_EXPORT(name) exports.name = reinterpret_cast<ORRIN_SDK_EXPORT_TYPE(name)>(lookup(#name));
  ORRIN_SDK_EXPORTS(ORRIN_SDK_RESOLVE_EXPORT)
#undef ORRIN_SDK_RESOLVE_EXPORT
}

#endif /* ORRIN_GAME_SDK_EXPORTS_H */
