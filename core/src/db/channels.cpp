#include "db/channels.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

#include "base/clock.h"
#include "base/text.h"
#include "db/batched_insert.h"
#include "db/guide_match.h"
#include "db/index_rebuild.h"
#include "db/paced_write.h"
#include "db/write_transaction.h"

namespace kr {

namespace {

constexpr std::array<std::pair<CatchupMode, std::string_view>, 6> kCatchupModes{{
    {CatchupMode::Default, "DEFAULT"},
    {CatchupMode::Append, "APPEND"},
    {CatchupMode::Shift, "SHIFT"},
    {CatchupMode::Flussonic, "FLUSSONIC"},
    {CatchupMode::Xtream, "XTREAM"},
    {CatchupMode::Stalker, "STALKER"},
}};

Result<std::optional<uint32_t>> opt_uint32(sql::Statement& st, int col) {
  if (st.column_is_null(col)) return std::optional<uint32_t>{};
  KR_TRY_ASSIGN(uint32_t v, st.column_uint32(col));
  return std::optional<uint32_t>(v);
}

// Signed 64-bit decimal: optional sign, then digits only, no overflow.
std::optional<int64_t> parse_int64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number so that the minimum value fits.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const int digit = ch - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == kMin) return std::nullopt;
  return -value;
}

}  // namespace

std::string_view catchup_mode_text(CatchupMode mode) {
  for (const auto& [m, text] : kCatchupModes) {
    if (m == mode) return text;
  }
  return "DEFAULT";
}

std::optional<CatchupMode> parse_catchup_mode(std::string_view text) {
  for (const auto& [m, t] : kCatchupModes) {
    if (t == text) return m;
  }
  return std::nullopt;
}

std::string channel_ref(int64_t playlist_id, std::string_view source_key) {
  std::string out = std::to_string(playlist_id);
  out.push_back(':');
  out.append(source_key);
  return out;
}

std::string channel_ref(const Channel& channel) { return channel_ref(channel.playlist_id, channel.source_key); }

std::optional<ChannelRef> parse_channel_ref(std::string_view ref) {
  const size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto id = parse_int64(ref.substr(0, colon));
  if (!id) return std::nullopt;
  return ChannelRef{*id, std::string(ref.substr(colon + 1))};
}

Result<Channel> read_channel_row(sql::Statement& st, int first) {
  Channel c;
  KR_TRY_ASSIGN(c.playlist_id, st.column_int64(first + 0));
  KR_TRY_ASSIGN(c.source_key, st.column_text(first + 1));
  KR_TRY_ASSIGN(c.name, st.column_text(first + 2));
  KR_TRY_ASSIGN(c.number, opt_uint32(st, first + 3));
  KR_TRY_ASSIGN(c.group_name, st.column_opt_text(first + 4));
  KR_TRY_ASSIGN(c.logo, st.column_opt_text(first + 5));
  KR_TRY_ASSIGN(c.stream_url, st.column_text(first + 6));
  KR_TRY_ASSIGN(c.tvg_id, st.column_opt_text(first + 7));
  KR_TRY_ASSIGN(c.position, st.column_uint32(first + 8));
  KR_TRY_ASSIGN(c.epg_id, st.column_opt_text(first + 9));
  KR_TRY_ASSIGN(auto mode_text, st.column_opt_text(first + 10));
  if (mode_text) {
    if (auto mode = parse_catchup_mode(*mode_text)) {
      Catchup cu;
      cu.mode = *mode;
      KR_TRY_ASSIGN(auto days, opt_uint32(st, first + 11));
      cu.days = days.value_or(1);
      KR_TRY_ASSIGN(cu.source, st.column_opt_text(first + 12));
      c.catchup = std::move(cu);
    }
  }
  return c;
}

