#include "search/name_index.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>

#include "base/clock.h"
#include "base/text.h"
#include "profile/profile.h"

namespace kr {

std::string fold_for_like(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// The first `keep` favourites, then the others, out of matches in list order.
template <class Entry>
std::vector<const Entry*> favourites_first(const std::vector<const Entry*>& matches,
                                           const std::unordered_set<int64_t>& favourites, size_t keep) {
  std::vector<const Entry*> out;
  if (!favourites.empty()) {
    for (const Entry* e : matches) {
      if (out.size() == keep) return out;
      if (favourites.contains(e->rowid)) out.push_back(e);
    }
  }
  for (const Entry* e : matches) {
    if (out.size() == keep) break;
    if (!favourites.contains(e->rowid)) out.push_back(e);
  }
  return out;
}

template <class Entry>
std::vector<int64_t> row_ids(const std::vector<const Entry*>& entries) {
  std::vector<int64_t> ids;
  ids.reserve(entries.size());
  for (const Entry* e : entries) ids.push_back(e->rowid);
  return ids;
}

bool still_matches(std::string_view name, std::string_view folded_query) {
  return fold_for_like(name).find(folded_query) != std::string::npos;
}

}  // namespace

Status NameIndex::load(Db& db, List& list, std::vector<NameRow> rows) {
  KR_TRY_ASSIGN(list.positions, playlist_positions(db));
  const auto position_of = [&](int64_t playlist) {
    auto it = list.positions.find(playlist);
    return it == list.positions.end() ? std::numeric_limits<int64_t>::max() : it->second;
  };
  std::sort(rows.begin(), rows.end(), [&](const NameRow& a, const NameRow& b) {
    return std::tuple(position_of(a.playlist_id), a.position, a.rowid) <
           std::tuple(position_of(b.playlist_id), b.position, b.rowid);
  });
  list.entries.clear();
  list.folded.clear();
  list.groups.clear();
  list.adult_groups.clear();
  std::unordered_map<std::string, int32_t> group_ids;
  list.entries.reserve(rows.size());
  for (NameRow& r : rows) {
    List::Entry e;
    e.rowid = r.rowid;
    e.playlist_id = r.playlist_id;
    e.position = r.position;
    e.name_at = static_cast<uint32_t>(list.folded.size());
    e.name_size = static_cast<uint32_t>(r.name.size());
    list.folded += fold_for_like(r.name);
    if (r.group) {
      auto [it, added] = group_ids.try_emplace(*r.group, static_cast<int32_t>(list.groups.size()));
      if (added) {
        list.adult_groups.push_back(is_adult(*r.group));
        list.groups.push_back(std::move(*r.group));
      }
      e.group = it->second;
    }
    list.entries.push_back(e);
  }
  list.loaded = true;
  return {};
}

Status NameIndex::renew(Db& db) {
  KR_TRY_ASSIGN(int64_t version, read_data_version(db));
  if (data_version_ == version && channels_.loaded && films_.loaded && series_.loaded && guide_.loaded) return {};
  KR_TRY_ASSIGN(SearchStamps stamps, read_search_stamps(db));
  const bool all = !stamps_;
  if (all || stamps.channels != stamps_->channels || !channels_.loaded) {
    channels_.loaded = false;
    KR_TRY_ASSIGN(auto rows, list_channel_names(db));
    KR_TRY_VOID(load(db, channels_, std::move(rows)));
    ++reads_.channels;
  }
  if (all || stamps.films != stamps_->films || !films_.loaded) {
    films_.loaded = false;
    KR_TRY_ASSIGN(auto rows, list_vod_names(db, VodKind::Movie));
    KR_TRY_VOID(load(db, films_, std::move(rows)));
    ++reads_.films;
  }
  if (all || stamps.series != stamps_->series || !series_.loaded) {
    series_.loaded = false;
    KR_TRY_ASSIGN(auto rows, list_vod_names(db, VodKind::Series));
    KR_TRY_VOID(load(db, series_, std::move(rows)));
    ++reads_.series;
  }
  const bool guide_read = all || stamps.guide != stamps_->guide || !guide_.loaded;
  if (guide_read) {
    KR_TRY_VOID(load_guide(db));
    ++reads_.guide;
  }
  KR_TRY_ASSIGN(auto carried_ids, read_carried_guide_ids(db));
  std::vector<bool> carried(guide_.channels.size(), false);
  for (size_t i = 0; i < guide_.channels.size(); ++i) {
    const auto& [playlist, epg_id] = guide_.channels[i];
    const auto it = carried_ids.find(playlist);
    carried[i] = it != carried_ids.end() && it->second.contains(epg_id);
  }
  if (guide_read || carried != guide_.carried) {
    guide_.carried = std::move(carried);
    guide_.shown.clear();
    for (size_t i = 0; i < guide_.items.size(); ++i) {
      if (guide_.carried[guide_.items[i].channel]) guide_.shown.push_back(static_cast<uint32_t>(i));
    }
  }
  stamps_ = std::move(stamps);
  data_version_ = version;
  return {};
}

Status NameIndex::load_guide(Db& db) {
  guide_ = Guide{};
  std::unordered_map<std::string, uint32_t> title_ids;
  std::map<std::pair<int64_t, std::string>, uint32_t> channel_ids;
  uint32_t last_channel = 0;
  KR_TRY_VOID(read_programme_keys(db, now_ms(), [&](const ProgrammeKey& key) {
    auto [title, added] = title_ids.try_emplace(key.title, static_cast<uint32_t>(guide_.folded_titles.size()));
    if (added) guide_.folded_titles.push_back(fold_for_like(key.title));
    // The rows come a guide channel at a time: most need no look-up.
    if (guide_.channels.empty() || guide_.channels[last_channel].first != key.playlist_id ||
        guide_.channels[last_channel].second != key.epg_id) {
      auto [channel, new_channel] = channel_ids.try_emplace(std::pair(key.playlist_id, key.epg_id),
                                                            static_cast<uint32_t>(guide_.channels.size()));
      if (new_channel) guide_.channels.emplace_back(key.playlist_id, key.epg_id);
      last_channel = channel->second;
    }
    const int64_t length = std::max<int64_t>(0, key.stop - key.start);
    guide_.items.push_back(Guide::Item{key.start, key.rowid, title->second,
                                       static_cast<uint32_t>(std::min<int64_t>((length + 999) / 1000, UINT32_MAX)),
                                       last_channel});
  }));
  std::sort(guide_.items.begin(), guide_.items.end(), [](const Guide::Item& a, const Guide::Item& b) {
    return std::tie(a.start, a.channel, a.rowid) < std::tie(b.start, b.channel, b.rowid);
  });
  guide_.loaded = true;
  return {};
}

std::vector<const NameIndex::List::Entry*> NameIndex::matching(const List& list, std::string_view folded_query,
                                                               const SearchFilters& filters, bool channel_flags) const {
  // Per group: left out for this profile (hidden, or adult on a kids profile).
  std::vector<bool> group_out(list.groups.size(), false);
  for (size_t g = 0; g < list.groups.size(); ++g) {
    group_out[g] =
        (filters.kids && list.adult_groups[g]) || (channel_flags && filters.hidden_groups.contains(list.groups[g]));
  }
  std::vector<const List::Entry*> out;
  int64_t last_playlist = 0;
  bool last_enabled = false;
  bool have_last = false;
  for (const List::Entry& e : list.entries) {
    if (!have_last || e.playlist_id != last_playlist) {
      last_playlist = e.playlist_id;
      last_enabled = filters.enabled_positions.contains(e.playlist_id);
      have_last = true;
    }
    if (!last_enabled) continue;
    if (e.group >= 0 && group_out[static_cast<size_t>(e.group)]) continue;
    if (list.name(e).find(folded_query) == std::string_view::npos) continue;
    if (channel_flags && !filters.hidden_channels.empty() && filters.hidden_channels.contains(e.rowid)) continue;
    out.push_back(&e);
  }
  // The list is in the order of the playlists' positions when it was read; a playlist moved since then
  // reorders the matches.
  bool moved = false;
  for (const auto& [id, position] : filters.enabled_positions) {
    auto it = list.positions.find(id);
    if (it == list.positions.end() || it->second != position) moved = true;
  }
  if (moved) {
    const auto position_of = [&](int64_t playlist) { return filters.enabled_positions.at(playlist); };
    std::stable_sort(out.begin(), out.end(), [&](const List::Entry* a, const List::Entry* b) {
      return std::tuple(position_of(a->playlist_id), a->position, a->rowid) <
             std::tuple(position_of(b->playlist_id), b->position, b->rowid);
    });
  }
  return out;
}

Result<NameMatches<Channel>> NameIndex::channels(Db& db, std::string_view query, int64_t profile_id, size_t keep) {
  const std::string folded = fold_for_like(trim(query));
  for (int attempt = 0;; ++attempt) {
    KR_TRY_VOID(renew(db));
    KR_TRY_ASSIGN(SearchFilters filters, read_search_filters(db, profile_id));
    const auto matches = matching(channels_, folded, filters, true);
    const auto shown = favourites_first(matches, filters.favourite_channels, keep);
    KR_TRY_ASSIGN(auto rows, fetch_channels_by_ids(db, row_ids(shown)));
    NameMatches<Channel> out;
    out.total = matches.size();
    const bool stale = std::any_of(rows.begin(), rows.end(), [&](const std::optional<Channel>& c) {
      return !c || !still_matches(c->name, folded);
    });
    // A row changed under the list between two looks at the library: read the list again, once.
    if (stale && attempt == 0) {
      channels_.loaded = false;
      continue;
    }
    for (auto& c : rows) {
      if (c && still_matches(c->name, folded)) out.first.push_back(std::move(*c));
    }
    return out;
  }
}

Result<NameMatches<VodTitle>> NameIndex::titles(Db& db, VodKind kind, std::string_view query, int64_t profile_id,
                                                size_t keep) {
  List& list = kind == VodKind::Movie ? films_ : series_;
  const std::string folded = fold_for_like(trim(query));
  for (int attempt = 0;; ++attempt) {
    KR_TRY_VOID(renew(db));
    KR_TRY_ASSIGN(SearchFilters filters, read_search_filters(db, profile_id));
    const auto matches = matching(list, folded, filters, false);
    std::vector<const List::Entry*> shown(matches.begin(), matches.begin() + std::min(keep, matches.size()));
    KR_TRY_ASSIGN(auto rows, fetch_vod_titles_by_ids(db, kind, row_ids(shown)));
    NameMatches<VodTitle> out;
    out.total = matches.size();
    const bool stale = std::any_of(rows.begin(), rows.end(), [&](const VodTitle& t) {
      return t.playlist_id == 0 || !still_matches(t.name, folded);
    });
    // A row changed under the list between two looks at the library: read the list again, once.
    if (stale && attempt == 0) {
      list.loaded = false;
      continue;
    }
    for (VodTitle& t : rows) {
      if (t.playlist_id != 0 && still_matches(t.name, folded)) out.first.push_back(std::move(t));
    }
    return out;
  }
}

Result<NameMatches<VodTitle>> NameIndex::films(Db& db, std::string_view query, int64_t profile_id, size_t keep) {
  return titles(db, VodKind::Movie, query, profile_id, keep);
}

Result<NameMatches<SeriesTitle>> NameIndex::series(Db& db, std::string_view query, int64_t profile_id, size_t keep) {
  KR_TRY_ASSIGN(auto found, titles(db, VodKind::Series, query, profile_id, keep));
  NameMatches<SeriesTitle> out;
  out.total = found.total;
  for (const VodTitle& t : found.first) out.first.push_back(to_series_title(t));
  return out;
}

Result<std::vector<ProgrammeHit>> NameIndex::programmes(Db& db, std::string_view query, int64_t now, uint32_t count,
                                                        int64_t profile_id) {
  KR_TRY_VOID(renew(db));
  std::vector<ProgrammeHit> hits;
  const std::string folded = fold_for_like(trim(query));
  std::vector<bool> matched(guide_.folded_titles.size());
  bool any = false;
  for (size_t i = 0; i < matched.size(); ++i) {
    matched[i] = guide_.folded_titles[i].find(folded) != std::string::npos;
    any = any || matched[i];
  }
  if (!any || count == 0) return hits;
  const std::string pattern = like_contains(trim(query));
  // The candidates go to the library in batches in start order; a batch never splits one start, so the hits
  // of each batch come after those of the batch before, and the first `count` hits are the guide search's.
  std::vector<ProgrammeRef> batch;
  size_t batch_size = 128;
  const auto flush = [&]() -> Status {
    KR_TRY_ASSIGN(auto found, programme_hits_by_ids(db, batch, pattern, now, count - static_cast<uint32_t>(hits.size()),
                                                    profile_id));
    for (ProgrammeHit& hit : found) {
      if (hits.size() == count) break;
      hits.push_back(std::move(hit));
    }
    batch.clear();
    batch_size *= 4;
    return {};
  };
  // A programme no channel shows cannot be a hit: only the shown ones are walked, and the library is not
  // asked about the others.
  const auto& items = guide_.items;
  const auto& shown = guide_.shown;
  for (size_t i = 0; i < shown.size() && hits.size() < count; ++i) {
    const Guide::Item& item = items[shown[i]];
    if (!matched[item.title] || item.start + static_cast<int64_t>(item.length_s) * 1000 <= now) continue;
    batch.push_back(ProgrammeRef{guide_.channels[item.channel].first, item.rowid});
    const bool start_ends = i + 1 == shown.size() || items[shown[i + 1]].start != item.start;
    if (batch.size() >= batch_size && start_ends) KR_TRY_VOID(flush());
  }
  if (!batch.empty() && hits.size() < count) KR_TRY_VOID(flush());
  return hits;
}

}  // namespace kr
