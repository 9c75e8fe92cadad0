/*
 * Exports the library as portable sync entries and writes a peer's changes back into it.
 * build_account_maps supplies both directions of the reference translation: playlist to account
 * for export_sync_state, account to playlist for apply_sync_changes. Applying runs in one
 * transaction, upserts before deletes; each upsert is fitted, matched to a local profile and
 * playlist, checked for room and then written. Upserts that were not stored are listed in
 * SyncApplied, from which left_out_text makes a message and forget_left_out corrects the base.
 */
#include "sync/library.h"

#include <algorithm>
#include <map>

#include "base/text.h"
#include "db/list_caps.h"
#include "db/marks.h"
#include "profile/profile.h"

namespace kr::sync {

namespace {

// The second part keeps its colon: "12:abc" gives "12" and ":abc", so a new head can be put
// straight in front. Both parts are views into `ref`.
std::pair<std::string_view, std::string_view> split_ref(std::string_view ref, bool& ok) {
  const size_t colon = ref.find(':');
  ok = colon != std::string_view::npos;
  if (!ok) return {};
  return {ref.substr(0, colon), ref.substr(colon)};
}

Result<std::unordered_map<int64_t, std::string>> profile_names(Db& db) {
  KR_TRY_ASSIGN(auto profiles, list_profiles(db));
  std::unordered_map<int64_t, std::string> names;
  // Peers know a profile by this name alone, so local profiles whose names normalise alike share
  // their entries.
  for (const Profile& p : profiles) names[p.id] = normalize_profile_name(p.name);
  return names;
}

// Runs `sql` and hands each row to `row`; any column or statement error ends the read.
template <class Row>
Status each_row(Db& db, std::string_view sql, Row&& row) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  while (true) {
    KR_TRY_ASSIGN(const bool more, st.step());
    if (!more) return {};
    KR_TRY_VOID(row(st));
  }
}

}  // namespace

AccountMaps build_account_maps(const std::vector<SyncAccount>& accounts) {
  AccountMaps maps;
  for (const SyncAccount& a : accounts) {
    maps.by_playlist[a.playlist_id] = a.account_id;
    auto [it, added] = maps.by_account.emplace(a.account_id, a.playlist_id);
    // Several playlists may belong to one account. All of them export under its id, but incoming
    // entries need one target, and the smallest playlist id makes that choice independent of list
    // order: playlists 7 and 3 give 3.
    if (!added) it->second = std::min(it->second, a.playlist_id);
  }
  return maps;
}

// With playlist 12 mapped to account "f00d", "12:abc" becomes "f00d:abc". None when the reference
// has no colon, its head is not a number or the playlist takes no part in sync.
std::optional<std::string> to_portable_ref(const std::unordered_map<int64_t, std::string>& by_playlist,
                                           std::string_view ref) {
  bool ok = false;
  const auto [head, rest] = split_ref(ref, ok);
  if (!ok) return std::nullopt;
  const auto id = parse_decimal_i64(head);
  if (!id) return std::nullopt;
  const auto it = by_playlist.find(*id);
  if (it == by_playlist.end()) return std::nullopt;
  return it->second + std::string(rest);
}

std::optional<std::string> to_local_ref(const std::unordered_map<std::string, int64_t>& by_account,
                                        std::string_view ref) {
  bool ok = false;
  const auto [head, rest] = split_ref(ref, ok);
  if (!ok) return std::nullopt;
  // The map is keyed by std::string without transparent lookup, so the view has to be copied for
  // the search.
  const auto it = by_account.find(std::string(head));
  if (it == by_account.end()) return std::nullopt;
  return std::to_string(it->second) + std::string(rest);
}