namespace {

// An upsert rather than INSERT OR REPLACE: the stored row is the same (a later duplicate key
// wins), but with foreign keys on SQLite's REPLACE path costs about three times as much.
constexpr std::string_view kInsertChannelInto =
    "channels(playlist_id, source_key, name, number, group_name, logo, stream_url, tvg_id, position, catchup_mode, "
    "catchup_days, catchup_source, generation, epg_id)";
constexpr int kInsertChannelColumns = 14;
constexpr std::string_view kInsertChannelUpsert =
    " ON CONFLICT(playlist_id, source_key, generation) DO UPDATE SET name = excluded.name, number = "
    "excluded.number, group_name = excluded.group_name, logo = excluded.logo, stream_url = excluded.stream_url, "
    "tvg_id = excluded.tvg_id, position = excluded.position, epg_id = excluded.epg_id, catchup_mode = "
    "excluded.catchup_mode, "
    "catchup_days = excluded.catchup_days, catchup_source = excluded.catchup_source";

Result<BatchedInsert> prepare_channel_insert(Db& db) {
  return BatchedInsert::prepare(db, kInsertChannelInto, kInsertChannelColumns, kInsertChannelUpsert);
}

// A staged fill's look at a key's stored rows, bound as the insert is (plus the shown generation): each row's id,
// generation and whether it holds the values the insert would store.
constexpr const char* kLookupChannel =
    "SELECT rowid, generation, name IS ?3 AND number IS ?4 AND group_name IS ?5 AND logo IS ?6 AND stream_url IS ?7 "
    "AND tvg_id IS ?8 AND position IS ?9 AND catchup_mode IS ?10 AND catchup_days IS ?11 AND catchup_source IS ?12 AND "
    "epg_id IS ?14 FROM channels WHERE playlist_id = ?1 AND source_key = ?2 AND (+generation = ?13 OR +generation = "
    "?15 OR +generation = -1)";

// Binds a row's values from parameter `first` on. `epg_id` is the row's guide match when the caller worked it
// out (a staged list), else none.
void bind_channel(sql::Statement& st, int first, int64_t playlist_id, int64_t generation, const Channel& c,
                  const std::optional<std::string>& epg_id) {
  st.bind_all_at(first, playlist_id, c.source_key, c.name, c.number, c.group_name, c.logo, c.stream_url, c.tvg_id,
                 c.position);
  if (c.catchup) {
    st.bind_all_at(first + 9, catchup_mode_text(c.catchup->mode), c.catchup->days, c.catchup->source);
  } else {
    st.bind_all_at(first + 9, sql::Null{}, sql::Null{}, sql::Null{});
  }
  st.bind_all_at(first + 12, generation, epg_id);
}

Status insert_channel(sql::Statement& st, int64_t playlist_id, int64_t generation, const Channel& c,
                      const std::optional<std::string>& epg_id) {
  st.reset();
  bind_channel(st, 1, playlist_id, generation, c, epg_id);
  return st.run();
}

// The end of every replacement, inside its (last) transaction. A playlist whose update is under
// way is stamped by that update once all its lists are in.
Status stamp(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE playlists SET last_updated = ?2, last_error = NULL WHERE id = ?1 AND "
                                    "lists_pending <> 1"));
  return st.bind_all(playlist_id, now_ms()).run();
}

Status stamp_and_match(Db& db, int64_t playlist_id) {
  KR_TRY_VOID(stamp(db, playlist_id));
  KR_TRY_VOID(match_guide_channels(db, playlist_id));
  return {};
}

// A playlist's large channel list, in short transactions (see PacedWrite and ChannelFill).
Status fill_channels(Db& db, int64_t playlist_id, std::span<const Channel> channels, bool first) {
  PacedWrite paced(db, playlist_id);
  std::optional<ChannelFill> fill;
  Status written = [&]() -> Status {
    KR_TRY_ASSIGN(auto f, first ? ChannelFill::prepare(db, playlist_id) : ChannelFill::prepare_staged(db, playlist_id));
    fill.emplace(std::move(f));
    KR_TRY_VOID(fill->add(paced, channels));
    KR_TRY_VOID(fill->finish(paced));
    return fill->remove_old();
  }();
  if (!written) {
    paced.abandon();
    // What is left when even that fails goes when the next update begins.
    if (fill) (void)fill->take_back();
  }
  return written;
}

}  // namespace

Result<ChannelFill> ChannelFill::prepare(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, prepare_channel_insert(db));
  KR_TRY_ASSIGN(const int64_t shown, shown_generation(db, "channels", playlist_id));
  // In the lasting generation, which a refresh leaves its unchanged rows in.
  return ChannelFill(db, playlist_id, std::move(st), shown, kLastingGeneration);
}

