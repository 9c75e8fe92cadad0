#include "db/guide.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "base/text.h"
#include "db/write_transaction.h"

namespace kr {
namespace {

// A guide table's columns, as it is made; every row of a table has the same playlist and generation.
constexpr std::string_view kGuideColumns =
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
    ");\n";

constexpr std::string_view kProgrammeColumns = "SELECT epg_id, start, stop, title, sub_title, description, category";

// The schema a guide file is attached under: named by its playlist and generation, so that a file switched in has a
// name of its own and the one it replaced can be detached once no read of the connection uses it.
std::string guide_schema(std::string_view file) {
  std::string out = "kr_guide_" + std::string(file.substr(0, file.find('.')));
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

// A URI that opens `file` only when it is there (mode=rw): by its plain name, a missing file would be made anew,
// empty.
std::string existing_file_uri(const std::filesystem::path& file) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "file:";
  for (const unsigned char c : file.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out + "?mode=rw";
}

Result<std::vector<std::string>> attached_guides(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT name FROM pragma_database_list WHERE name GLOB 'kr_guide_*'"));
  return sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); });
}

// Detaches the playlist's other guide files (those switched out), and the longest attached of the others while the
// connection holds as many as it can (SQLite attaches ten, the import's staging among them). A file a transaction
// of the connection still reads stays attached.
void make_room(Db& db, int64_t playlist_id, std::string_view keep) {
  constexpr size_t kMostAttached = 9;
  auto attached = attached_guides(db);
  if (!attached) return;
  const std::string own = "kr_guide_" + std::to_string(playlist_id) + "_";
  size_t left = attached->size();
  for (const std::string& name : *attached) {
    if (name == keep || (!name.starts_with(own) && left < kMostAttached)) continue;
    if (db.exec(("DETACH DATABASE " + name).c_str())) --left;
  }
}

// The playlist's shown generation and the guide file its row names, if any.
Result<std::optional<std::string>> named_guide_file(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_file FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<std::string>{};
  KR_TRY_ASSIGN(auto file, st.column_opt_text(0));
  st.reset();
  if (file && !is_guide_file_name(*file))
    return fail(
        CoreError::database("The library names a TV guide file that this program does not write.", SQLITE_CORRUPT));
  return file;
}

// Runs `read` on the playlist's shown guide table: a playlist that shows no guide has no programmes.
template <class Read>
auto read_guide_table(Db& db, int64_t playlist_id, Read read) -> decltype(read(std::string())) {
  KR_TRY_ASSIGN(const auto table, shown_guide_table(db, playlist_id));
  if (!table) return typename decltype(read(std::string()))::value_type{};
  return read(*table);
}

// The shown guide tables of `playlists` as one row source: the playlists' own tables side by side, each
// filtered by `where` (a condition on its columns, or empty).
Result<std::string> guide_rows(Db& db, std::span<const int64_t> playlists, std::string_view where) {
  std::string out;
  for (int64_t id : playlists) {
    KR_TRY_ASSIGN(const auto table, shown_guide_table(db, id));
    if (!table) continue;
    out += out.empty() ? "(" : " UNION ALL ";
    out += "SELECT * FROM " + *table;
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
  // transaction.
  return "CREATE TABLE " + t + std::string(kGuideColumns) + "CREATE UNIQUE INDEX " + index + "key" + g + " ON " + t +
         "(epg_id, start);\nCREATE INDEX " + index + "by_stop" + g + " ON " + t + "(epg_id, stop);\n";
}

Result<std::filesystem::path> guides_folder(Db& db) {
  const char* file = sqlite3_db_filename(db.raw(), "main");
  if (!file || !*file)
    return fail(CoreError::database("A library held in memory has no folder for its TV guides.", SQLITE_CANTOPEN));
  return std::filesystem::path(file).parent_path() / "guides";
}

std::string guide_file_name(int64_t playlist_id, int64_t generation) {
  return std::to_string(playlist_id) + "-" + std::to_string(generation) + ".guide";
}

bool is_guide_file_name(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !name.ends_with(".guide")) return false;
  const std::string_view id = name.substr(0, dash);
  const std::string_view generation = name.substr(dash + 1, name.size() - dash - 1 - 6);
  return parse_decimal<int64_t>(id).has_value() && parse_decimal<int64_t>(generation).has_value() &&
         guide_file_name(*parse_decimal<int64_t>(id), *parse_decimal<int64_t>(generation)) == name;
}

std::string guide_file_definition() {
  return "CREATE TABLE programmes" + std::string(kGuideColumns) +
         "CREATE UNIQUE INDEX programmes_key ON programmes(epg_id, start);\n"
         "CREATE INDEX programmes_by_stop ON programmes(epg_id, stop);\n";
}

