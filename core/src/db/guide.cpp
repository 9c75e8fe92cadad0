#include "db/guide.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <tuple>

#include "base/text.h"
#include "db/write_transaction.h"

namespace kr {
namespace {

constexpr std::string_view kProgrammeColumns = "SELECT epg_id, start, stop, title, sub_title, description, category";

Result<bool> has_guide_table(Db& db, int64_t playlist_id) { return table_exists(db, guide_table(playlist_id)); }

// Runs `read` on the playlist's guide table as it is: a read that fails because the playlist has no guide
// table (none landed yet, or the guide was just cleared) finds no programmes. Looking the table up only then
// keeps the frequent reads of the guide page and the channel rows to their one statement.
template <class Read>
auto read_guide_table(Db& db, int64_t playlist_id, Read read) -> decltype(read()) {
  auto result = read();
  if (result) return result;
  auto there = has_guide_table(db, playlist_id);
  if (there && !*there) return typename decltype(read())::value_type{};
  return result;
}

// The shown guide tables of `playlists` as one row source: the playlists' own tables side by side, each
// filtered by `where` (a condition on its columns, or empty).
std::string guide_rows(std::span<const int64_t> playlists, std::string_view where) {
  std::string out;
  for (int64_t id : playlists) {
    out += out.empty() ? "(" : " UNION ALL ";
    out += "SELECT * FROM " + guide_table(id);
    if (!where.empty()) out += " WHERE " + std::string(where);
  }
  return out.empty() ? out : out + ")";
}

}  // namespace

Result<bool> table_exists(Db& db, std::string_view table) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
  st.bind(1, table);
  KR_TRY_ASSIGN(const bool there, st.step());
  st.reset();
  return there;
}

Result<Programme> read_programme(sql::Statement& st, int first) {
  Programme p;
  KR_TRY_ASSIGN(p.epg_id, st.column_text(first));
  KR_TRY_ASSIGN(p.start, st.column_int64(first + 1));
  KR_TRY_ASSIGN(p.stop, st.column_int64(first + 2));
  KR_TRY_ASSIGN(p.title, st.column_text(first + 3));
  KR_TRY_ASSIGN(p.sub_title, st.column_opt_text(first + 4));
  KR_TRY_ASSIGN(p.description, st.column_opt_text(first + 5));
  KR_TRY_ASSIGN(p.category, st.column_opt_text(first + 6));
  return p;
}

std::string guide_table(int64_t playlist_id) { return "programmes_" + std::to_string(playlist_id); }

std::string guide_table_definition(std::string_view table, int64_t playlist_id, int64_t generation) {
  const std::string t(table);
  const std::string index = guide_table(playlist_id) + "_";
  const std::string g = "_g" + std::to_string(generation);
  // The key is a unique index rather than the table's own, so that dropping the table frees one tree per
  // transaction. Every row of a table has the same playlist and generation.
  return "CREATE TABLE " + t +
         " (\n"
         "  playlist_id INTEGER NOT NULL,\n"
         "  epg_id TEXT NOT NULL,\n"
         "  start INTEGER NOT NULL,\n"
         "  stop INTEGER NOT NULL,\n"
         "  title TEXT NOT NULL,\n"
         "  sub_title TEXT,\n"
         "  description TEXT,\n"
         "  category TEXT,\n"
         "  generation INTEGER NOT NULL DEFAULT 0\n"
         ");\n"
         "CREATE UNIQUE INDEX " +
         index + "key" + g + " ON " + t + "(epg_id, start);\nCREATE INDEX " + index + "by_stop" + g + " ON " + t +
         "(epg_id, stop);\n";
}

Status create_guide_table(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(const bool there, has_guide_table(db, playlist_id));
  if (there) return {};
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_generation FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(auto generation, sql::scalar<std::optional<int64_t>>(st));
  st.reset();
  return db.exec(guide_table_definition(guide_table(playlist_id), playlist_id, generation.value_or(0)).c_str());
}

