#pragma once
// Row builders of the TV guide: the programme blocks of one channel's line and the half-hour labels of
// the guide header.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "db/database.h"
#include "db/guide.h"
#include "guide_records.h"
#include "spine/channel_views.h"

namespace kr {

inline constexpr int64_t kGuideWindowMs = 10'800'000;  // three hours
inline constexpr int64_t kGuideLabelStepMs = 1'800'000;

// The programme the user last picked on the guide page: its guide row and its start.
struct GuideSelection {
  uint32_t row = 0;
  int64_t start = 0;
  bool operator==(const GuideSelection&) const = default;
};

// One record per programme of the channel at `channel_position` of `channels`, in the given order.
// `left` and `span` are fractions of the three-hour window; nothing is dropped. Reminders are looked
// up in `db` (a failed look-up counts as none).
std::vector<GuideProgrammeRow> build_guide_programme_rows(const std::vector<Programme>& programmes,
                                                          size_t channel_position, int64_t window_start, int64_t now,
                                                          const std::optional<GuideSelection>& selection,
                                                          const ChannelList& channels, Db& db);

// The clock texts of window_start + i half hours for i from `first` to `last` - 1.
QStringList build_guide_time_labels(int64_t window_start, int first, int last);

}  // namespace kr
