/*
 * Produces the process's two machine identifiers. GetMid2 asks CCommonMID on every call, while
 * GetMid caches the MD5 hex of the first non-empty mid2 in a mutex-guarded store that is never
 * destroyed. While mid2 comes back empty the cache stays empty, so a later call tries again.
 */
#include "stats/MachineIds.h"

#include <openssl/evp.h>

#include <array>

#include "platform/Mutex.h"
#include "stats/CCommonMID.h"
#include "stats/NeverDestroyed.h"

namespace orrin::stats {

namespace {

constexpr const char* kUpperHex = "0123456789ABCDEF";

struct MidStore {
  platform::Mutex mutex;
  std::string mid ORRIN_GUARDED_BY(mutex);  // empty until a "mid2" was available
};

MidStore& Store() {
  static NeverDestroyed<MidStore> store;
  return store.Get();
}

}  // namespace

std::string GetMid2() { return CCommonMID::Instance().GetMid2().value_or(std::string()); }

std::string GetMid() {
  MidStore& store = Store();
  platform::MutexLock guard(store.mutex);
  // Only an empty cache computes; once it is filled, later calls return the same string without
  // asking for mid2.
  if (store.mid.empty()) {
    // "mid2" is ASCII, so its bytes are the same in every code page.
    if (const std::string mid2 = GetMid2(); !mid2.empty()) {
      store.mid = Md5UpperHex(mid2);
    }
  }
  return store.mid;
}

std::string Md5UpperHex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
    return {};
  }
  std::string hex;
  hex.reserve(length * 2u);
  for (unsigned int i = 0; i < length; ++i) {
    // Each digest byte gives two digits, high nibble first: 0xA5 becomes "A5".
    hex.push_back(kUpperHex[digest[i] >> 4]);
    hex.push_back(kUpperHex[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace orrin::stats
