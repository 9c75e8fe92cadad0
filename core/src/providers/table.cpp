/*
 * Builds one table of providers on first use and answers each lookup with a linear scan that stops
 * at the first match, so the sorted order decides between entries that would both accept an input.
 * A source, reference or form kind that nothing matches falls back to M3U, while an unknown kind
 * text gives null. The table is a function-local static, so the references, pointers and span
 * handed out stay valid afterwards.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "providers/kinds.h"
#include "providers/provider.h"

namespace kr {
namespace {

// An entry for each row of the kinds' list, in the order of the add form's tabs.
const auto& table() {
  static const auto kinds = [] {
#define KR_PROVIDER_ENTRY(name, text) provider_entry<PlaylistKind::name>(),
    std::array entries{KR_PLAYLIST_KINDS(KR_PROVIDER_ENTRY)};
#undef KR_PROVIDER_ENTRY
    // Stable, so entries with the same tab number keep the order of the kinds' list.
    std::ranges::stable_sort(entries, {}, &Provider::form_tab);
    return entries;
  }();
  return kinds;
}

}  // namespace

const Provider& provider(PlaylistKind kind) {
  for (const Provider& p : table())
    if (p.kind == kind) return p;
  return table().front();
}

const Provider& provider_of(const jobs::JobSource& source) {
  for (const Provider& p : table())
    if (p.takes(source)) return p;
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