// The entry with the later time wins; on a tie the one already there stays. This matters when two
// local rows become one portable entry, as with two playlists of one account.
void merge_sync_entry(std::unordered_map<std::string, SyncEntry>& entries, SyncEntry entry) {
  auto it = entries.find(entry.key);
  if (it == entries.end()) {
    // The key is copied out first because the entry that holds it is moved in the same call.
    std::string key = entry.key;
    entries.emplace(std::move(key), std::move(entry));
  } else if (entry.ts > it->second.ts) {
    it->second = std::move(entry);
  }
}

Result<LocalSyncState> export_sync_state(Db& db, const AccountMaps& maps) {
  KR_TRY_ASSIGN(const auto names, profile_names(db));
  LocalSyncState state;
  // The pointers it returns lead into `names`, which stays unchanged for the rest of the function.
  const auto profile_of = [&names](int64_t id) -> const std::string* {
    const auto it = names.find(id);
    return it == names.end() ? nullptr : &it->second;
  };

  KR_TRY_VOID(each_row(db, "SELECT profile_id, kind, ref, added_at FROM favorites", [&](sql::Statement& st) -> Status {
    KR_TRY_ASSIGN(auto row, (st.columns<int64_t, std::string, std::string, int64_t>()));
    auto& [profile_id, kind, ref, added_at] = row;
    const std::string* p = profile_of(profile_id);
    auto portable = to_portable_ref(maps.by_playlist, ref);
    // A row of an unknown profile or of a playlist outside sync is skipped; returning success lets
    // the read go on to the next row.
    if (!p || !portable) return {};
    SyncEntry e;
    e.p = *p;
    e.ts = added_at;
    // The key has to be built before the next line moves the portable reference away.
    e.key = favourite_key(*p, kind, *portable);
    e.f = WFav{kind, std::move(*portable), added_at};
    merge_sync_entry(state.entries, std::move(e));
    return {};
  }));

  KR_TRY_ASSIGN(auto history, list_all_history(db));
  for (HistoryEntry& h : history) {
    const std::string* p = profile_of(h.profile_id);
    auto portable = to_portable_ref(maps.by_playlist, h.ref);
    if (!p || !portable) continue;
    SyncEntry e;
    e.p = *p;
    e.ts = h.last_watched_at;
    // As with favourites, the key reads the reference before it is moved into the record.
    e.key = history_key(*p, h.kind, *portable);
    e.h = WHist{h.kind,        std::move(*portable), std::move(h.title), h.last_watched_at,
                h.position_ms, h.duration_ms,        h.total_watch_ms};
    merge_sync_entry(state.entries, std::move(e));
  }

  KR_TRY_VOID(each_row(
      db,
      "SELECT profile_id, channel_ref, start_ms, end_ms, title, channel_name, epg_id, description, "
      "added_at FROM watch_later",
      [&](sql::Statement& st) -> Status {
        KR_TRY_ASSIGN(auto row, (st.columns<int64_t, std::string, int64_t, int64_t, std::string, std::string,
                                            std::optional<std::string>, std::optional<std::string>, int64_t>()));
        auto& [profile_id, ref, start, end, title, channel, epg, description, added] = row;
        const std::string* p = profile_of(profile_id);
        auto portable = to_portable_ref(maps.by_playlist, ref);
        if (!p || !portable) return {};
        SyncEntry e;
        e.p = *p;
        e.ts = added;
        e.key = watch_later_key(*p, *portable, start);
        e.w = WLater{std::move(*portable),   start, end, std::move(title), std::move(channel), std::move(epg),
                     std::move(description), added};
        merge_sync_entry(state.entries, std::move(e));
        return {};
      }));

  for (const auto& [id, name] : names) state.profiles.push_back(name);
  // The names come from an unordered map and may repeat. unique drops only neighbouring repeats,
  // so the sort has to come first.
  std::sort(state.profiles.begin(), state.profiles.end());
  state.profiles.erase(std::unique(state.profiles.begin(), state.profiles.end()), state.profiles.end());
  return state;
}

