#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/channels.h"
#include "db/database.h"

namespace kr {

// Mark kinds as stored. The store accepts any kind text; these are the ones the program writes.
inline constexpr std::string_view kMarkChannel = "CHANNEL";
inline constexpr std::string_view kMarkGroup = "GROUP";
inline constexpr std::string_view kMarkMovie = "MOVIE";
inline constexpr std::string_view kMarkSeries = "SERIES";
inline constexpr std::string_view kMarkEpisode = "EPISODE";

struct HistoryEntry {
  int64_t profile_id = 0;
  std::string kind;
  std::string ref;
  std::string title;
  int64_t last_watched_at = 0;
  int64_t position_ms = 0;
  int64_t duration_ms = 0;
  int64_t total_watch_ms = 0;
  bool operator==(const HistoryEntry&) const = default;
};

struct HiddenItem {
  std::string kind;
  std::string ref;
  std::string name;  // a channel's current name, else the ref
  bool operator==(const HiddenItem&) const = default;
};

struct WatchPosition {
  int64_t position_ms = 0;
  int64_t duration_ms = 0;
  bool operator==(const WatchPosition&) const = default;
};

// Favourites
Result<bool> is_favorite(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref);
// True when the item is a favourite afterwards; new favourites go last.
Result<bool> toggle_favorite(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref);
Result<std::vector<std::string>> list_favorite_refs(Db& db, int64_t profile_id, std::string_view kind);
// Swaps the favourite with the one `offset` places away and renumbers the list 0..n-1.
// An unknown ref or a target outside the list changes nothing.
Status move_favorite(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref, int32_t offset);

// History
// Replaces title, time, position and duration; adds `watched_ms` to the total.
Status save_history(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref, std::string_view title,
                    int64_t position_ms, int64_t duration_ms, int64_t watched_ms);
Result<std::optional<int64_t>> get_last_watched_at(Db& db, int64_t profile_id, std::string_view kind,
                                                   std::string_view ref);
Result<std::optional<WatchPosition>> get_watch_position(Db& db, int64_t profile_id, std::string_view kind,
                                                        std::string_view ref);
// Every history entry of one kind for the profile, by reference: one read for a whole grid.
Result<std::unordered_map<std::string, WatchPosition>> list_watch_positions(Db& db, int64_t profile_id,
                                                                            std::string_view kind);
Result<std::vector<std::string>> recent_channel_refs(Db& db, int64_t profile_id, uint32_t limit);
// Every profile's whole history, in no order: what a backup and a sync carry.
Result<std::vector<HistoryEntry>> list_all_history(Db& db);
Status delete_history(Db& db, int64_t profile_id);

// Flags
// A switch given as none keeps its stored value; a row with both switches off is removed.
Status set_flag(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref, std::optional<bool> hidden,
                std::optional<bool> locked);
// `locked` picks the switch: false for hidden, true for locked.
Result<std::unordered_set<std::string>> list_flagged_refs(Db& db, int64_t profile_id, std::string_view kind,
                                                          bool locked);
// Hidden groups first, then hidden channels, each by displayed name.
Result<std::vector<HiddenItem>> list_hidden_items(Db& db, int64_t profile_id);
// Locked by its own flag, its group's flag, or an adult group on a kids profile.
Result<bool> is_channel_locked(Db& db, int64_t profile_id, const Channel& channel);

}  // namespace kr
