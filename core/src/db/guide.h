#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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

// A hit with the search's order of hits: its programme's start, its playlist's position, its channel's.
struct OrderedProgrammeHit {
  std::tuple<int64_t, int64_t, int64_t> order;
  ProgrammeHit hit;
};
// Reads every row of `st` as a hit: the channel columns, the programme columns, the playlist's and the channel's
// positions.
Status read_ordered_programme_hits(sql::Statement& st, std::vector<OrderedProgrammeHit>& out);
// The hits of several statements (each guide's few) in the search's order, at most `count`.
void order_programme_hits(std::vector<OrderedProgrammeHit>& hits, size_t count);

// (current, next). Either may be absent.
using NowNext = std::pair<std::optional<Programme>, std::optional<Programme>>;

// Each playlist's shown guide lives in a database file of its own in the guides folder beside the library, one file
// per generation, which an import writes whole before the playlist's row names it (guide_file). A library made
// before guide files keeps a playlist's guide in a table of its own (guide_table) until the next update writes a
// file; readers read whichever the playlist has. Rows of different playlists never share a table, so a row id
// names a programme only with its playlist.
std::string guide_table(int64_t playlist_id);
// Whether the library has a table of that name.
Result<bool> table_exists(Db& db, std::string_view table);
// The statements that create an empty guide table `table` in the library (a guide from before guide files): its
// indexes are named by the playlist and the generation.
std::string guide_table_definition(std::string_view table, int64_t playlist_id, int64_t generation);

// The guide files' folder: "guides" beside the library file.
Result<std::filesystem::path> guides_folder(Db& db);
// The file of the playlist's guide of `generation`, and whether a name is one of those.
std::string guide_file_name(int64_t playlist_id, int64_t generation);
bool is_guide_file_name(std::string_view name);
// The statements that create a guide file's empty programmes table and its indexes.
std::string guide_file_definition();
// The table that holds the playlist's shown guide, for a statement on `db`: its file's, attached to the connection
// (the connection attaches a few at a time), or the library's own table of a guide from before guide files. None
// when the playlist shows no guide.
Result<std::optional<std::string>> shown_guide_table(Db& db, int64_t playlist_id);
// Attaches the guide file `file` under `schema`, on a connection that reads URI names (open_database's do). A file
// that is not there (removed by another connection) is not made again: gives false.
Result<bool> attach_guide_file(Db& db, const std::filesystem::path& file, std::string_view schema);
// How many guide files one connection has attached at most (SQLite attaches ten databases, the import's staging
// among them): a statement reads at most this many guides.
inline constexpr size_t kGuidesAttachedAtOnce = 7;
// Gives a new, empty guide file to a playlist that shows no guide, named by its row (tests and fixtures write
// their programmes into it through shown_guide_table).
Status create_guide_file(Db& db, int64_t playlist_id);
// The playlists that show a guide (a file or a table of their own), by id.
Result<std::vector<int64_t>> playlists_with_guides(Db& db);
// The guide files the library names, as paths.
Result<std::vector<std::filesystem::path>> named_guide_files(Db& db);
// Removes those of `files` that the library no longer names (after a playlist or its guide went). Best effort: one
// left is removed at the next start.
void remove_unnamed_guide_files(Db& db, const std::vector<std::filesystem::path>& files);
// Drops the playlist's guide tables of the library (from before guide files), the shown one and any a refresh
// left, in the caller's transaction; its guide file goes with its row (remove_unnamed_guide_files).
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

// Throws away the programmes of every playlist; guide channels and matches stay. A guide file an import is writing
// stays with it: the import replaces the guide anyway.
Status clear_programmes(Db& db);

Result<std::optional<std::string>> get_epg_url(Db& db, int64_t playlist_id);
// The link the person set (none clears it and lets the playlist's header name one again).
Status set_epg_url(Db& db, int64_t playlist_id, const std::optional<std::string>& url);
// The link a playlist's header names: stored unless the person set one.
Status set_header_epg_url(Db& db, int64_t playlist_id, const std::optional<std::string>& url);
Status set_epg_error(Db& db, int64_t playlist_id, const std::optional<std::string>& error);

}  // namespace kr
