/*
 * Keeps the playlists table: rows are added, ordered, edited and removed, counted against their
 * content, and tracked through an update. Single-column edits go through update_one and counts
 * through count_u32, while reordering and removal open a transaction of their own. An update moves
 * lists_pending from 1 to 2 and then to 0, and list_unfinished_playlists finds the enabled rows
 * still at 1 or 2. Content rows count only when their generation is -1 or the one their playlist
 * names as current, so rows of another generation can sit in the tables without showing in a
 * total.
 */
#include "db/playlists.h"

#include <filesystem>

#include "base/clock.h"
#include "base/text.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/write_transaction.h"

namespace kr {

std::string_view playlist_kind_text(PlaylistKind kind) {
  for (const PlaylistKindRow& row : kPlaylistKinds)
    if (row.kind == kind) return row.text;
  return kPlaylistKinds[0].text;
}

// The comparison is exact, case included: "XTREAM" gives Xtream, while "xtream" matches no row and
// falls through to M3U.
PlaylistKind playlist_kind_from_text(std::string_view text) {
  for (const PlaylistKindRow& row : kPlaylistKinds)
    if (row.text == text) return row.kind;
  return kPlaylistKinds[0].kind;
}

namespace {

// The numbers are column positions in the SELECT of list_playlists. A column added or moved there
// has to be changed here too, or a value lands in the wrong field.
Result<Playlist> read_playlist(sql::Statement& st) {
  Playlist p;
  KR_TRY_ASSIGN(p.id, st.column_int64(0));
  KR_TRY_ASSIGN(p.name, st.column_text(1));
  KR_TRY_ASSIGN(std::string kind, st.column_text(2));
  p.kind = playlist_kind_from_text(kind);
  KR_TRY_ASSIGN(p.url, st.column_text(3));
  KR_TRY_ASSIGN(p.username, st.column_opt_text(4));
  KR_TRY_ASSIGN(p.enabled, st.column_bool(5));
  KR_TRY_ASSIGN(p.last_updated, st.column_opt_int64(6));
  KR_TRY_ASSIGN(p.last_error, st.column_opt_text(7));
  KR_TRY_ASSIGN(p.server_timezone, st.column_opt_text(8));
  KR_TRY_ASSIGN(p.time_offset_minutes, st.column_int32(9));
  KR_TRY_ASSIGN(p.guide_link_error, st.column_opt_text(10));
  return p;
}

// The SQL may name ?1 several times, since one bind fills them all. Without an id nothing is
// bound, which suits only SQL that has no parameter.
Result<uint32_t> count_u32(Db& db, const char* sql, std::optional<int64_t> id) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  if (id) st.bind(1, *id);
  return sql::scalar<uint32_t>(st);
}

// The SQL must use ?1 for the id and ?2 for the value, as they are bound in that order. An id
// without a row changes nothing, which SQLite does not treat as an error.
Status update_one(Db& db, const char* sql, int64_t id, const auto& value) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  return st.bind_all(id, value).run();
}

}  // namespace

Result<int64_t> add_playlist(Db& db, std::string_view name, PlaylistKind kind, std::string_view url,
                             const std::optional<std::string>& username) {
  int64_t position = 0;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT COUNT(*) FROM playlists"));
    KR_TRY_ASSIGN(const int64_t count, sql::scalar<int64_t>(st));
    // Checked before the insert: at 9,999 rows one more goes in, at 10,000 it is refused.
    if (count >= static_cast<int64_t>(kMaxPlaylists))
      return fail(
          CoreError::message("The library already has 10,000 playlists, the most it keeps. Remove one to "
                             "add another."));
  }
  {
    // One past the highest position, not the count, because removals leave gaps: positions 0, 1
    // and 4 give 5, where the count of 3 could later collide with 4. An empty table gives -1 + 1 =
    // 0.
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT COALESCE(MAX(position), -1) + 1 FROM playlists"));
    KR_TRY_ASSIGN(position, sql::scalar<int64_t>(st));
  }
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO playlists(name, kind, url, username, position) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5)"));
  KR_TRY_VOID(st.bind_all(name, playlist_kind_text(kind), url, username, position).run());
  // SQLite keeps this id per connection, so it is read before anything else is inserted on it.
  return db.last_insert_rowid();
}

Result<std::vector<Playlist>> list_playlists(Db& db) {
  // The CASE has no ELSE, so epg_error reads as NULL unless epg_url_by_hand is set. Ordering by id
  // as well keeps the order stable when two positions are equal.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT id, name, kind, url, username, enabled, last_updated, last_error, "
                                    "server_timezone, time_offset_minutes, CASE WHEN epg_url_by_hand <> 0 THEN "
                                    "epg_error END FROM playlists ORDER BY position, id"));
  return sql::collect<Playlist>(st, read_playlist);
}

