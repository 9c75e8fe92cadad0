#include "wiring/main_ticks.h"

#include <array>
#include <memory>
#include <string_view>

#include "base/clock.h"
#include "db/lists.h"
#include "db/settings_table.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "live/channel_list.h"
#include "live/channel_model.h"
#include "live/live_overlay.h"
#include "screen_set.h"
#include "spine/event_actions.h"

namespace kr {

namespace {

constexpr std::array<int64_t, 6> kRemindBeforeMinutes = {0, 1, 2, 5, 10, 15};
constexpr int64_t kSmallestReminderWindowMs = kReminderIntervalMs;

static_assert(setting::kRemindBefore.count == kRemindBeforeMinutes.size());

void run_reminder_check(DialogsScreen& window, const AppStateBox& state) {
  const int64_t now = now_ms();
  Result<std::vector<Reminder>> due;
  {
    auto s = state->write();
    const int64_t lead = kRemindBeforeMinutes[setting::read(s->db, setting::kRemindBefore)] * 60'000;
    const int64_t reach = lead >= kSmallestReminderWindowMs ? lead : kSmallestReminderWindowMs;
    due = take_due_reminders(s->db, now, now + reach);
  }
  // A failed read is tried again at the next tick. With nothing new, the notice shown still follows the
  // clock: "Starts at 09:30" turns to "On now" once the programme has begun.
  if (!due || due->empty()) {
    if (!state->read()->reminder_queue.empty()) show_reminder_toast(window, state);
    return;
  }
  {
    auto s = state->write();
    for (Reminder& r : *due) s->reminder_queue.push_back(std::move(r));
  }
  show_reminder_toast(window, state);
  std::shared_ptr<GuideModel> guide = state->read()->guide_model;
  if (guide) mark_all_rows_changed(*guide);
}

}  // namespace

void refresh_rows_tick(const WeakScreens<MainWindow>& weak, const AppStateBox& state) {
  weak.run([&](MainWindow& window) {
    std::shared_ptr<ChannelModel> channels;
    std::shared_ptr<GuideModel> guide;
    {
      auto s = state->read();
      channels = s->channel_model;
      guide = s->guide_model;
    }
    // Channel rows only show programmes when some channel of the list has guide data.
    if (channels && channels->has_guide()) mark_all_rows_changed(*channels);
    if (guide) mark_all_rows_changed(*guide);
    refresh_guide_timeline(window, state);
    refresh_now_next(window, window, state);
    // "updated 2 min ago" moves on with the clock, not only when the list is read again.
    refresh_playlist_ages(window, state);
  });
}

void reminder_tick(const WeakScreens<DialogsScreen>& window, const AppStateBox& state) {
  window.run([&](const ScreenSet<DialogsScreen>& s) { run_reminder_check(s.dialogs, state); });
}

void check_reminders_now(MainWindow& window, const AppStateBox& state) { run_reminder_check(window, state); }

}  // namespace kr
