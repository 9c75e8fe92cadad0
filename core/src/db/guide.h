#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/channels.h"
#include "db/database.h"

namespace kr {

// One guide programme. Times are Unix ms; epg_id is the lower-case guide id of its channel.
struct Programme {
  std::string epg_id;
  int64_t start = 0;
  int64_t stop = 0;
  std::string title;
  std::optional<std::string> sub_title;
  std::optional<std::string> description;
  std::optional<std::string> category;
  bool operator==(const Programme&) const = default;
};

// Reads the seven programme columns, epg_id to category in the order above, starting at column `first`.
Result<Programme> read_programme(sql::Statement& st, int first = 0);

// A programme found by the search, with the channel that shows it.
struct ProgrammeHit {
  Channel channel;
  Programme programme;
  bool operator==(const ProgrammeHit&) const = default;
};

// (current, next). Either may be absent.
using NowNext = std::pair<std::optional<Programme>, std::optional<Programme>>;

// Each playlist's guide lives in a table of its own, which a refresh replaces whole (see import_xmltv):
// rows of different playlists never share a table, so a row id names a programme only with its playlist.
std::string guide_table(int64_t playlist_id);
// Whether the library has a table of that name (a guide table, shown or a refresh's).
Result<bool> table_exists(Db& db, std::string_view table);
// The statements that create an empty guide table `table` for the playlist's guide of `generation`: its
// indexes are named by the playlist and the generation, so that a table a refresh writes beside the shown one
// has its own and keeps them when it takes the shown one's name.
std::string guide_table_definition(std::string_view table, int64_t playlist_id, int64_t generation);
// Creates the playlist's guide table, empty, unless it has one.
Status create_guide_table(Db& db, int64_t playlist_id);
// The playlists that have a guide table, by id (a playlist whose guide never landed has none).
Result<std::vector<int64_t>> playlists_with_guide_tables(Db& db);
// Drops the playlist's guide tables, the shown one and any a refresh left, in the caller's transaction.
Status drop_guide_tables(Db& db, int64_t playlist_id);

// While it lives, the pages that dropped guide tables free are not overwritten: they held public listings, and
// overwriting them writes the whole guide again. A table of a million programmes then goes in tens of
// milliseconds instead of a second. Other deletes (a playlist's own rows) want the connection's own setting back
// first.
class QuickDrops {
 public:
  explicit QuickDrops(Db& db);
  ~QuickDrops();
  QuickDrops(const QuickDrops&) = delete;
  QuickDrops& operator=(const QuickDrops&) = delete;

 private:
  Db& db_;
  std::optional<int64_t> secure_delete_;
};

// Every programme of the guide id that overlaps [window_start, window_end), earliest first.
Result<std::vector<Programme>> list_programmes_between(Db& db, int64_t playlist_id, std::string_view epg_id,
                                                       int64_t window_start, int64_t window_end);

// The programme on air at `now` and the one after it; without something on air, the next
// one as the second. A channel without a matched guide id gives (none, none) unread.
Result<NowNext> now_next_programmes(Db& db, const Channel& channel, int64_t now);

// Programmes not yet ended whose title contains the text, on channels of enabled playlists
// the profile may see: earliest start first, each programme once, at most `count`.
Result<std::vector<ProgrammeHit>> query_channels(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                 int64_t profile_id);

// The same programmes, one hit per channel that shows them (a programme on two channels is listed twice).
Result<std::vector<ProgrammeHit>> search_guide_programmes(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                          int64_t profile_id);

// The programmes of the playlist's guide as readers see it.
Result<uint64_t> count_guide_programmes(Db& db, int64_t playlist_id);

// Throws away the programmes of every playlist; guide channels and matches stay.
Status clear_programmes(Db& db);

Result<std::optional<std::string>> get_epg_url(Db& db, int64_t playlist_id);
// The link the person set (none clears it and lets the playlist's header name one again).
Status set_epg_url(Db& db, int64_t playlist_id, const std::optional<std::string>& url);
// The link a playlist's header names: stored unless the person set one.
Status set_header_epg_url(Db& db, int64_t playlist_id, const std::optional<std::string>& url);
Status set_epg_error(Db& db, int64_t playlist_id, const std::optional<std::string>& error);

}  // namespace kr
