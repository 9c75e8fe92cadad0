/*
 * Stores favourites, watch history and hidden or locked flags in SQLite, in rows keyed by profile,
 * kind and ref. The functions keep no state between calls: each prepares its statement on the
 * given database, binds the values and hands an error back to the caller. A new favourite or flag
 * must first pass a room check that can refuse it, while a new history entry makes its own room by
 * deleting old ones. Changing or removing a row that exists skips that step. Favourites are
 * ordered by a position column, which a move rewrites for the whole list.
 */
#include "db/marks.h"

#include "base/clock.h"
#include "db/list_caps.h"

namespace kr {

namespace {

// Reads column 0 of each row as text, so a query passed here must select the wanted text first.
// Row order is kept, which the ordered lists below depend on.
Result<std::vector<std::string>> collect_texts(sql::Statement& st) {
  return sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); });
}

}  // namespace

// EXISTS yields one row holding 0 or 1 even when nothing matches, so the scalar read has a value
// to convert in both cases.
Result<bool> is_favorite(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM favorites WHERE profile_id = ?1 AND kind = ?2 AND "
                                    "ref = ?3)"));
  st.bind_all(profile_id, kind, ref);
  return sql::scalar<bool>(st);
}

// Looks the item up first, then deletes or inserts. The value returned is the new state, not the
// one found.
Result<bool> toggle_favorite(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref) {
  KR_TRY_ASSIGN(bool present, is_favorite(db, profile_id, kind, ref));
  if (present) {
    // The delete may leave a gap in the positions, such as 0, 2, 3. That does no harm, because the
    // list is read by their order and not by their values.
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM favorites WHERE profile_id = ?1 AND kind = ?2 AND ref = ?3"));
    KR_TRY_VOID(st.bind_all(profile_id, kind, ref).run());
    return false;
  }
  // Checked on the insert path alone, so a favourite can still be removed when the list is full.
  KR_TRY_VOID(check_room(db, CappedList::Favourites, profile_id));
  // The subquery picks the next position within this profile and kind. An empty list gives -1 + 1
  // = 0; positions 0, 2, 3 give 4, so a gap is not refilled and the new item still sorts last.
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO favorites(profile_id, kind, ref, position, added_at)\n"
                                    "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(position), -1) + 1 FROM favorites WHERE "
                                    "profile_id = ?1 AND kind = ?2), ?4)"));
  KR_TRY_VOID(st.bind_all(profile_id, kind, ref, now_ms()).run());
  return true;
}

Result<std::vector<std::string>> list_favorite_refs(Db& db, int64_t profile_id, std::string_view kind) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT ref FROM favorites WHERE profile_id = ?1 AND kind = ?2 ORDER BY position"));
  st.bind_all(profile_id, kind);
  return collect_texts(st);
}

// Works on the list in memory and then writes back every position, which also closes gaps left by
// removals. Moving c by -1 in a, b, c gives a, c, b, stored as 0, 1, 2.
Status move_favorite(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref, int32_t offset) {
  KR_TRY_ASSIGN(auto refs, list_favorite_refs(db, profile_id, kind));
  // Stays -1 when the ref is not in the list.
  int64_t source = -1;
  for (size_t i = 0; i < refs.size(); ++i) {
    if (refs[i] == ref) {
      source = static_cast<int64_t>(i);
      break;
    }
  }
  if (source < 0) return {};
  // Added in 64 bits, so a large offset cannot overflow before the range check.
  const int64_t target = source + offset;
  if (target < 0 || target >= static_cast<int64_t>(refs.size())) return {};
  // The two items trade places and those between stay put: a moved by 2 in a, b, c, d gives c, b,
  // a, d. An offset of 0 swaps the item with itself, and the renumbering still runs.
  std::swap(refs[static_cast<size_t>(source)], refs[static_cast<size_t>(target)]);

  // All the new positions go in one transaction, since a half-renumbered list could hold the same
  // position twice. A failed update returns before the commit.
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  {
    // The block ends the statement's life before the commit below.
    KR_TRY_ASSIGN(auto st, db.prepare("UPDATE favorites SET position = ?4 WHERE profile_id = ?1 AND kind = ?2 AND ref "
                                      "= ?3"));
    for (size_t i = 0; i < refs.size(); ++i) {
      // SQLite refuses new bindings on a statement that has run until it is reset.
      st.reset();
      KR_TRY_VOID(st.bind_all(profile_id, kind, refs[i], static_cast<int64_t>(i)).run());
    }
  }
  return tx.commit();
}