// Sums up the three lists without reading them out: two favourites, the newest added at 50, one
// history row watched at 70 with position 5000 and an empty watch-later list give
// "2:50|1:70:5000|0:0". MAX and SUM are null on an empty table and would make the whole joined
// text null, hence each COALESCE.
Result<std::string> sync_fingerprint(Db& db) {
  KR_TRY_ASSIGN(
      auto st,
      db.prepare("SELECT (SELECT COUNT(*) || ':' || COALESCE(MAX(added_at), 0) FROM favorites) || '|' ||\n"
                 "                    (SELECT COUNT(*) || ':' || COALESCE(MAX(last_watched_at), 0) || ':' || "
                 "COALESCE(SUM(position_ms), 0) FROM history) || '|' ||\n"
                 "                    (SELECT COUNT(*) || ':' || COALESCE(MAX(added_at), 0) FROM watch_later)"));
  KR_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::string();
  return st.column_text(0);
}

namespace {

struct Target {
  int64_t profile_id = 0;
  std::string local_ref;
};

// The profile and local reference of an incoming entry's first record; none when it is to be skipped.
std::optional<Target> target_of(const std::map<std::string, int64_t, std::less<>>& profiles, const AccountMaps& maps,
                                const SyncEntry& e) {
  const auto p = profiles.find(e.p);
  if (p == profiles.end()) return std::nullopt;
  // The first record present decides, in the order f, h, w. list_index, text_bytes, apply_upsert
  // and apply_delete choose in the same order, so they treat an entry as the same kind.
  const std::string* ref = e.f ? &e.f->ref : e.h ? &e.h->ref : e.w ? &e.w->ref : nullptr;
  if (!ref) return std::nullopt;
  auto local = to_local_ref(maps.by_account, *ref);
  if (!local) return std::nullopt;
  return Target{p->second, std::move(*local)};
}

// The next free position of each profile's favourites of one kind, read once per apply: asking the table
// for every row would scan the whole list each time.
using NextPositions = std::map<std::pair<int64_t, std::string>, int64_t>;

// The order must match list_index, whose result also indexes Room's library counts and the `full`
// and `too_long` counters.
constexpr CappedList kSyncedLists[] = {CappedList::Favourites, CappedList::History, CappedList::WatchLater};

size_t list_index(const SyncEntry& e) { return e.f ? 0 : e.h ? 1 : 2; }

// Measures the local reference, since that is what gets stored, and leaves the kind out. For
// history this has to agree with the SQL in apply_upsert that measures the existing row.
size_t text_bytes(const Target& t, const SyncEntry& e) {
  if (e.f) return t.local_ref.size();
  if (e.h) return t.local_ref.size() + e.h->title.size();
  const WLater& w = *e.w;
  return t.local_ref.size() + w.title.size() + w.channel_name.size() + (w.epg_id ? w.epg_id->size() : 0) +
         (w.description ? w.description->size() : 0);
}

// The counts and text bytes of the synced lists, read once per profile and list of an apply and kept up
// to date as it adds entries.
class Room {
 public:
  explicit Room(Db& db) : db_(db) {}

  enum class Verdict { Fits, Full, TooLong };

  // Whether a new entry, or a grown one (`bytes` more), fits the profile's list.
  Result<Verdict> check(size_t list, int64_t profile_id, int64_t bytes, bool new_entry) {
    KR_TRY_ASSIGN(Slot * slot, slot_of(list, profile_id));
    // Only a new row can exceed a count; replacing a known one leaves the counts as they are.
    if (new_entry && !has_room(kSyncedLists[list], {slot->count, library_[list]})) return Verdict::Full;
    // An entry that shrinks or keeps its size passes even if the list is already over the cap.
    // With 50 bytes known and 70 incoming, only the 20 more are tested.
    if (bytes > 0 && slot->bytes + bytes > static_cast<int64_t>(list_cap(kSyncedLists[list]).sync_bytes_per_profile))
      return Verdict::TooLong;
    return Verdict::Fits;
  }
  // After check said it fits.
  void take(size_t list, int64_t profile_id, int64_t bytes, bool new_entry) {
    // Without an earlier check this would create a slot of zeros, and slot_of would then find it
    // and not read the real counts.
    Slot& slot = slots_[{list, profile_id}];
    slot.bytes += bytes;
    if (new_entry) ++slot.count, ++library_[list];
  }

