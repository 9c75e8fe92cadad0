/*
 * Turns the stored recordings into the rows the Recordings tab shows. refresh_recordings reads
 * them under the app state's write access, puts them in order, builds a display row for each, and
 * hands rows and settings to the screens once that access has ended. The ids are kept in the same
 * order as the rows, so a row number coming back from the screen can be turned into a recording
 * again. Sizes prefer the running job's counter to the stored one.
 */
#include "recording_rows.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/text.h"
#include "db/settings_table.h"
#include "guide/guide_model.h"
#include "guide/programme_times.h"
#include "record_model.h"
#include "recordings/recordings_ui.h"
#include "recordings_screen.h"
#include "settings_screen.h"
#include "spine/qt_text.h"

namespace kr {

namespace {

// Cancelled rows would share the last rank with failed ones, but they are taken out before the
// sort.
int rank(RecordingState s) {
  switch (s) {
    case RecordingState::Recording:
      return 0;
    case RecordingState::Scheduled:
      return 1;
    case RecordingState::Completed:
      return 2;
    default:
      return 3;
  }
}

// Negating the start makes one ascending sort serve both directions: completed rows starting at
// 1000 and 2000 get the keys -1000 and -2000, so the later one comes first, while scheduled rows
// keep the soonest first.
int64_t sort_key(const Recording& r) { return r.state == RecordingState::Scheduled ? r.start_ms : -r.start_ms; }

const char* group_heading(RecordingState s) {
  switch (s) {
    case RecordingState::Scheduled:
      return "SCHEDULED";
    case RecordingState::Recording:
      return "RECORDING NOW";
    case RecordingState::Completed:
      return "RECORDED";
    default:
      return "FAILED";
  }
}

}  // namespace

std::vector<Recording> order_recordings_for_list(std::vector<Recording> rows) {
  std::erase_if(rows, [](const Recording& r) { return r.state == RecordingState::Cancelled; });
  std::stable_sort(rows.begin(), rows.end(), [](const Recording& a, const Recording& b) {
    if (rank(a.state) != rank(b.state)) return rank(a.state) < rank(b.state);
    return sort_key(a) < sort_key(b);
  });
  return rows;
}

// Each unit takes over at a power of 1024. Anything from 1 to 1023 bytes reads "0 KB", 8'800'000
// bytes (8.39 MB) read "8 MB", and a count just below the GB limit rounds up to "1024 MB".
std::string recording_size_text(int64_t n) {
  char buf[32];
  if (n <= 0) return {};
  if (n < 1'048'576) return std::to_string(n / 1024) + " KB";
  if (n < 1'073'741'824) {
    std::snprintf(buf, sizeof buf, "%.0f MB", static_cast<double>(n) / 1'048'576.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(n) / 1'073'741'824.0);
  }
  return buf;
}

// The day is taken from the start alone, so a recording that passes midnight names the day it
// began.
std::string recording_when_text(const Recording& r) {
  return format_short_day(r.start_ms) + " " + format_clock_time(r.start_ms) + " – " + format_clock_time(r.end_ms);
}

// The rows must already be grouped by state: a heading is set by comparing with the row before, so
// an unsorted list would repeat headings.
std::vector<RecordingListRow> build_recording_rows(std::span<const Recording> ordered,
                                                   const std::function<std::optional<uint64_t>(int64_t)>& live_bytes,
                                                   const std::function<bool(const std::string&)>& file_exists) {
  std::vector<RecordingListRow> rows;
  rows.reserve(ordered.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    const Recording& r = ordered[i];
    RecordingListRow row;
    row.channel_name = to_qstring(r.channel_name);
    row.group_heading = group_heading(r.state);
    row.state_text = to_qstring(recording_state_text(r.state));
    row.title = to_qstring(r.title);
    row.when_text = to_qstring(recording_when_text(r));
    // A scheduled or failed row never offers a file, even when a path is stored with it. The file
    // system is asked last, and only for a path that exists in the row.
    const bool may_have_file = r.state == RecordingState::Recording || r.state == RecordingState::Completed;
    row.has_file = may_have_file && r.output_path && file_exists(*r.output_path);
    row.starts_group = i == 0 || ordered[i - 1].state != r.state;
    row.recording_id = r.id;
    // The job's counter runs ahead of the stored count, which is written only now and then while
    // the recording goes on. Without a job the stored count stands.
    const auto live = live_bytes(r.id);
    const int64_t bytes = live ? static_cast<int64_t>(*live) : r.bytes_written;
    std::string detail;
    switch (r.state) {
      case RecordingState::Scheduled:
        // One padding is enough to show both: 0 before and 5 after reads "Starts 0 min early, ends
        // 5 min late". With neither, the detail stays empty.
        if (r.padding_before_min + r.padding_after_min > 0)
          detail = "Starts " + std::to_string(r.padding_before_min) + " min early, ends " +
                   std::to_string(r.padding_after_min) + " min late";
        break;
      case RecordingState::Recording: {
        // "Recording" alone until the first bytes arrive, with no separator left dangling.
        const std::string size = recording_size_text(bytes);
        detail = size.empty() ? "Recording" : "Recording · " + size;
        break;
      }
      case RecordingState::Completed: {
        // A recording cut short says so beside its size ("8 MB · Interrupted at 09:11").
        detail = recording_size_text(bytes);
        if (r.error && !r.error->empty()) detail += (detail.empty() ? "" : " · ") + *r.error;
        break;
      }
      default:
        detail = r.error.value_or("");
        break;
    }
    row.detail_text = to_qstring(detail);
    rows.push_back(std::move(row));
  }
  return rows;
}

// A setting that cannot be read becomes index 0, which both padding tables below turn into 0
// minutes.
uint32_t read_setting_index(Db& db, const setting::Number& key) { return setting::read_u32(db, key).value_or(0); }

int32_t read_setting_index_signed(Db& db, const setting::Number& key) { return setting::read_i32(db, key).value_or(0); }

// An index past the table is held at its last entry, so 9 gives 15 minutes.
int64_t padding_before_minutes(uint32_t index) {
  static constexpr int64_t kMinutes[] = {0, 1, 2, 5, 10, 15};
  return kMinutes[std::min<uint32_t>(index, 5)];
}

// This table has one choice more than the one for the start: index 6 means 30 minutes here and 15
// there.
int64_t padding_after_minutes(uint32_t index) {
  static constexpr int64_t kMinutes[] = {0, 1, 2, 5, 10, 15, 30};
  return kMinutes[std::min<uint32_t>(index, 6)];
}

void refresh_recordings(RecordingsScreen& recordings_screen, SettingsScreen& settings_screen, const AppStateBox& state,
                        RecordingsState& recordings) {
  std::vector<RecordingListRow> rows;
  std::vector<int64_t> ids;
  std::filesystem::path folder;
  int32_t before = 0, after = 0;
  std::shared_ptr<GuideModel> guide;
  {
    auto s = state->write();
    auto all = list_recordings(s->db);
    // A failed read shows as an empty list.
    const std::vector<Recording> ordered = order_recordings_for_list(all ? std::move(*all) : std::vector<Recording>{});
    const auto live = [&](int64_t id) -> std::optional<uint64_t> {
      auto it = recordings.jobs.find(id);
      if (it == recordings.jobs.end()) return std::nullopt;
      return it->second->bytes_written.load();
    };
    // The error_code form does not throw on a file system error; the file then counts as absent.
    const auto exists = [](const std::string& p) {
      std::error_code ec;
      return std::filesystem::exists(p, ec);
    };
    rows = build_recording_rows(ordered, live, exists);
    std::vector<int64_t> active;
    for (const Recording& r : ordered) {
      ids.push_back(r.id);
      if (r.state == RecordingState::Scheduled || r.state == RecordingState::Recording) active.push_back(r.id);
    }
    // The guide marks what records: its rows are read again only when that changed, not at every tick.
    if (active != recordings.marked_in_guide) {
      recordings.marked_in_guide = std::move(active);
      guide = s->guide_model;
    }
    // Replaced together with the rows shown, from the same ordered list. If the two came from
    // different reads, a press on one row would act on another recording.
    recordings.row_ids = ids;
    folder = recordings_folder(s->db);
    before = read_setting_index_signed(s->db, setting::kRecPadBefore);
    after = read_setting_index_signed(s->db, setting::kRecPadAfter);
  }
  if (guide) mark_all_rows_changed(*guide);
  recordings_screen.set_recording_rows(std::make_shared<RecordListModel<RecordingListRow>>(std::move(rows)));
  settings_screen.set_recordings_folder_text(to_qstring(folder.string()));
  settings_screen.set_rec_pad_before_index(before);
  settings_screen.set_rec_pad_after_index(after);
}

// A row number outside the current list, negative or past its end, picks nothing.
std::optional<int64_t> recording_id_at_row(const RecordingsState& recordings, int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= recordings.row_ids.size()) return std::nullopt;
  return recordings.row_ids[static_cast<size_t>(row)];
}

}  // namespace kr
