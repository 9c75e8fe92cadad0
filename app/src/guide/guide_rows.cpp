#include "guide/guide_rows.h"

#include <algorithm>

#include "db/lists.h"
#include "db/recordings.h"
#include "guide/programme_times.h"

namespace kr {

namespace {

constexpr int64_t kDayMs = 86'400'000;
// One hour of grace beyond the provider's day count.
constexpr int64_t kArchiveGraceMs = 3'600'000;

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return a < 0 ? INT64_MIN : INT64_MAX;
  return sum;
}

// A window fraction; the difference is taken in double so that no far-off time can overflow it.
float window_fraction(int64_t at, int64_t window_start) {
  const auto offset = static_cast<float>(static_cast<double>(at) - static_cast<double>(window_start));
  return offset / static_cast<float>(kGuideWindowMs);
}

}  // namespace

std::vector<GuideProgrammeRow> build_guide_programme_rows(const std::vector<Programme>& programmes,
                                                          size_t channel_position, int64_t window_start, int64_t now,
                                                          const std::optional<GuideSelection>& selection,
                                                          const ChannelList& channels, Db& db) {
  const Channel* channel = channel_position < channels.size() ? &channels[channel_position] : nullptr;
  const std::string ref = channel ? channel_ref(*channel) : std::string();
  const int64_t window_end = saturating_add(window_start, kGuideWindowMs);

  std::vector<GuideProgrammeRow> rows;
  rows.reserve(programmes.size());
  for (const Programme& p : programmes) {
    GuideProgrammeRow row;
    row.title = QString::fromStdString(p.title);
    row.start_time = QString::fromStdString(format_clock_time(p.start));
    row.on_now = p.start <= now && now < p.stop;
    row.selected = selection && selection->row == channel_position && selection->start == p.start;
    if (p.start > now && channel) {
      auto found = has_reminder(db, ref, p.start);
      row.reminder = found && *found;
    }
    if (p.stop > now && channel) {
      auto found = records_programme(db, channel->playlist_id, channel->source_key, p.start, p.stop);
      row.recording = found && *found;
    }
    if (p.stop <= now && p.start < now && channel && channel->catchup) {
      const int64_t reach = static_cast<int64_t>(channel->catchup->days) * kDayMs + kArchiveGraceMs;
      row.archive = p.start >= saturating_add(now, -reach);
    }
    row.left = window_fraction(std::max(p.start, window_start), window_start);
    const float right = window_fraction(std::min(p.stop, window_end), window_start);
    row.span = std::max(right - row.left, 0.0f);
    rows.push_back(std::move(row));
  }
  return rows;
}

QStringList build_guide_time_labels(int64_t window_start, int first, int last) {
  QStringList labels;
  for (int i = first; i < last; ++i)
    labels.push_back(QString::fromStdString(format_clock_time(window_start + int64_t{i} * kGuideLabelStepMs)));
  return labels;
}

}  // namespace kr