// Swaps the playlist with the one `offset` places away; those between stay put. With ids 7, 8, 9,
// moving 7 by 2 gives 9, 8, 7. An unknown id or a target past either end succeeds without a write.
Status reorder_playlist(Db& db, int64_t id, int32_t offset) {
  std::vector<int64_t> ids;
  {
    KR_TRY_ASSIGN(auto all, list_playlists(db));
    for (const auto& p : all) ids.push_back(p.id);
  }
  size_t j = 0;
  while (j < ids.size() && ids[j] != id) ++j;
  if (j == ids.size()) return {};
  // Signed arithmetic lets a move above the top show as negative: index 0 with offset -1 gives -1,
  // which the next check catches, where size_t would wrap to a huge index.
  const int64_t target = static_cast<int64_t>(j) + offset;
  if (target < 0 || target >= static_cast<int64_t>(ids.size())) return {};
  std::swap(ids[j], ids[static_cast<size_t>(target)]);
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  // Every row gets its index as position, not just the swapped pair. This closes gaps and
  // separates equal positions, which exchanging two stored values would not do.
  for (size_t i = 0; i < ids.size(); ++i) {
    KR_TRY_VOID(update_one(db, "UPDATE playlists SET position = ?2 WHERE id = ?1", ids[i], static_cast<int64_t>(i)));
  }
  return tx.commit();
}

Status remove_playlist(Db& db, int64_t id) {
  // The guide's tables and file go with the playlist's row: a playlist added later may be given its id.
  std::vector<std::filesystem::path> files;
  {
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
    // Taken before the tables and the row go, for the file removal after the commit.
    KR_TRY_ASSIGN(files, named_guide_files(db));
    {
      QuickDrops quick(db);
      KR_TRY_VOID(drop_guide_tables(db, id));
    }
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM playlists WHERE id = ?1"));
    KR_TRY_VOID(st.bind(1, id).run());
    KR_TRY_VOID(tx.commit());
  }
  // Files cannot be rolled back as rows can, so they go only after the commit. A failure above
  // returns before any file is touched.
  remove_unnamed_guide_files(db, files);
  return {};
}

// The name is trimmed here; the user name and link setters pass their text on as given.
Status set_playlist_name(Db& db, int64_t id, std::string_view name) {
  return update_one(db, "UPDATE playlists SET name = ?2 WHERE id = ?1", id, trim(name));
}

Status set_playlist_username(Db& db, int64_t id, std::string_view username) {
  return update_one(db, "UPDATE playlists SET username = ?2 WHERE id = ?1", id, username);
}

Status set_playlist_url(Db& db, int64_t id, std::string_view url) {
  return update_one(db, "UPDATE playlists SET url = ?2 WHERE id = ?1", id, url);
}

Status erase_playlist_url(Db& db, int64_t id, std::string_view was, std::string_view url) {
  std::optional<int64_t> before;
  // A setting that cannot be read does not stop the erasure; `before` then stays empty and nothing
  // is put back below.
  if (auto st = db.prepare("PRAGMA secure_delete")) {
    if (auto v = sql::scalar<int64_t>(*st)) before = *v;
  }
  // Has to be on before the UPDATE, because SQLite zeroes freed content at the moment it is freed.
  // Failing to turn it on ends the call with the link unchanged.
  KR_TRY_VOID(db.exec("PRAGMA secure_delete = ON"));
  Status changed = [&]() -> Status {
    // The match on the old link means that a link changed in the meantime is left as it is.
    KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET url = ?3 WHERE id = ?1 AND url = ?2"));
    return st.bind_all(id, was, url).run();
  }();
  if (before) (void)db.exec(("PRAGMA secure_delete = " + std::to_string(*before)).c_str());
  KR_TRY_VOID(changed);
  // The page with the old text is still in the file until the log is copied back over it.
  return_log_space(db);
  return {};
}

Status set_playlist_enabled(Db& db, int64_t id, bool enabled) {
  return update_one(db, "UPDATE playlists SET enabled = ?2 WHERE id = ?1", id, enabled);
}

Status set_playlist_offset_minutes(Db& db, int64_t id, int32_t minutes) {
  return update_one(db, "UPDATE playlists SET time_offset_minutes = ?2 WHERE id = ?1", id, minutes);
}

// Leaves lists_pending alone, so a playlist whose update failed midway still counts as unfinished.
// The message stays until it is overwritten or mark_playlist_updated clears it.
Status set_playlist_error(Db& db, int64_t id, std::string_view message) {
  return update_one(db, "UPDATE playlists SET last_error = ?2 WHERE id = ?1", id, message);
}

Status set_playlist_timezone(Db& db, int64_t id, const std::optional<std::string>& zone) {
  return update_one(db, "UPDATE playlists SET server_timezone = ?2 WHERE id = ?1", id, zone);
}

// With channel_generation at 5, rows of generation 5 and -1 count, and those of 4 or 6 do not.
Result<uint32_t> count_channels(Db& db, int64_t playlist_id) {
  return count_u32(db,
                   "SELECT COUNT(*) FROM channels WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
                   "channel_generation FROM playlists WHERE id = ?1))",
                   playlist_id);
}

