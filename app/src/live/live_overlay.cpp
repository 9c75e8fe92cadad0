#include "live/live_overlay.h"

#include <QStringListModel>
#include <vector>

#include "base/clock.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide/guide_rows.h"
#include "guide/programme_times.h"
#include "guide_records.h"
#include "live/live_hooks.h"
#include "record_model.h"

namespace kr {

namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kCatchupGraceMs = 3'600'000;

QString text(const std::string& s) { return QString::fromStdString(s); }

// The programme on now can be watched from its start: it began inside the channel's catch-up reach.
bool from_start_available(Db* db, const std::optional<Channel>& channel, int64_t now) {
  if (!db || !channel || !channel->catchup) return false;
  auto read = now_next_programmes(*db, *channel, now);
  if (!read || !read->first) return false;
  const int64_t start = read->first->start;
  const int64_t reach = static_cast<int64_t>(channel->catchup->days) * kDayMs + kCatchupGraceMs;
  return start < now && start >= now - reach;
}

}  // namespace

void refresh_now_next(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state) {
  // Copies, so that no borrow is held while the window's handlers run.
  std::optional<Channel> channel;
  std::shared_ptr<Db> rows_db_handle;
  bool guide_selection = false;
  {
    auto s = state->read();
    channel = s->current_channel;
    rows_db_handle = s->rows_db;
    guide_selection = s->guide_model && s->guide_model->selected_programme();
  }
  Db* rows_db = rows_db_handle.get();
  std::optional<OnNow> on_now;
  if (channel && rows_db) on_now = programme_on_now(*rows_db, *channel);

  // The guide's panel mirrors the programme on now only while the user has picked nothing there.
  if (!guide_selection) {
    guide_screen.set_guide_programme_upcoming(false);
    guide_screen.set_guide_programme_in_archive(false);
    const QString channel_name = channel ? text(channel->name) : QString();
    if (!on_now) {
      guide_screen.set_guide_programme_title(channel_name);
      guide_screen.set_guide_programme_time({});
      guide_screen.set_guide_programme_description({});
    } else {
      guide_screen.set_guide_programme_title(text(on_now->title));
      guide_screen.set_guide_programme_time("Now · " + text(on_now->times) + " · " + channel_name);
      guide_screen.set_guide_programme_description(text(on_now->description.value_or("")));
    }
    // The panel offers Watch later for the programme on now, so its mark is that programme's.
    const auto shown = panel_programme(state);
    guide_screen.set_guide_programme_in_watch_later(shown && in_watch_later(state, shown->first, shown->second));
  }

  const auto& recording = live_hooks().channel_recording;
  live_screen.set_current_channel_recording(channel && recording && recording(state, *channel));
  // The window calls it catchup_available: the programme on air can be watched from its start.
  live_screen.set_catchup_available(from_start_available(rows_db, channel, now_ms()));

  std::vector<NowNextRow> next_rows;
  if (!on_now) {
    live_screen.set_now_programme_title({});
    live_screen.set_now_programme_time({});
    live_screen.set_now_programme_description({});
    live_screen.set_now_programme_progress(0.0f);
    live_screen.set_now_programme_remaining({});
  } else {
    live_screen.set_now_programme_title(text(on_now->title));
    live_screen.set_now_programme_time(text(on_now->times));
    live_screen.set_now_programme_description(text(on_now->description.value_or("")));
    live_screen.set_now_programme_progress(on_now->progress);
    live_screen.set_now_programme_remaining(text(on_now->time_left));
    for (const OnNow::Following& f : on_now->following) next_rows.push_back({text(f.start), text(f.title)});
  }
  live_screen.set_now_next_rows(std::make_shared<RecordListModel<NowNextRow>>(std::move(next_rows)));
}

void show_reminder_toast(DialogsScreen& window, const AppStateBox& state) {
  std::optional<Reminder> shown;
  {
    auto s = state->read();
    if (!s->reminder_queue.empty()) shown = s->reminder_queue.front();
  }
  if (!shown) {
    window.set_reminder_text({});
    return;
  }
  const Reminder& front = *shown;
  const std::string when = front.start > now_ms() ? "Starts at " + format_clock_time(front.start) : "On now";
  window.set_reminder_text(text(when + ": " + front.title + " on " + front.channel_name));
}

}  // namespace kr
