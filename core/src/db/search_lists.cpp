#include "db/search_lists.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "db/write_transaction.h"

namespace kr {

namespace {

Result<std::vector<NameRow>> read_names(Db& db, std::string_view sql) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  return sql::collect<NameRow>(st, [](sql::Statement& s) -> Result<NameRow> {
    NameRow r;
    KR_TRY_ASSIGN(r.rowid, s.column_int64(0));
    KR_TRY_ASSIGN(r.playlist_id, s.column_int64(1));
    KR_TRY_ASSIGN(r.position, s.column_int64(2));
    KR_TRY_ASSIGN(r.name, s.column_text(3));
    KR_TRY_ASSIGN(r.group, s.column_opt_text(4));
    return r;
  });
}

// A JSON array of row ids, for json_each.
std::string id_list(std::span<const int64_t> ids) {
  std::string list = "[";
  for (size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  return list + "]";
}

// A TEXT column as the row holds it, without a copy; anything else fails as the strict reader does.
Result<std::string_view> text_view(sql::Statement& st, int col) {
  sqlite3_stmt* raw = st.raw();
  if (col >= sqlite3_column_count(raw) || sqlite3_column_type(raw, col) != SQLITE_TEXT) {
    KR_TRY_VOID(st.column_text(col));
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, col));
  return std::string_view(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(raw, col)));
}

Result<std::string> read_text(Db& db, std::string_view sql) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  KR_TRY_ASSIGN(auto text, sql::scalar<std::optional<std::string>>(st));
  return text.value_or(std::string());
}

Result<std::unordered_set<int64_t>> read_ids(Db& db, std::string_view sql, int64_t profile_id) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind(1, profile_id);
  std::unordered_set<int64_t> out;
  for (;;) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) return out;
    KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
    out.insert(id);
  }
}

// The channels that flag or favourite rows of the profile name, found through the channels' key; the
// reference equality decides, as in the channel lists' own filter.
std::string marked_channel_ids(std::string_view table, std::string_view condition) {
  return "SELECT hc.rowid FROM " + std::string(table) +
         " x JOIN channels hc ON hc.playlist_id = CAST(substr(x.ref, 1, instr(x.ref, ':') - 1) AS INTEGER) AND "
         "hc.source_key = substr(x.ref, instr(x.ref, ':') + 1) WHERE x.profile_id = ?1 AND " +
         std::string(condition) + " AND x.kind = 'CHANNEL' AND hc.playlist_id || ':' || hc.source_key = x.ref";
}

}  // namespace

Result<std::vector<NameRow>> list_channel_names(Db& db) {
  // The table in its own order, each row's playlist looked up.
  return read_names(db,
                    "SELECT c.rowid, c.playlist_id, c.position, c.name, c.group_name FROM channels c CROSS JOIN "
                    "playlists p ON p.id = c.playlist_id AND c.generation IN (-1, p.channel_generation)");
}

Result<std::vector<NameRow>> list_vod_names(Db& db, VodKind kind) {
  return read_names(db, kind == VodKind::Movie
                            ? "SELECT v.rowid, v.playlist_id, v.position, v.name, v.category FROM movies v CROSS JOIN "
                              "playlists p ON p.id = v.playlist_id AND v.generation IN (-1, p.film_generation)"
                            : "SELECT v.rowid, v.playlist_id, v.position, v.name, v.category FROM series v CROSS JOIN "
                              "playlists p ON p.id = v.playlist_id AND v.generation IN (-1, p.series_generation)");
}

