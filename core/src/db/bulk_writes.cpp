#include "db/bulk_writes.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "db/write_transaction.h"

namespace kr {

namespace {

// SQLite's own threshold for an automatic checkpoint, in log pages.
constexpr int kCheckpointPages = 1000;

std::atomic<int> g_bulk_writes{0};

int checkpoint_unless_bulk_writing(void*, sqlite3* db, const char* schema, int pages) {
  // A failed or busy checkpoint is left to the next commit, as SQLite's own does.
  if (pages >= kCheckpointPages && !bulk_writes_running())
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace

BulkWriting::BulkWriting(Db& db) : db_(db) { g_bulk_writes.fetch_add(1); }

BulkWriting::~BulkWriting() {
  if (g_bulk_writes.fetch_sub(1) == 1) checkpoint_and_rewind_log(db_);
}

void checkpoint_and_rewind_log(Db& db) {
  int frames = -1;
  int copied = -1;
  const int rc = sqlite3_wal_checkpoint_v2(db.raw(), "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  // A failed or partial checkpoint is left to the next one; the log goes on where it is.
  if (rc != SQLITE_OK || frames < 0 || copied != frames || sqlite3_get_autocommit(db.raw()) == 0) return;
  // The header's application id written again as it is: one page, and no row or setting changes. Never waited for:
  // a writer that holds the lock meanwhile goes on with the log itself.
  const NoLockWait at_once(db);
  auto tx = WriteTransaction::begin(db);
  if (!tx) return;
  auto id = db.prepare("PRAGMA main.application_id");
  if (!id) return;
  auto value = sql::scalar<int64_t>(*id);
  id->reset();
  if (!value || !db.exec(("PRAGMA main.application_id = " + std::to_string(*value)).c_str())) return;
  (void)tx->commit();
}

bool bulk_writes_running() { return g_bulk_writes.load() > 0; }

void leave_checkpoints_to_bulk_writes(Db& db) { sqlite3_wal_hook(db.raw(), checkpoint_unless_bulk_writing, nullptr); }

}  // namespace kr
