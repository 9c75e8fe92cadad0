#include "db/vod.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "db/batched_insert.h"
#include "db/index_rebuild.h"
#include "db/marks.h"
#include "db/paced_write.h"
#include "db/write_transaction.h"

namespace kr {

namespace {

// A kids profile (`profile`) loses titles of adult categories. The adult test runs once per
// distinct category (the LIMIT keeps it out of the DISTINCT scan) rather than once per title.
std::string kids_condition(std::string_view table, std::string_view profile) {
  return "NOT (COALESCE((SELECT is_kids FROM profiles WHERE id = " + std::string(profile) +
         "), 0) = 1 AND v.category IS NOT NULL AND v.category IN (SELECT g FROM (SELECT DISTINCT category AS g FROM " +
         std::string(table) + " LIMIT -1) WHERE kr_adult(g)))";
}

Result<std::optional<uint32_t>> opt_uint32(sql::Statement& st, int col) {
  if (st.column_is_null(col)) return std::optional<uint32_t>{};
  KR_TRY_ASSIGN(uint32_t v, st.column_uint32(col));
  return std::optional<uint32_t>(v);
}

Result<std::optional<float>> opt_float(sql::Statement& st, int col) {
  KR_TRY_ASSIGN(auto v, st.column_opt_double(col));
  if (!v) return std::optional<float>{};
  return std::optional<float>(static_cast<float>(*v));
}

// The title columns in their stored order, starting at column `first`.
Result<VodTitle> read_vod_title(sql::Statement& st, int first = 0) {
  VodTitle t;
  KR_TRY_ASSIGN(t.playlist_id, st.column_int64(first + 0));
  KR_TRY_ASSIGN(t.source_key, st.column_text(first + 1));
  KR_TRY_ASSIGN(t.name, st.column_text(first + 2));
  KR_TRY_ASSIGN(t.category, st.column_opt_text(first + 3));
  KR_TRY_ASSIGN(t.poster, st.column_opt_text(first + 4));
  KR_TRY_ASSIGN(t.rating, opt_float(st, first + 5));
  KR_TRY_ASSIGN(t.year, opt_uint32(st, first + 6));
  KR_TRY_ASSIGN(t.added, st.column_opt_int64(first + 7));
  KR_TRY_ASSIGN(t.stream_url, st.column_text(first + 8));
  KR_TRY_ASSIGN(t.plot, st.column_opt_text(first + 9));
  KR_TRY_ASSIGN(t.position, st.column_uint32(first + 10));
  return t;
}

Result<Episode> read_episode(sql::Statement& st) {
  Episode e;
  KR_TRY_ASSIGN(e.playlist_id, st.column_int64(0));
  KR_TRY_ASSIGN(e.series_key, st.column_text(1));
  KR_TRY_ASSIGN(e.source_key, st.column_text(2));
  KR_TRY_ASSIGN(e.season, st.column_uint32(3));
  KR_TRY_ASSIGN(e.number, st.column_uint32(4));
  KR_TRY_ASSIGN(e.title, st.column_text(5));
  KR_TRY_ASSIGN(e.plot, st.column_opt_text(6));
  KR_TRY_ASSIGN(e.duration_secs, opt_uint32(st, 7));
  KR_TRY_ASSIGN(e.image, st.column_opt_text(8));
  KR_TRY_ASSIGN(e.stream_url, st.column_text(9));
  return e;
}

// Fills each "{}" of `tmpl` in turn with the next piece.
std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> pieces) {
  std::string out;
  auto piece = pieces.begin();
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && piece != pieces.end()) {
      out += *piece++;
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

// "The title has a mark of this kind": found from the marks side by joining each mark to the
// title it names, so a view visits only the marked titles. The reference equality decides;
// the key terms before it are implied by it and let the join use the primary key.
std::string marked_titles(std::string_view table, std::string_view marks, std::string_view kind,
                          std::string_view extra) {
  return fill(
      "v.rowid IN (SELECT w.rowid FROM {} m JOIN {} w ON w.playlist_id = CAST(substr(m.ref, 1, instr(m.ref, ':') - 1) "
      "AS INTEGER) AND w.source_key = substr(m.ref, instr(m.ref, ':') + 1) WHERE m.profile_id = ?3 AND m.kind = '{}'{} "
      "AND w.playlist_id || ':' || w.source_key = m.ref)",
      {marks, table, kind, extra});
}

bool has_poster(const VodTitle& t) { return t.poster && !trim(*t.poster).empty(); }

}  // namespace

SeriesTitle to_series_title(const VodTitle& t) {
  return SeriesTitle{t.playlist_id, t.source_key, t.name,  t.category, t.poster,
                     t.rating,      t.year,       t.added, t.plot,     t.position};
}

namespace {

// Upserts rather than INSERT OR REPLACE: the stored row is the same (a later duplicate key
// wins), but with foreign keys on SQLite's REPLACE path costs about three times as much.
constexpr std::string_view kInsertEpisodeInto =
    "episodes(playlist_id, series_key, source_key, season, number, title, plot, duration_secs, image, "
    "stream_url, generation)";
constexpr std::string_view kInsertEpisodeUpsert =
    " ON CONFLICT(playlist_id, source_key, generation) DO UPDATE SET "
    "series_key = excluded.series_key, season = excluded.season, number = excluded.number, title = excluded.title, "
    "plot = excluded.plot, duration_secs = excluded.duration_secs, image = excluded.image, stream_url = "
    "excluded.stream_url";
constexpr std::string_view kInsertFilmInto =
    "movies(playlist_id, source_key, name, category, poster, rating, year, added, stream_url, plot, "
    "position, generation)";
constexpr std::string_view kInsertFilmUpsert =
    " ON CONFLICT(playlist_id, source_key, generation) DO UPDATE SET name = excluded.name, category = "
    "excluded.category, poster = excluded.poster, rating = excluded.rating, year = excluded.year, added = "
    "excluded.added, stream_url = excluded.stream_url, plot = excluded.plot, position = excluded.position";
constexpr std::string_view kInsertSeriesInto =
    "series(playlist_id, source_key, name, category, poster, rating, year, added, plot, position, "
    "generation)";
constexpr std::string_view kInsertSeriesUpsert =
    " ON CONFLICT(playlist_id, source_key, generation) DO UPDATE SET name = excluded.name, category = "
    "excluded.category, poster = excluded.poster, rating = excluded.rating, year = excluded.year, added = "
    "excluded.added, plot = excluded.plot, position = excluded.position";

// Each table's insert: its text around the values, and the values a row binds.
struct InsertSql {
  std::string_view into;
  int columns;
  std::string_view upsert;
};
constexpr InsertSql kInsertEpisode{kInsertEpisodeInto, 11, kInsertEpisodeUpsert};
constexpr InsertSql kInsertFilm{kInsertFilmInto, 12, kInsertFilmUpsert};
constexpr InsertSql kInsertSeries{kInsertSeriesInto, 11, kInsertSeriesUpsert};

Result<BatchedInsert> prepare_insert(Db& db, const InsertSql& sql) {
  return BatchedInsert::prepare(db, sql.into, sql.columns, sql.upsert);
}

// A staged fill's look at a key's stored rows, bound as the insert is (plus the shown generation): each
// row's id, generation and whether it holds the values the insert would store.
constexpr const char* kLookupEpisode =
    "SELECT rowid, generation, series_key IS ?2 AND season IS ?4 AND number IS ?5 AND title IS ?6 AND plot IS ?7 AND "
    "duration_secs IS ?8 AND image IS ?9 AND stream_url IS ?10 FROM episodes WHERE playlist_id = ?1 AND source_key = "
    "?3 AND (+generation = ?11 OR +generation = ?12 OR +generation = -1)";
constexpr const char* kLookupFilm =
    "SELECT rowid, generation, name IS ?3 AND category IS ?4 AND poster IS ?5 AND rating IS ?6 AND year IS ?7 AND "
    "added IS ?8 AND stream_url IS ?9 AND plot IS ?10 AND position IS ?11 FROM movies WHERE playlist_id = ?1 AND "
    "source_key = ?2 AND (+generation = ?12 OR +generation = ?13 OR +generation = -1)";
constexpr const char* kLookupSeries =
    "SELECT rowid, generation, name IS ?3 AND category IS ?4 AND poster IS ?5 AND rating IS ?6 AND year IS ?7 AND "
    "added IS ?8 AND plot IS ?9 AND position IS ?10 FROM series WHERE playlist_id = ?1 AND source_key = ?2 AND "
    "(+generation = ?11 OR +generation = ?12 OR +generation = -1)";

// Binds a row's values from parameter `first` on.
void bind_row(sql::Statement& st, int first, int64_t playlist_id, int64_t generation, const Episode& e) {
  st.bind_all_at(first, playlist_id, e.series_key, e.source_key, e.season, e.number, e.title, e.plot, e.duration_secs,
                 e.image, e.stream_url, generation);
}
void bind_row(sql::Statement& st, int first, int64_t playlist_id, int64_t generation, const VodTitle& t) {
  st.bind_all_at(first, playlist_id, t.source_key, t.name, t.category, t.poster, t.rating, t.year, t.added,
                 t.stream_url, t.plot, t.position, generation);
}
void bind_row(sql::Statement& st, int first, int64_t playlist_id, int64_t generation, const SeriesTitle& t) {
  st.bind_all_at(first, playlist_id, t.source_key, t.name, t.category, t.poster, t.rating, t.year, t.added, t.plot,
                 t.position, generation);
}

// Inserts every row with `insert` under `generation`, in `paced`'s transactions when given.
template <class Row>
Status insert_rows(BatchedInsert& insert, int64_t playlist_id, int64_t generation, std::span<const Row> rows,
                   PacedWrite* paced) {
  return insert.insert(rows.size(), paced, [&](sql::Statement& st, int first, size_t i) {
    bind_row(st, first, playlist_id, generation, rows[i]);
  });
}

// One row of a fill. A staged fill writes it under the next generation unless the row shown for its key
// already holds the same values (and no earlier row of the fill had that key: the later one wins).
template <class Row>
Status fill_row(VodTableFill& t, int64_t playlist_id, const Row& row) {
  std::optional<std::pair<int64_t, int64_t>> stored;  // the shown row's id and generation
  bool same = false;
  bool written = false;
  if (t.lookup) {
    sql::Statement& look = *t.lookup;
    look.reset();
    bind_row(look, 1, playlist_id, t.next, row);
    look.bind(t.shown_param, t.shown);
    while (true) {
      KR_TRY_ASSIGN(const bool found, look.step());
      if (!found) break;
      KR_TRY_ASSIGN(const int64_t rowid, look.column_int64(0));
      KR_TRY_ASSIGN(const int64_t generation, look.column_int64(1));
      if (generation == t.next) {
        written = true;
        continue;
      }
      KR_TRY_ASSIGN(same, look.column_bool(2));
      stored.emplace(rowid, generation);
    }
    look.reset();
    if (stored && same && !written) return t.lasting->keep(stored->first, stored->second);
  }
  sql::Statement& insert = t.insert.one();
  insert.reset();
  bind_row(insert, 1, playlist_id, t.next, row);
  KR_TRY_VOID(insert.run());
  return stored ? t.lasting->replace(stored->first, stored->second) : Status{};
}

// Every row, in `paced`'s transactions.
template <class Row>
Status fill_rows(VodTableFill& t, int64_t playlist_id, std::span<const Row> rows, PacedWrite& paced) {
  // With nothing to look up (a first fill) the rows go several to a statement.
  if (!t.lookup) return insert_rows(t.insert, playlist_id, t.next, rows, &paced);
  for (const Row& row : rows) {
    KR_TRY_VOID(paced.open());
    KR_TRY_VOID(fill_row(t, playlist_id, row));
    KR_TRY_VOID(paced.wrote());
  }
  return {};
}

// In the lasting generation, shown whatever the list's shown generation is.
template <class Row>
Status insert_rows(Db& db, const InsertSql& sql, std::span<const Row> rows, int64_t playlist_id) {
  if (rows.empty()) return {};
  KR_TRY_ASSIGN(auto insert, prepare_insert(db, sql));
  return insert_rows(insert, playlist_id, kLastingGeneration, rows, nullptr);
}

constexpr std::string_view kVodTables[] = {"movies", "series", "episodes"};

// A playlist's large catalogue, in short transactions (see PacedWrite and VodFill).
Status fill_vod_titles(Db& db, int64_t playlist_id, std::span<const VodTitle> films,
                       std::span<const SeriesTitle> series, std::span<const Episode> episodes, bool first,
                       KeptVod kept) {
  PacedWrite paced(db, playlist_id);
  std::optional<VodFill> fill;
  Status written = [&]() -> Status {
    KR_TRY_ASSIGN(auto f, first ? VodFill::prepare(db, playlist_id) : VodFill::prepare_staged(db, playlist_id));
    fill.emplace(std::move(f));
    KR_TRY_VOID(fill->add(paced, films, series, episodes));
    return fill->finish(paced, kept);
  }();
  if (!written) {
    paced.abandon();
    // What is left when even that fails goes when the next update begins.
    if (fill) (void)fill->take_back();
  }
  return written;
}

Result<bool> has_no_vod_titles(Db& db, int64_t playlist_id) {
  for (const auto table : kVodTables) {
    KR_TRY_ASSIGN(const bool none, PacedWrite::has_none(db, table, playlist_id));
    if (!none) return false;
  }
  return true;
}

}  // namespace

Result<VodFill> VodFill::prepare_with(Db& db, int64_t playlist_id, bool staged) {
  KR_TRY_ASSIGN(const int64_t film_generation, shown_generation(db, "movies", playlist_id));
  KR_TRY_ASSIGN(const int64_t series_generation, shown_generation(db, "series", playlist_id));
  auto table = [&](std::string_view name, const InsertSql& insert, const char* lookup, int shown_param,
                   int64_t shown) -> Result<VodTableFill> {
    KR_TRY_ASSIGN(auto write, prepare_insert(db, insert));
    VodTableFill t(std::move(write));
    if (!staged) return t;
    // What a refresh stopped before its switch left.
    KR_TRY_VOID(PacedWrite::remove_generations(db, name, playlist_id, shown));
    KR_TRY_ASSIGN(auto lasting, LastingRows::prepare(db, name, playlist_id, shown));
    t.lasting.emplace(std::move(lasting));
    if (t.lasting->can_keep()) {
      KR_TRY_ASSIGN(auto look, db.prepare(lookup));
      look.borrow_texts();
      t.lookup.emplace(std::move(look));
      t.shown_param = shown_param;
    }
    t.shown = shown;
    t.next = shown + 1;
    return t;
  };
  KR_TRY_ASSIGN(auto films, table("movies", kInsertFilm, kLookupFilm, 13, film_generation));
  KR_TRY_ASSIGN(auto series, table("series", kInsertSeries, kLookupSeries, 12, series_generation));
  KR_TRY_ASSIGN(auto episodes, table("episodes", kInsertEpisode, kLookupEpisode, 12, series_generation));
  return VodFill(db, playlist_id, std::move(films), std::move(series), std::move(episodes), staged);
}

Result<VodFill> VodFill::prepare(Db& db, int64_t playlist_id) { return prepare_with(db, playlist_id, false); }

Result<VodFill> VodFill::prepare_staged(Db& db, int64_t playlist_id) { return prepare_with(db, playlist_id, true); }

Status VodFill::add(PacedWrite& paced, std::span<const VodTitle> films, std::span<const SeriesTitle> series,
                    std::span<const Episode> episodes) {
  KR_TRY_VOID(fill_rows(films_, playlist_id_, films, paced));
  KR_TRY_VOID(fill_rows(series_, playlist_id_, series, paced));
  return fill_rows(episodes_, playlist_id_, episodes, paced);
}

Status VodFill::finish(PacedWrite& paced, KeptVod kept) {
  if (!staged_) {
    KR_TRY_VOID(paced.finish());
    // A first fill had nothing to keep: a kept list's part-written rows go again. A staged fill's kept list is
    // the shown one, which stays.
    if (kept.films) KR_TRY_VOID(PacedWrite::remove_rows(*db_, "movies", playlist_id_));
    if (kept.series) {
      KR_TRY_VOID(PacedWrite::remove_rows(*db_, "series", playlist_id_));
      KR_TRY_VOID(PacedWrite::remove_rows(*db_, "episodes", playlist_id_));
    }
    return {};
  }
  if (!kept.films) KR_TRY_VOID(films_.lasting->retire_unkept(paced));
  if (!kept.series) {
    KR_TRY_VOID(series_.lasting->retire_unkept(paced));
    KR_TRY_VOID(episodes_.lasting->retire_unkept(paced));
  }
  KR_TRY_VOID(paced.open());
  if (!kept.films) KR_TRY_VOID(show_generation(*db_, "movies", playlist_id_, films_.next));
  if (!kept.series) KR_TRY_VOID(show_generation(*db_, "series", playlist_id_, series_.next));
  KR_TRY_VOID(paced.finish());
  shown_ = true;
  // A kept list keeps its old generation; the new rows written for it go.
  const int64_t films = kept.films ? films_.shown : films_.next;
  const int64_t series = kept.series ? series_.shown : series_.next;
  KR_TRY_VOID(PacedWrite::remove_generations(*db_, "movies", playlist_id_, films));
  KR_TRY_VOID(PacedWrite::remove_generations(*db_, "series", playlist_id_, series));
  return PacedWrite::remove_generations(*db_, "episodes", playlist_id_, series);
}

Status VodFill::take_back() {
  return take_back_write(*db_, [this]() -> Status {
    if (!staged_) {
      for (const auto table : kVodTables) KR_TRY_VOID(PacedWrite::remove_rows(*db_, table, playlist_id_));
    } else if (!shown_) {
      KR_TRY_VOID(PacedWrite::remove_generations(*db_, "movies", playlist_id_, films_.shown));
      KR_TRY_VOID(PacedWrite::remove_generations(*db_, "series", playlist_id_, series_.shown));
      KR_TRY_VOID(PacedWrite::remove_generations(*db_, "episodes", playlist_id_, series_.shown));
    }
    return {};
  });
}

Result<bool> VodFill::has_none(Db& db, int64_t playlist_id) { return has_no_vod_titles(db, playlist_id); }

Status insert_episodes(Db& db, int64_t playlist_id, std::span<const Episode> episodes) {
  return insert_rows(db, kInsertEpisode, episodes, playlist_id);
}

Status replace_vod_titles(Db& db, int64_t playlist_id, std::span<const VodTitle> films,
                          std::span<const SeriesTitle> series, std::span<const Episode> episodes, KeptVod kept) {
  if (kept.films && kept.series) return {};
  if (kept.films) films = {};
  if (kept.series) series = {}, episodes = {};
  BulkWriteCache cache(db);
  ForeignKeysOff fk_off(db);
  if (films.size() + series.size() + episodes.size() >= PacedWrite::min_rows()) {
    KR_TRY_ASSIGN(const bool none, has_no_vod_titles(db, playlist_id));
    // A first fill has nothing to keep.
    const bool first = none && !kept.films && !kept.series;
    return fill_vod_titles(db, playlist_id, films, series, episodes, first, kept);
  }
  // The staged road's PacedWrite keeps a reserve of its own.
  DiskReserve reserve(db);
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_ASSIGN(auto film_indexes, IndexRebuild::drop_if_worthwhile(db, "movies", playlist_id, films.size()));
  KR_TRY_ASSIGN(auto series_indexes, IndexRebuild::drop_if_worthwhile(db, "series", playlist_id, series.size()));
  KR_TRY_ASSIGN(auto episode_indexes, IndexRebuild::drop_if_worthwhile(db, "episodes", playlist_id, episodes.size()));
  for (const auto table : kVodTables) {
    if (table == kVodTables[0] ? kept.films : kept.series) continue;
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM " + std::string(table) + " WHERE playlist_id = ?1"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  KR_TRY_VOID(insert_rows(db, kInsertFilm, films, playlist_id));
  KR_TRY_VOID(insert_rows(db, kInsertSeries, series, playlist_id));
  KR_TRY_VOID(insert_episodes(db, playlist_id, episodes));
  KR_TRY_VOID(film_indexes.rebuild());
  KR_TRY_VOID(series_indexes.rebuild());
  KR_TRY_VOID(episode_indexes.rebuild());
  // What the foreign key would have refused: rows of a playlist that is gone.
  if (!films.empty() || !series.empty() || !episodes.empty()) KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  return tx.commit();
}

std::string portal_episode_key(std::string_view series_key, std::string_view link) {
  std::string key(series_key);
  key += '|';
  key += link;
  return key;
}

namespace {

std::string episode_ref(int64_t playlist_id, std::string_view source_key) {
  return std::to_string(playlist_id) + ":" + std::string(source_key);
}

// Portal episodes were once keyed by their link alone, which two series' seasons may share. What the library
// holds under such a key goes to the series' new key where no other series of the playlist is known to have
// that link; a shared one cannot be told apart and stays. Runs before the series' old rows are deleted, so
// that an old row another series wrote still counts. Costs one lookup per episode, and one pass over the
// playlist's other episodes only when something is to move.
Status carry_old_portal_keys(Db& db, int64_t playlist_id, std::string_view series_key,
                             std::span<const Episode> episodes) {
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT 1 FROM playlists WHERE id = ?1 AND kind = 'STALKER'"));
    KR_TRY_ASSIGN(const bool portal, st.bind_all(playlist_id).step());
    if (!portal) return {};
  }
  std::unordered_set<std::string> downloaded;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT ref FROM downloads WHERE kind = ?1"));
    st.bind_all(kMarkEpisode);
    for (;;) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(std::string ref, st.column_text(0));
      downloaded.insert(std::move(ref));
    }
  }
  const std::string prefix = portal_episode_key(series_key, "");
  std::unordered_map<std::string, std::string> moves;  // old key -> new key
  {
    KR_TRY_ASSIGN(auto watched, db.prepare("SELECT 1 FROM history WHERE profile_id IN (SELECT id FROM profiles) AND "
                                           "kind = ?1 AND ref = ?2 LIMIT 1"));
    for (const Episode& e : episodes) {
      if (!e.source_key.starts_with(prefix)) continue;
      std::string old_key = e.source_key.substr(prefix.size());
      const std::string old_ref = episode_ref(playlist_id, old_key);
      KR_TRY_ASSIGN(const bool held, watched.bind_all(kMarkEpisode, old_ref).step());
      watched.reset();
      if (held || downloaded.contains(old_ref)) moves.emplace(std::move(old_key), e.source_key);
    }
  }
  if (moves.empty()) return {};
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT series_key, source_key FROM episodes WHERE playlist_id = ?1 AND "
                                      "series_key <> ?2"));
    st.bind_all(playlist_id, series_key);
    for (;;) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(const std::string other, st.column_text(0));
      KR_TRY_ASSIGN(std::string key, st.column_text(1));
      const std::string other_prefix = portal_episode_key(other, "");
      if (key.starts_with(other_prefix)) key.erase(0, other_prefix.size());
      moves.erase(key);
    }
  }
  // A new key that already holds an entry keeps it: it was made since.
  KR_TRY_ASSIGN(auto history, db.prepare("UPDATE OR IGNORE history SET ref = ?3 WHERE profile_id IN (SELECT id FROM "
                                         "profiles) AND kind = ?1 AND ref = ?2"));
  KR_TRY_ASSIGN(auto downloads, db.prepare("UPDATE downloads SET ref = ?3 WHERE kind = ?1 AND ref = ?2"));
  for (const auto& [old_key, new_key] : moves) {
    const std::string old_ref = episode_ref(playlist_id, old_key);
    const std::string new_ref = episode_ref(playlist_id, new_key);
    KR_TRY_VOID(history.bind_all(kMarkEpisode, old_ref, new_ref).run());
    if (downloaded.contains(old_ref)) KR_TRY_VOID(downloads.bind_all(kMarkEpisode, old_ref, new_ref).run());
  }
  return {};
}

}  // namespace