Result<ChannelFill> ChannelFill::prepare_staged(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(const int64_t shown, shown_generation(db, "channels", playlist_id));
  // What a refresh stopped before its switch left.
  KR_TRY_VOID(PacedWrite::remove_generations(db, "channels", playlist_id, shown));
  KR_TRY_ASSIGN(auto matcher, GuideMatcher::load(db, playlist_id));
  // The manual choices the switch applies, which a stored row already holds.
  std::unordered_map<std::string, std::string> overrides;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT source_key, epg_id FROM guide_overrides WHERE playlist_id = ?1"));
    st.bind(1, playlist_id);
    for (;;) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(std::string key, st.column_text(0));
      KR_TRY_ASSIGN(std::string epg_id, st.column_text(1));
      overrides.emplace(std::move(key), std::move(epg_id));
    }
  }
  KR_TRY_ASSIGN(auto lasting, LastingRows::prepare(db, "channels", playlist_id, shown));
  std::optional<sql::Statement> lookup;
  if (lasting.can_keep()) {
    KR_TRY_ASSIGN(auto look, db.prepare(kLookupChannel));
    look.borrow_texts();
    lookup.emplace(std::move(look));
  }
  KR_TRY_ASSIGN(auto st, prepare_channel_insert(db));
  ChannelFill fill(db, playlist_id, std::move(st), shown, shown + 1);
  fill.staged_.emplace(Staged{std::move(matcher), std::move(overrides), std::move(lasting), std::move(lookup)});
  return fill;
}

Status ChannelFill::write_or_keep(const Channel& c) {
  const std::optional<std::string> epg_id = staged_->matcher.match(c.name, c.tvg_id);
  std::optional<std::pair<int64_t, int64_t>> stored;  // the shown row's id and generation
  if (staged_->lookup) {
    // A stored row holds the manual choice the switch would give it. (The statement borrows the texts it is bound
    // to: they must outlive its steps.)
    const auto choice = staged_->overrides.find(c.source_key);
    const std::optional<std::string> stored_epg_id =
        choice != staged_->overrides.end() ? std::optional<std::string>(choice->second) : epg_id;
    sql::Statement& look = *staged_->lookup;
    look.reset();
    bind_channel(look, 1, playlist_id_, generation_, c, stored_epg_id);
    look.bind(15, shown_generation_);
    bool same = false;
    bool written = false;  // an earlier row of the fill had this key: the later one wins
    while (true) {
      KR_TRY_ASSIGN(const bool found, look.step());
      if (!found) break;
      KR_TRY_ASSIGN(const int64_t rowid, look.column_int64(0));
      KR_TRY_ASSIGN(const int64_t generation, look.column_int64(1));
      if (generation == generation_) {
        written = true;
        continue;
      }
      KR_TRY_ASSIGN(same, look.column_bool(2));
      stored.emplace(rowid, generation);
    }
    look.reset();
    if (stored && same && !written) return staged_->lasting.keep(stored->first, stored->second);
  }
  KR_TRY_VOID(insert_channel(insert_.one(), playlist_id_, generation_, c, epg_id));
  return stored ? staged_->lasting.replace(stored->first, stored->second) : Status{};
}

Status ChannelFill::add(PacedWrite& paced, std::span<const Channel> channels) {
  if (staged_ && staged_->lookup) {
    // Each row is looked up first: one at a time.
    for (const Channel& c : channels) {
      KR_TRY_VOID(paced.open());
      KR_TRY_VOID(write_or_keep(c));
      KR_TRY_VOID(paced.wrote());
    }
    return {};
  }
  // The matches live until their rows' statement has run: the texts are borrowed.
  matches_.clear();
  if (staged_) {
    matches_.reserve(channels.size());
    for (const Channel& c : channels) matches_.push_back(staged_->matcher.match(c.name, c.tvg_id));
  }
  static const std::optional<std::string> kNoMatch;
  return insert_.insert(channels.size(), &paced, [&](sql::Statement& st, int first, size_t i) {
    bind_channel(st, first, playlist_id_, generation_, channels[i], staged_ ? matches_[i] : kNoMatch);
  });
}

Status ChannelFill::finish(PacedWrite& paced) {
  if (!staged_) {
    KR_TRY_VOID(paced.open());
    KR_TRY_VOID(stamp_and_match(db_, playlist_id_));
    return paced.finish();
  }
  // The lasting rows this list no longer has leave with the old generation.
  KR_TRY_VOID(staged_->lasting.retire_unkept(paced));
  KR_TRY_VOID(paced.open());
  // The rows were matched as they were written: the switch is short.
  KR_TRY_VOID(show_generation(db_, "channels", playlist_id_, generation_));
  KR_TRY_VOID(apply_guide_overrides(db_, playlist_id_));
  KR_TRY_VOID(stamp(db_, playlist_id_));
  KR_TRY_VOID(paced.finish());
  shown_ = true;
  return {};
}

