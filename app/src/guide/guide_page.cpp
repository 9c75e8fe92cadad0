#include "guide/guide_page.h"

#include <QStringListModel>
#include <optional>
#include <string>

#include "base/clock.h"
#include "db/channels.h"
#include "db/lists.h"
#include "guide/guide_model.h"
#include "guide/guide_rows.h"
#include "guide/programme_times.h"
#include "guide_screen.h"

namespace kr {

namespace {

constexpr int64_t kHourMs = 3'600'000;

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<std::pair<Channel, Programme>> selected_guide_programme(const AppStateBox& state) {
  std::shared_ptr<GuideModel> guide = state->read()->guide_model;
  if (!guide || !guide->selected_programme()) return std::nullopt;
  const GuideSelection sel = *guide->selected_programme();
  const SharedChannels& channels = guide->channels();
  if (!channels || sel.row >= channels->size()) return std::nullopt;
  for (const Programme& p : guide->programmes_for_row(sel.row))
    if (p.start == sel.start) return std::pair{(*channels)[sel.row], p};
  return std::nullopt;
}

void refresh_guide_timeline(GuideScreen& window, const AppStateBox& state) {
  const int64_t start = state->read()->guide_start_ms;
  window.set_guide_time_labels(std::make_shared<QStringListModel>(build_guide_time_labels(start, 0, 6)));
  window.set_guide_time_label(text(format_short_day(start)));
  // Not clamped: below 0 while the window lies ahead, above 1 once it lies behind.
  const double offset = (static_cast<double>(now_ms()) - static_cast<double>(start)) / kGuideWindowMs;
  window.set_guide_now_offset(static_cast<float>(offset));
}

void shift_guide_window(GuideScreen& window, const AppStateBox& state, int32_t step) {
  std::shared_ptr<GuideModel> guide;
  int64_t start = 0;
  {
    auto s = state->write();
    s->guide_start_ms =
        step == 0 ? initial_guide_start_ms(now_ms()) : s->guide_start_ms + static_cast<int64_t>(step) * kHourMs;
    start = s->guide_start_ms;
    guide = s->guide_model;
  }
  if (guide) set_guide_window_start(*guide, start);
  refresh_guide_timeline(window, state);
}

std::optional<std::pair<Channel, Programme>> panel_programme(const AppStateBox& state) {
  if (auto selected = selected_guide_programme(state)) return selected;
  std::optional<Channel> channel;
  std::shared_ptr<Db> rows_db;
  {
    auto s = state->read();
    channel = s->current_channel;
    rows_db = s->rows_db;
  }
  if (!channel || !rows_db) return std::nullopt;
  auto read = now_next_programmes(*rows_db, *channel, now_ms());
  if (!read || !read->first) return std::nullopt;
  return std::pair{*channel, *read->first};
}

bool in_watch_later(const AppStateBox& state, const Channel& channel, const Programme& programme) {
  auto s = state->write();
  auto found = is_in_watch_later(s->db, s->active_profile_id, channel_ref(channel), programme.start);
  return found && *found;
}

}  // namespace kr
