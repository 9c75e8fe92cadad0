#include <array>

#include "providers/kinds.h"
#include "providers/provider.h"

namespace kr {
namespace {

// The one table of kinds.
const std::array<Provider, 3>& table() {
  static const std::array<Provider, 3> kinds{m3u_provider(), xtream_provider(), stalker_provider()};
  return kinds;
}

}  // namespace

const Provider& provider(PlaylistKind kind) {
  for (const Provider& p : table())
    if (p.kind == kind) return p;
  return table().front();
}

std::span<const Provider> providers() { return table(); }

}  // namespace kr
