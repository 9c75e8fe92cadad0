/*
 * Keeps the download list in the `downloads` table, one prepared statement per call on the
 * caller's connection; no function opens a transaction, so a caller that needs several changes to
 * land together must hold one.
 */
#include "db/downloads.h"

#include "base/clock.h"

namespace kr {

Result<int64_t> add_download(Db& db, std::string_view ref, std::string_view kind, std::string_view title,
                             int64_t playlist_id, std::string_view stored_url, const std::optional<std::string>& path) {
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO downloads(ref, kind, title, playlist_id, stored_url, path, bytes, "
                                    "total, state, error, added_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 'QUEUED', "
                                    "NULL, ?7)"));
  // Binds by position, ?1 to ?7; the time goes in here alone, as `update_download` leaves
  // `added_at` untouched and the list order stays put.
  KR_TRY_VOID(st.bind_all(ref, kind, title, playlist_id, stored_url, path, now_ms()).run());
  // SQLite keeps this id per connection, so it must be read before another insert runs on `db`.
  return db.last_insert_rowid();
}

// Overwrites all four columns, so pass the current values of those that should stay. An id with no
// row changes nothing and still succeeds.
Status update_download(Db& db, int64_t id, std::string_view state, int64_t bytes, int64_t total,
                       const std::optional<std::string>& error) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE downloads SET state = ?2, bytes = ?3, total = ?4, error = ?5 WHERE id = "
                                    "?1"));
  return st.bind_all(id, state, bytes, total, error).run();
}

Status remove_download(Db& db, int64_t id) {
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM downloads WHERE id = ?1"));
  return st.bind(1, id).run();
}

Result<std::vector<Download>> list_downloads(Db& db) {
  // The id breaks ties: of rows 7 and 8 added in the same millisecond, 8 comes first. The column
  // order must match the indexes read below.
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT id, ref, kind, title, playlist_id, stored_url, path, bytes, total, state, "
                                    "error FROM downloads ORDER BY added_at DESC, id DESC"));
  return sql::collect<Download>(st, [](sql::Statement& s) -> Result<Download> {
    Download d;
    KR_TRY_ASSIGN(d.id, s.column_int64(0));
    KR_TRY_ASSIGN(d.ref, s.column_text(1));
    KR_TRY_ASSIGN(d.kind, s.column_text(2));
    KR_TRY_ASSIGN(d.title, s.column_text(3));
    KR_TRY_ASSIGN(d.playlist_id, s.column_int64(4));
    KR_TRY_ASSIGN(d.stored_url, s.column_text(5));
    KR_TRY_ASSIGN(d.path, s.column_opt_text(6));
    KR_TRY_ASSIGN(d.bytes, s.column_int64(7));
    KR_TRY_ASSIGN(d.total, s.column_int64(8));
    KR_TRY_ASSIGN(d.state, s.column_text(9));
    KR_TRY_ASSIGN(d.error, s.column_opt_text(10));
    return d;
  });
}

}  // namespace kr