Status replace_episodes(Db& db, int64_t playlist_id, std::string_view series_key, std::span<const Episode> episodes) {
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  KR_TRY_VOID(carry_old_portal_keys(db, playlist_id, series_key, episodes));
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM episodes WHERE playlist_id = ?1 AND series_key = ?2 AND generation "
                                      "IN (-1, (SELECT series_generation FROM playlists WHERE id = ?1))"));
    KR_TRY_VOID(st.bind_all(playlist_id, series_key).run());
  }
  KR_TRY_VOID(insert_episodes(db, playlist_id, episodes));
  return tx.commit();
}

Result<std::vector<Episode>> list_episodes(Db& db, int64_t playlist_id, std::string_view series_key) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT playlist_id, series_key, source_key, season, number, title, plot, "
                                    "duration_secs, image, stream_url FROM episodes WHERE playlist_id = ?1 AND "
                                    "series_key = ?2 AND generation IN (-1, (SELECT series_generation FROM playlists "
                                    "WHERE id = ?1)) ORDER BY season, number"));
  st.bind_all(playlist_id, series_key);
  return sql::collect<Episode>(st, read_episode);
}

namespace {

constexpr std::string_view kTitleColumns =
    "v.playlist_id, v.source_key, v.name, v.category, v.poster, v.rating, v.year, v.added, {}, v.plot, v.position";

// The statement of one view, bound and ready to step; `columns` is what each row selects ("{}" stands for the
// stream column) and `limit` narrows the view's own limit.
// With `unordered` the rows of the views in list order (all, a category) come in any order, for the caller to
// sort, and a view without a find text reads the category index alone.
Result<sql::Statement> prepare_view(Db& db, VodKind kind, const VodView& view, std::optional<std::string_view> search,
                                    int64_t profile_id, std::string_view columns, std::optional<uint32_t> limit,
                                    bool unordered = false) {
  const bool films = kind == VodKind::Movie;
  const std::string_view stream = films ? "v.stream_url" : "''";
  const std::string_view table = films ? "movies" : "series";
  const std::string_view kind_text = films ? "MOVIE" : "SERIES";
  constexpr std::string_view kRef = "v.playlist_id || ':' || v.source_key";

  std::string cond;
  std::string order;
  std::optional<uint32_t> view_limit;
  switch (view.kind) {
    case VodView::Kind::All:
      cond = "1";
      order = "p.position, v.position";
      break;
    case VodView::Kind::MyList:
      cond = marked_titles(table, "favorites", kind_text, "");
      order = fill("(SELECT f.position FROM favorites f WHERE f.profile_id = ?3 AND f.kind = '{}' AND f.ref = {})",
                   {kind_text, kRef});
      break;
    case VodView::Kind::ContinueWatching:
      cond = marked_titles(table, "history", kind_text, " AND (m.kind = 'SERIES' OR m.position_ms > 0)");
      order = fill(
          "(SELECT h.last_watched_at FROM history h WHERE h.profile_id = ?3 AND h.kind = '{}' AND h.ref = {}) DESC",
          {kind_text, kRef});
      view_limit = 60;
      break;
    case VodView::Kind::RecentlyAdded:
      cond = "1";
      order = "v.added IS NULL, v.added DESC, p.position, v.position";
      view_limit = 90;
      break;
    case VodView::Kind::Category:
      cond = "v.category = ?2";
      order = "p.position, v.position";
      break;
  }
  if (limit) view_limit = view_limit ? std::min(*view_limit, *limit) : *limit;
  const std::string limit_sql = view_limit ? " LIMIT " + std::to_string(*view_limit) : std::string();
  const std::string pattern = like_search(search);
  const bool list_order = view.kind == VodView::Kind::All || view.kind == VodView::Kind::Category;
  const bool sort_outside = unordered && list_order;
  // Without a find text the name term is left out, so the category index covers the whole statement.
  const std::string name_term = sort_outside && pattern.empty() ? "?1 = ''" : "(?1 = '' OR v.name LIKE ?1 ESCAPE '\\')";
  const std::string_view shown =
      films ? "v.generation IN (-1, p.film_generation)" : "v.generation IN (-1, p.series_generation)";
  const std::string where = fill("WHERE p.enabled = 1 AND {} AND {} AND {} AND ?2 = ?2 AND {}",
                                 {shown, cond, name_term, kids_condition(table, "?3")});
  const std::string category = view.kind == VodView::Kind::Category ? view.category : std::string();

  // The newest 90 all have an `added` at least that of the 90th newest dated title, so when
  // there are that many, a bound found through the index on `added` spares sorting the catalogue.
  std::string bound;
  std::optional<int64_t> newest_bound;
  if (view.kind == VodView::Kind::RecentlyAdded) {
    const std::string probe = fill(
        "SELECT v.added FROM {} v JOIN playlists p ON p.id = v.playlist_id\n{} AND v.added IS NOT NULL\n"
        "ORDER BY v.added DESC LIMIT 1 OFFSET 89",
        {table, where});
    KR_TRY_ASSIGN(auto st, db.prepare(probe));
    st.bind_all(pattern, category, profile_id);
    KR_TRY_ASSIGN(bool row, st.step());
    if (row) {
      KR_TRY_ASSIGN(newest_bound, st.column_int64(0));
      bound = " AND v.added >= ?4";
    }
  }

  // Left to itself the planner walks a whole-table list through the category index, one
  // random row read per title; reading the table in its own order is several times faster.
  const bool whole_table = (view.kind == VodView::Kind::All && !(sort_outside && pattern.empty())) ||
                           (view.kind == VodView::Kind::RecentlyAdded && !newest_bound);
  const std::string sql = fill(
      "SELECT {}\n"
      "FROM {} v{} JOIN playlists p ON p.id = v.playlist_id\n"
      "{}{}\n"
      "{}{}",
      {fill(columns, {stream}), table, whole_table ? " NOT INDEXED" : "", where, bound,
       sort_outside ? std::string() : "ORDER BY " + order, limit_sql});

  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind_all(pattern, category, profile_id);
  if (newest_bound) st.bind(4, *newest_bound);
  return st;
}

}  // namespace

