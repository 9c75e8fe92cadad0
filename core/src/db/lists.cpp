/*
 * Stores and reads reminders, watch-later items and saved searches. Reminders are matched by
 * channel and start time alone, while the other two are kept apart by profile id. Functions that
 * return rows pass each one through a reader that takes columns by position, so a SELECT and its
 * reader must change together. Only the hand-out of due reminders opens a transaction itself; a
 * caller that needs another multi-statement operation to be all or nothing has to provide one.
 */
#include "db/lists.h"

#include "base/clock.h"
#include "base/text.h"
#include "db/list_caps.h"

namespace kr {

namespace {

// Column order follows the SELECT in take_due_reminders.
Result<Reminder> read_reminder(sql::Statement& st) {
  Reminder r;
  KR_TRY_ASSIGN(r.channel_ref, st.column_text(0));
  KR_TRY_ASSIGN(r.start, st.column_int64(1));
  KR_TRY_ASSIGN(r.stop, st.column_int64(2));
  KR_TRY_ASSIGN(r.title, st.column_text(3));
  KR_TRY_ASSIGN(r.channel_name, st.column_text(4));
  return r;
}

// Column order follows the SELECT in list_watch_later. The last two columns may be NULL and are
// read as optionals.
Result<WatchLaterItem> read_watch_later(sql::Statement& st) {
  WatchLaterItem w;
  KR_TRY_ASSIGN(w.channel_ref, st.column_text(0));
  KR_TRY_ASSIGN(w.start_ms, st.column_int64(1));
  KR_TRY_ASSIGN(w.end_ms, st.column_int64(2));
  KR_TRY_ASSIGN(w.title, st.column_text(3));
  KR_TRY_ASSIGN(w.channel_name, st.column_text(4));
  KR_TRY_ASSIGN(w.epg_id, st.column_opt_text(5));
  KR_TRY_ASSIGN(w.description, st.column_opt_text(6));
  return w;
}

}  // namespace

Result<bool> has_reminder(Db& db, std::string_view channel_ref, int64_t start) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM reminders WHERE channel_ref = ?1 AND start = ?2)"));
  st.bind_all(channel_ref, start);
  return sql::scalar<bool>(st);
}

// Tries the delete first and lets its row count tell whether the reminder was set, so no separate
// lookup is needed. The stop time and title play no part in the match: a reminder whose title has
// changed since is still switched off.
Result<bool> toggle_reminder(Db& db, const Reminder& reminder) {
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM reminders WHERE channel_ref = ?1 AND start = ?2"));
    KR_TRY_VOID(st.bind_all(reminder.channel_ref, reminder.start).run());
  }
  // This count belongs to the latest write on the connection, so no other write may come between
  // the delete and this test.
  if (db.changes() > 0) return false;
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO reminders(channel_ref, start, stop, title, channel_name, created_at) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  KR_TRY_VOID(
      st.bind_all(reminder.channel_ref, reminder.start, reminder.stop, reminder.title, reminder.channel_name, now_ms())
          .run());
  return true;
}

Result<std::vector<Reminder>> take_due_reminders(Db& db, int64_t now, int64_t horizon) {
  // One transaction: a failure part-way rolls back, so no reminder is deleted unannounced.
  KR_TRY_ASSIGN(auto tx, sql::Transaction::begin(db));
  {
    // Ended programmes go first, so they are not handed out below. With now 1000 and horizon 1600,
    // a reminder for 200 to 900 is dropped, those for 800 to 1200 and 1500 to 2000 are handed out,
    // and one starting at 1700 stays.
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM reminders WHERE stop <= ?1"));
    KR_TRY_VOID(st.bind(1, now).run());
  }
  std::vector<Reminder> due;
  {
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT channel_ref, start, stop, title, channel_name FROM reminders WHERE start "
                                      "<= ?1 ORDER BY start"));
    st.bind(1, horizon);
    // The rows are collected in full before the loop below deletes from the same table.
    KR_TRY_ASSIGN(due, sql::collect<Reminder>(st, read_reminder));
  }
  {
    KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM reminders WHERE channel_ref = ?1 AND start = ?2"));
    for (const Reminder& r : due) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
      // round starts with a reset.
      st.reset();
      KR_TRY_VOID(st.bind_all(r.channel_ref, r.start).run());
    }
  }
  // The list is returned only once the deletes are committed, so a reminder handed out does not
  // come back at the next call.
  KR_TRY_VOID(tx.commit());
  return due;
}