Status ChannelFill::remove_old() {
  if (!staged_ || !shown_) return {};
  return PacedWrite::remove_generations(db_, "channels", playlist_id_, generation_);
}

Status ChannelFill::take_back() {
  return take_back_write(db_, [this]() -> Status {
    if (!staged_) return PacedWrite::remove_rows(db_, "channels", playlist_id_);
    // Every generation but the shown one.
    if (!shown_) return PacedWrite::remove_generations(db_, "channels", playlist_id_, shown_generation_);
    return {};
  });
}

Status replace_channels(Db& db, int64_t playlist_id, std::span<const Channel> channels) {
  BulkWriteCache cache(db);
  ForeignKeysOff fk_off(db);
  if (channels.size() >= PacedWrite::min_rows()) {
    KR_TRY_ASSIGN(const bool first, PacedWrite::has_none(db, "channels", playlist_id));
    return fill_channels(db, playlist_id, channels, first);
  }
  // The staged road's PacedWrite keeps a reserve of its own.
  DiskReserve reserve(db);
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db));
  KR_TRY_ASSIGN(const int64_t generation, shown_generation(db, "channels", playlist_id));
  KR_TRY_ASSIGN(auto indexes, IndexRebuild::drop_if_worthwhile(db, "channels", playlist_id, channels.size()));
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM channels WHERE playlist_id = ?1"));
    KR_TRY_VOID(st.bind(1, playlist_id).run());
  }
  {
    KR_TRY_ASSIGN(auto st, prepare_channel_insert(db));
    KR_TRY_VOID(st.insert(channels.size(), nullptr, [&](sql::Statement& s, int first, size_t i) {
      bind_channel(s, first, playlist_id, generation, channels[i], std::nullopt);
    }));
  }
  KR_TRY_VOID(indexes.rebuild());
  KR_TRY_VOID(stamp_and_match(db, playlist_id));
  // What the foreign key would have refused: rows of a playlist that is gone.
  if (!channels.empty()) KR_TRY_VOID(check_playlist_exists(db, playlist_id));
  return tx.commit();
}