Result<std::vector<VodTitle>> query_vod_titles(Db& db, VodKind kind, const VodView& view,
                                               std::optional<std::string_view> search, int64_t profile_id,
                                               std::optional<uint32_t> limit) {
  KR_TRY_ASSIGN(auto st, prepare_view(db, kind, view, search, profile_id, kTitleColumns, limit));
  KR_TRY_ASSIGN(auto rows, sql::collect<VodTitle>(st, [](sql::Statement& s) { return read_vod_title(s); }));
  if (view.kind != VodView::Kind::RecentlyAdded) return rows;

  // Titles with a poster first, each group in its own order, 30 in all.
  std::stable_partition(rows.begin(), rows.end(), has_poster);
  if (rows.size() > 30) rows.resize(30);
  return rows;
}

namespace {

// The whole catalogue without a find text, in list order: the category index alone, with the few
// playlists looked up here rather than joined to every title.
Result<std::vector<int64_t>> all_vod_ids(Db& db, VodKind kind, int64_t profile_id) {
  std::unordered_map<int64_t, std::pair<int64_t, int64_t>> list_position;  // id → position, shown generation
  {
    KR_TRY_ASSIGN(auto st, db.prepare(kind == VodKind::Movie
                                          ? "SELECT id, position, film_generation FROM playlists WHERE enabled = 1"
                                          : "SELECT id, position, series_generation FROM playlists WHERE enabled = 1"));
    while (true) {
      KR_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
      KR_TRY_ASSIGN(int64_t position, st.column_int64(1));
      KR_TRY_ASSIGN(int64_t generation, st.column_int64(2));
      list_position.emplace(id, std::pair{position, generation});
    }
  }
  const std::string_view table = kind == VodKind::Movie ? "movies" : "series";
  KR_TRY_ASSIGN(auto st, db.prepare(fill("SELECT v.rowid, v.playlist_id, v.position, v.generation FROM {} v WHERE {}",
                                         {table, kids_condition(table, "?1")})));
  st.bind(1, profile_id);
  struct Row {
    int64_t list_position = 0;
    int64_t position = 0;
    int64_t id = 0;
  };
  std::vector<Row> rows;
  while (true) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
    KR_TRY_ASSIGN(int64_t playlist, st.column_int64(1));
    KR_TRY_ASSIGN(int64_t position, st.column_int64(2));
    KR_TRY_ASSIGN(int64_t generation, st.column_int64(3));
    if (auto it = list_position.find(playlist);
        it != list_position.end() && (generation == kLastingGeneration || generation == it->second.second))
      rows.push_back({it->second.first, position, id});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::tie(a.list_position, a.position, a.id) < std::tie(b.list_position, b.position, b.id);
  });
  std::vector<int64_t> ids;
  ids.reserve(rows.size());
  for (const Row& r : rows) ids.push_back(r.id);
  return ids;
}

}  // namespace

