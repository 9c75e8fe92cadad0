/*
 * Stores recordings and answers which active ones fall in a span of time. States are kept as text,
 * turned both ways through one table, and rows are read by a single reader that relies on the
 * column order of kRecordingColumns. The two overlap queries differ: find_overlapping_recordings
 * widens each recording by its padding and looks across all channels, while records_programme
 * compares the bare times on one channel. The setters write what they are given and do not check
 * whether a change of state makes sense.
 */
#include "db/recordings.h"

#include <array>
#include <utility>

namespace kr {

namespace {

// Changing a text makes rows stored with the old one read as Failed. The texts for Scheduled and
// Recording are also spelled out in the SQL of records_programme and must stay the same there.
constexpr std::array<std::pair<RecordingState, std::string_view>, 5> kStates{{
    {RecordingState::Scheduled, "SCHEDULED"},
    {RecordingState::Recording, "RECORDING"},
    {RecordingState::Completed, "COMPLETED"},
    {RecordingState::Failed, "FAILED"},
    {RecordingState::Cancelled, "CANCELLED"},
}};

constexpr int64_t kMinuteMs = 60'000;

}  // namespace

std::string_view recording_state_text(RecordingState state) {
  for (const auto& [s, text] : kStates) {
    if (s == state) return text;
  }
  // Reached only by a value outside the table; it agrees with parse_recording_state, which gives
  // Failed for unknown text.
  return "FAILED";
}

RecordingState parse_recording_state(std::string_view text) {
  for (const auto& [s, t] : kStates) {
    if (t == text) return s;
  }
  return RecordingState::Failed;
}

// Reads by position from column 0, so a query has to select kRecordingColumns first and in that
// order. A column that cannot be read fails the whole row, but an unknown state text does not.
Result<Recording> read_recording_row(sql::Statement& st) {
  Recording r;
  KR_TRY_ASSIGN(r.id, st.column_int64(0));
  KR_TRY_ASSIGN(r.playlist_id, st.column_int64(1));
  KR_TRY_ASSIGN(r.channel_key, st.column_text(2));
  KR_TRY_ASSIGN(r.channel_name, st.column_text(3));
  KR_TRY_ASSIGN(r.title, st.column_text(4));
  KR_TRY_ASSIGN(r.start_ms, st.column_int64(5));
  KR_TRY_ASSIGN(r.end_ms, st.column_int64(6));
  KR_TRY_ASSIGN(std::string state, st.column_text(7));
  r.state = parse_recording_state(state);
  KR_TRY_ASSIGN(r.output_path, st.column_opt_text(8));
  KR_TRY_ASSIGN(r.bytes_written, st.column_int64(9));
  KR_TRY_ASSIGN(r.error, st.column_opt_text(10));
  KR_TRY_ASSIGN(r.repeat, st.column_opt_text(11));
  KR_TRY_ASSIGN(r.padding_before_min, st.column_int64(12));
  KR_TRY_ASSIGN(r.padding_after_min, st.column_int64(13));
  return r;
}

Result<std::vector<Recording>> list_recordings(Db& db) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT " + std::string(kRecordingColumns) +
                                    " FROM recordings ORDER BY start_ms DESC, id DESC"));
  return sql::collect<Recording>(st, read_recording_row);
}

Result<std::optional<Recording>> get_recording(Db& db, int64_t id) {
  KR_TRY_ASSIGN(auto st, db.prepare("SELECT " + std::string(kRecordingColumns) + " FROM recordings WHERE id = ?1"));
  st.bind(1, id);
  KR_TRY_ASSIGN(bool row, st.step());
  // No such id is an empty result, not an error.
  if (!row) return std::optional<Recording>{};
  KR_TRY_ASSIGN(Recording r, read_recording_row(st));
  return std::optional<Recording>(std::move(r));
}