 private:
  struct Slot {
    int64_t count = 0, bytes = 0;
  };
  Result<Slot*> slot_of(size_t list, int64_t profile_id) {
    const auto key = std::make_pair(list, profile_id);
    // The pointer stays valid while other slots are added, because std::map does not move its
    // elements.
    if (auto it = slots_.find(key); it != slots_.end()) return &it->second;
    KR_TRY_ASSIGN(const ListCount count, count_list(db_, kSyncedLists[list], profile_id));
    KR_TRY_ASSIGN(const int64_t bytes, count_list_bytes(db_, kSyncedLists[list], profile_id));
    // The library count is shared by all profiles, so loading another profile's slot sets it
    // again. Nothing is lost: rows this apply has already written are in the table being counted.
    library_[list] = count.in_library;
    return &(slots_[key] = Slot{count.in_profile, bytes});
  }

  Db& db_;
  std::map<std::pair<size_t, int64_t>, Slot> slots_;
  std::array<int64_t, 3> library_{};
};

Result<bool> row_exists(Db& db, std::string_view sql, const Target& t, std::string_view kind_or_none,
                        int64_t start_ms) {
  KR_TRY_ASSIGN(auto st, db.prepare(sql));
  // An empty kind selects the watch-later parameters, where ?2 is the reference and ?3 the start;
  // otherwise ?2 is the kind and ?3 the reference. The SQL passed in must match.
  if (kind_or_none.empty())
    st.bind_all(t.profile_id, t.local_ref, start_ms);
  else
    st.bind_all(t.profile_id, kind_or_none, t.local_ref);
  return sql::scalar<bool>(st);
}

// Stores one upsert; false when it is left out for want of room (counted in `applied`).
Result<bool> apply_upsert(Db& db, const Target& t, const SyncEntry& e, NextPositions& next, Room& room,
                          SyncApplied& applied) {
  const size_t list = list_index(e);
  const auto bytes = static_cast<int64_t>(text_bytes(t, e));
  bool known = false;
  int64_t local_total = 0, known_bytes = 0;
  if (e.f) {
    KR_TRY_ASSIGN(known, row_exists(db,
                                    "SELECT EXISTS(SELECT 1 FROM favorites WHERE profile_id = ?1 AND kind = ?2 AND "
                                    "ref = ?3)",
                                    t, e.f->kind, 0));
    // A favourite already present is left as it is, its time and position included. True here
    // means the entry need not be listed as left out.
    if (known) return true;
  } else if (e.h) {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT last_watched_at, total_watch_ms, LENGTH(CAST(ref AS BLOB)) + "
                                      "LENGTH(CAST(title AS BLOB)) FROM history WHERE profile_id = ?1 AND kind = ?2 "
                                      "AND ref = ?3"));
    st.bind_all(t.profile_id, e.h->kind, t.local_ref);
    KR_TRY_ASSIGN(known, st.step());
    if (known) {
      KR_TRY_ASSIGN(const auto row, (st.columns<int64_t, int64_t, int64_t>()));
      // A later local viewing wins and the incoming one counts as dealt with. With equal times the
      // incoming record goes on to replace the row.
      if (std::get<0>(row) > e.h->last_watched_at) return true;
      local_total = std::get<1>(row);
      known_bytes = std::get<2>(row);
    }
  } else {
    KR_TRY_ASSIGN(known, row_exists(db,
                                    "SELECT EXISTS(SELECT 1 FROM watch_later WHERE profile_id = ?1 AND channel_ref = "
                                    "?2 AND start_ms = ?3)",
                                    t, {}, e.w->start_ms));
    if (known) return true;
  }
  // known_bytes is 0 for a new row, so its full size is tested; for a history row being replaced
  // only the difference counts.
  KR_TRY_ASSIGN(const Room::Verdict verdict, room.check(list, t.profile_id, bytes - known_bytes, !known));
  if (verdict != Room::Verdict::Fits) {
    ++(verdict == Room::Verdict::Full ? applied.full : applied.too_long)[list];
    return false;
  }
  // Booked before the write. If the write fails, the error ends the whole apply, and these counts
  // go with it.
  room.take(list, t.profile_id, bytes - known_bytes, !known);

  if (e.f) {
    const auto slot = std::make_pair(t.profile_id, e.f->kind);
    auto it = next.find(slot);
    if (it == next.end()) {
      // An empty list gives -1 + 1 = 0; positions 0 to 4 give 5. Later favourites of the same
      // profile and kind take their position from `next`.
      KR_TRY_ASSIGN(auto st, db.prepare("SELECT COALESCE(MAX(position), -1) + 1 FROM favorites WHERE profile_id = ?1 "
                                        "AND kind = ?2"));
      st.bind_all(t.profile_id, e.f->kind);
      KR_TRY_ASSIGN(const int64_t first, sql::scalar<int64_t>(st));
      it = next.emplace(slot, first).first;
    }
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT OR IGNORE INTO favorites(profile_id, kind, ref, position, added_at) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5)"));
    KR_TRY_VOID(st.bind_all(t.profile_id, e.f->kind, t.local_ref, it->second, e.f->added_at).run());
    // An ignored insert changes no row, so it neither uses up a position nor counts as a change.
    // The count must be read before another statement runs.
    const auto added = static_cast<uint32_t>(db.changes());
    it->second += added;
    applied.changed += added;
    return true;
  }
  if (e.h) {
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT OR REPLACE INTO history(profile_id, kind, ref, title, last_watched_at, "
                                      "position_ms, duration_ms, total_watch_ms)\n"
                                      "                                VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    // The total watch time keeps the larger of the two sides: 9000 here and 4000 incoming stays
    // 9000. The other columns come from the incoming record, as REPLACE writes the whole row anew.
    KR_TRY_VOID(st.bind_all(t.profile_id, e.h->kind, t.local_ref, e.h->title, e.h->last_watched_at, e.h->position_ms,
                            e.h->duration_ms, std::max(local_total, e.h->total_watch_ms))
                    .run());
    applied.changed += 1;
    return true;
  }
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT OR IGNORE INTO watch_later(profile_id, channel_ref, start_ms, end_ms, "
                                    "title, channel_name, epg_id, description, added_at)\n"
                                    "                     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  KR_TRY_VOID(st.bind_all(t.profile_id, t.local_ref, e.w->start_ms, e.w->end_ms, e.w->title, e.w->channel_name,
                          e.w->epg_id, e.w->description, e.w->added_at)
                  .run());
  applied.changed += static_cast<uint32_t>(db.changes());
  return true;
}