Result<std::vector<int64_t>> query_vod_ids(Db& db, VodKind kind, const VodView& view,
                                           std::optional<std::string_view> search, int64_t profile_id) {
  struct IdRow {
    int64_t id = 0;
    bool poster = false;
    int64_t list_position = 0;
    int64_t position = 0;
  };
  // The statements of a view read one state of the library: an update's switch between the shown generation's
  // read and the rows' would leave only the lasting rows of the generation read first.
  KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
  if (view.kind == VodView::Kind::All && like_search(search).empty()) return all_vod_ids(db, kind, profile_id);
  // Sorting a whole catalogue is several times faster here than in SQLite's sorter, and only the newest
  // titles need their poster column.
  const bool recent = view.kind == VodView::Kind::RecentlyAdded;
  KR_TRY_ASSIGN(auto st, prepare_view(db, kind, view, search, profile_id,
                                      recent ? "v.rowid, v.poster, 0, 0" : "v.rowid, NULL, p.position, v.position",
                                      std::nullopt, true));
  KR_TRY_ASSIGN(auto rows, sql::collect<IdRow>(st, [](sql::Statement& s) -> Result<IdRow> {
                  IdRow r;
                  KR_TRY_ASSIGN(r.id, s.column_int64(0));
                  KR_TRY_ASSIGN(auto poster, s.column_opt_text(1));
                  r.poster = poster && !trim(*poster).empty();
                  KR_TRY_ASSIGN(r.list_position, s.column_int64(2));
                  KR_TRY_ASSIGN(r.position, s.column_int64(3));
                  return r;
                }));
  if (view.kind == VodView::Kind::All || view.kind == VodView::Kind::Category) {
    std::sort(rows.begin(), rows.end(), [](const IdRow& a, const IdRow& b) {
      return std::tie(a.list_position, a.position, a.id) < std::tie(b.list_position, b.position, b.id);
    });
  }
  if (recent) {
    std::stable_partition(rows.begin(), rows.end(), [](const IdRow& r) { return r.poster; });
    if (rows.size() > 30) rows.resize(30);
  }
  std::vector<int64_t> ids;
  ids.reserve(rows.size());
  for (const IdRow& r : rows) ids.push_back(r.id);
  return ids;
}

