#include "live/guide_handlers.h"

#include <QPointer>
#include <optional>
#include <string>

#include "base/clock.h"
#include "db/channels.h"
#include "db/lists.h"
#include "dialogs_screen.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide/programme_times.h"
#include "guide_screen.h"
#include "live/live_controls.h"
#include "live/live_overlay.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "player_screen.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "window_screen.h"

namespace kr {

namespace {

constexpr int64_t kHourMs = 3'600'000;
constexpr int64_t kDayMs = 86'400'000;

QString text(const std::string& s) { return QString::fromStdString(s); }

bool on_now(const Programme& p, int64_t now) { return p.start <= now && now < p.stop; }

// Over, and started no earlier than the channel's catch-up days plus an hour ago.
bool in_archive(const Channel& channel, const Programme& p, int64_t now) {
  if (!channel.catchup || !(p.start < now && p.stop <= now)) return false;
  return p.start >= now - static_cast<int64_t>(channel.catchup->days) * kDayMs - kHourMs;
}

void clear_selection(const AppStateBox& state) {
  std::shared_ptr<GuideModel> guide;
  {
    auto s = state->write();
    guide = s->guide_model;
    s->pending_catchup.reset();
  }
  if (!guide) return;
  guide->set_selected_programme(std::nullopt);
  mark_all_rows_changed(*guide);
}

}  // namespace

void select_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                            const AppStateBox& state, Player& player, const LiveState& own, int32_t row,
                            int32_t programme) {
  std::shared_ptr<GuideModel> guide = state->read()->guide_model;
  if (!guide || row < 0 || programme < 0) return;
  const auto programmes = guide->programmes_for_row(static_cast<size_t>(row));
  if (static_cast<size_t>(programme) >= programmes.size()) return;
  const Programme picked = programmes[static_cast<size_t>(programme)];
  guide->set_selected_programme(GuideSelection{static_cast<uint32_t>(row), picked.start});
  mark_all_rows_changed(*guide);

  const SharedChannels& channels = guide->channels();
  std::optional<Channel> channel;
  if (channels && static_cast<size_t>(row) < channels->size()) channel = (*channels)[static_cast<size_t>(row)];

  const int64_t now = now_ms();
  const bool live = on_now(picked, now);
  guide_screen.set_guide_programme_upcoming(picked.start > now);
  guide_screen.set_guide_programme_in_archive(channel && in_archive(*channel, picked, now));
  std::optional<uint32_t> current;
  if (channel) {
    const std::string ref = channel_ref(*channel);
    bool reminder = false;
    {
      auto s = state->write();
      auto has = has_reminder(s->db, ref, picked.start);
      reminder = has && *has;
      s->pending_catchup = std::pair{*channel, picked};
      current = s->current_index;
    }
    guide_screen.set_guide_programme_reminder(reminder);
    guide_screen.set_guide_programme_in_watch_later(in_watch_later(state, *channel, picked));
    const auto& recorded = own.programme_recording;
    guide_screen.set_guide_programme_recording(recorded && recorded(state, *channel, picked));
  }
  guide_screen.set_guide_programme_selected(true);
  guide_screen.set_guide_programme_is_live(live);
  guide_screen.set_guide_programme_title(text(picked.title));
  const std::string channel_name = channel ? channel->name : std::string();
  guide_screen.set_guide_programme_time(text(format_short_day(picked.start) + " " + format_clock_time(picked.start) +
                                             " – " + format_clock_time(picked.stop) + " · " + channel_name));
  guide_screen.set_guide_programme_description(text(picked.description.value_or("")));

  // Picking what is on now elsewhere switches to it; the past and the future leave playback alone.
  if (channel && live && current != static_cast<uint32_t>(row))
    tune_channel(live_screen, player_screen, guide_screen, state, player, static_cast<uint32_t>(row));
}

void watch_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                           const AppStateBox& state, Player& player, int32_t row) {
  clear_selection(state);
  guide_screen.set_guide_programme_selected(false);
  guide_screen.set_guide_programme_is_live(false);
  guide_screen.set_guide_programme_upcoming(false);
  guide_screen.set_guide_programme_in_archive(false);
  if (row >= 0) tune_channel(live_screen, player_screen, guide_screen, state, player, static_cast<uint32_t>(row));
  // The panel goes back to what the current channel has on now, as the periodic refresh shows it.
  refresh_now_next(live_screen, guide_screen, state);
}

void play_guide_programme(const ArchivePlayScreens& w, const AppStateBox& state, Player& player) {
  const auto selected = selected_guide_programme(state);
  if (!selected) return;
  play_programme_guarded(w, state, player, selected->first, selected->second);
}

void install_guide_page_callbacks(const LiveControlScreens& w, const AppStateBox& state, std::shared_ptr<Player> player,
                                  LiveStatePtr live) {
  const ScreenSetGuard weak_archive{ArchivePlayScreens(w)};
  w.guide.on_shift_guide_time([weak = guard_over<GuideScreen>(w), state](int step) {
    if (window_here(weak.window_object())) shift_guide_window(weak->guide, state, step);
  });
  w.guide.on_select_guide_programme(
      [weak = guard_over<LiveScreen, PlayerScreen, GuideScreen>(w), state, player, live](int row, int programme) {
        if (window_here(weak.window_object()))
          select_guide_programme(weak->live, weak->player, weak->guide, state, *player, *live, row, programme);
      });
  w.guide.on_watch_guide_programme(
      [weak = guard_over<LiveScreen, PlayerScreen, GuideScreen>(w), state, player](int row) {
        if (window_here(weak.window_object()))
          watch_guide_programme(weak->live, weak->player, weak->guide, state, *player, row);
      });
  w.guide.on_play_guide_programme([weak_archive, state, player] {
    if (weak_archive.here()) play_guide_programme(*weak_archive, state, *player);
  });
}

}  // namespace kr
