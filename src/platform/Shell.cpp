/*
 * Picks the shell the SDK calls: an installed one through the atomic pointer, else one
 * function-local LinuxShell; ScopedShell swaps the pointer and restores the previous one.
 */
#include "platform/Shell.h"

#include <atomic>

#include "platform/LinuxShell.h"

namespace orrin::platform {

namespace {

std::atomic<IShell*> g_installed{nullptr};

}  // namespace

IShell& ActiveShell() {
  if (IShell* installed = g_installed.load()) {
    return *installed;
  }
  static LinuxShell linuxShell;
  return linuxShell;
}

ScopedShell::ScopedShell(IShell& shell) : previous_(g_installed.exchange(&shell)) {}

ScopedShell::~ScopedShell() { g_installed.store(previous_); }

}  // namespace orrin::platform
