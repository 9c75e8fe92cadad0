/*
 * Handles pausing, returning to live and playing past programmes on the live player. Archive
 * playback passes the lock check first, then asks for a link that may arrive at once, from a
 * worker, or only after the keyring has answered. A request number in the shared state lets late
 * answers notice that a newer play has begun. Starting from the archive leaves a flag on the
 * player screen and a channel record in the state, and returning to live consumes both to decide
 * what to tune. Callbacks hold weak sets of screens, so they do nothing once the window has gone.
 */
#include "live/live_controls.h"

#include <QPointer>
#include <utility>

#include "base/clock.h"
#include "db/channels.h"
#include "db/marks.h"
#include "dialogs_screen.h"
#include "guide/programme_times.h"
#include "guide_screen.h"
#include "live/live_hooks.h"
#include "live/stream_resolution.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "player_screen.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/secrets_ui.h"
#include "spine/slots.h"
#include "window_screen.h"

namespace kr {

namespace {

// The archive stream of the programme, or the resolver's sentence.
void play_from_archive(const OnDemandScreens& w, const AppStateBox& state, const Channel& channel,
                       const Programme& programme) {
  // The title is built now and travels with the callback, since the link may arrive long after
  // `programme` has gone out of scope.
  play_archive(
      w.dialogs, w.player, state, channel, programme.start, programme.stop,
      guarded(w, [title = catchup_title(channel, programme), channel](const OnDemandScreens& s, const AppStateBox& st,
                                                                      Player& player, const std::string& address) {
        live_hooks().play_on_demand(s, st, player, address, title);
        // The channel's own past: its controls offer the way back to live, and its previews do not
        // say LIVE.
        s.player.set_vod_from_archive(true);
        // resume_playback takes this record to find the channel to return to; without it, only the
        // channel tuned before would be considered.
        st->write()->archive_channel = channel;
      }));
}

}  // namespace

void play_archive(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, const AppStateBox& state,
                  const Channel& channel, int64_t start_ms, int64_t stop_ms, ArchivePlay play) {
  // Each call claims a new number, and its callbacks act only while that number is still the
  // stored one. If request 4 is waiting when request 5 starts, the answer to 4 finds 5 and is
  // dropped.
  const uint64_t number = ++state->write()->main_play_request;
  const auto current = [number](const AppStateBox& st) { return st->read()->main_play_request == number; };
  // Shared with `done`, which can run before start_archive_link returns. The flag tells this
  // function that the answer has already been handled, whatever its outcome.
  const auto answered = std::make_shared<bool>(false);
  auto done = [current, play, answered, weak_dialogs = WeakScreens(dialogs_screen)](const AppStateBox& st,
                                                                                    const LinkResult& r) {
    *answered = true;
    weak_dialogs.run([&](const ScreenSet<DialogsScreen>& d) {
      if (!current(st)) return;
      {
        // The inner scope ends the write access before the toast or `play` runs, as `play`
        // receives the state and may write to it. Only the tuning text is cleared, so a status set
        // by something else in the meantime survives.
        auto s = st->write();
        if (s->status_text == kTuningText) s->status_text.reset();
      }
      // `r.text` has two meanings: the message to show when the link failed, and the address to
      // play when it succeeded.
      if (!r.ok) return show_toast(d.dialogs, QString::fromStdString(r.text));
      if (std::shared_ptr<Player> player = main_player()) play(st, *player, r.text);
    });
  };
  // Runs once the keyring has answered. It takes down the waiting notice even if this request has
  // been overtaken, but starts over only if it is still current; the new attempt then claims a
  // number of its own.
  auto again = [weak = WeakScreens(ScreenSet<DialogsScreen, PlayerScreen>(dialogs_screen, player_screen)), state,
                channel, start_ms, stop_ms, play, current] {
    WeakScreens<DialogsScreen>(weak).run(
        [](const auto& s) { clear_toast_if_unchanged(s.dialogs, QString::fromUtf8(kWaitingForKeyring)); });
    if (current(state))
      weak.run([&](const auto& s) { play_archive(s.dialogs, s.player, state, channel, start_ms, stop_ms, play); });
  };
  // False means that the password is still being read. `again` will carry on later, so the tuning
  // text is not set here.
  if (!start_archive_link(state, channel, start_ms, stop_ms, std::move(done), std::move(again)))
    return show_toast(dialogs_screen, QString::fromUtf8(kWaitingForKeyring));
  // Setting the tuning text after the answer has come would leave it standing, because `done`,
  // which clears it, has already run.
  if (*answered) return;
  // A worker asks the portal: the window says so, as while tuning, until the link is back (however long the
  // portal takes, that is no stream failing to start).
  state->write()->status_text = kTuningText;
  clear_playback_start();
  player_screen.set_current_stream_info(QString::fromUtf8(kTuningText));
}

void pause_clicked(PlayerScreen& window, const AppStateBox& state, Player& player,
                   std::chrono::steady_clock::time_point now) {
  if (!state->read()->current_channel) return;
  // Read before set_pause changes it; the bookkeeping and the screen below both depend on the
  // state before the click.
  const bool was_paused = player.is_paused();
  player.set_pause(!was_paused);
  {
    auto s = state->write();
    if (was_paused) {
      // The shift accumulates over several pauses: 15 seconds and later 5 seconds leave playback
      // 20 seconds further behind live. Without a recorded start nothing is added.
      if (s->paused_at) {
        const double seconds = std::chrono::duration<double>(now - *s->paused_at).count();
        // A start ahead of the clock adds nothing.
        s->behind_live_seconds += seconds > 0 ? seconds : 0.0;
      }
      s->paused_at.reset();
    } else {
      s->paused_at = now;
    }
  }
  window.set_paused(!was_paused);
  window.show_player_bar();
}

void resume_playback(const ChannelPlayScreens& w, const AppStateBox& state, Player& player) {
  // From the channel's archive the on-demand playback ends where it is, full screen kept, and live follows.
  std::optional<Channel> archive;
  if (w.player.get_vod_from_archive()) {
    auto s = state->write();
    s->vod.other_playing = false;
    // Taken out of the state here, because the block further down clears the record for both
    // paths.
    archive = std::exchange(s->archive_channel, std::nullopt);
    w.player.set_vod_from_archive(false);
    w.player.set_vod_mode(false);
  }
  player.set_pause(false);
  std::optional<uint32_t> index;
  std::optional<Channel> channel;
  {
    // Index and channel are copied while the time shift is reset, so the tuning calls below run
    // without holding the state.
    auto s = state->write();
    s->archive_channel.reset();
    s->behind_live_seconds = 0.0;
    s->paused_at.reset();
    index = s->current_index;
    channel = s->current_channel;
  }
  w.player.set_paused(false);
  w.player.set_paused_text(QString());
  // The archive of a channel other than the one tuned before: its own live picture.
  if (archive && (!channel || channel_ref(*channel) != channel_ref(*archive)))
    return play_channel_record(w, state, player, *archive);
  // The order of the fallbacks matters. An archive of the channel already tuned comes through to
  // here and uses its row in the list; the stored record serves only when there is no row, and the
  // last channel only when there is neither.
  if (index) return tune_channel(w.live, w.player, w.guide, state, player, *index);
  // The channel left the list shown (finder, another group): back to it, not to some other channel.
  if (channel) return play_channel_record(w, state, player, *channel);
  resume_last_channel(w.live, w.player, w.guide, state, player);
}

void previous_channel(const ChannelPlayScreens& w, const AppStateBox& state, Player& player) {
  std::optional<Channel> previous = state->read()->previous_channel_record;
  if (!previous) return show_toast(w.dialogs, QString::fromUtf8(kNoPreviousChannelText));
  play_channel_record(w, state, player, *previous);
}

std::string catchup_title(const Channel& channel, const Programme& programme) {
  return programme.title + " · " + channel.name + " · " + format_short_day(programme.start) + " " +
         format_clock_time(programme.start);
}

void play_programme_guarded(const ArchivePlayScreens& w, const AppStateBox& state, Player& player,
                            const Channel& channel, const Programme& programme) {
  (void)player;  // the archive's link may come later: it plays on the main player then
  bool ask = false;
  {
    // The scope closes before the PIN dialog or the playback starts, since both work with the
    // state again.
    auto s = state->write();
    // A failed read counts as not locked.
    const bool locked = is_channel_locked(s->db, s->active_profile_id, channel).value_or(false);
    // An earlier unlock spares the question until its time is reached: with a limit of 1000, the
    // PIN is skipped at 999 and asked for at 1000.
    ask = locked && now_ms() >= s->unlocked_until_ms;
  }
  if (!ask) return play_from_archive(w, state, channel, programme);
  // The programme and channel are captured by value, because the action may run after this call
  // has returned.
  live_hooks().require_parental_pin(
      w.profiles, state, QStringLiteral("PIN to watch this channel"), false,
      guarded(OnDemandScreens(w), [channel, programme](const OnDemandScreens& s, const AppStateBox& st) {
        play_from_archive(s, st, channel, programme);
      }));
}

void play_on_air_from_start(const ArchivePlayScreens& w, const AppStateBox& state, Player& player) {
  std::optional<Channel> channel;
  std::shared_ptr<Db> rows_db;
  {
    auto s = state->read();
    channel = s->current_channel;
    // The shared pointer keeps the database open for the query, which runs after read access to
    // the state has ended.
    rows_db = s->rows_db;
  }
  if (!channel) return;
  std::optional<Programme> on_air;
  if (rows_db) {
    // A failed read and a gap in the guide both leave `on_air` empty and end in the same notice.
    if (auto read = now_next_programmes(*rows_db, *channel, now_ms())) on_air = read->first;
  }
  if (!on_air) return show_toast(w.dialogs, QString::fromUtf8(kNoProgrammeInfoText));
  play_programme_guarded(w, state, player, *channel, *on_air);
}

void install_live_controls(const LiveControlScreens& w, const AppStateBox& state, std::shared_ptr<Player> player) {
  // The handlers outlive this call, so they hold the screens weakly but own copies of the state
  // handle and the player pointer, which keeps the player alive as long as they are installed.
  const WeakScreens weak(w);
  w.player.on_pause_clicked(
      guarded<PlayerScreen>(w, [state, player](const auto& s) { pause_clicked(s.player, state, *player); }));
  w.player.on_resume_playback(
      guarded(weak, [state, player](const LiveControlScreens& s) { resume_playback(s, state, *player); }));
  w.live.on_previous_channel(
      guarded(weak, [state, player](const LiveControlScreens& s) { previous_channel(s, state, *player); }));
  w.live.on_show_programme_details(
      guarded(weak, [state, player](const LiveControlScreens& s) { play_on_air_from_start(s, state, *player); }));
}

}  // namespace kr
