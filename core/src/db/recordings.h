#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace kr {

// SCHEDULED and RECORDING are the active states.
enum class RecordingState { Scheduled, Recording, Completed, Failed, Cancelled };

std::string_view recording_state_text(RecordingState state);
// Exactly one of the five texts; any other text reads as Failed.
RecordingState parse_recording_state(std::string_view text);

struct Recording {
  int64_t id = 0;
  int64_t playlist_id = 0;
  std::string channel_key;  // source key within the playlist
  std::string channel_name;
  std::string title;
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  RecordingState state = RecordingState::Scheduled;
  std::optional<std::string> output_path;
  int64_t bytes_written = 0;
  std::optional<std::string> error;
  std::optional<std::string> repeat;  // none, "DAILY" or "WEEKLY"
  int64_t padding_before_min = 0;
  int64_t padding_after_min = 0;
  bool operator==(const Recording&) const = default;
};

// The fourteen columns, in the order read_recording_row expects.
inline constexpr std::string_view kRecordingColumns =
    "id, playlist_id, channel_key, channel_name, title, start_ms, end_ms, state, output_path, bytes_written, error, "
    "repeat, padding_before_min, padding_after_min";

Result<Recording> read_recording_row(sql::Statement& st);

// Latest start first, then the higher id.
Result<std::vector<Recording>> list_recordings(Db& db);
Result<std::optional<Recording>> get_recording(Db& db, int64_t id);
// Gives the new row's id.
Result<int64_t> add_recording(Db& db, int64_t playlist_id, std::string_view channel_key, std::string_view channel_name,
                              std::string_view title, int64_t start_ms, int64_t end_ms, RecordingState state,
                              const std::optional<std::string>& repeat, int64_t padding_before_min,
                              int64_t padding_after_min);
// The file on disk is left alone.
Status remove_recording(Db& db, int64_t id);
// Moves the end and drops the after-padding, so the padded end is `end_ms`.
Status set_recording_end(Db& db, int64_t id, int64_t end_ms);
Status set_recording_output(Db& db, int64_t id, std::string_view output_path, int64_t bytes_written);
Status set_recording_state(Db& db, int64_t id, RecordingState state, const std::optional<std::string>& error);
// Active recordings whose padded window overlaps [start, end) (strict comparisons), in
// the order of list_recordings.
Result<std::vector<Recording>> find_overlapping_recordings(Db& db, int64_t start, int64_t end);
// Whether an active recording of the channel covers part of [start, stop), its padding left out: the guide
// marks that programme as one that records.
Result<bool> records_programme(Db& db, int64_t playlist_id, std::string_view channel_key, int64_t start, int64_t stop);

}  // namespace kr
