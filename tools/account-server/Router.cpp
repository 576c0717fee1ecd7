/*
 * Stores each route under its exact path in a map. Adding a path twice replaces the earlier route,
 * whether it was API or raw.
 */
#include "Router.h"

namespace orrin::accountserver {

void Router::AddApi(const std::string& path, ApiHandler handler) {
  m_routes.insert_or_assign(path, Route(std::move(handler)));
}

void Router::AddRaw(const std::string& path, RawHandler handler) {
  m_routes.insert_or_assign(path, Route(std::move(handler)));
}

const Route* Router::Find(const std::string& path) const {
  // Exact match only: "/a" and "/a/" are different paths.
  const auto found = m_routes.find(path);
  return found == m_routes.end() ? nullptr : &found->second;
}

}  // namespace orrin::accountserver