namespace {

// A history full at its cap forgets its oldest entries to take a new one: the profile's, or the library's
// when all profiles together are at theirs.
Status make_history_room(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref) {
  // An entry already stored will be updated in place by save_history, so it needs no room and
  // nothing is forgotten for it.
  KR_TRY_ASSIGN(const auto known, get_last_watched_at(db, profile_id, kind, ref));
  if (known) return {};
  KR_TRY_ASSIGN(const ListCount count, count_list(db, CappedList::History, profile_id));
  const ListCap& cap = list_cap(CappedList::History);
  // The 1 stands for the row about to be added. With a cap of 100 and 100 rows stored, 100 - 100 +
  // 1 = 1 row must go; with 99 stored the result is 0 and nothing is deleted.
  const int64_t over_profile = count.in_profile - static_cast<int64_t>(cap.per_profile) + 1;
  const int64_t over_library = count.in_library - static_cast<int64_t>(cap.in_library) + 1;
  // Rows deleted from the profile also leave the library, so the profile's own oldest entries are
  // given up before those of other profiles are considered.
  if (over_profile > 0) {
    // The rows are chosen in a subquery because a plain DELETE takes ORDER BY and LIMIT only in
    // specially built SQLite libraries.
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM history WHERE rowid IN (SELECT rowid FROM history WHERE "
                                      "profile_id = ?1 ORDER BY last_watched_at LIMIT ?2)"));
    KR_TRY_VOID(st.bind_all(profile_id, over_profile).run());
  } else if (over_library > 0) {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM history WHERE rowid IN (SELECT rowid FROM history ORDER BY "
                                      "last_watched_at LIMIT ?1)"));
    KR_TRY_VOID(st.bind_all(over_library).run());
  }
  return {};
}

}  // namespace

Status save_history(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref, std::string_view title,
                    int64_t position_ms, int64_t duration_ms, int64_t watched_ms) {
  // Must come before the insert: the count it works from does not include the new entry yet.
  KR_TRY_VOID(make_history_room(db, profile_id, kind, ref));
  // In the update, a bare total_watch_ms is the stored value and excluded.total_watch_ms the new
  // one: 60000 stored and 30000 passed gives 90000. Callers therefore pass the time watched since
  // the last save, not a running total.
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO history(profile_id, kind, ref, title, last_watched_at, position_ms, "
                                    "duration_ms, total_watch_ms)\n"
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)\n"
                                    "ON CONFLICT(profile_id, kind, ref) DO UPDATE SET title = excluded.title, "
                                    "last_watched_at = excluded.last_watched_at,\n"
                                    "position_ms = excluded.position_ms, duration_ms = excluded.duration_ms, "
                                    "total_watch_ms = total_watch_ms + excluded.total_watch_ms"));
  return st.bind_all(profile_id, kind, ref, title, now_ms(), position_ms, duration_ms, watched_ms).run();
}

// An empty optional means no entry and is not an error. make_history_room uses this as its test
// for whether an entry exists.
Result<std::optional<int64_t>> get_last_watched_at(Db& db, int64_t profile_id, std::string_view kind,
                                                   std::string_view ref) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT last_watched_at FROM history WHERE profile_id = ?1 AND kind = ?2 AND ref "
                                    "= ?3"));
  st.bind_all(profile_id, kind, ref);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<int64_t>{};
  KR_TRY_ASSIGN(int64_t at, st.column_int64(0));
  return std::optional<int64_t>(at);
}