Result<std::vector<int64_t>> playlists_with_guide_tables(Db& db) {
  // A playlist id has at most 18 digits here, so that it casts whole.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT CAST(substr(name, 12) AS INTEGER) FROM sqlite_master WHERE type = "
                                    "'table' AND name GLOB 'programmes_[0-9]*' AND substr(name, 12) NOT GLOB "
                                    "'*[^0-9]*' AND length(name) <= 29"));
  KR_TRY_ASSIGN(auto ids, sql::collect<int64_t>(st, [](sql::Statement& s) { return s.column_int64(0); }));
  std::sort(ids.begin(), ids.end());
  return ids;
}

QuickDrops::QuickDrops(Db& db) : db_(db) {
  if (auto st = db.prepare("PRAGMA secure_delete")) {
    if (auto v = sql::scalar<int64_t>(*st)) secure_delete_ = *v;
    st->reset();
  }
  // A connection that keeps its setting still drops the tables, only slower.
  (void)db.exec("PRAGMA secure_delete = FAST");
}

QuickDrops::~QuickDrops() {
  if (secure_delete_) (void)db_.exec(("PRAGMA secure_delete = " + std::to_string(*secure_delete_)).c_str());
}

Status drop_guide_tables(Db& db, int64_t playlist_id) {
  const std::string shown = guide_table(playlist_id);
  for (const std::string& table : {shown, shown + "_next", shown + "_old"}) {
    KR_TRY_VOID(db.exec(("DROP TABLE IF EXISTS " + table).c_str()));
  }
  return {};
}

Result<std::vector<Programme>> list_programmes_between(Db& db, int64_t playlist_id, std::string_view epg_id,
                                                       int64_t window_start, int64_t window_end) {
  return read_guide_table(db, playlist_id, [&]() -> Result<std::vector<Programme>> {
    KR_TRY_ASSIGN(auto st, db.prepare(std::string(kProgrammeColumns) + " FROM " + guide_table(playlist_id) +
                                      " WHERE epg_id = ?1 AND stop > ?2 AND start < ?3 ORDER BY start"));
    st.bind_all(epg_id, window_start, window_end);
    return sql::collect<Programme>(st, [](sql::Statement& s) { return read_programme(s, 0); });
  });
}

Result<NowNext> now_next_programmes(Db& db, const Channel& channel, int64_t now) {
  if (!channel.epg_id) return NowNext{};
  KR_TRY_ASSIGN(auto rows, read_guide_table(db, channel.playlist_id, [&]() -> Result<std::vector<Programme>> {
                  // "+stop" keeps SQLite on the (guide id, start) key, which meets the first two rows after the few
                  // past ones; by the stop index it would fetch and sort every future programme.
                  KR_TRY_ASSIGN(
                      auto st, db.prepare(std::string(kProgrammeColumns) + " FROM " + guide_table(channel.playlist_id) +
                                          " WHERE epg_id = ?1 AND +stop > ?2 ORDER BY start LIMIT 2"));
                  st.bind_all(*channel.epg_id, now);
                  return sql::collect<Programme>(st, [](sql::Statement& s) { return read_programme(s, 0); });
                }));
  if (rows.empty()) return NowNext{};
  if (rows[0].start <= now) {
    std::optional<Programme> next;
    if (rows.size() > 1) next = std::move(rows[1]);
    return NowNext{std::move(rows[0]), std::move(next)};
  }
  return NowNext{std::nullopt, std::move(rows[0])};
}