Result<std::optional<std::string>> shown_guide_table(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(const auto file, named_guide_file(db, playlist_id));
  if (!file) {
    const std::string table = guide_table(playlist_id);
    KR_TRY_ASSIGN(const bool there, table_exists(db, table));
    if (!there) return std::optional<std::string>{};
    return std::optional<std::string>(table);
  }
  const std::string schema = guide_schema(*file);
  KR_TRY_ASSIGN(const auto attached, attached_guides(db));
  if (std::find(attached.begin(), attached.end(), schema) == attached.end()) {
    KR_TRY_ASSIGN(const auto folder, guides_folder(db));
    make_room(db, playlist_id, schema);
    // A file gone since its row was read is a guide being cleared or replaced: none shows for that moment.
    KR_TRY_ASSIGN(const bool there, attach_guide_file(db, folder / *file, schema));
    if (!there) return std::optional<std::string>{};
  }
  return std::optional<std::string>(schema + ".programmes");
}

Result<bool> attach_guide_file(Db& db, const std::filesystem::path& file, std::string_view schema) {
  KR_TRY_ASSIGN(auto st, db.prepare("ATTACH DATABASE ?1 AS " + std::string(schema)));
  st.bind(1, existing_file_uri(file));
  auto attached = st.run();
  if (attached) return true;
  std::error_code ec;
  if ((attached.error().db_code() & 0xFF) == SQLITE_CANTOPEN && !std::filesystem::exists(file, ec) && !ec) return false;
  return fail(attached.error());
}

Status create_guide_file(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(const auto shown, shown_guide_table(db, playlist_id));
  if (shown) return {};
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_generation FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(auto generation, sql::scalar<std::optional<int64_t>>(st));
  st.reset();
  if (!generation) return fail(CoreError::message("The playlist is no longer in the library."));
  KR_TRY_ASSIGN(const auto folder, guides_folder(db));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string name = guide_file_name(playlist_id, *generation);
  {
    KR_TRY_ASSIGN(Db file, Db::open((folder / name).string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    KR_TRY_VOID(file.exec(guide_file_definition().c_str()));
  }
  KR_TRY_ASSIGN(auto named, db.prepare("UPDATE playlists SET guide_file = ?2 WHERE id = ?1"));
  return named.bind_all(playlist_id, name).run();
}

Result<std::vector<int64_t>> playlists_with_guides(Db& db) {
  // A playlist id has at most 18 digits here, so that it casts whole.
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT id FROM playlists WHERE guide_file IS NOT NULL UNION SELECT CAST(substr(name, "
                           "12) AS INTEGER) FROM sqlite_master WHERE type = 'table' AND name GLOB "
                           "'programmes_[0-9]*' AND substr(name, 12) NOT GLOB '*[^0-9]*' AND length(name) <= "
                           "29"));
  KR_TRY_ASSIGN(auto ids, sql::collect<int64_t>(st, [](sql::Statement& s) { return s.column_int64(0); }));
  std::sort(ids.begin(), ids.end());
  return ids;
}

Result<std::vector<std::filesystem::path>> named_guide_files(Db& db) {
  KR_TRY_ASSIGN(const auto folder, guides_folder(db));
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT guide_file FROM playlists WHERE guide_file IS NOT NULL"));
  KR_TRY_ASSIGN(auto names, sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); }));
  std::vector<std::filesystem::path> out;
  for (const std::string& name : names)
    if (is_guide_file_name(name)) out.push_back(folder / name);
  return out;
}

void remove_unnamed_guide_files(Db& db, const std::vector<std::filesystem::path>& files) {
  auto named = named_guide_files(db);
  if (!named) return;
  std::error_code ec;
  for (const auto& file : files)
    if (std::find(named->begin(), named->end(), file) == named->end()) std::filesystem::remove(file, ec);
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
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET guide_file = NULL WHERE id = ?1"));
  return st.bind(1, playlist_id).run();
}

Result<std::vector<Programme>> list_programmes_between(Db& db, int64_t playlist_id, std::string_view epg_id,
                                                       int64_t window_start, int64_t window_end) {
  return read_guide_table(db, playlist_id, [&](const std::string& table) -> Result<std::vector<Programme>> {
    KR_TRY_ASSIGN(auto st, db.prepare(std::string(kProgrammeColumns) + " FROM " + table +
                                      " WHERE epg_id = ?1 AND stop > ?2 AND start < ?3 ORDER BY start"));
    st.bind_all(epg_id, window_start, window_end);
    return sql::collect<Programme>(st, [](sql::Statement& s) { return read_programme(s, 0); });
  });
}