// Favourites and history go only if the local row is no newer than the delete, so one added or
// watched again since then survives. A watch-later entry is matched by reference and start alone.
// Returns the number of rows removed, 0 when nothing matched.
Result<uint32_t> apply_delete(Db& db, const Target& t, const SyncEntry& e) {
  if (e.f) {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM favorites WHERE profile_id = ?1 AND kind = ?2 AND ref = ?3 AND "
                                      "added_at <= ?4"));
    KR_TRY_VOID(st.bind_all(t.profile_id, e.f->kind, t.local_ref, e.ts).run());
  } else if (e.h) {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM history WHERE profile_id = ?1 AND kind = ?2 AND ref = ?3 AND "
                                      "last_watched_at <= ?4"));
    KR_TRY_VOID(st.bind_all(t.profile_id, e.h->kind, t.local_ref, e.ts).run());
  } else {
    KR_TRY_ASSIGN(auto st,
                  db.prepare("DELETE FROM watch_later WHERE profile_id = ?1 AND channel_ref = ?2 AND start_ms = ?3"));
    KR_TRY_VOID(st.bind_all(t.profile_id, t.local_ref, e.w->start_ms).run());
  }
  return static_cast<uint32_t>(db.changes());
}

}  // namespace

Result<SyncApplied> apply_sync_changes(Db& db, const AccountMaps& maps, const SyncChanges& changes) {
  SyncApplied applied;
  // Nothing to apply, so neither the profiles are read nor a transaction opened.
  if (changes.empty()) return applied;
  KR_TRY_ASSIGN(const auto profiles, list_profiles(db));
  std::map<std::string, int64_t, std::less<>> by_name;
  for (const Profile& p : profiles) {
    auto [it, added] = by_name.emplace(normalize_profile_name(p.name), p.id);
    // When several local profiles normalise to one name, the lowest id receives the entries,
    // whatever order the list comes in.
    if (!added) it->second = std::min(it->second, p.id);
  }
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  NextPositions next;
  Room room(db);
  for (const SyncEntry& sent : changes.upserts) {
    // Stored only as the program's own writers would store it.
    SyncEntry e = sent;
    // fit_entry may shorten texts in place, so it works on the copy, and it runs first because
    // target_of and the size checks should see what would be stored.
    const auto t = fit_entry(e) ? target_of(by_name, maps, e) : std::nullopt;
    // Counts both entries that do not fit and those whose profile or account is not here. Entries
    // refused for want of room are counted in apply_upsert instead.
    if (!t) ++applied.unfit;
    bool stored = false;
    if (t) {
      KR_TRY_ASSIGN(stored, apply_upsert(db, *t, e, next, room, applied));
    }
    // Uses the key as the peer sent it, since that is the one forget_left_out looks for in the
    // base.
    if (!stored) applied.left_out.push_back(sent.key);
  }
  for (const SyncEntry& e : changes.deletes) {
    const auto t = target_of(by_name, maps, e);
    // A delete without a local profile or playlist has nothing to remove, so it is passed over
    // without being counted as unfit.
    if (!t) continue;
    KR_TRY_ASSIGN(const uint32_t n, apply_delete(db, *t, e));
    applied.changed += n;
  }
  // Reached only when each statement before it succeeded; an error on the way returns without
  // committing.
  KR_TRY_VOID(tx.commit());
  return applied;
}

