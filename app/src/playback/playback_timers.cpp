#include "playback/playback_timers.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/clock.h"
#include "dialogs_screen.h"
#include "playback/ad_hooks.h"
#include "playback/mpv_names.h"
#include "playback/playback_tracks.h"
#include "playback/status_text.h"
#include "player_screen.h"
#include "spine/event_actions.h"
#include "spine/slots.h"
#include "window_screen.h"

namespace kr {

double elapsed_seconds(SteadyTime now, SteadyTime start) {
  const double s = std::chrono::duration<double>(now - start).count();
  return s < 0 ? 0 : s;
}

std::string quality_badge_text(std::optional<int64_t> height) {
  if (!height) return "";
  return quality_badge_for_height(*height).value_or("");
}

std::string behind_live_label(double seconds, bool paused) {
  if (seconds < 1.0 && !paused) return "";
  const auto n = static_cast<int64_t>(std::round(std::max(0.0, seconds)));
  if (n < 60) return std::to_string(n) + " s behind live";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld min %02lld s behind live", static_cast<long long>(n / 60),
                static_cast<long long>(n % 60));
  return buf;
}

void player_poll_tick(PlayerScreen& window, Player& player, SteadyTime now) {
  if (!window.get_stream_loading()) return;
  // A film waits for its pre-roll's picture with the engine stopped: it is still loading.
  if (ad_hooks().video_ad_active()) return;
  const auto start = playback_start();
  if (!start) return window.set_stream_loading(false);
  const double elapsed = elapsed_seconds(now, *start);
  if (elapsed < 0.4) return;
  // The engine's last reports: this tick runs while a first picture may be waiting for this thread.
  const auto width = player.reported_int_property(mpv::kVideoWidth);
  const bool idle = player.reported_flag_property(mpv::kIdleActive).value_or(false);
  const auto pos = player.reported_double_property(mpv::kTimePos);
  // A film's idle engine is said as its failure by the films' tick, which also ends the loading.
  if ((pos && elapsed > 4.0) || width || (idle && !window.get_vod_mode()) || elapsed > kNoPictureFailSeconds)
    window.set_stream_loading(false);
}

void playback_watchdog_tick(WindowScreen& window_screen, PlayerScreen& player_screen, const AppStateBox& state,
                            Player& player, SteadyTime now) {
  std::optional<std::string> status;
  bool has_channel = false;
  {
    auto s = state->read();
    status = s->status_text;
    // The playing channel, even when the list shown no longer holds it (finder text, another group).
    has_channel = s->current_channel.has_value();
  }
  const bool from_player = !status;
  constexpr std::string_view tuning = "Tuning…";
  if (!status) status = read_playback_status(player);
  const bool live = has_channel && !player_screen.get_vod_mode();
  const auto start = playback_start();
  const double elapsed = start ? elapsed_seconds(now, *start) : 0.0;
  if (*status == tuning && start && live && elapsed > kNoPictureFailSeconds) {
    status = kNoPictureText;
  } else if (*status == "Not playing" && start && live) {
    // Idle so soon after a tune is the engine not yet started or already failed: still tuning until it has
    // had its time, then the failure itself, never "Not playing" between the two.
    status = std::string(elapsed > kIdleFailSeconds ? std::string_view(kDidNotPlayText) : tuning);
  }
  // The badge belongs to a picture that plays: not beside "Tuning…" while the last report is still the old one's.
  const bool picture = from_player && *status != tuning && *status != "Buffering…" && *status != "Not playing";
  player_screen.set_current_stream_info(QString::fromStdString(*status));
  player_screen.set_quality_badge_text(QString::fromStdString(
      picture ? quality_badge_text(player.reported_int_property(mpv::kVideoHeight)) : std::string()));
  refresh_clock(window_screen);
}

void playback_timer_tick(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, const AppStateBox& state,
                         PlaybackState& playback, Player& player, SteadyTime now,
                         const std::function<void()>& stop_on_demand) {
  std::string label;
  const std::optional<int64_t> sleep_until = playback.sleep_until_ms;
  {
    auto s = state->read();
    if (s->current_channel) {
      double seconds = s->behind_live_seconds;
      if (s->paused_at) seconds += std::chrono::duration<double>(now - *s->paused_at).count();
      label = behind_live_label(seconds, player_screen.get_paused());
    }
  }
  player_screen.set_paused_text(QString::fromStdString(label));

  if (sleep_until && now_ms() >= *sleep_until) {
    playback.sleep_until_ms.reset();
    playback.sleep_timer_choice = 0;
    if (player_screen.get_vod_mode() && stop_on_demand) stop_on_demand();
    player.stop_playback();
    {
      auto s = state->write();
      s->current_channel.reset();
      s->current_index.reset();
      // Asleep: nothing comes back on its own.
      s->vod.live_to_resume = false;
      s->status_text = kSleepEndedText;
    }
    player_screen.set_current_stream_info(kSleepEndedText);
    player_screen.set_sleep_timer_index(0);
    show_toast(dialogs_screen, kSleepEndedText);
  }

  if (playback.sleep_until_ms || !player_screen.get_sleep_timer_label().isEmpty())
    sleep_timer_text(player_screen, playback);
}

}  // namespace kr