Result<std::vector<Channel>> list_channels(Db& db, const ChannelView& view, std::optional<std::string_view> search,
                                           int64_t profile_id) {
  constexpr std::string_view kFavRef =
      "f.profile_id = ?3 AND f.kind = 'CHANNEL' AND f.ref = c.playlist_id || ':' || c.source_key)";
  std::string cond;
  std::string order;
  switch (view.kind) {
    case ChannelView::Kind::All:
      cond = "1";
      order = "p.position, c.position";
      break;
    case ChannelView::Kind::Favorites:
      // The profile's favourites, found from the favourites side (see the visibility filter).
      cond =
          "c.rowid IN (SELECT fc.rowid FROM favorites f JOIN channels fc ON fc.playlist_id = CAST(substr(f.ref, 1, "
          "instr(f.ref, ':') - 1) AS INTEGER) AND fc.source_key = substr(f.ref, instr(f.ref, ':') + 1) WHERE "
          "f.profile_id = ?3 AND f.kind = 'CHANNEL' AND fc.playlist_id || ':' || fc.source_key = f.ref)";
      order = "(SELECT f.position FROM favorites f WHERE " + std::string(kFavRef);
      break;
    case ChannelView::Kind::Group:
      cond = "c.group_name = ?2";
      order = "p.position, c.position";
      break;
  }
  // The whole list is put in order here rather than by SQLite's sorter, which copies every row and
  // took half the time of reading a large list; the table's own order is mostly the list's already.
  const bool whole = view.kind == ChannelView::Kind::All;
  std::string sql = "SELECT ";
  sql += kChannelColumns;
  if (whole) sql += ", p.position";
  // Left to itself the planner walks the whole list through the group index, one random row
  // read per channel; reading the table in its own order is several times faster.
  sql += whole ? "\nFROM channels c NOT INDEXED" : "\nFROM channels c";
  sql +=
      " JOIN playlists p ON p.id = c.playlist_id\nWHERE p.enabled = 1 AND c.generation IN (-1, p.channel_generation) "
      "AND ";
  sql += cond;
  sql += " AND (?1 = '' OR c.name LIKE ?1 ESCAPE '\\') AND ?2 = ?2 AND ";
  sql += kChannelVisibilityFilter;
  if (!whole) {
    sql += "\nORDER BY ";
    sql += order;
  }

  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  const std::string group = view.kind == ChannelView::Kind::Group ? view.group_name : std::string();
  st.bind_all(like_search(search), group, profile_id);
  if (!whole) return sql::collect<Channel>(st, [](sql::Statement& s) { return read_channel_row(s, 0); });

  std::vector<Channel> rows;
  std::vector<std::pair<int64_t, uint32_t>> keys;  // playlist position, channel position
  for (;;) {
    KR_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(Channel c, read_channel_row(st, 0));
    KR_TRY_ASSIGN(const int64_t playlist_position, st.column_int64(kChannelColumnCount));
    keys.emplace_back(playlist_position, c.position);
    rows.push_back(std::move(c));
  }
  if (std::is_sorted(keys.begin(), keys.end())) return rows;
  std::vector<uint32_t> at(rows.size());
  std::iota(at.begin(), at.end(), 0u);
  std::stable_sort(at.begin(), at.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<Channel> sorted;
  sorted.reserve(rows.size());
  for (const uint32_t i : at) sorted.push_back(std::move(rows[i]));
  return sorted;
}

Result<std::optional<std::vector<Channel>>> list_first_channels(Db& db, int64_t profile_id, uint32_t count) {
  using Rows = std::optional<std::vector<Channel>>;
  // The list starts with the enabled playlist of the lowest place; a tie leaves the start to the sort.
  KR_TRY_ASSIGN(auto first_st, db.prepare("SELECT id, position FROM playlists WHERE enabled = 1 ORDER BY position "
                                          "LIMIT 2"));
  KR_TRY_ASSIGN(const auto playlists, (sql::collect<std::tuple<int64_t, int64_t>>(
                                          first_st, [](sql::Statement& s) { return s.columns<int64_t, int64_t>(); })));
  if (playlists.empty()) return Rows(std::vector<Channel>{});
  if (playlists.size() == 2 && std::get<1>(playlists[1]) == std::get<1>(playlists[0])) return Rows();

  // The table's own order, which an import leaves in list order: its first rows are the list's first
  // places when they are places 0, 1, ... of that playlist, whatever else the table holds. A refresh writes
  // the rows it changes at the table's end; then one pass over the table finds the first places, still far
  // less than reading and sorting the whole list.
  const auto first_places = [&](bool in_table_order) -> Result<Rows> {
    std::string sql = "SELECT ";
    sql += kChannelColumns;
    sql += ", ";
    sql += kChannelVisibilityFilter;
    sql +=
        "\nFROM channels c NOT INDEXED WHERE c.playlist_id = ?1 AND c.generation IN (-1, (SELECT channel_generation "
        "FROM playlists WHERE id = ?1)) AND ?2 = ?2";
    sql += in_table_order ? " LIMIT ?4" : " AND c.position < ?4";
    KR_TRY_ASSIGN(auto st, db.prepare(sql));
    st.bind_all(std::get<0>(playlists[0]), 0, profile_id, static_cast<int64_t>(count));
    std::vector<Channel> shown;
    std::vector<bool> seen(count, false);
    uint32_t read = 0;
    for (;;) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(Channel c, read_channel_row(st, 0));
      KR_TRY_ASSIGN(const bool visible, st.column_bool(kChannelColumnCount));
      if (c.position >= count || seen[c.position]) return Rows();
      seen[c.position] = true;
      ++read;
      if (visible) shown.push_back(std::move(c));
    }
    // A playlist shorter than `count` gives the start of the list all the same.
    for (uint32_t p = 0; p < read; ++p) {
      if (!seen[p]) return Rows();
    }
    std::ranges::stable_sort(shown, {}, &Channel::position);
    return Rows(std::move(shown));
  };
  KR_TRY_ASSIGN(Rows in_order, first_places(true));
  if (in_order) return in_order;
  return first_places(false);
}

