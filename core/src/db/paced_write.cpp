/*
 * Splits large writes into short transactions so that other connections get the write lock in
 * between. A caller pairs open() before each row with wrote() after it, which decides whether to
 * commit, and ends with finish(). The clean-up deletes follow the same loop. LastingRows handles a
 * refresh: rows are kept or replaced one by one, and retire_unkept then moves the leftovers out of
 * the lasting generation before the next one is shown.
 */
#include "db/paced_write.h"

#include <atomic>
#include <string>
#include <thread>

#include "db/index_rebuild.h"

namespace kr {

// A zero or negative duration gives no pause at all.
std::chrono::milliseconds writer_turn_pause(std::chrono::steady_clock::duration took) {
  // A waiting writer tries again every millisecond: a few are enough for its turn.
  return took > std::chrono::steady_clock::duration::zero() ? std::chrono::milliseconds(3)
                                                            : std::chrono::milliseconds(0);
}

namespace {
// Relaxed access is enough, as the number stands alone and no other data is published through it.
std::atomic<size_t> g_min_rows{PacedWrite::kMinRows};
}  // namespace

size_t PacedWrite::min_rows() { return g_min_rows.load(std::memory_order_relaxed); }

void PacedWrite::set_min_rows_for_tests(std::optional<size_t> rows) {
  g_min_rows.store(rows.value_or(kMinRows), std::memory_order_relaxed);
}

// The work may run twice, so it must be repeatable after a failed attempt. The second result is
// what the caller gets.
Status take_back_write(Db& db, const std::function<Status()>& take_back) {
  if (take_back()) return {};
  return_log_space(db);
  return take_back();
}

// Does nothing while a transaction is open, so calling it before each row begins one only after a
// commit.
Status PacedWrite::open() {
  if (tx_) return {};
  reserve_.keep();
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db_));
  tx_.emplace(std::move(tx));
  return {};
}

Status PacedWrite::wrote() {
  if (!tx_) return {};
  const auto began = tx_->began();
  const auto held = std::chrono::steady_clock::now() - began;
  // Either reason ends the transaction and is followed by a pause: its time is up, or someone is
  // waiting for the lock.
  if (held >= chunk_time_ || another_writer_waits(db_, began)) return commit();
  // Short while a writer came lately; none waits now, so there is no turn to give.
  if (held >= kBusyChunkTime && another_writer_waited_within(db_, kBusyWhile)) return commit(false);
  return {};
}

Status PacedWrite::finish() {
  if (!tx_) return {};
  // Checked inside the transaction, before the commit. On failure the transaction stays open and
  // its rows uncommitted, until abandon() or the destructor drops it.
  if (playlist_id_) KR_TRY_VOID(check_playlist_exists(db_, *playlist_id_));
  KR_TRY_VOID(tx_->commit());
  tx_.reset();
  return {};
}

Status PacedWrite::commit(bool give_turn) {
  // Read now because tx_ is emptied before the pause is worked out.
  const auto began = tx_->began();
  if (playlist_id_) KR_TRY_VOID(check_playlist_exists(db_, *playlist_id_));
  KR_TRY_VOID(tx_->commit());
  tx_.reset();
  // Runs after the transaction has been closed, so the copying does not lengthen the time the lock
  // is held.
  copier_.copy_after_commit();
  if (give_turn) std::this_thread::sleep_for(writer_turn_pause(std::chrono::steady_clock::now() - began));
  return {};
}

std::string_view generation_column(std::string_view table) {
  if (table == "channels") return "channel_generation";
  if (table == "movies") return "film_generation";
  // Episodes land here as well, since they share the series' generation. So would any other name.
  return "series_generation";
}

Result<int64_t> shown_generation(Db& db, std::string_view table, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT " + std::string(generation_column(table)) + " FROM playlists WHERE id = ?1"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(const bool found, st.step());
  // A playlist that is gone has nothing shown; writing its rows is refused where they are written.
  if (!found) return int64_t{0};
  return st.column_int64(0);
}

