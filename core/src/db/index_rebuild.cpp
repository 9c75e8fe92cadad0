#include "db/index_rebuild.h"

#include <sqlite3.h>

namespace kr {

Result<IndexRebuild> IndexRebuild::drop_if_worthwhile(Db& db, std::string_view table, int64_t playlist_id,
                                                      size_t new_rows) {
  // An object without definitions makes rebuild() do nothing, so the caller may call it whichever
  // way this goes.
  if (new_rows < kMinRows) return IndexRebuild(db, {});
  {
    // Two range probes of the primary key, which starts with playlist_id.
    const std::string t(table);
    KR_TRY_ASSIGN(auto st,
                  db.prepare("SELECT EXISTS(SELECT 1 FROM " + t + " WHERE playlist_id < ?1) OR EXISTS(SELECT 1 FROM " +
                             t + " WHERE playlist_id > ?1)"));
    st.bind(1, playlist_id);
    KR_TRY_ASSIGN(const int64_t others, sql::scalar<int64_t>(st));
    // The rebuild would have to index the other playlists' rows as well, so a single one of them
    // keeps the indexes.
    if (others != 0) return IndexRebuild(db, {});
  }
  // Names and definitions are read to the end before the first DROP, because SQLite refuses to
  // drop an index while a SELECT is still running on the connection.
  std::vector<std::pair<std::string, std::string>> indexes;
  {
    // sql is NULL for the indexes behind PRIMARY KEY and UNIQUE: those stay.
    KR_TRY_ASSIGN(auto st, db.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND "
                                      "sql IS NOT NULL ORDER BY name"));
    st.bind(1, table);
    using Index = std::pair<std::string, std::string>;
    KR_TRY_ASSIGN(indexes, sql::collect<Index>(st, [](sql::Statement& s) -> Result<Index> {
                    KR_TRY_ASSIGN(std::string name, s.column<std::string>(0));
                    KR_TRY_ASSIGN(std::string definition, s.column<std::string>(1));
                    return Index{std::move(name), std::move(definition)};
                  }));
  }
  std::vector<std::string> definitions;
  for (auto& [name, definition] : indexes) {
    const std::string drop = "DROP INDEX \"" + name + "\"";
    KR_TRY_VOID(db.exec(drop.c_str()));
    definitions.push_back(std::move(definition));
  }
  return IndexRebuild(db, std::move(definitions));
}

Status IndexRebuild::rebuild() {
  // A failure returns before the list is cleared; after a success a second call finds nothing to
  // build.
  for (const std::string& definition : definitions_) KR_TRY_VOID(db_->exec(definition.c_str()));
  definitions_.clear();
  return {};
}

BulkWriteCache::BulkWriteCache(Db& db, int64_t kibibytes) : db_(db), bulk_(db) { raise_to(kibibytes); }

void BulkWriteCache::raise_to(int64_t kibibytes) {
  // Once raised, the size only grows: 4,096 then 16,384 sets the larger one, the reverse changes
  // nothing. saved_ still holds the size from before the first raise.
  if (saved_) {
    if (kibibytes > kibibytes_ && db_.exec(("PRAGMA cache_size = " + std::to_string(-kibibytes)).c_str()))
      kibibytes_ = kibibytes;
    return;
  }
  auto st = db_.prepare("PRAGMA cache_size");
  if (!st) return;
  auto size = sql::scalar<int64_t>(*st);
  st->reset();
  // A size given in pages (positive) or a larger one than ours stays as it is.
  if (!size || *size >= 0 || -*size >= kibibytes) return;
  // SQLite reads a negative cache_size as kibibytes, so 16,384 is sent as -16384.
  if (db_.exec(("PRAGMA cache_size = " + std::to_string(-kibibytes)).c_str())) {
    saved_ = *size;
    kibibytes_ = kibibytes;
  }
}

BulkWriteCache::~BulkWriteCache() {
  if (saved_) (void)db_.exec(("PRAGMA cache_size = " + std::to_string(*saved_)).c_str());
}

ForeignKeysOff::ForeignKeysOff(Db& db) : db_(db) {
  if (!sqlite3_get_autocommit(db.raw())) return;
  auto st = db.prepare("PRAGMA foreign_keys");
  if (!st) return;
  auto on = sql::scalar<int64_t>(*st);
  st->reset();
  if (on && *on == 1 && db.exec("PRAGMA foreign_keys = OFF")) restore_ = true;
}

ForeignKeysOff::~ForeignKeysOff() {
  if (restore_) (void)db_.exec("PRAGMA foreign_keys = ON");
}

Status check_playlist_exists(Db& db, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT 1 FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(bool found, st.step());
  // The text and extended code are those of SQLite's own failure, so callers can treat both alike.
  if (!found) return fail(CoreError::database("FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY));
  return {};
}

}  // namespace kr
