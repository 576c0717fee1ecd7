#pragma once

// What endpoint handlers may use, shared by all of them for one run of the server. Filled before
// the server accepts its first connection and not changed while it runs, so handlers read it from
// any pool thread without a lock; the store, the outbox and the clock are thread-safe themselves.

#include "MessageOutbox.h"
#include "OpenSslOwners.h"
#include "ServerClock.h"
#include "ServerSettings.h"
#include "StopSignal.h"
#include "Store.h"

#include <memory>
#include <string>

namespace orrin::accountserver {

class SinkGate;

struct ServerContext {
  std::string baseUrl;                  // "https://127.0.0.1:<port>"
  std::string dataDir;                  // the server's data folder (absolute)
  EvpPkeyPtr negotiationKey;            // RSA key pair whose public half clients encrypt with
  std::string negotiationPublicKeyPem;  // that public half, PEM SubjectPublicKeyInfo
  ServerSettings settings;
  std::shared_ptr<const ServerClock> clock;
  MessageOutbox* outbox = nullptr;      // owned by the AccountServer, which outlives every run
  const SinkGate* statsGate = nullptr;  // likewise
  Store store;
  StopSignal stop;

  [[nodiscard]] TimePoint Now() const { return clock->Now(); }
};

}  // namespace orrin::accountserver
