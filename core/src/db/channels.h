#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/batched_insert.h"
#include "db/database.h"
#include "db/guide_match.h"
#include "db/paced_write.h"

namespace kr {

// The catch-up scheme of a channel, stored as its upper-case text.
enum class CatchupMode { Default, Append, Shift, Flussonic, Xtream, Stalker };

std::string_view catchup_mode_text(CatchupMode mode);
// Exact text only (letter case included); anything else is none.
std::optional<CatchupMode> parse_catchup_mode(std::string_view text);

// No provider keeps an archive for longer: a larger count of days is a placeholder for "all of it".
inline constexpr uint32_t kMaxCatchupDays = 365;

struct Catchup {
  CatchupMode mode = CatchupMode::Default;
  uint32_t days = 1;
  std::optional<std::string> source;
  bool operator==(const Catchup&) const = default;
};

struct Channel {
  int64_t playlist_id = 0;
  std::string source_key;
  std::string name;
  std::optional<uint32_t> number;
  std::optional<std::string> group_name;
  std::optional<std::string> logo;
  std::string stream_url;  // stored stream reference, never credentials
  std::optional<std::string> tvg_id;
  uint32_t position = 0;
  std::optional<std::string> epg_id;  // matched guide id
  std::optional<Catchup> catchup;     // all or nothing
  bool operator==(const Channel&) const = default;
};

// "<playlist id>:<source key>": the key by which marks and lists point to a channel.
std::string channel_ref(int64_t playlist_id, std::string_view source_key);
std::string channel_ref(const Channel& channel);

struct ChannelRef {
  int64_t playlist_id = 0;
  std::string source_key;
  bool operator==(const ChannelRef&) const = default;
};
// Splits at the first colon; the part before must be a signed 64-bit decimal.
std::optional<ChannelRef> parse_channel_ref(std::string_view ref);

// The thirteen channel columns under the alias c, in the order read_channel_row expects.
inline constexpr std::string_view kChannelColumns =
    "c.playlist_id, c.source_key, c.name, c.number, c.group_name, c.logo, c.stream_url, c.tvg_id, c.position, "
    "c.epg_id, c.catchup_mode, c.catchup_days, c.catchup_source";
inline constexpr int kChannelColumnCount = 13;

// Reads the thirteen channel columns starting at column `first`.
Result<Channel> read_channel_row(sql::Statement& st, int first = 0);

// Leaves out channels the profile (?3) has hidden, by channel or by group, and adult
// groups on a kids profile. Expects the channel table under the alias c.
//
// A hidden channel is found by joining its flag to the channel it names (the reference
// equality decides; the key terms before it are implied by it and let the join use the
// primary key), so the list compares row ids instead of building a reference per row. The
// adult test runs once per distinct group name (the LIMIT keeps it out of the DISTINCT scan)
// rather than once per channel, and only on a kids profile: in a selected column SQLite builds the
// adult groups' list even when the AND before it is false, and a CASE does not.
inline constexpr std::string_view kChannelVisibilityFilter =
    "c.rowid NOT IN (SELECT hc.rowid FROM flags x JOIN channels hc ON hc.playlist_id = "
    "CAST(substr(x.ref, 1, instr(x.ref, ':') - 1) AS INTEGER) AND hc.source_key = substr(x.ref, instr(x.ref, ':') + 1) "
    "WHERE x.profile_id = ?3 AND x.hidden = 1 AND x.kind = 'CHANNEL' AND hc.playlist_id || ':' || hc.source_key = "
    "x.ref) "
    "AND (c.group_name IS NULL OR c.group_name NOT IN (SELECT x.ref FROM flags x WHERE x.profile_id = ?3 AND "
    "x.hidden = 1 AND x.kind = 'GROUP')) "
    "AND NOT CASE WHEN COALESCE((SELECT is_kids FROM profiles WHERE id = ?3), 0) = 1 THEN c.group_name IS NOT NULL "
    "AND c.group_name IN (SELECT g FROM (SELECT DISTINCT group_name AS g FROM channels LIMIT -1) WHERE kr_adult(g)) "
    "ELSE 0 END";

// Which channels a list shows.
struct ChannelView {
  enum class Kind { All, Favorites, Group };
  Kind kind = Kind::All;
  std::string group_name;  // for Kind::Group

  static ChannelView all() { return {Kind::All, {}}; }
  static ChannelView favorites() { return {Kind::Favorites, {}}; }
  static ChannelView group(std::string name) { return {Kind::Group, std::move(name)}; }
};

struct ChannelGroup {
  std::string name;
  uint32_t count = 0;
  bool operator==(const ChannelGroup&) const = default;
};

// Replaces a playlist's channels, stamps the playlist and matches the new rows to its
// guide, all in one transaction.
Status replace_channels(Db& db, int64_t playlist_id, std::span<const Channel> channels);

// A playlist's large channel list written as the rows arrive, in the transactions of a PacedWrite
// that other fills may share; finish() stamps and matches as replace_channels does. The first fill
// (the playlist has no channels yet) writes the shown rows, in the lasting generation; a staged one
// writes the next generation, matched to the guide as it goes, but for the rows it finds unchanged,
// which it leaves where they are (see LastingRows), and finish() shows it in one short transaction;
// remove_old() then removes the old rows, which readers no longer see. After a failure, take_back()
// removes what was written.
class ChannelFill {
 public:
  static Result<ChannelFill> prepare(Db& db, int64_t playlist_id);
  static Result<ChannelFill> prepare_staged(Db& db, int64_t playlist_id);
  Status add(PacedWrite& paced, std::span<const Channel> channels);
  Status finish(PacedWrite& paced);
  // After finish(): the rows of the generations no longer shown (none for a first fill). Left
  // undone, the next refresh removes them before it writes.
  Status remove_old();
  Status take_back();

 private:
  ChannelFill(Db& db, int64_t playlist_id, BatchedInsert insert, int64_t shown, int64_t generation)
      : db_(db),
        playlist_id_(playlist_id),
        insert_(std::move(insert)),
        shown_generation_(shown),
        generation_(generation) {}
  // A staged fill's row: written under the next generation, or left where it is when the row shown for its key holds
  // the same values.
  Status write_or_keep(const Channel& c);

  Db& db_;
  int64_t playlist_id_;
  BatchedInsert insert_;
  int64_t shown_generation_;
  int64_t generation_;
  // For a staged fill.
  struct Staged {
    GuideMatcher matcher;
    std::unordered_map<std::string, std::string> overrides;  // source key -> the manual guide choice
    LastingRows lasting;
    std::optional<sql::Statement> lookup;  // none when no row can be kept
  };
  std::optional<Staged> staged_;
  std::vector<std::optional<std::string>> matches_;  // a staged fill's guide matches of the rows being written
  bool shown_ = false;
};

Result<std::vector<Channel>> list_channels(Db& db, const ChannelView& view, std::optional<std::string_view> search,
                                           int64_t profile_id);

// The shown channels among the whole list's first `count` places, read without the rest of the
// list, or none when the table does not hold those places first (then only list_channels can
// tell them). Lets a long list show its first screenful before it is read whole.
Result<std::optional<std::vector<Channel>>> list_first_channels(Db& db, int64_t profile_id, uint32_t count);

Result<std::vector<ChannelGroup>> list_channel_groups(Db& db, int64_t profile_id);

// A malformed reference is none, not an error. The playlist's enabled switch is ignored.
Result<std::optional<Channel>> find_channel_by_ref(Db& db, std::string_view ref);

}  // namespace kr
