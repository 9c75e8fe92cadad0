#include "db/paced_write.h"

#include <string>
#include <thread>

#include "db/index_rebuild.h"

namespace kr {

std::chrono::milliseconds writer_turn_pause(std::chrono::steady_clock::duration took) {
  // A waiting writer tries again every millisecond: a few are enough for its turn.
  return took > std::chrono::steady_clock::duration::zero() ? std::chrono::milliseconds(3)
                                                            : std::chrono::milliseconds(0);
}

Status PacedWrite::open() {
  if (tx_) return {};
  KR_TRY_ASSIGN(auto tx, WriteTransaction::begin(db_));
  tx_.emplace(std::move(tx));
  return {};
}

Status PacedWrite::wrote() {
  if (tx_ && std::chrono::steady_clock::now() - tx_->began() >= chunk_time_) return commit();
  return {};
}

Status PacedWrite::finish() {
  if (!tx_) return {};
  if (playlist_id_) KR_TRY_VOID(check_playlist_exists(db_, *playlist_id_));
  KR_TRY_VOID(tx_->commit());
  tx_.reset();
  return {};
}

Status PacedWrite::commit() {
  const auto began = tx_->began();
  if (playlist_id_) KR_TRY_VOID(check_playlist_exists(db_, *playlist_id_));
  KR_TRY_VOID(tx_->commit());
  tx_.reset();
  const auto took = std::chrono::steady_clock::now() - began;
  std::this_thread::sleep_for(writer_turn_pause(took));
  return {};
}

Result<bool> PacedWrite::has_none(Db& db, std::string_view table, int64_t playlist_id) {
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT NOT EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE playlist_id = ?1)"));
  st.bind(1, playlist_id);
  KR_TRY_ASSIGN(const int64_t none, sql::scalar<int64_t>(st));
  return none != 0;
}

Status PacedWrite::remove_rows(Db& db, std::string_view table, int64_t playlist_id) {
  const std::string t(table);
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + t +
                                    " WHERE playlist_id = ?1 LIMIT 2000)"));
  PacedWrite paced(db, std::nullopt);
  for (bool more = true; more;) {
    KR_TRY_VOID(paced.open());
    st.reset();
    KR_TRY_VOID(st.bind(1, playlist_id).run());
    more = db.changes() > 0;
    KR_TRY_VOID(paced.wrote());
  }
  return paced.finish();
}

}  // namespace kr