Result<NowNext> now_next_programmes(Db& db, const Channel& channel, int64_t now) {
  if (!channel.epg_id) return NowNext{};
  KR_TRY_ASSIGN(
      auto rows,
      read_guide_table(db, channel.playlist_id, [&](const std::string& table) -> Result<std::vector<Programme>> {
        // "+stop" keeps SQLite on the (guide id, start) key, which meets the first two rows after the few
        // past ones; by the stop index it would fetch and sort every future programme.
        KR_TRY_ASSIGN(auto st, db.prepare(std::string(kProgrammeColumns) + " FROM " + table +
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
std::string programme_hits_sql(std::string_view guide) {
  return "SELECT " + std::string(kChannelColumns) +
         ",\n"
         "  g.epg_id, g.start, g.stop, g.title, g.sub_title, g.description, g.category, p.position, c.position\n"
         "FROM " +
         std::string(guide) +
         " g CROSS JOIN channels c ON c.playlist_id = g.playlist_id AND c.epg_id = g.epg_id\n"
         "JOIN playlists p ON p.id = g.playlist_id\n"
         "WHERE p.enabled = 1 AND c.generation IN (-1, p.channel_generation) AND " +
         std::string(kChannelVisibilityFilter) + "\nORDER BY g.start, p.position, c.position LIMIT ?4";
}

// Reads up to `rows` hits and keeps at most `count`; with `once`, a programme whose guide id several channels
// share is kept once, with the first of them. The guides are read a few at a time (as many as a connection
// attaches), each few in one state of the library, and their hits merged.
Result<std::vector<ProgrammeHit>> read_programme_hits(Db& db, std::string_view text, int64_t now, uint32_t count,
                                                      int64_t rows, int64_t profile_id, bool once) {
  std::vector<ProgrammeHit> out;
  if (count == 0) return out;
  KR_TRY_ASSIGN(const auto playlists, playlists_with_guides(db));
  std::vector<OrderedProgrammeHit> hits;
  for (size_t at = 0; at < playlists.size(); at += kGuidesAttachedAtOnce) {
    KR_TRY_ASSIGN(auto snapshot, begin_unless_in_transaction(db));
    const auto few = std::span(playlists).subspan(at, std::min(kGuidesAttachedAtOnce, playlists.size() - at));
    KR_TRY_ASSIGN(const std::string guide, guide_rows(db, few, "stop > ?2 AND title LIKE ?1 ESCAPE '\\'"));
    if (guide.empty()) continue;
    KR_TRY_ASSIGN(auto st, db.prepare(programme_hits_sql(guide)));
    st.bind_all(like_contains(trim(text)), now, profile_id, rows);
    KR_TRY_VOID(read_ordered_programme_hits(st, hits));
  }
  order_programme_hits(hits, static_cast<size_t>(rows));
  std::set<std::tuple<int64_t, std::string, int64_t>> seen;
  for (OrderedProgrammeHit& h : hits) {
    if (out.size() >= count) break;
    const ProgrammeHit& hit = h.hit;
    if (once && !seen.emplace(hit.channel.playlist_id, hit.programme.epg_id, hit.programme.start).second) continue;
    out.push_back(std::move(h.hit));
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

Status read_ordered_programme_hits(sql::Statement& st, std::vector<OrderedProgrammeHit>& out) {
  for (;;) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) return {};
    OrderedProgrammeHit h;
    KR_TRY_ASSIGN(h.hit.channel, read_channel_row(st, 0));
    KR_TRY_ASSIGN(h.hit.programme, read_programme(st, kChannelColumnCount));
    KR_TRY_ASSIGN(const int64_t playlist_position, st.column_int64(kChannelColumnCount + 7));
    KR_TRY_ASSIGN(const int64_t channel_position, st.column_int64(kChannelColumnCount + 8));
    h.order = {h.hit.programme.start, playlist_position, channel_position};
    out.push_back(std::move(h));
  }
}

void order_programme_hits(std::vector<OrderedProgrammeHit>& hits, size_t count) {
  std::stable_sort(hits.begin(), hits.end(),
                   [](const OrderedProgrammeHit& a, const OrderedProgrammeHit& b) { return a.order < b.order; });
  if (hits.size() > count) hits.resize(count);
}

Result<uint64_t> count_guide_programmes(Db& db, int64_t playlist_id) {
  return read_guide_table(db, playlist_id, [&](const std::string& table) -> Result<uint64_t> {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT COUNT(*) FROM " + table));
    KR_TRY_ASSIGN(const int64_t n, sql::scalar<int64_t>(st));
    return static_cast<uint64_t>(n);
  });
}

Status clear_programmes(Db& db) {
  std::vector<std::filesystem::path> files;
  {
    KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
    KR_TRY_ASSIGN(files, named_guide_files(db));
    KR_TRY_ASSIGN(const auto playlists, playlists_with_guides(db));
    QuickDrops quick(db);
    // A table or file a refresh is writing stays with it: the refresh replaces the guide anyway.
    for (int64_t id : playlists) {
      KR_TRY_VOID(db.exec(
          ("DROP TABLE IF EXISTS " + guide_table(id) + ";\nDROP TABLE IF EXISTS " + guide_table(id) + "_old").c_str()));
    }
    KR_TRY_VOID(db.exec("UPDATE playlists SET guide_file = NULL WHERE guide_file IS NOT NULL"));
    KR_TRY_VOID(tx.commit());
  }
  remove_unnamed_guide_files(db, files);
  return {};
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