// If the playlist is gone, the update matches no row and still succeeds.
Status show_generation(Db& db, std::string_view table, int64_t playlist_id, int64_t generation) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("UPDATE playlists SET " + std::string(generation_column(table)) + " = ?2 WHERE id = ?1"));
  return st.bind_all(playlist_id, generation).run();
}

Result<bool> PacedWrite::has_none(Db& db, std::string_view table, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT NOT EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE playlist_id = ?1)"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(const int64_t none, sql::scalar<int64_t>(st));
  return none != 0;
}

// Deletes in batches until one finds nothing. With 1,200 rows the runs delete 500, 500, 200 and 0,
// and the last ends the loop.
Status PacedWrite::remove_rows(Db& db, std::string_view table, int64_t playlist_id) {
  const std::string t(table);
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + t +
                                    " WHERE playlist_id = ?1 LIMIT " + std::to_string(kCleanUpRows) + ")"));
  // No playlist is given, so the commits skip the existence check and rows can be removed after
  // their playlist is gone.
  PacedWrite paced(db, std::nullopt, kCleanUpChunkTime);
  for (bool more = true; more;) {
    KR_TRY_VOID(paced.open());
    st.reset();
    KR_TRY_VOID(st.bind(1, playlist_id).run());
    // Read straight after the delete, because changes() reports on the latest statement that
    // wrote.
    more = db.changes() > 0;
    KR_TRY_VOID(paced.wrote());
  }
  return paced.finish();
}

Status PacedWrite::remove_generations(Db& db, std::string_view table, int64_t playlist_id, int64_t kept) {
  const std::string t(table);
  // Found by the key, a read that holds no lock; deleted a window of row ids at a time, so that no
  // statement walks the kept rows again.
  KR_TRY_ASSIGN(auto range, db.prepare("SELECT MIN(rowid), MAX(rowid) FROM " + t +
                                       " WHERE playlist_id = ?1 AND generation NOT IN (?2, -1)"));
  range.bind_all(playlist_id, kept);
  KR_TRY_ASSIGN(const bool row, range.step());
  // MIN and MAX return a row even when nothing matches, with nulls in it, so the null test is what
  // detects that there is nothing to delete.
  if (!row || range.column_is_null(0)) return {};
  KR_TRY_ASSIGN(const int64_t first, range.column_int64(0));
  KR_TRY_ASSIGN(const int64_t last, range.column_int64(1));
  // Ends the read before the deletes begin.
  range.reset();
  constexpr int64_t kWindow = kCleanUpRows;
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + t +
                                    " NOT INDEXED WHERE rowid >= ?3 AND rowid < ?3 + ?4 AND playlist_id = ?1 AND "
                                    "generation NOT IN (?2, -1))"));
  PacedWrite paced(db, std::nullopt, kCleanUpChunkTime);
  // Steps through row ids, not rows. From 1000 to 2100 the windows start at 1000, 1500 and 2000;
  // one that holds no matching row deletes nothing and the loop goes on.
  for (int64_t from = first; from <= last; from += kWindow) {
    KR_TRY_VOID(paced.open());
    st.reset();
    KR_TRY_VOID(st.bind_all(playlist_id, kept, from, kWindow).run());
    KR_TRY_VOID(paced.wrote());
  }
  return paced.finish();
}

static_assert(kLastingGeneration == -1, "the statements name the lasting generation as -1");

Result<LastingRows> LastingRows::prepare(Db& db, std::string_view table, int64_t playlist_id, int64_t shown) {
  const std::string t(table);
  KR_TRY_ASSIGN(auto set_generation, db.prepare("UPDATE " + t + " SET generation = ?2 WHERE rowid = ?1"));
  KR_TRY_ASSIGN(auto range, db.prepare("SELECT MIN(rowid), MAX(rowid) FROM " + t + " WHERE playlist_id = ?1"));
  range.bind(1, playlist_id);
  KR_TRY_ASSIGN(const bool row, range.step());
  // Starts with the empty range 0 to -1, which stays in place when the playlist has no rows.
  LastingRows rows(db, t, playlist_id, shown, std::move(set_generation));
  if (row && !range.column_is_null(0)) {
    KR_TRY_ASSIGN(rows.first_rowid_, range.column_int64(0));
    KR_TRY_ASSIGN(rows.last_rowid_, range.column_int64(1));
    // Subtracted as unsigned, since the distance between two far-apart signed ids could overflow.
    const uint64_t span = static_cast<uint64_t>(rows.last_rowid_) - static_cast<uint64_t>(rows.first_rowid_);
    rows.can_keep_ = span < static_cast<uint64_t>(kMaxSpan);
    // One bit per id, rounded up to whole words: a span of 63 needs one word and 64 needs two.
    // Below kMaxSpan this is at most 16 MiB.
    if (rows.can_keep_) rows.kept_.assign(static_cast<size_t>(span / 64 + 1), 0);
  }
  range.reset();
  return rows;
}