Result<std::vector<VodTitle>> fetch_vod_titles_by_ids(Db& db, VodKind kind, std::span<const int64_t> ids) {
  const bool films = kind == VodKind::Movie;
  std::string list = "[";
  for (size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  list += "]";
  const std::string sql =
      fill("SELECT v.rowid, " + fill(kTitleColumns, {films ? "v.stream_url" : "''"}) +
               " FROM {} v WHERE v.rowid IN (SELECT value FROM json_each(?1)) AND v.generation IN (-1, (SELECT {} "
               "FROM playlists WHERE id = v.playlist_id))",
           {films ? "movies" : "series", films ? "film_generation" : "series_generation"});
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind(1, list);
  std::unordered_map<int64_t, VodTitle> found;
  while (true) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
    KR_TRY_ASSIGN(VodTitle t, read_vod_title(st, 1));
    found.emplace(id, std::move(t));
  }
  std::vector<VodTitle> out;
  out.reserve(ids.size());
  for (int64_t id : ids) {
    auto it = found.find(id);
    out.push_back(it == found.end() ? VodTitle{} : it->second);
  }
  return out;
}

Result<std::optional<int64_t>> find_vod_id(Db& db, VodKind kind, int64_t playlist_id, std::string_view source_key) {
  KR_TRY_ASSIGN(auto st,
                db.prepare(kind == VodKind::Movie
                               ? "SELECT rowid FROM movies WHERE playlist_id = ?1 AND source_key = ?2 AND "
                                 "generation IN (-1, (SELECT film_generation FROM playlists WHERE id = ?1))"
                               : "SELECT rowid FROM series WHERE playlist_id = ?1 AND source_key = ?2 AND "
                                 "generation IN (-1, (SELECT series_generation FROM playlists WHERE id = ?1))"));
  st.bind_all(playlist_id, source_key);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<int64_t>{};
  KR_TRY_ASSIGN(int64_t id, st.column_int64(0));
  return std::optional<int64_t>(id);
}

