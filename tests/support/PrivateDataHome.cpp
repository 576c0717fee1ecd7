// Linked into every test program: XDG_DATA_HOME and XDG_CACHE_HOME point at a fresh temporary
// folder for the whole run, before main, so nothing a test does (the token cache's key pair,
// desktop entries, the machine-id cache) lands in the real home folder. Tests that need other
// folders set their own for a scope.

#include <cstdlib>

#include "support/TempDir.h"

namespace {

struct PrivateDataHome {
  PrivateDataHome() {
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", folder.Path().c_str(), 1);
  }
  orrin::test::TempDir folder;
};

// Constructed during static initialisation, removed with its content when the program ends.
const PrivateDataHome kDataHome;

}  // namespace