// INDEXED BY makes the prepare fail if channels_by_group is missing or cannot serve the query, so
// the index and this text must change together. Channels without a group add nothing.
Result<uint32_t> count_channel_groups(Db& db, int64_t playlist_id) {
  // Read off the group index alone, already in group order: several times faster on a big playlist than
  // reading its rows and sorting their groups.
  return count_u32(
      db,
      "SELECT COUNT(*) FROM (SELECT group_name FROM channels INDEXED BY channels_by_group WHERE "
      "group_name IS NOT NULL AND playlist_id = ?1 AND generation IN (-1, (SELECT channel_generation FROM playlists "
      "WHERE id = ?1)) GROUP BY group_name)",
      playlist_id);
}

// Films and series each have their own current generation, so each count must be matched against
// its own column.
Result<std::pair<uint32_t, uint32_t>> count_playlist_vod_titles(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(uint32_t films,
                count_u32(db,
                          "SELECT COUNT(*) FROM movies WHERE playlist_id = ?1 AND generation IN (-1, (SELECT "
                          "film_generation FROM playlists WHERE id = ?1))",
                          playlist_id));
  KR_TRY_ASSIGN(uint32_t series, count_u32(db,
                                           "SELECT COUNT(*) FROM series WHERE playlist_id = ?1 AND generation IN "
                                           "(-1, (SELECT series_generation FROM playlists WHERE id = ?1))",
                                           playlist_id));
  return std::pair{films, series};
}

// The join checks each title against its own playlist's generation. A title carried by two enabled
// playlists counts twice.
Result<std::pair<uint32_t, uint32_t>> count_vod_titles(Db& db) {
  KR_TRY_ASSIGN(
      uint32_t films,
      count_u32(db,
                "SELECT COUNT(*) FROM movies v JOIN playlists p ON p.id = v.playlist_id WHERE p.enabled = 1 AND "
                "v.generation IN (-1, p.film_generation)",
                std::nullopt));
  KR_TRY_ASSIGN(
      uint32_t series,
      count_u32(db,
                "SELECT COUNT(*) FROM series v JOIN playlists p ON p.id = v.playlist_id WHERE p.enabled = 1 AND "
                "v.generation IN (-1, p.series_generation)",
                std::nullopt));
  return std::pair{films, series};
}

Status mark_lists_pending(Db& db, int64_t id) {
  return update_one(db, "UPDATE playlists SET lists_pending = ?2 WHERE id = ?1", id, int64_t{1});
}

// lists_pending: 1 while the lists are written, 2 once they landed and the guide is to come.
Status mark_playlist_updated(Db& db, int64_t id, int64_t time_ms) {
  // Stamp, cleared error and new stage go in one statement, so no reader sees one without the
  // others.
  return update_one(db, "UPDATE playlists SET last_updated = ?2, last_error = NULL, lists_pending = 2 WHERE id = ?1",
                    id, time_ms);
}

Status mark_guide_landed(Db& db, int64_t id) {
  // Here ?2 is a condition, not a new value. If another update has already set the mark back to 1,
  // no row matches and that update stays marked as unfinished.
  return update_one(db, "UPDATE playlists SET lists_pending = 0 WHERE id = ?1 AND lists_pending = ?2", id, int64_t{2});
}

Result<std::vector<int64_t>> list_unfinished_playlists(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT id FROM playlists WHERE enabled = 1 AND lists_pending <> 0 ORDER BY "
                                    "position, id"));
  return sql::collect<int64_t>(st, [](sql::Statement& s) { return s.column_int64(0); });
}

// These texts are the keys in empty_lists.kind; a changed text would no longer find the rows
// stored under the old one.
std::string_view list_kind_text(ListKind kind) {
  switch (kind) {
    case ListKind::Channels:
      return "channels";
    case ListKind::Films:
      return "films";
    case ListKind::Series:
      break;
  }
  return "series";
}

Result<std::optional<int64_t>> list_empty_since(Db& db, int64_t playlist_id, ListKind kind) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT since FROM empty_lists WHERE playlist_id = ?1 AND kind = ?2"));
  st.bind_all(playlist_id, list_kind_text(kind));
  KR_TRY_ASSIGN(const bool found, st.step());
  if (!found) return std::optional<int64_t>{};
  KR_TRY_ASSIGN(const auto since, st.column_opt_int64(0));
  // A row whose time is NULL still counts as marked. The current time stands in for this call only
  // and is not written back.
  return std::optional<int64_t>(since ? *since : now_ms());
}

Status set_list_empty_since(Db& db, int64_t playlist_id, ListKind kind, std::optional<int64_t> since_ms) {
  KR_TRY_ASSIGN(auto st, db.prepare(since_ms ? "INSERT OR REPLACE INTO empty_lists(playlist_id, kind, since) VALUES "
                                               "(?1, ?2, ?3)"
                                             : "DELETE FROM empty_lists WHERE playlist_id = ?1 AND kind = ?2"));
  st.bind_all(playlist_id, list_kind_text(kind));
  // Only the INSERT has a ?3; the DELETE takes just the playlist and the kind.
  if (since_ms) st.bind(3, *since_ms);
  return st.run();
}

}  // namespace kr