Result<uint64_t> count_vod_titles(Db& db, VodKind kind) {
  KR_TRY_ASSIGN(auto st, db.prepare(kind == VodKind::Movie ? "SELECT COUNT(*) FROM movies v JOIN playlists p ON "
                                                             "p.id = v.playlist_id WHERE p.enabled = 1 AND "
                                                             "v.generation IN (-1, p.film_generation)"
                                                           : "SELECT COUNT(*) FROM series v JOIN playlists p ON "
                                                             "p.id = v.playlist_id WHERE p.enabled = 1 AND "
                                                             "v.generation IN (-1, p.series_generation)"));
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return uint64_t{0};
  KR_TRY_ASSIGN(int64_t n, st.column_int64(0));
  return static_cast<uint64_t>(n);
}

Result<std::vector<VodTitle>> list_movies(Db& db, const VodView& view, std::optional<std::string_view> search,
                                          int64_t profile_id) {
  return query_vod_titles(db, VodKind::Movie, view, search, profile_id);
}

Result<std::vector<SeriesTitle>> list_series(Db& db, const VodView& view, std::optional<std::string_view> search,
                                             int64_t profile_id) {
  KR_TRY_ASSIGN(auto rows, query_vod_titles(db, VodKind::Series, view, search, profile_id));
  std::vector<SeriesTitle> out;
  out.reserve(rows.size());
  for (const auto& t : rows) out.push_back(to_series_title(t));
  return out;
}