namespace {

// CROSS JOIN keeps the programmes outermost: the title test then runs once per programme, before any
// channel is joined and filtered. Left to itself the planner walks every channel and tests the titles of
// each one's programmes, two to three times slower on a large guide. The rows and their order are the same.
std::string programme_hits_sql(std::span<const int64_t> playlists) {
  return "SELECT " + std::string(kChannelColumns) +
         ",\n"
         "  g.epg_id, g.start, g.stop, g.title, g.sub_title, g.description, g.category\n"
         "FROM " +
         guide_rows(playlists, "stop > ?2 AND title LIKE ?1 ESCAPE '\\'") +
         " g CROSS JOIN channels c ON c.playlist_id = g.playlist_id AND c.epg_id = g.epg_id\n"
         "JOIN playlists p ON p.id = g.playlist_id\n"
         "WHERE p.enabled = 1 AND c.generation IN (-1, p.channel_generation) AND " +
         std::string(kChannelVisibilityFilter) + "\nORDER BY g.start, p.position, c.position LIMIT ?4";
}

// Reads up to `rows` hits and keeps at most `count`; with `once`, a programme whose guide id several channels
// share is kept once, with the first of them.
Result<std::vector<ProgrammeHit>> read_programme_hits(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                      int64_t rows, int64_t profile_id, bool once) {
  std::vector<ProgrammeHit> out;
  if (count == 0) return out;
  KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
  KR_TRY_ASSIGN(const auto playlists, playlists_with_guide_tables(db));
  if (playlists.empty()) return out;
  KR_TRY_ASSIGN(auto st, db.prepare(programme_hits_sql(playlists)));
  st.bind_all(like_contains(trim(text)), now, profile_id, rows);
  std::set<std::tuple<int64_t, std::string, int64_t>> seen;
  while (out.size() < count) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(Channel channel, read_channel_row(st, 0));
    KR_TRY_ASSIGN(Programme programme, read_programme(st, 13));
    if (once && !seen.emplace(channel.playlist_id, programme.epg_id, programme.start).second) continue;
    out.push_back(ProgrammeHit{std::move(channel), std::move(programme)});
  }
  return out;
}

}  // namespace

Result<std::vector<ProgrammeHit>> query_channels(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                 int64_t profile_id) {
  return read_programme_hits(db, text, now, count, static_cast<int64_t>(count) * 4, profile_id, true);
}

Result<std::vector<ProgrammeHit>> search_guide_programmes(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                          int64_t profile_id) {
  return read_programme_hits(db, text, now, count, count, profile_id, false);
}

Result<uint64_t> count_guide_programmes(Db& db, int64_t playlist_id) {
  return read_guide_table(db, playlist_id, [&]() -> Result<uint64_t> {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT COUNT(*) FROM " + guide_table(playlist_id)));
    KR_TRY_ASSIGN(const int64_t n, sql::scalar<int64_t>(st));
    return static_cast<uint64_t>(n);
  });
}

Status clear_programmes(Db& db) {
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_ASSIGN(const auto playlists, playlists_with_guide_tables(db));
  QuickDrops quick(db);
  // A table a refresh is writing stays with it: the refresh replaces the guide anyway.
  for (int64_t id : playlists) {
    KR_TRY_VOID(
        db.exec(("DROP TABLE " + guide_table(id) + ";\nDROP TABLE IF EXISTS " + guide_table(id) + "_old").c_str()));
  }
  return tx.commit();
}

Result<std::optional<std::string>> get_epg_url(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT epg_url FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<std::string>{};
  return st.column_opt_text(0);
}

Status set_epg_url(Db& db, int64_t playlist_id, const std::optional<std::string>& url) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("UPDATE playlists SET epg_url = ?2, epg_url_by_hand = (?2 IS NOT NULL) WHERE id = ?1"));
  st.bind_all(playlist_id, url);
  return st.run();
}

Status set_header_epg_url(Db& db, int64_t playlist_id, const std::optional<std::string>& url) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET epg_url = ?2 WHERE id = ?1 AND epg_url_by_hand = 0"));
  st.bind_all(playlist_id, url);
  return st.run();
}

Status set_epg_error(Db& db, int64_t playlist_id, const std::optional<std::string>& error) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET epg_error = ?2 WHERE id = ?1"));
  st.bind_all(playlist_id, error);
  return st.run();
}

}  // namespace kr