// Tells an entry that was never stored (empty optional) from one stored at position 0.
Result<std::optional<WatchPosition>> get_watch_position(Db& db, int64_t profile_id, std::string_view kind,
                                                        std::string_view ref) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT position_ms, duration_ms FROM history WHERE profile_id = ?1 AND kind = ?2 "
                                    "AND ref = ?3"));
  st.bind_all(profile_id, kind, ref);
  KR_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<WatchPosition>{};
  WatchPosition p;
  KR_TRY_ASSIGN(p.position_ms, st.column_int64(0));
  KR_TRY_ASSIGN(p.duration_ms, st.column_int64(1));
  return std::optional<WatchPosition>(p);
}

Result<std::unordered_map<std::string, WatchPosition>> list_watch_positions(Db& db, int64_t profile_id,
                                                                            std::string_view kind) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT ref, position_ms, duration_ms FROM history WHERE profile_id = ?1 AND "
                                    "kind = ?2"));
  st.bind_all(profile_id, kind);
  std::unordered_map<std::string, WatchPosition> out;
  while (true) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    KR_TRY_ASSIGN(std::string ref, st.column_text(0));
    WatchPosition p;
    KR_TRY_ASSIGN(p.position_ms, st.column_int64(1));
    KR_TRY_ASSIGN(p.duration_ms, st.column_int64(2));
    // The upsert in save_history needs profile, kind and ref to be unique together, so with the
    // first two fixed no ref comes twice and emplace drops nothing.
    out.emplace(std::move(ref), p);
  }
  return out;
}

// Newest first. A limit of 0 gives an empty list.
Result<std::vector<std::string>> recent_channel_refs(Db& db, int64_t profile_id, uint32_t limit) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT ref FROM history WHERE profile_id = ?1 AND kind = 'CHANNEL' ORDER BY "
                                    "last_watched_at DESC LIMIT ?2"));
  st.bind_all(profile_id, limit);
  return collect_texts(st);
}

Result<std::vector<HistoryEntry>> list_all_history(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT profile_id, kind, ref, title, last_watched_at, position_ms, duration_ms, "
                                    "total_watch_ms FROM history"));
  std::vector<HistoryEntry> out;
  while (true) {
    KR_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    // The types must follow the order of the selected columns. The extra parentheses keep the
    // commas between them from splitting the macro's argument.
    KR_TRY_ASSIGN(auto r,
                  (st.columns<int64_t, std::string, std::string, std::string, int64_t, int64_t, int64_t, int64_t>()));
    // Bound by reference, so the moves below take the strings out of the row instead of copying
    // them.
    auto& [profile_id, kind, ref, title, watched, position, duration, total] = r;
    out.push_back({profile_id, std::move(kind), std::move(ref), std::move(title), watched, position, duration, total});
  }
  return out;
}

Status delete_history(Db& db, int64_t profile_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM history WHERE profile_id = ?1"));
  return st.bind(1, profile_id).run();
}

// Runs in three steps: a room check when a switch is being turned on, an upsert of the row, then a
// delete that drops it if both switches ended up off.
Status set_flag(Db& db, int64_t profile_id, std::string_view kind, std::string_view ref, std::optional<bool> hidden,
                std::optional<bool> locked) {
  if (hidden.value_or(false) || locked.value_or(false)) {
    const bool channel = kind == kMarkChannel;
    // Only channel and group flags are counted against a cap here; other kinds go straight to the
    // upsert.
    if (channel || kind == kMarkGroup) {
      KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM flags WHERE profile_id = ?1 AND kind = ?2 AND "
                                        "ref = ?3)"));
      st.bind_all(profile_id, kind, ref);
      KR_TRY_ASSIGN(const bool known, sql::scalar<bool>(st));
      // A row that exists is updated in place and takes no new room, so it can be changed even
      // when the list is full.
      if (!known) KR_TRY_VOID(check_room(db, channel ? CappedList::ChannelFlags : CappedList::GroupFlags, profile_id));
    }
  }
  {
    // The update reads ?4 and ?5 rather than excluded, whose values have already had none turned
    // into 0. With hidden = 1 and locked = 0 stored, passing none and true gives 1 and 1.
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO flags(profile_id, kind, ref, hidden, locked) VALUES (?1, ?2, ?3, "
                                      "COALESCE(?4, 0), COALESCE(?5, 0))\n"
                                      "ON CONFLICT(profile_id, kind, ref) DO UPDATE SET hidden = COALESCE(?4, "
                                      "hidden), locked = COALESCE(?5, locked)"));
    KR_TRY_VOID(st.bind_all(profile_id, kind, ref, hidden, locked).run());
  }
  // Also clears the all-zero row that the upsert adds when an unknown item is switched off.
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM flags WHERE profile_id = ?1 AND kind = ?2 AND ref = ?3 AND hidden = "
                                    "0 AND locked = 0"));
  return st.bind_all(profile_id, kind, ref).run();
}

