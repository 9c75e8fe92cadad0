/*
 * Carries clicks and keys on the guide grid to the programme panel, the channel switch and archive
 * playback. A pick is kept in two places: the guide model holds the mark as row and start time,
 * and the app state holds the channel and programme in pending_catchup. Arrow keys are turned into
 * a target cell, which goes through the same selection function as a click, but with tuning off.
 * Access to the app state is held in short blocks that end before the model sends notices or
 * another function is handed the state.
 */
#include "live/guide_handlers.h"

#include <QPointer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "db/channels.h"
#include "db/lists.h"
#include "dialogs_screen.h"
#include "guide/guide_keys.h"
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

// The stop time is exclusive: at 20:00 a programme from 19:00 to 20:00 is over and the one
// starting at 20:00 is on.
bool on_now(const Programme& p, int64_t now) { return p.start <= now && now < p.stop; }

// Over, and started no earlier than the channel's catch-up days plus an hour ago.
bool in_archive(const Channel& channel, const Programme& p, int64_t now) {
  if (!channel.catchup || !(p.start < now && p.stop <= now)) return false;
  // With 3 catch-up days the earliest start allowed is 73 hours ago. The days are widened to 64
  // bits first, as 25 days in milliseconds already overflow a signed 32-bit number.
  return p.start >= now - static_cast<int64_t>(channel.catchup->days) * kDayMs - kHourMs;
}

