#pragma once
// The Recordings tab: rows ordered by state with group headings, sizes and times, the ids behind them, and
// the settings the tab shows (folder, padding choices).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/recordings.h"
#include "db/settings_table.h"
#include "recording_records.h"
#include "recordings/recordings_state.h"
#include "spine/app_state.h"

namespace kr {

class RecordingsScreen;
class SettingsScreen;

// Running first (latest start first), then scheduled (soonest first), completed, failed (latest first
// each); cancelled rows are left out. The order is stable.
std::vector<Recording> order_recordings_for_list(std::vector<Recording> rows);
// `live_bytes` gives a running job's count for an id, none when no job runs it; `file_exists` asks the
// file system.
std::vector<RecordingListRow> build_recording_rows(std::span<const Recording> ordered,
                                                   const std::function<std::optional<uint64_t>(int64_t)>& live_bytes,
                                                   const std::function<bool(const std::string&)>& file_exists);
// "" for nothing, then KB (rounded down), MB (no decimals) and GB (one decimal).
std::string recording_size_text(int64_t bytes);
// "Tue 4 Mar 20:00 – 21:00" in local time, the stored end without padding.
std::string recording_when_text(const Recording& recording);

// A choice index stored as decimal text: digits with one optional "+"; 0 for anything else.
uint32_t read_setting_index(Db& db, const setting::Number& key);
// Digits with one optional sign within 32 bits; 0 for anything else.
int32_t read_setting_index_signed(Db& db, const setting::Number& key);
// Minutes for the stored padding choices.
int64_t padding_before_minutes(uint32_t index);
int64_t padding_after_minutes(uint32_t index);

void refresh_recordings(RecordingsScreen& recordings_screen, SettingsScreen& settings_screen, const AppStateBox& state,
                        RecordingsState& recordings);
std::optional<int64_t> recording_id_at_row(const RecordingsState& recordings, int32_t row);

}  // namespace kr