// The output path, byte count and error are not part of the insert, so a new row takes the table's
// defaults for them. Times are in milliseconds but padding is in minutes.
Result<int64_t> add_recording(Db& db, int64_t playlist_id, std::string_view channel_key, std::string_view channel_name,
                              std::string_view title, int64_t start_ms, int64_t end_ms, RecordingState state,
                              const std::optional<std::string>& repeat, int64_t padding_before_min,
                              int64_t padding_after_min) {
  KR_TRY_ASSIGN(auto st, db.prepare("INSERT INTO recordings(playlist_id, channel_key, channel_name, title, start_ms, "
                                    "end_ms, state, repeat, padding_before_min, padding_after_min)\n"
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  KR_TRY_VOID(st.bind_all(playlist_id, channel_key, channel_name, title, start_ms, end_ms, recording_state_text(state),
                          repeat, padding_before_min, padding_after_min)
                  .run());
  return db.last_insert_rowid();
}

Status remove_recording(Db& db, int64_t id) {
  KR_TRY_ASSIGN(auto st, db.prepare("DELETE FROM recordings WHERE id = ?1"));
  return st.bind(1, id).run();
}

Status set_recording_end(Db& db, int64_t id, int64_t end_ms) {
  // Both columns change in one statement, so the old padding is never added to the new end. With 5
  // minutes of padding left in place, an end moved to 19:40 would still run to 19:45.
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE recordings SET end_ms = ?2, padding_after_min = 0 WHERE id = ?1"));
  return st.bind_all(id, end_ms).run();
}

Status set_recording_output(Db& db, int64_t id, std::string_view output_path, int64_t bytes_written) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE recordings SET output_path = ?2, bytes_written = ?3 WHERE id = ?1"));
  return st.bind_all(id, output_path, bytes_written).run();
}

// The error is written with every change of state, so an earlier message is lost unless it is
// passed again.
Status set_recording_state(Db& db, int64_t id, RecordingState state, const std::optional<std::string>& error) {
  KR_TRY_ASSIGN(auto st, db.prepare("UPDATE recordings SET state = ?2, error = ?3 WHERE id = ?1"));
  return st.bind_all(id, recording_state_text(state), error).run();
}

// Loads the whole table and filters it here, so the cost grows with all recordings kept, finished
// ones included.
Result<std::vector<Recording>> find_overlapping_recordings(Db& db, int64_t start, int64_t end) {
  KR_TRY_ASSIGN(auto all, list_recordings(db));
  std::vector<Recording> out;
  for (auto& r : all) {
    const bool active = r.state == RecordingState::Scheduled || r.state == RecordingState::Recording;
    if (!active) continue;
    // Padding is turned from minutes into milliseconds: a start of 3,600,000 with 5 minutes before
    // becomes 3,300,000.
    const int64_t padded_start = r.start_ms - r.padding_before_min * kMinuteMs;
    const int64_t padded_end = r.end_ms + r.padding_after_min * kMinuteMs;
    // Strict on both sides, so spans that only touch do not overlap: a padded end of 4,200,000
    // leaves a span starting at 4,200,000 free. The row can be moved out because `all` is not used
    // afterwards.
    if (padded_start < end && start < padded_end) out.push_back(std::move(r));
  }
  return out;
}

Result<bool> records_programme(Db& db, int64_t playlist_id, std::string_view channel_key, int64_t start, int64_t stop) {
  // The same strict test as above on unpadded times, with ?3 the start and ?4 the stop. A
  // programme that only the padding reaches into is therefore not reported. EXISTS gives one row,
  // 0 or 1, even when nothing matches.
  KR_TRY_ASSIGN(auto st,
                db.prepare("SELECT EXISTS(SELECT 1 FROM recordings WHERE playlist_id = ?1 AND channel_key = ?2 "
                           "AND state IN ('SCHEDULED', 'RECORDING') AND start_ms < ?4 AND ?3 < end_ms)"));
  st.bind_all(playlist_id, channel_key, start, stop);
  return sql::scalar<bool>(st);
}

}  // namespace kr
