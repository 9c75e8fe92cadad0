/*
 * Limits the guide channels an import stores. GuideChannelUse::load collects the ids and name keys
 * the playlist can match by, and GuideChannelFilter passes the first channels on unchecked, then
 * only those that match something not yet kept.
 */
#include "epg/guide_filter.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "db/guide_match.h"

namespace kr {

Result<GuideChannelUse> GuideChannelUse::load(Db& db, int64_t playlist_id) {
  GuideChannelUse use;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT tvg_id, name FROM channels WHERE playlist_id = ?1 AND generation IN (-1, "
                                      "(SELECT channel_generation FROM playlists WHERE id = ?1))"));
    st.bind(1, playlist_id);
    for (;;) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(const std::optional<std::string> tvg_id, st.column_opt_text(0));
      KR_TRY_ASSIGN(const std::string name, st.column_text(1));
      // The matching compares with SQLite's lower(), which maps ASCII letters only.
      if (tvg_id) use.ids.insert(ascii_lower(*tvg_id));
      // An empty key is left out, or it would match each guide name that also reduces to nothing.
      if (std::string key = guide_name_key(name); !key.empty()) use.name_keys.insert(std::move(key));
    }
  }
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT epg_id FROM guide_overrides WHERE playlist_id = ?1"));
  st.bind(1, playlist_id);
  for (;;) {
    KR_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(std::string id, st.column_text(0));
    use.ids.insert(std::move(id));
  }
  return use;
}

GuideChannelFilter::GuideChannelFilter(GuideSink& next, const GuideChannelUse& use, size_t kept_whole)
    : next_(next), use_(use), kept_whole_(kept_whole) {}

Status GuideChannelFilter::channel(std::string_view epg_id, std::span<const std::string> display_names) {
  // One without a display name stores nothing and takes no place.
  if (display_names.empty()) return next_.channel(epg_id, display_names);
  if (passed_ < kept_whole_) {
    ++passed_;
    return next_.channel(epg_id, display_names);
  }
  const std::string id(epg_id);
  // An id or key counts once past the cap: a second channel with id "a" gets through only if one
  // of its names has a wanted key not kept yet.
  bool used = use_.ids.contains(id) && !ids_kept_.contains(id);
  std::vector<std::string> keys;
  keys.reserve(display_names.size());
  for (const std::string& name : display_names) {
    // Keys are worked out for all names, even once `used` is true, because the loop below records
    // each wanted one.
    keys.push_back(guide_name_key(name));
    used = used || (use_.name_keys.contains(keys.back()) && !keys_kept_.contains(keys.back()));
  }
  if (!used) {
    ++left_out_;
    return {};
  }
  // Only channels past the cap are recorded, so an id passed on before it can be kept once more
  // here.
  if (use_.ids.contains(id)) ids_kept_.insert(id);
  for (std::string& key : keys) {
    if (use_.name_keys.contains(key)) keys_kept_.insert(std::move(key));
  }
  return next_.channel(epg_id, display_names);
}

// Programmes of a left-out channel are passed on too.
Status GuideChannelFilter::programme(const Programme& programme) { return next_.programme(programme); }

}  // namespace kr
