/*
 * Keeps the kind-to-creator table in a heap map behind one mutex. Registering replaces any earlier
 * entry, and a lookup returns a copy, so callers run creators after the lock is released.
 */
#include "ui/framework/WindowFactory.h"

#include <map>

#include "base/CSdkLogger.h"
#include "platform/Mutex.h"

namespace orrin::ui {

namespace {

struct Table {
  platform::Mutex mutex;
  std::map<int, WindowKindEntry> entries ORRIN_GUARDED_BY(mutex);
};

Table& TheTable() {
  static Table* table = new Table();  // never freed: flows may look kinds up while the process exits
  return *table;
}

}  // namespace

void RegisterWindowKind(WndKind kind, WindowCreator create, SwitchHandler onSwitch) {
  // Refused entries leave the table untouched, so an earlier valid entry for the same kind
  // survives.
  if (!IsWndKind(kind) || !create) {
    SDK_LOG_ERROR("RegisterWindowKind: refused for kind %d", static_cast<int>(kind));
    return;
  }
  Table& table = TheTable();
  platform::MutexLock guard(table.mutex);
  table.entries[static_cast<int>(kind)] = WindowKindEntry{std::move(create), std::move(onSwitch)};
}

void UnregisterWindowKind(WndKind kind) {
  Table& table = TheTable();
  platform::MutexLock guard(table.mutex);
  table.entries.erase(static_cast<int>(kind));
}

std::optional<WindowKindEntry> FindWindowKind(WndKind kind) {
  Table& table = TheTable();
  platform::MutexLock guard(table.mutex);
  const auto it = table.entries.find(static_cast<int>(kind));
  if (it == table.entries.end()) {
    return std::nullopt;
  }
  // Copying the entry under the lock means a later Register or Unregister cannot change the
  // functions a caller already holds.
  return it->second;
}

}  // namespace orrin::ui
