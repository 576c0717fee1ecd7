#pragma once

// What endpoint handlers may use, shared by all of them for one run of the server. Filled before
// the server accepts its first connection and not changed while it runs, so handlers read it from
// any pool thread without a lock (Store locks itself).

#include "OpenSslOwners.h"
#include "StopSignal.h"
#include "Store.h"

#include <string>

namespace orrin::accountserver {

struct ServerContext {
  std::string baseUrl;                  // "https://127.0.0.1:<port>"
  EvpPkeyPtr negotiationKey;            // RSA key pair whose public half clients encrypt with
  std::string negotiationPublicKeyPem;  // that public half, PEM SubjectPublicKeyInfo
  Store store;
  StopSignal stop;
};

}  // namespace orrin::accountserver