Result<std::vector<ChannelGroup>> list_channel_groups(Db& db, int64_t profile_id) {
  // Counted per group and playlist from the group index alone, less the profile's hidden channels;
  // a part whose first channel is hidden looks up its first shown one. The group filters (hidden
  // groups, the kids test) apply to the few counted groups rather than to every channel.
  // The names are found by stepping the index from one name to the next, and each part is counted
  // on its own index range: grouping every channel row, with its playlist's shown generation looked
  // up per row, took twice as long. Only enabled playlists are counted: the list shows no others.
  const std::string sql =
      "WITH RECURSIVE hidden AS MATERIALIZED (SELECT hc.rowid AS rid, hc.group_name AS g, hc.playlist_id AS pl, "
      "hc.position AS pos FROM flags x JOIN channels hc ON hc.playlist_id = CAST(substr(x.ref, 1, instr(x.ref, ':') - "
      "1) AS INTEGER) AND hc.source_key = substr(x.ref, instr(x.ref, ':') + 1) WHERE x.profile_id = ?1 AND x.hidden = "
      "1 AND x.kind "
      "= 'CHANNEL' AND hc.playlist_id || ':' || hc.source_key = x.ref AND hc.group_name IS NOT NULL AND hc.generation "
      "IN (-1, "
      "(SELECT channel_generation FROM playlists WHERE id = hc.playlist_id))),\n"
      "hid AS (SELECT g, pl, COUNT(*) AS n, MIN(pos) AS first FROM hidden GROUP BY g, pl),\n"
      "names(g) AS (SELECT (SELECT MIN(group_name) FROM channels) UNION ALL SELECT (SELECT MIN(group_name) FROM "
      "channels WHERE group_name > names.g) FROM names WHERE names.g IS NOT NULL),\n"
      "counted AS MATERIALIZED (SELECT m.g, p.id AS pl, p.channel_generation AS gen, (SELECT COUNT(*) FROM channels c "
      "WHERE c.group_name = m.g AND c.playlist_id = p.id AND c.generation IN (-1, p.channel_generation)) AS n FROM "
      "names m "
      "CROSS JOIN playlists p WHERE m.g IS NOT NULL AND p.enabled = 1),\n"
      "parts AS MATERIALIZED (SELECT k.g, k.pl, k.n, (SELECT MIN(c.position) FROM channels c WHERE c.group_name = k.g "
      "AND c.playlist_id = k.pl AND c.generation IN (-1, k.gen)) AS first FROM counted k WHERE k.n > 0),\n"
      "shown AS (SELECT a.g, a.pl, a.n - IFNULL(h.n, 0) AS n, CASE WHEN h.first IS NULL OR h.first > a.first THEN "
      "a.first ELSE (SELECT MIN(c.position) FROM channels c WHERE c.group_name = a.g AND c.playlist_id = a.pl AND "
      "c.generation IN (-1, (SELECT channel_generation FROM playlists WHERE id = a.pl)) AND "
      "c.rowid NOT IN (SELECT rid FROM hidden)) END AS first FROM parts a LEFT JOIN hid h ON h.g = a.g AND h.pl = "
      "a.pl)\n"
      "SELECT v.g, SUM(v.n) FROM shown v JOIN playlists p ON p.id = v.pl WHERE p.enabled = 1 AND v.n > 0\n"
      "  AND v.g NOT IN (SELECT x.ref FROM flags x WHERE x.profile_id = ?1 AND x.hidden = 1 AND x.kind = 'GROUP')\n"
      "  AND NOT (COALESCE((SELECT is_kids FROM profiles WHERE id = ?1), 0) = 1 AND kr_adult(v.g))\n"
      "GROUP BY v.g ORDER BY MIN(p.position * 1000000 + v.first)";
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind(1, profile_id);
  return sql::collect<ChannelGroup>(st, [](sql::Statement& s) -> Result<ChannelGroup> {
    ChannelGroup g;
    KR_TRY_ASSIGN(g.name, s.column_text(0));
    KR_TRY_ASSIGN(g.count, s.column_uint32(1));
    return g;
  });
}

Result<std::optional<Channel>> find_channel_by_ref(Db& db, std::string_view ref) {
  auto parsed = parse_channel_ref(ref);
  if (!parsed) return std::optional<Channel>{};
  const std::string sql =
      "SELECT " + std::string(kChannelColumns) +
      " FROM channels c WHERE c.playlist_id = ?1 AND c.source_key = ?2 AND c.generation IN (-1, (SELECT "
      "channel_generation FROM playlists WHERE id = ?1))";
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  st.bind_all(parsed->playlist_id, parsed->source_key);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<Channel>{};
  KR_TRY_ASSIGN(Channel c, read_channel_row(st, 0));
  return std::optional<Channel>(std::move(c));
}

}  // namespace kr