Result<std::vector<WatchLaterItem>> list_watch_later(Db& db, int64_t profile_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT channel_ref, start_ms, end_ms, title, channel_name, epg_id, description "
                                    "FROM watch_later WHERE profile_id = ?1 ORDER BY start_ms DESC"));
  st.bind(1, profile_id);
  return sql::collect<WatchLaterItem>(st, read_watch_later);
}

Result<bool> is_in_watch_later(Db& db, int64_t profile_id, std::string_view channel_ref, int64_t start_ms) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT EXISTS(SELECT 1 FROM watch_later WHERE profile_id = ?1 AND channel_ref = "
                                    "?2 AND start_ms = ?3)"));
  st.bind_all(profile_id, channel_ref, start_ms);
  return sql::scalar<bool>(st);
}

Status add_watch_later(Db& db, int64_t profile_id, const WatchLaterItem& item) {
  KR_TRY_ASSIGN(const bool known, is_in_watch_later(db, profile_id, item.channel_ref, item.start_ms));
  // An item already in the list takes no new place, so it can be updated even when the list is
  // full.
  if (!known) KR_TRY_VOID(check_room(db, CappedList::WatchLater, profile_id));
  // Saving a known item writes all its columns anew, added_at included.
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT OR REPLACE INTO watch_later(profile_id, channel_ref, start_ms, end_ms, "
                                    "title, channel_name, epg_id, description, added_at)\n"
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  return st
      .bind_all(profile_id, item.channel_ref, item.start_ms, item.end_ms, item.title, item.channel_name, item.epg_id,
                item.description, now_ms())
      .run();
}

Status remove_watch_later(Db& db, int64_t profile_id, std::string_view channel_ref, int64_t start_ms) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("DELETE FROM watch_later WHERE profile_id = ?1 AND channel_ref = ?2 AND start_ms = ?3"));
  return st.bind_all(profile_id, channel_ref, start_ms).run();
}

Status save_search(Db& db, int64_t profile_id, std::string_view query) {
  const std::string_view text = trim(query);
  // A query of nothing but blanks is not an error; it just leaves the history alone.
  if (text.empty()) return {};
  {
    // The time is at least one more than the profile's newest, so the order holds for two searches
    // in the same millisecond or after the clock was set back: with a newest of 5,000 and a clock
    // at 4,200, 5,001 is stored. COALESCE covers an empty history, where MAX would otherwise yield
    // NULL. Repeating a query moves it to the front instead of adding a row.
    KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO search_history(profile_id, query, at)\n"
                                      "VALUES (?1, ?2, MAX(?3, (SELECT COALESCE(MAX(at), 0) + 1 FROM search_history "
                                      "WHERE profile_id = ?1)))\n"
                                      "ON CONFLICT(profile_id, query) DO UPDATE SET at = excluded.at"));
    KR_TRY_VOID(st.bind_all(profile_id, text, now_ms()).run());
  }
  // Keeps the profile's 20 newest; a 21st distinct query pushes out the oldest.
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM search_history WHERE profile_id = ?1 AND query NOT IN\n"
                                    "(SELECT query FROM search_history WHERE profile_id = ?1 ORDER BY at DESC LIMIT "
                                    "20)"));
  return st.bind(1, profile_id).run();
}

Result<std::vector<std::string>> list_searches(Db& db, int64_t profile_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT query FROM search_history WHERE profile_id = ?1 ORDER BY at DESC"));
  st.bind(1, profile_id);
  return sql::collect<std::string>(st, [](sql::Statement& s) { return s.column_text(0); });
}

// Matches the stored text exactly and does not trim, so pass a query as list_searches returned it.
Status delete_search(Db& db, int64_t profile_id, std::string_view query) {
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM search_history WHERE profile_id = ?1 AND query = ?2"));
  return st.bind_all(profile_id, query).run();
}

Status delete_all_searches(Db& db, int64_t profile_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM search_history WHERE profile_id = ?1"));
  return st.bind(1, profile_id).run();
}

}  // namespace kr
