#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/database.h"

namespace kr {

// The normalised name used to tie channel names to guide display names; may be empty.
std::string guide_name_key(std::string_view name);

// Recomputes channels.epg_id for every channel of the playlist: playlist guide id, then
// name key, then the user's overrides. Joins the caller's transaction when there is one,
// otherwise runs in its own. Gives the number of matched channels afterwards.
Result<uint32_t> match_guide_channels(Db& db, int64_t playlist_id);

// The guide match of channels about to be written, worked out as match_guide_channels would for
// them (its guide id, then its name key) from the playlist's guide read once; the manual choices
// are not in it.
class GuideMatcher {
 public:
  static Result<GuideMatcher> load(Db& db, int64_t playlist_id);
  // One guide channel more, for a guide not stored yet.
  void add(std::string epg_id, std::string name_key);
  std::optional<std::string> match(std::string_view name, const std::optional<std::string>& tvg_id) const;

 private:
  std::unordered_set<std::string> ids_;
  std::unordered_map<std::string, std::string> by_key_;
};

// The match of the playlist's shown channels against a guide about to be stored (with the manual choices),
// worked out before the write lock from one snapshot. `apply`, in the transaction that stores that guide's
// channels, writes only the channels whose match changes, after checking that the channel list and the manual
// choices are as the plan read them; when they are not, it matches the whole playlist there instead. Either
// way the channels end as match_guide_channels leaves them. Gives the number of matched channels.
class GuideMatchPlan {
 public:
  static Result<GuideMatchPlan> work_out(Db& db, int64_t playlist_id, const GuideMatcher& guide);
  Result<uint32_t> apply(Db& db) const;
  // The channels whose match the plan changes.
  size_t changes() const { return changes_.size(); }

  // Before the switch, in the caller's transaction: writes the changes from `next` on, each only where the row is as
  // the plan read it, until `enough()` says so after one. Gives the first change not written; `stale` says a row was
  // found otherwise, and then nothing more is written.
  Result<size_t> write_ahead(Db& db, size_t next, const std::function<bool()>& enough, bool& stale) const;
  // Takes back the changes [next, end) written ahead, in the caller's transaction, each where the row still holds it,
  // until `enough()` says so after one. Gives the first change not taken back.
  Result<size_t> take_back_ahead(Db& db, size_t next, size_t end, const std::function<bool()>& enough) const;
  // Whether the channel list and the manual choices are as the plan read them.
  Result<bool> still_current(Db& db) const;

  // What the plan relies on that a change of the channel list or of a manual choice moves.
  struct Stamp {
    int64_t channel_generation = 0;
    std::optional<int64_t> updated;
    std::vector<std::pair<std::string, std::string>> overrides;  // (source key, guide id), by source key
    bool operator==(const Stamp&) const = default;
  };

 private:
  struct Change {
    int64_t row = 0;
    std::string name;
    std::optional<std::string> tvg_id;
    std::optional<std::string> from;
    std::optional<std::string> to;
  };
  int64_t playlist_id_ = 0;
  Stamp stamp_;
  std::vector<Change> changes_;  // by row
};

// Applies the playlist's manual guide choices to its shown channels; runs in the caller's transaction.
Status apply_guide_overrides(Db& db, int64_t playlist_id);

Result<uint32_t> count_matched_channels(Db& db, int64_t playlist_id);
// The matched channels that have at least one programme of the guide readers see: what the guide shows.
Result<uint32_t> count_channels_with_programmes(Db& db, int64_t playlist_id);

Result<std::optional<std::string>> get_guide_override(Db& db, int64_t playlist_id, std::string_view source_key);

// With a guide id: stores the choice and applies it to the channel at once. Without one:
// removes the choice and re-matches the whole playlist, in one transaction.
Status set_guide_override(Db& db, int64_t playlist_id, std::string_view source_key,
                          const std::optional<std::string>& epg_id);

// Guide ids of the playlist whose id or name key contains the text, ascending, at most `limit`.
Result<std::vector<std::string>> search_guide_channels(Db& db, int64_t playlist_id, std::string_view text,
                                                       uint32_t limit);

}  // namespace kr
