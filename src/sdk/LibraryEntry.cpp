// Load and unload hooks of the shared library: the log goes to the library's own folder.

#include <openssl/crypto.h>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "platform/ProgramFolders.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  // Statistics reports finish on detached threads and may still be inside a TLS exchange when the
  // host process exits. OpenSSL would free its global state from an exit handler under them, so
  // it is initialised here without one; the operating system reclaims everything at exit anyway.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  orrin::base::CSdkLogger::Instance().SetLogDirectory(orrin::base::Utf8ToWide(orrin::platform::LibraryFolder()));
}

__attribute__((destructor)) void OnLibraryUnload() { SDK_LOG_INFO("DLL unloaded"); }

}  // namespace
