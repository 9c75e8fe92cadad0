#include "db/bulk_writes.h"

#include <sqlite3.h>

#include <atomic>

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
  if (g_bulk_writes.fetch_sub(1) == 1)
    (void)sqlite3_wal_checkpoint_v2(db_.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

bool bulk_writes_running() { return g_bulk_writes.load() > 0; }

void leave_checkpoints_to_bulk_writes(Db& db) { sqlite3_wal_hook(db.raw(), checkpoint_unless_bulk_writing, nullptr); }

}  // namespace kr
