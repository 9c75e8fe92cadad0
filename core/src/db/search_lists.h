#pragma once
// The statements behind the search worker's name lists: the names it keeps in memory, the stamps that tell
// it when to read them again, the profile's small filter tables, and the rows of the matches it found.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/channels.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/vod.h"

namespace kr {

// One channel, film or series as the name lists keep it; `group` is the group name or the category.
struct NameRow {
  int64_t rowid = 0;
  int64_t playlist_id = 0;
  int64_t position = 0;
  std::string name;
  std::optional<std::string> group;
};

Result<std::vector<NameRow>> list_channel_names(Db& db);
Result<std::vector<NameRow>> list_vod_names(Db& db, VodKind kind);
// Every programme not over at `now`, as the search keeps it: its row id in its playlist's guide table, playlist, guide
// id, start, stop and title. The texts are the row's own, valid only during the call.
struct ProgrammeKey {
  int64_t rowid = 0;
  int64_t playlist_id = 0;
  int64_t start = 0;
  int64_t stop = 0;
  std::string_view epg_id;
  std::string_view title;
};
Status read_programme_keys(Db& db, int64_t now, const std::function<void(const ProgrammeKey&)>& each);
// At least as many as the rows of the guides shown, found without reading them (a guide's span of row ids).
Result<uint64_t> programme_rows_bound(Db& db);
// The hits of these programmes, one per channel that shows each, for those still not over and whose title is
// LIKE `pattern`: in the order of the guide search (start, then the playlist's and the channel's position), at
// most `count`.
// A programme as the search names it: row ids repeat across playlists, whose guides have tables of their own.
struct ProgrammeRef {
  int64_t playlist_id = 0;
  int64_t rowid = 0;
};
Result<std::vector<ProgrammeHit>> programme_hits_by_ids(Db& db, std::span<const ProgrammeRef> ids,
                                                        std::string_view pattern, int64_t now, uint32_t count,
                                                        int64_t profile_id);

// The guide ids the channels of each enabled playlist carry, in any generation, each with the row ids of those
// channels: a programme whose guide id none carries has no hit.
using CarriedGuideIds = std::unordered_map<int64_t, std::unordered_map<std::string, std::vector<int64_t>>>;
Result<CarriedGuideIds> read_carried_guide_ids(Db& db);

// A hit as the search chose it from its names: a programme by its row id in its playlist's guide table and a
// channel by its row id.
struct HitRef {
  int64_t playlist_id = 0;
  int64_t programme = 0;
  int64_t channel = 0;
};
// The rows of these hits in one state of the library, in the order given: the programme while it is not over at
// `now` and its title is LIKE `pattern`, the channel while it is stored in its playlist's generation; either
// is empty otherwise.
struct HitRows {
  std::optional<Programme> programme;
  std::optional<Channel> channel;
};
Result<std::vector<HitRows>> read_hit_rows(Db& db, std::span<const HitRef> hits, std::string_view pattern, int64_t now);

// Changes whenever another connection has committed since this one last asked.
Result<int64_t> read_data_version(Db& db);

// What each list depends on; a list whose stamp changed is read again. The playlists' update times are part
// of each, so a playlist imported again with as many rows as before still counts as changed.
struct SearchStamps {
  std::string channels;
  std::string films;
  std::string series;
  std::string guide;
  bool operator==(const SearchStamps&) const = default;
};
Result<SearchStamps> read_search_stamps(Db& db);

// The profile's side of a search, read for every search (these tables are small).
struct SearchFilters {
  std::unordered_map<int64_t, int64_t> enabled_positions;  // enabled playlist id → its position
  std::unordered_set<int64_t> hidden_channels;             // channel row ids
  std::unordered_set<std::string> hidden_groups;
  std::unordered_set<int64_t> favourite_channels;  // channel row ids
  bool kids = false;
};
Result<SearchFilters> read_search_filters(Db& db, int64_t profile_id);
// Every playlist's position, enabled or not.
Result<std::unordered_map<int64_t, int64_t>> playlist_positions(Db& db);

// The channels of these row ids in the order given; an id no longer stored gives none.
Result<std::vector<std::optional<Channel>>> fetch_channels_by_ids(Db& db, std::span<const int64_t> ids);

}  // namespace kr