Result<std::unordered_set<std::string>> list_flagged_refs(Db& db, int64_t profile_id, std::string_view kind,
                                                          bool locked) {
  KR_TRY_ASSIGN(auto st,
                db.prepare(locked ? "SELECT ref FROM flags WHERE profile_id = ?1 AND kind = ?2 AND locked = 1"
                                  : "SELECT ref FROM flags WHERE profile_id = ?1 AND kind = ?2 AND hidden = 1"));
  st.bind_all(profile_id, kind);
  KR_TRY_ASSIGN(auto refs, collect_texts(st));
  return std::unordered_set<std::string>(std::make_move_iterator(refs.begin()), std::make_move_iterator(refs.end()));
}

// A channel's ref is split at its first colon: 12:a:b means playlist 12 and source key a:b. The
// name comes from a row in the lasting or the shown generation, so one still being written is not
// used. Sorting kinds downwards puts GROUP before CHANNEL, and 3 is the name column.
Result<std::vector<HiddenItem>> list_hidden_items(Db& db, int64_t profile_id) {
  // The key terms are implied by the reference equality; they only let the lookup use the
  // channels' primary key instead of scanning every channel for every hidden item.
  KR_TRY_ASSIGN(
      auto st,
      db.prepare(
          "SELECT f.kind, f.ref, COALESCE((SELECT c.name FROM channels c WHERE f.kind = "
          "'CHANNEL' AND c.playlist_id = CAST(substr(f.ref, 1, instr(f.ref, ':') - 1) AS "
          "INTEGER) AND c.source_key = substr(f.ref, instr(f.ref, ':') + 1) AND "
          "c.playlist_id || ':' || c.source_key = f.ref AND c.generation IN (-1, (SELECT channel_generation FROM "
          "playlists WHERE id = c.playlist_id))), f.ref)\n"
          "FROM flags f WHERE f.profile_id = ?1 AND f.hidden = 1 ORDER BY f.kind DESC, 3"));
  st.bind(1, profile_id);
  return sql::collect<HiddenItem>(st, [](sql::Statement& s) -> Result<HiddenItem> {
    HiddenItem h;
    KR_TRY_ASSIGN(h.kind, s.column_text(0));
    KR_TRY_ASSIGN(h.ref, s.column_text(1));
    KR_TRY_ASSIGN(h.name, s.column_text(2));
    return h;
  });
}

// The group name, ?3, serves both the group's flag and the adult test. A profile that is not found
// counts as not a kids one. kr_adult is not built into SQLite, so the connection must have it
// registered.
Result<bool> is_channel_locked(Db& db, int64_t profile_id, const Channel& channel) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM flags WHERE profile_id = ?1 AND locked = 1 AND\n"
                                    "((kind = 'CHANNEL' AND ref = ?2) OR (kind = 'GROUP' AND ref = ?3)))\n"
                                    "OR (COALESCE((SELECT is_kids FROM profiles WHERE id = ?1), 0) = 1 AND "
                                    "kr_adult(?3))"));
  st.bind_all(profile_id, channel_ref(channel), channel.group_name);
  return sql::scalar<bool>(st);
}

}  // namespace kr