Status read_programme_keys(Db& db, int64_t now, const std::function<void(const ProgrammeKey&)>& each) {
  // Each guide in a state of its own: a guide file, once shown, never changes, and a connection reads one
  // after it was switched out (the file it holds open stays readable).
  KR_TRY_ASSIGN(const auto playlists, playlists_with_guides(db));
  ProgrammeKey key;
  for (int64_t playlist : playlists) {
    KR_TRY_ASSIGN(const auto table, shown_guide_table(db, playlist));
    if (!table) continue;
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT g.rowid, g.start, g.stop, g.epg_id, g.title FROM " + *table +
                                      " g WHERE g.stop > ?1 AND EXISTS (SELECT 1 FROM playlists WHERE id = ?2)"));
    st.bind_all(now, playlist);
    key.playlist_id = playlist;
    for (;;) {
      KR_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(key.rowid, st.column_int64(0));
      KR_TRY_ASSIGN(key.start, st.column_int64(1));
      KR_TRY_ASSIGN(key.stop, st.column_int64(2));
      KR_TRY_ASSIGN(key.epg_id, text_view(st, 3));
      KR_TRY_ASSIGN(key.title, text_view(st, 4));
      each(key);
    }
  }
  return {};
}

Result<uint64_t> programme_rows_bound(Db& db) {
  KR_TRY_ASSIGN(const auto playlists, playlists_with_guides(db));
  uint64_t bound = 0;
  for (int64_t playlist : playlists) {
    KR_TRY_ASSIGN(const auto table, shown_guide_table(db, playlist));
    if (!table) continue;
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT MIN(rowid), MAX(rowid) FROM " + *table));
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row || st.column_is_null(0)) continue;
    KR_TRY_ASSIGN(const int64_t first, st.column_int64(0));
    KR_TRY_ASSIGN(const int64_t last, st.column_int64(1));
    bound += static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1;
  }
  return bound;
}

Result<CarriedGuideIds> read_carried_guide_ids(Db& db) {
  // CROSS JOIN keeps the playlists outermost, so that each reads a range of the guide id index past its empty
  // ids (as many rows as channels with a guide) instead of the whole index.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT c.playlist_id, c.epg_id, c.rowid FROM playlists p CROSS JOIN channels c "
                                    "ON c.playlist_id = p.id AND c.epg_id IS NOT NULL WHERE p.enabled = 1"));
  CarriedGuideIds out;
  for (;;) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) return out;
    KR_TRY_ASSIGN(int64_t playlist, st.column_int64(0));
    KR_TRY_ASSIGN(std::string epg_id, st.column_text(1));
    KR_TRY_ASSIGN(int64_t channel, st.column_int64(2));
    out[playlist][std::move(epg_id)].push_back(channel);
  }
}

Result<std::vector<HitRows>> read_hit_rows(Db& db, std::span<const HitRef> hits, std::string_view pattern,
                                           int64_t now) {
  std::map<int64_t, std::vector<int64_t>> by_playlist;
  std::vector<int64_t> channels;
  for (const HitRef& hit : hits) {
    by_playlist[hit.playlist_id].push_back(hit.programme);
    channels.push_back(hit.channel);
  }
  std::map<std::pair<int64_t, int64_t>, Programme> programmes;
  for (const auto& [playlist, rows] : by_playlist) {
    // A guide dropped since the names were read has no rows.
    KR_TRY_ASSIGN(const auto table, shown_guide_table(db, playlist));
    if (!table) continue;
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT g.epg_id, g.start, g.stop, g.title, g.sub_title, g.description, "
                                      "g.category, g.rowid FROM " +
                                      *table +
                                      " g WHERE g.rowid IN (SELECT value FROM json_each(?1)) AND g.stop > ?2 AND "
                                      "g.title LIKE ?3 ESCAPE '\\'"));
    st.bind_all(id_list(rows), now, pattern);
    for (;;) {
      KR_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(Programme p, read_programme(st));
      KR_TRY_ASSIGN(int64_t rowid, st.column_int64(7));
      programmes.emplace(std::pair(playlist, rowid), std::move(p));
    }
  }
  KR_TRY_ASSIGN(auto channel_rows, fetch_channels_by_ids(db, channels));
  std::vector<HitRows> out;
  out.reserve(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    HitRows rows;
    if (auto it = programmes.find(std::pair(hits[i].playlist_id, hits[i].programme)); it != programmes.end())
      rows.programme = it->second;
    rows.channel = std::move(channel_rows[i]);
    out.push_back(std::move(rows));
  }
  return out;
}

