#include <array>
#include <utility>
#include <variant>

#include "providers/kinds.h"
#include "providers/provider.h"

namespace kr {
namespace {

// The one table of kinds, in the order of the add form's tabs.
const std::array<Provider, 3>& table() {
  static const std::array<Provider, 3> kinds{xtream_provider(), m3u_provider(), stalker_provider()};
  return kinds;
}

}  // namespace

const Provider& provider(PlaylistKind kind) {
  for (const Provider& p : table())
    if (p.kind == kind) return p;
  return provider(PlaylistKind::M3U);
}

const Provider& provider_of(const jobs::JobSource& source) {
  if (std::holds_alternative<jobs::XtreamSource>(source)) return provider(PlaylistKind::Xtream);
  if (std::holds_alternative<jobs::StalkerSource>(source)) return provider(PlaylistKind::Stalker);
  return provider(PlaylistKind::M3U);
}

const Provider& provider_of(const StreamRef& ref) {
  for (const Provider& p : table())
    if (p.road == ref.road()) return p;
  return provider(PlaylistKind::M3U);
}

const Provider& provider_of_form(std::string_view form_kind) {
  for (const Provider& p : table())
    if (p.form_kind == form_kind) return p;
  return provider(PlaylistKind::M3U);
}

const Provider* provider_named(std::string_view kind_text) {
  for (const Provider& p : table())
    if (playlist_kind_text(p.kind) == kind_text) return &p;
  return nullptr;
}

BackupCredentials read_backup_item(std::string_view item) {
  for (const Provider& p : table())
    if (auto read = p.read_backup_item(item)) return std::move(*read);
  return {};
}

std::span<const Provider> providers() { return table(); }

}  // namespace kr