Result<std::optional<SeriesTitle>> find_series(Db& db, int64_t playlist_id, std::string_view source_key) {
  // The row that the list of all series for profile 1 would hold, looked up by key.
  const std::string kids = kids_condition("series", "1");
  const std::string sql =
      "SELECT v.playlist_id, v.source_key, v.name, v.category, v.poster, v.rating, v.year, v.added, '', v.plot, "
      "v.position FROM series v JOIN playlists p ON p.id = v.playlist_id WHERE p.enabled = 1 AND v.generation IN "
      "(-1, p.series_generation) AND v.playlist_id = ?1 "
      "AND v.source_key = ?2 AND " +
      kids;
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind_all(playlist_id, source_key);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<SeriesTitle>{};
  KR_TRY_ASSIGN(auto t, read_vod_title(st));
  return std::optional<SeriesTitle>(to_series_title(t));
}

Result<std::vector<VodCategory>> list_vod_categories(Db& db, bool series, int64_t profile_id) {
  const std::string_view table = series ? "series" : "movies";
  // Counted per category and playlist from the category index alone, then joined to the few playlists; the
  // kids test runs once per counted category.
  const std::string kids =
      "NOT (COALESCE((SELECT is_kids FROM profiles WHERE id = ?1), 0) = 1 AND kr_adult(v.category))";
  const std::string sql =
      fill(
          "SELECT v.category, SUM(v.n) FROM (SELECT category, playlist_id, COUNT(*) AS n, "
          "MIN(position) AS first FROM {} WHERE category IS NOT NULL AND generation IN (-1, (SELECT {} FROM "
          "playlists WHERE id = playlist_id)) GROUP BY category, "
          "playlist_id) v JOIN playlists p ON p.id = v.playlist_id WHERE p.enabled = 1\nAND ",
          {table, series ? "series_generation" : "film_generation"}) +
      kids + "\nGROUP BY v.category ORDER BY MIN(p.position * 1000000 + v.first)";
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind(1, profile_id);
  return sql::collect<VodCategory>(st, [](sql::Statement& s) -> Result<VodCategory> {
    VodCategory c;
    KR_TRY_ASSIGN(c.name, s.column_text(0));
    KR_TRY_ASSIGN(c.count, s.column_uint32(1));
    return c;
  });
}

}  // namespace kr