void clear_selection(const AppStateBox& state) {
  std::shared_ptr<GuideModel> guide;
  {
    // The shared pointer is copied out so that the model stays alive after the block, and write
    // access ends before the views are told. The pending programme is dropped even when there is
    // no guide model.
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
                            int32_t programme, bool tune_live) {
  std::shared_ptr<GuideModel> guide = state->read()->guide_model;
  // Negative numbers are refused before the casts to size_t, which would turn them into huge
  // indexes.
  if (!guide || row < 0 || programme < 0) return;
  const auto programmes = guide->programmes_for_row(static_cast<size_t>(row));
  if (static_cast<size_t>(programme) >= programmes.size()) return;
  const Programme picked = programmes[static_cast<size_t>(programme)];
  // The mark holds the start time, not the index: press_guide_key reads it back as a cell, and an
  // index would point elsewhere once the row's programmes change.
  guide->set_selected_programme(GuideSelection{static_cast<uint32_t>(row), picked.start});
  mark_all_rows_changed(*guide);

  const SharedChannels& channels = guide->channels();
  std::optional<Channel> channel;
  // A row without a channel still gets its title, times and description in the panel, but it
  // counts as outside the archive and is never tuned.
  if (channels && static_cast<size_t>(row) < channels->size()) channel = (*channels)[static_cast<size_t>(row)];

  // Live, upcoming and in the archive are all judged by this one reading, so at most one of them
  // is true.
  const int64_t now = now_ms();
  const bool live = on_now(picked, now);
  guide_screen.set_guide_programme_upcoming(picked.start > now);
  guide_screen.set_guide_programme_in_archive(channel && in_archive(*channel, picked, now));
  // Stays empty when the state has no current channel. An empty value differs from every row
  // number, so a click on a live programme then tunes.
  std::optional<uint32_t> current;
  if (channel) {
    const std::string ref = channel_ref(*channel);
    bool reminder = false;
    {
      // The reminder lookup, the pending pair and the current channel share one write access,
      // which ends before in_watch_later is handed the state.
      auto s = state->write();
      auto has = has_reminder(s->db, ref, picked.start);
      // A failed lookup shows as no reminder.
      reminder = has && *has;
      s->pending_catchup = std::pair{*channel, picked};
      current = s->current_index;
    }
    guide_screen.set_guide_programme_reminder(reminder);
    guide_screen.set_guide_programme_in_watch_later(in_watch_later(state, *channel, picked));
    // The recording check is a callable that may be unset; the programme then shows as not being
    // recorded.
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

  guide_screen.scroll_guide_row_into_view(row);
  // Picking what is on now elsewhere switches to it; the past and the future leave playback alone.
  if (tune_live && channel && live && current != static_cast<uint32_t>(row))
    tune_channel(live_screen, player_screen, guide_screen, state, player, static_cast<uint32_t>(row));
}

void watch_guide_programme(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                           const AppStateBox& state, Player& player, int32_t row) {
  // The mark and the pending programme go before the channel is tuned, so an earlier pick does not
  // outlast the switch to live.
  clear_selection(state);
  guide_screen.set_guide_programme_selected(false);
  guide_screen.set_guide_programme_is_live(false);
  guide_screen.set_guide_programme_upcoming(false);
  guide_screen.set_guide_programme_in_archive(false);
  // A negative row only clears the selection and the panel's flags; playback is left alone.
  if (row >= 0) tune_channel(live_screen, player_screen, guide_screen, state, player, static_cast<uint32_t>(row));
  // The panel goes back to what the current channel has on now, as the periodic refresh shows it.
  refresh_now_next(live_screen, guide_screen, state);
}

void play_guide_programme(const ArchivePlayScreens& w, const AppStateBox& state, Player& player) {
  const auto selected = selected_guide_programme(state);
  // With nothing picked in the grid there is nothing to play, and the request ends quietly.
  if (!selected) return;
  play_programme_guarded(w, state, player, selected->first, selected->second);
}

namespace {

// Marks the programme of the row that starts at `start`, without tuning.
void mark_cell(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
               const AppStateBox& state, Player& player, const LiveState& own, const GuideModel& guide,
               const GuideCell& cell) {
  // The cell gives a start time while select_guide_programme wants an index, so the row is
  // searched. A start that is not in the row marks nothing; if two programmes share it, the later
  // one ends up marked.
  const auto programmes = guide.programmes_for_row(cell.row);
  for (size_t i = 0; i < programmes.size(); ++i)
    if (programmes[i].start == cell.start)
      select_guide_programme(live_screen, player_screen, guide_screen, state, player, own,
                             static_cast<int32_t>(cell.row), static_cast<int32_t>(i), false);
}

}  // namespace

std::string press_guide_key(const GuideKeyScreens& w, const AppStateBox& state, Player& player, const LiveState& own,
                            const std::string& key, const std::function<void()>& play_archive) {
  std::shared_ptr<GuideModel> guide;
  std::optional<uint32_t> current;
  int64_t start = 0;
  {
    // Model, current channel and window start are read together, so they belong to the same
    // moment.
    auto s = state->read();
    guide = s->guide_model;
    current = s->current_index;
    start = s->guide_start_ms;
  }
  if (!guide || guide->rowCount() <= 0) return {};
  std::optional<GuideCell> mark;
  if (const auto& picked = guide->selected_programme()) mark = GuideCell{picked->row, picked->start};
  const int64_t now = now_ms();
  std::optional<GuideKeyMove> move = guide_key_move(key);
  // Return has its own branch: it plays, hands over the keys, or becomes an Up move when there is
  // no usable mark. Other keys go straight on to the move.
  if (key == "enter") {
    const auto selected = selected_guide_programme(state);
    if (!mark || !selected) {
      // Nothing marked yet: Return marks what is on now, as the first arrow would.
      move = GuideKeyMove::Up;
      // A mark whose programme is not found is dropped too, so the step starts afresh instead of
      // from that cell.
      mark.reset();
    } else if (on_now(selected->second, now)) {
      // On now: to that channel, or to full screen when it already plays.
      if (current == mark->row) return "fullscreen";
      tune_channel(w.live, w.player, w.guide, state, player, mark->row);
      return {};
    } else if (in_archive(selected->first, selected->second, now)) {
      play_archive();
      return {};
    } else {
      // Coming up, or past with no archive: its actions (record, remind, Watch later) take the keys.
      w.guide.focus_guide_actions();
      return {};
    }
  }
  // Keys that name no move end here and leave the mark where it is.
  if (!move) return {};
  // The grid describes the window as it stands before any shift. Its row lookup refers to the
  // local guide pointer, so the grid must not outlive this call.
  const GuideKeyGrid grid{[&guide](uint32_t row) { return guide->programmes_for_row(row); },
                          static_cast<uint32_t>(guide->rowCount()), start, start + kGuideWindowMs, now};
  // At least 1, so that a page step is never zero and a negative count cannot wrap in the cast.
  const uint32_t page = static_cast<uint32_t>(std::max(1, w.guide.get_guide_page_rows()));
  // Without a mark the step has the current channel's row to start from, or row 0 when there is no
  // current channel.
  const GuideKeyStep step = guide_key_step(grid, mark, current.value_or(0), *move, page);
  std::optional<GuideCell> cell = step.cell;
  if (step.reset || step.shift != 0) {
    // A reset wins over a shift and is passed on as 0. The window has to move first: the row's
    // programmes are then read again, and the cell is found by the time to land at. If no
    // programme covers that time, the cell from the step stands.
    shift_guide_window(w.guide, state, step.reset ? 0 : step.shift);
    const auto programmes = guide->programmes_for_row(step.land_row);
    if (const auto i = programme_at(programmes, step.land_at)) cell = GuideCell{step.land_row, programmes[*i].start};
  }
  if (cell) mark_cell(w.live, w.player, w.guide, state, player, own, *guide, *cell);
  return {};
}

void install_guide_page_callbacks(const LiveControlScreens& w, const AppStateBox& state, std::shared_ptr<Player> player,
                                  LiveStatePtr live) {
  // The callbacks keep their own copies of the shared pointers they use, so the player lives at
  // least as long as they do.
  w.guide.on_shift_guide_time(
      guarded<GuideScreen>(w, [state](const auto& s, int step) { shift_guide_window(s.guide, state, step); }));
  w.guide.on_select_guide_programme(
      guarded<LiveScreen, PlayerScreen, GuideScreen>(w, [state, player, live](const auto& s, int row, int programme) {
        // A click passes true and may switch channels, unlike a mark moved by keys in mark_cell.
        select_guide_programme(s.live, s.player, s.guide, state, *player, *live, row, programme, true);
      }));
  w.guide.on_watch_guide_programme(
      guarded<LiveScreen, PlayerScreen, GuideScreen>(w, [state, player](const auto& s, int row) {
        watch_guide_programme(s.live, s.player, s.guide, state, *player, row);
      }));
  w.guide.on_play_guide_programme(guarded(ArchivePlayScreens(w), [state, player](const ArchivePlayScreens& s) {
    play_guide_programme(s, state, *player);
  }));
  w.guide.on_guide_key(
      guarded(LiveControlScreens(w), [state, player, live](const LiveControlScreens& screens, const QString& key) {
        // The archive callable captures by reference, which holds because press_guide_key calls it
        // before returning and does not keep it.
        return QString::fromStdString(press_guide_key(screens, state, *player, *live, key.toStdString(),
                                                      [&] { play_guide_programme(screens, state, *player); }));
      }));
}

}  // namespace kr
