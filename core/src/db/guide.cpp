#include "db/guide.h"

#include <atomic>
#include <set>
#include <tuple>

#include "base/text.h"
#include "db/write_transaction.h"

namespace kr {
namespace {

// The playlist's guide generation that readers see (see import_xmltv).
constexpr std::string_view kShownGeneration = "(SELECT guide_generation FROM playlists WHERE id = ?1)";

constexpr std::string_view kProgrammeColumns =
    "SELECT epg_id, start, stop, title, sub_title, description, category FROM programmes\n             ";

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

}  // namespace

Result<std::vector<Programme>> list_programmes_between(Db& db, int64_t playlist_id, std::string_view epg_id,
                                                       int64_t window_start, int64_t window_end) {
  static const std::string kSql = std::string(kProgrammeColumns) +
                                  "WHERE playlist_id = ?1 AND generation = " + std::string(kShownGeneration) +
                                  " AND epg_id = ?2 AND stop > ?3 AND start < ?4 ORDER BY start";
  KR_TRY_ASSIGN(auto st, db.prepare(kSql));
  st.bind_all(playlist_id, epg_id, window_start, window_end);
  return sql::collect<Programme>(st, [](sql::Statement& s) { return read_programme(s, 0); });
}

Result<NowNext> now_next_programmes(Db& db, const Channel& channel, int64_t now) {
  if (!channel.epg_id) return NowNext{};
  // "+stop" keeps SQLite on the (playlist, guide id, start) key, which meets the first two rows
  // after the few past ones; by the stop index it would fetch and sort every future programme.
  static const std::string kSql = std::string(kProgrammeColumns) +
                                  "WHERE playlist_id = ?1 AND generation = " + std::string(kShownGeneration) +
                                  " AND epg_id = ?2 AND +stop > ?3 ORDER BY start LIMIT 2";
  KR_TRY_ASSIGN(auto st, db.prepare(kSql));
  st.bind_all(channel.playlist_id, *channel.epg_id, now);
  KR_TRY_ASSIGN(auto rows, sql::collect<Programme>(st, [](sql::Statement& s) { return read_programme(s, 0); }));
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
const std::string& programme_hits_sql() {
  static const std::string kSql = "SELECT " + std::string(kChannelColumns) +
                                  ",\n"
                                  "  g.epg_id, g.start, g.stop, g.title, g.sub_title, g.description, g.category\n"
                                  "FROM programmes g CROSS JOIN channels c ON c.playlist_id = g.playlist_id AND "
                                  "c.epg_id = g.epg_id\n"
                                  "JOIN playlists p ON p.id = g.playlist_id AND p.guide_generation = g.generation\n"
                                  "WHERE p.enabled = 1 AND c.generation = p.channel_generation AND g.stop > ?2 AND "
                                  "g.title LIKE ?1 ESCAPE '\\' AND " +
                                  std::string(kChannelVisibilityFilter) +
                                  "\nORDER BY g.start, p.position, c.position LIMIT ?4";
  return kSql;
}

// Reads up to `rows` hits and keeps at most `count`; with `once`, a programme whose guide id several channels
// share is kept once, with the first of them.
Result<std::vector<ProgrammeHit>> read_programme_hits(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                      int64_t rows, int64_t profile_id, bool once) {
  std::vector<ProgrammeHit> out;
  if (count == 0) return out;
  KR_TRY_ASSIGN(auto st, db.prepare(programme_hits_sql()));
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
  static const std::string kSql =
      "SELECT COUNT(*) FROM programmes WHERE playlist_id = ?1 AND generation = " + std::string(kShownGeneration);
  KR_TRY_ASSIGN(auto st, db.prepare(kSql));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(const int64_t n, sql::scalar<int64_t>(st));
  return static_cast<uint64_t>(n);
}

namespace {
std::atomic<uint64_t> g_guide_rows_changes{0};
}  // namespace

uint64_t guide_rows_changes() { return g_guide_rows_changes.load(); }
void note_guide_rows_changed() { g_guide_rows_changes.fetch_add(1); }

Status clear_programmes(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM programmes"));
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  note_guide_rows_changed();
  KR_TRY_VOID(st.run());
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