std::string left_out_text(const SyncApplied& applied) {
  std::vector<std::string> parts;
  for (size_t list = 0; list < 3; ++list) {
    const ListCap& cap = list_cap(kSyncedLists[list]);
    if (applied.full[list] > 0)
      parts.push_back(format_count(applied.full[list]) + " " + std::string(cap.noun) + ": a profile keeps at most " +
                      format_count(cap.per_profile) + " and the library " + format_count(cap.in_library));
    // The cap is held in bytes; shifting by 20 divides by 1,048,576, so 8,388,608 is shown as 8.
    if (applied.too_long[list] > 0)
      parts.push_back(format_count(applied.too_long[list]) + " " + std::string(cap.noun) +
                      ": their texts would take a profile's past the " +
                      format_count(cap.sync_bytes_per_profile >> 20) + " MiB a sync may bring");
  }
  if (applied.unfit > 0)
    parts.push_back(format_count(applied.unfit) +
                    " entries that this program would not store as they are, or of "
                    "a profile or account it does not have");
  // An empty text tells the caller that nothing was counted as left out.
  if (parts.empty()) return {};
  std::string text = "left out ";
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  return text;
}

void forget_left_out(BaseMap& base, const SyncApplied& applied) {
  // These upserts were not stored, so the base must not go on listing them as if they had been.
  for (const std::string& key : applied.left_out) base.erase(key);
}

}  // namespace kr::sync