void LastingRows::mark(int64_t rowid) {
  // Without can_keep_ the bit vector is empty, so this test also guards the indexing below.
  if (rowid > last_rowid_ || rowid < first_rowid_ || !can_keep_) return;
  // With a first id of 100, row 170 is bit 70: word 1, bit 6.
  const int64_t bit = rowid - first_rowid_;
  kept_[static_cast<size_t>(bit / 64)] |= uint64_t{1} << (bit % 64);
}

bool LastingRows::kept(int64_t rowid) const {
  // A row stored since the refresh began (a series' episodes opened meanwhile) is not the refresh's to retire.
  if (rowid > last_rowid_ || rowid < first_rowid_) return true;
  // Nothing was marked, so every stored lasting row in the range counts as unkept.
  if (!can_keep_) return false;
  const int64_t bit = rowid - first_rowid_;
  return (kept_[static_cast<size_t>(bit / 64)] >> (bit % 64)) & 1;
}

Status LastingRows::move(int64_t rowid, int64_t generation) {
  set_generation_.reset();
  return set_generation_.bind_all(rowid, generation).run();
}

Status LastingRows::keep(int64_t rowid, int64_t generation) {
  // Marked even when the row is lasting already and needs no move, or retire_unkept would take it
  // for one the refresh never found.
  mark(rowid);
  return generation == kLastingGeneration ? Status{} : move(rowid, kLastingGeneration);
}

// A row in the shown generation is left alone, as it drops out of sight when the next generation
// is shown.
Status LastingRows::replace(int64_t rowid, int64_t generation) {
  // Out of the lasting generation, a row kept for an earlier row of its key is no longer the retiring's concern.
  return generation == kLastingGeneration ? move(rowid, shown_) : Status{};
}

Status LastingRows::retire_unkept(PacedWrite& paced) {
  // Holds for the empty range set when the playlist had no rows.
  if (last_rowid_ < first_rowid_) return {};
  // A window of row ids at a time, so that what is held in memory does not grow with the list.
  constexpr int64_t kWindow = 4096;
  KR_TRY_ASSIGN(auto st, db_->prepare("SELECT rowid FROM " + table_ +
                                      " NOT INDEXED WHERE rowid >= ?2 AND rowid < ?2 + ?3 AND playlist_id = ?1 AND "
                                      "generation = -1"));
  // Ids are gathered first and moved afterwards, so the select is not running while the generation
  // it filters on is changed.
  std::vector<int64_t> unkept;
  for (int64_t from = first_rowid_; from <= last_rowid_; from += kWindow) {
    unkept.clear();
    st.reset();
    st.bind_all(playlist_id_, from, kWindow);
    while (true) {
      KR_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      KR_TRY_ASSIGN(const int64_t rowid, st.column_int64(0));
      if (!kept(rowid)) unkept.push_back(rowid);
    }
    st.reset();
    for (const int64_t rowid : unkept) {
      KR_TRY_VOID(paced.open());
      // In the shown generation the row stays visible to present readers and disappears once the
      // next generation is shown.
      KR_TRY_VOID(move(rowid, shown_));
      KR_TRY_VOID(paced.wrote());
    }
  }
  // The last transaction may still be open here, so the caller has to finish `paced` for those
  // moves to be committed.
  return {};
}

}  // namespace kr