Result<std::vector<ProgrammeHit>> programme_hits_by_ids(Db& db, std::span<const ProgrammeRef> ids,
                                                        std::string_view pattern, int64_t now, uint32_t count,
                                                        int64_t profile_id) {
  std::map<int64_t, std::vector<int64_t>> by_playlist;
  for (const ProgrammeRef& ref : ids) by_playlist[ref.playlist_id].push_back(ref.rowid);
  std::vector<OrderedProgrammeHit> hits;
  // The guides a few at a time, as many as a connection attaches, each few in one state of the library.
  for (auto at = by_playlist.begin(); at != by_playlist.end();) {
    KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
    // Each playlist's rows are read from its own table by their ids, bound from ?6 on.
    std::string rows;
    std::vector<const std::vector<int64_t>*> bound;
    for (size_t n = 0; at != by_playlist.end() && n < kGuidesAttachedAtOnce; ++at, ++n) {
      // A guide dropped since the names were read has no hits.
      KR_TRY_ASSIGN(const auto table, shown_guide_table(db, at->first));
      if (!table) continue;
      rows += rows.empty() ? "(" : " UNION ALL ";
      rows += "SELECT * FROM " + *table + " WHERE rowid IN (SELECT value FROM json_each(?" +
              std::to_string(6 + bound.size()) + "))";
      bound.push_back(&at->second);
    }
    if (bound.empty()) continue;
    rows += ")";
    const std::string sql =
        "SELECT " + std::string(kChannelColumns) +
        ", g.epg_id, g.start, g.stop, g.title, g.sub_title, g.description, g.category, p.position, c.position\n"
        "FROM " +
        rows +
        " g CROSS JOIN channels c ON c.playlist_id = g.playlist_id AND c.epg_id = g.epg_id\n"
        "JOIN playlists p ON p.id = g.playlist_id\n"
        "WHERE c.generation IN (-1, p.channel_generation) AND g.stop > ?2 AND g.title LIKE ?4 ESCAPE '\\' AND "
        "p.enabled = 1 AND " +
        std::string(kChannelVisibilityFilter) + "\nORDER BY g.start, p.position, c.position LIMIT ?5";
    KR_TRY_ASSIGN(auto st, db.prepare(sql));
    // ?1 is not used.
    st.bind(2, now);
    st.bind(3, profile_id);
    st.bind(4, pattern);
    st.bind(5, static_cast<int64_t>(count));
    for (size_t i = 0; i < bound.size(); ++i) st.bind(static_cast<int>(6 + i), id_list(*bound[i]));
    KR_TRY_VOID(read_ordered_programme_hits(st, hits));
  }
  order_programme_hits(hits, count);
  std::vector<ProgrammeHit> out;
  for (OrderedProgrammeHit& h : hits) out.push_back(std::move(h.hit));
  return out;
}

Result<int64_t> read_data_version(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("PRAGMA data_version"));
  return sql::scalar<int64_t>(st);
}

Result<SearchStamps> read_search_stamps(Db& db) {
  // One state of the library: a guide table listed is still there when it is read.
  KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
  KR_TRY_ASSIGN(std::string playlists,
                read_text(db,
                          "SELECT group_concat(id || ':' || IFNULL(last_updated, '') || ':' || "
                          "IFNULL(epg_updated, '') || ':' || channel_generation || ':' || film_generation || ':' || "
                          "series_generation, ',') FROM (SELECT * FROM playlists ORDER BY id)"));
  // A bare COUNT(*) counts an index's pages and MAX(rowid) is one seek: neither reads the rows.
  const auto stamp = [&](std::string_view table, bool counted) -> Result<std::string> {
    std::string out;
    if (counted) {
      KR_TRY_ASSIGN(auto st, db.prepare("SELECT COUNT(*) FROM " + std::string(table)));
      KR_TRY_ASSIGN(int64_t n, sql::scalar<int64_t>(st));
      out = std::to_string(n) + ":";
    }
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT MAX(rowid) FROM " + std::string(table)));
    KR_TRY_ASSIGN(auto last, sql::scalar<std::optional<int64_t>>(st));
    return out + (last ? std::to_string(*last) : std::string());
  };
  SearchStamps s;
  KR_TRY_ASSIGN(s.channels, stamp("channels", true));
  KR_TRY_ASSIGN(s.films, stamp("movies", true));
  KR_TRY_ASSIGN(s.series, stamp("series", true));
  // Each guide's table and last row: a refresh switches in a file of another name, which the playlists' guide times
  // tell too; a guide cleared takes its file away. The files are read after the library's state: a connection
  // attaches only a few at once, and one a transaction read stays attached until it ends.
  KR_TRY_ASSIGN(const auto guides, playlists_with_guides(db));
  snapshot.reset();
  for (int64_t playlist : guides) {
    KR_TRY_ASSIGN(const auto table, shown_guide_table(db, playlist));
    if (!table) continue;
    KR_TRY_ASSIGN(const std::string last, stamp(*table, false));
    s.guide += std::to_string(playlist) + ":" + *table + ":" + last + ",";
  }
  for (std::string* list : {&s.channels, &s.films, &s.series, &s.guide}) *list += "/" + playlists;
  return s;
}

Result<std::unordered_map<int64_t, int64_t>> playlist_positions(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT id, position FROM playlists"));
  std::unordered_map<int64_t, int64_t> out;
  for (;;) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) return out;
    KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
    KR_TRY_ASSIGN(int64_t position, st.column_int64(1));
    out.emplace(id, position);
  }
}

Result<SearchFilters> read_search_filters(Db& db, int64_t profile_id) {
  SearchFilters f;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT id, position FROM playlists WHERE enabled = 1"));
    for (;;) {
      KR_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
      KR_TRY_ASSIGN(int64_t position, st.column_int64(1));
      f.enabled_positions.emplace(id, position);
    }
  }
  KR_TRY_ASSIGN(f.hidden_channels, read_ids(db, marked_channel_ids("flags", "x.hidden = 1"), profile_id));
  KR_TRY_ASSIGN(f.favourite_channels, read_ids(db, marked_channel_ids("favorites", "1"), profile_id));
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT ref FROM flags WHERE profile_id = ?1 AND hidden = 1 AND kind = 'GROUP'"));
    st.bind(1, profile_id);
    for (;;) {
      KR_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(std::string group, st.column_text(0));
      f.hidden_groups.insert(std::move(group));
    }
  }
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT COALESCE((SELECT is_kids FROM profiles WHERE id = ?1), 0)"));
  st.bind(1, profile_id);
  KR_TRY_ASSIGN(f.kids, sql::scalar<bool>(st));
  return f;
}

Result<std::vector<std::optional<Channel>>> fetch_channels_by_ids(Db& db, std::span<const int64_t> ids) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT c.rowid, " + std::string(kChannelColumns) +
                           " FROM channels c WHERE c.rowid IN (SELECT value FROM json_each(?1)) AND c.generation IN "
                           "(-1, (SELECT channel_generation FROM playlists WHERE id = c.playlist_id))"));
  st.bind(1, id_list(ids));
  std::unordered_map<int64_t, Channel> found;
  for (;;) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
    KR_TRY_ASSIGN(Channel c, read_channel_row(st, 1));
    found.emplace(id, std::move(c));
  }
  std::vector<std::optional<Channel>> out;
  out.reserve(ids.size());
  for (int64_t id : ids) {
    auto it = found.find(id);
    out.push_back(it == found.end() ? std::nullopt : std::optional<Channel>(it->second));
  }
  return out;
}

}  // namespace kr
