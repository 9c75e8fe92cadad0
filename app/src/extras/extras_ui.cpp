/*
 * Runs the Watch later list, programme reminders, the custom recording dialog and the check for
 * new episodes of followed series. register_extras ties the screens' callbacks to the functions
 * here through weak screen handles, and the shared ExtrasState carries what one callback leaves
 * for a later one. Work on the database sits in short blocks that hold the state's write guard,
 * and screens are updated after the block ends. The series check gathers its input on the UI
 * thread, asks the providers on a worker and posts its notice back.
 */
#include "extras/extras_ui.h"

#include <QString>
#include <ctime>
#include <utility>

#include "base/clock.h"
#include "base/error.h"
#include "base/text.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "db/settings_table.h"
#include "db/vod.h"
#include "dialogs_screen.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide/programme_times.h"
#include "guide_screen.h"
#include "live/channel_list.h"
#include "live/live_controls.h"
#include "live/live_overlay.h"
#include "live/stream_resolution.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "player_screen.h"
#include "providers/provider.h"
#include "record_model.h"
#include "recordings/recordings_ui.h"
#include "recordings_screen.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/event_actions.h"
#include "spine/password_store.h"
#include "spine/qt_text.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "vod/vod_handoff.h"
#include "vod_screen.h"
#include "window_screen.h"

namespace kr {

namespace {

// Serves both the archive window, counted in days, and the move of a custom recording to the next
// day.
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kArchiveGraceMs = 3'600'000;

void toast(DialogsScreen& window, const std::string& text) { show_toast(window, to_qstring(text)); }

bool in_archive_window(const Channel& channel, int64_t start, int64_t now) {
  // A channel without catch-up fails at once. With 3 archive days the oldest accepted start is 3 ×
  // 86,400,000 + 3,600,000 = 262,800,000 ms before now, the last hour being the grace. There is no
  // upper bound here, so a future start passes too: callers test start < now themselves.
  return channel.catchup && start >= now - static_cast<int64_t>(channel.catchup->days) * kDayMs - kArchiveGraceMs;
}

void remove_kept(Db& db, int64_t profile, const std::string& ref, int64_t start) {
  (void)remove_watch_later(db, profile, ref, start);
}

void toggle_programme_watch_later(DialogsScreen& dialogs_screen, GuideScreen& guide_screen, const AppStateBox& state) {
  // With nothing picked in the grid the panel shows the current channel's programme on now.
  const auto selected = panel_programme(state);
  if (!selected) return toast(dialogs_screen, "No programme information for this channel");
  const auto& [channel, programme] = *selected;
  const std::string ref = channel_ref(channel);
  bool saved_before = false;
  // Assigned on the add path alone. A removal leaves it default constructed, so the error notice
  // below belongs to a failed add.
  Status saved;
  {
    auto s = state->write();
    auto found = is_in_watch_later(s->db, s->active_profile_id, ref, programme.start);
    // A failed lookup counts as not saved, so the add is tried and its own error reaches the user.
    saved_before = found && *found;
    if (saved_before) {
      remove_kept(s->db, s->active_profile_id, ref, programme.start);
    } else {
      // The channel's name is stored with the entry because build_watch_later_rows shows that
      // copy, which keeps the row readable after the channel has left the playlists.
      WatchLaterItem item{ref,          programme.start, programme.stop,       programme.title,
                          channel.name, channel.epg_id,  programme.description};
      saved = add_watch_later(s->db, s->active_profile_id, item);
    }
  }
  if (!saved) return toast(dialogs_screen, "Not saved to Watch later: " + display_core_error(saved.error()));
  toast(dialogs_screen, saved_before ? "Removed from Watch later" : "Saved to Watch later (on the Recordings page)");
  guide_screen.set_guide_programme_in_watch_later(!saved_before);
}

void toggle_programme_reminder(DialogsScreen& dialogs_screen, GuideScreen& guide_screen, const AppStateBox& state) {
  // Unlike the Watch later toggle, this needs a programme picked in the grid; with no pick nothing
  // happens.
  const auto selected = selected_guide_programme(state);
  if (!selected) return;
  const auto& [channel, programme] = *selected;
  const Reminder reminder{channel_ref(channel), programme.start, programme.stop, programme.title, channel.name};
  bool set = false;
  std::shared_ptr<GuideModel> guide;
  {
    auto s = state->write();
    auto toggled = toggle_reminder(s->db, reminder);
    set = toggled && *toggled;
    // The pointer is copied under the guard so that the model can be told to redraw its rows after
    // the guard is gone.
    guide = s->guide_model;
  }
  guide_screen.set_guide_programme_reminder(set);
  toast(dialogs_screen, set ? "Reminder set for " + programme.title + " at " + format_clock_time(programme.start)
                            : std::string("Reminder removed"));
  if (guide) mark_all_rows_changed(*guide);
}

// Takes the front reminder off the queue in the same guarded block that reads it, then plays its
// channel or says that it is gone. Either way it ends in show_reminder_toast, which therefore
// meets a queue without the reminder just handled. An empty queue returns before anything is
// shown.
void watch_reminded_programme(const ChannelPlayScreens& w, const AppStateBox& state, Player& player) {
  std::optional<Reminder> front;
  std::optional<Channel> channel;
  {
    auto s = state->write();
    if (s->reminder_queue.empty()) return;
    front = s->reminder_queue.front();
    s->reminder_queue.pop_front();
    auto found = find_channel_by_ref(s->db, front->channel_ref);
    if (found) channel = *found;
  }
  if (channel) {
    play_channel_record(w, state, player, *channel);
  } else {
    toast(w.dialogs, front->channel_name + " is no longer in your playlists");
  }
  show_reminder_toast(w.dialogs, state);
}

void play_watch_later_item(const ChannelPlayScreens& w, const AppStateBox& state, const ExtrasState& extras,
                           Player& player, int32_t row) {
  std::optional<WatchLaterItem> entry;
  // The row number comes from the screen and is checked against the list kept by the last
  // refresh_watch_later, since that is the list the user clicked in.
  if (row >= 0 && static_cast<size_t>(row) < extras.watch_later_shown.size())
    entry = extras.watch_later_shown[static_cast<size_t>(row)];
  if (!entry) return;
  const auto channel = find_cached_channel(state, entry->channel_ref);
  if (!channel) return toast(w.dialogs, "That channel is no longer in your playlists");
  const int64_t now = now_ms();
  const bool on_now = entry->start_ms <= now && now < entry->end_ms;
  // The archive wins over live play. For a programme from 20:00 to 21:00 opened at 20:30, a
  // channel with catch-up goes to play_archive with the 20:00 start, while one without goes to the
  // live stream on the next line.
  const bool from_archive = entry->start_ms < now && in_archive_window(*channel, entry->start_ms, now);
  if (on_now && !from_archive) return play_channel_record(w, state, player, *channel);
  (void)player;  // a portal's archive link comes later: it plays on the main player then
  // The callback may run after this function has returned, so the title is built now and captured
  // by value, and the screens are reached through a guarded handle instead of the references held
  // here.
  play_archive(
      w.dialogs, w.player, state, *channel, entry->start_ms, entry->end_ms,
      guarded(OnDemandScreens(w), [title = entry->title + " · " + channel->name](
                                      const OnDemandScreens& s, const AppStateBox& st, Player& p,
                                      const std::string& address) { play_on_demand_file(s, st, p, address, title); }));
}

void remove_watch_later_item(RecordingsScreen& window, const AppStateBox& state, ExtrasState& extras, int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= extras.watch_later_shown.size()) return;
  // A copy, because refresh_watch_later replaces the list this entry sits in.
  const WatchLaterItem entry = extras.watch_later_shown[static_cast<size_t>(row)];
  {
    auto s = state->write();
    remove_kept(s->db, s->active_profile_id, entry.channel_ref, entry.start_ms);
  }
  refresh_watch_later(window, state, extras);
}

void open_notice(WindowScreen& window_screen, DialogsScreen& dialogs_screen, VodScreen& vod_screen,
                 const AppStateBox& state, ExtrasState& extras) {
  dialogs_screen.set_notice_text({});
  // Taking the target also clears it, so opening the notice a second time finds nothing to go to.
  // It has the "playlist id:series key" form that run_follow_check writes, which is why the
  // channel reference parser can split it.
  const std::optional<std::string> target = std::exchange(extras.kept_text, std::nullopt);
  const auto ref = target ? parse_channel_ref(*target) : std::nullopt;
  if (!ref) return;
  std::optional<SeriesTitle> series;
  {
    auto s = state->write();
    auto found = find_series(s->db, ref->playlist_id, ref->source_key);
    // Two levels are tested: whether the query worked, and whether it found a series. Failing
    // either leaves the user on the current page.
    if (found && *found) series = **found;
  }
  if (series) open_followed_series(window_screen, vod_screen, state, series->name);
}

}  // namespace

std::optional<Channel> find_cached_channel(const AppStateBox& state, const std::string& ref) {
  const SharedChannelIndex index = load_channel_index(state);
  if (!index) return std::nullopt;
  auto it = index->positions.find(ref);
  // The map gives a position in the channel list, and the bound check keeps a position past its
  // end from being read. The caller gets a copy, so it need not hold on to the index.
  if (it == index->positions.end() || it->second >= index->channels->size()) return std::nullopt;
  return (*index->channels)[it->second];
}

Programme watch_later_programme(const WatchLaterItem& entry) {
  // The fields given as nullopt have no counterpart in a saved entry.
  return Programme{entry.epg_id.value_or(""), entry.start_ms, entry.end_ms, entry.title, std::nullopt,
                   entry.description,         std::nullopt};
}

// Works out each row's status and whether it can be played, keeping the order of the items,
// because a row number is later used as an index into them. The channel lookup is passed in, so
// this function needs no access to the app state.
std::vector<WatchLaterRowData> build_watch_later_rows(
    std::span<const WatchLaterItem> items, int64_t now,
    const std::function<std::optional<Channel>(const std::string&)>& find) {
  std::vector<WatchLaterRowData> rows;
  for (const WatchLaterItem& item : items) {
    const auto channel = find(item.channel_ref);
    const bool on_now = item.start_ms <= now && now < item.end_ms;
    std::string status;
    bool playable = false;
    if (item.start_ms < now && channel && in_archive_window(*channel, item.start_ms, now)) {
      status = on_now ? "On now" : "In the archive";
      playable = true;
    } else {
      // Reached when the archive cannot serve the item. At 20:30 a 22:00 programme is "Not on yet"
      // and one that ended at 19:00 is "No longer in the archive", neither playable. One from
      // 20:30 to 21:00 starts exactly now, so it is not before now, yet it is "On now" and
      // playable live.
      status = item.start_ms > now ? "Not on yet" : (now < item.end_ms ? "On now" : "No longer in the archive");
      playable = on_now;
    }
    WatchLaterRowData row;
    row.channel_name = to_qstring(item.channel_name);
    row.title = to_qstring(item.title);
    row.when = to_qstring(format_short_day(item.start_ms) + " " + format_clock_time(item.start_ms) + " – " +
                          format_clock_time(item.end_ms) + " · " + status);
    row.playable = playable;
    rows.push_back(std::move(row));
  }
  return rows;
}

void refresh_watch_later(RecordingsScreen& window, const AppStateBox& state, ExtrasState& extras) {
  std::vector<WatchLaterItem> items;
  {
    auto s = state->write();
    if (auto listed = list_watch_later(s->db, s->active_profile_id)) items = std::move(*listed);
  }
  // The guard has ended by this point, since find_cached_channel goes back to the state for each
  // row. The rows must also be built before the items are moved away below.
  auto rows = build_watch_later_rows(items, now_ms(),
                                     [&state](const std::string& ref) { return find_cached_channel(state, ref); });
  // Replaced together with the rows on screen. If the two went out of step, play and remove would
  // act on a different entry from the one clicked.
  extras.watch_later_shown = std::move(items);
  window.set_watch_later_rows(std::make_shared<RecordListModel<WatchLaterRowData>>(std::move(rows)));
}

void open_custom_recording(RecordingsScreen& window, ExtrasState& extras, const Channel& channel) {
  extras.custom_recording_channel = channel;
  window.set_custom_recording_channel(to_qstring(channel.name));
  window.set_custom_recording_title(to_qstring(channel.name));
  window.set_custom_recording_start_text({});
  // Index 1 is 60 minutes in the kLengths table of schedule_custom_recording, and repeat index 0
  // means no repeat. A change to either order there has to be matched here.
  window.set_custom_recording_length_index(1);
  window.set_custom_recording_repeat_index(0);
  window.set_custom_recording_error({});
  window.set_custom_recording_open(true);
}

namespace {

// The hour and minute as written, before any range is checked.
std::pair<std::optional<uint64_t>, std::optional<uint64_t>> typed_clock(const std::string& text) {
  // Callers pass trimmed lower-case text, so "20H30" splits at the h like "20:30" and "20.30". A
  // bare "20" gives 20 and 0, and so does "20h". The minute therefore has a value on both paths,
  // and it is the hour that may be missing.
  const size_t sep = text.find_first_of(".:h");
  if (sep == std::string::npos) return {parse_decimal<uint64_t>(text), 0};
  return {parse_decimal<uint64_t>(trim(std::string_view(text).substr(0, sep))),
          parse_decimal<uint64_t>(trim(std::string_view(text).substr(sep + 1))).value_or(0)};
}

}  // namespace

std::string custom_start_refused_text(std::string_view input) {
  const std::string text = to_lower(trim(input));
  const auto [hour, minute] = typed_clock(text);
  // Two different mistakes get two answers: "25:10" was read but is out of range, so it is quoted
  // back with the limits, while "soon" has no readable hour and gets the example format.
  if (hour && minute && (*hour > 23 || *minute > 59))
    return "\u201c" + to_valid_utf8(trim(input)) +
           "\u201d is not a time of day: hours go from 0 to 23 and minutes from 0 to 59";
  return "Write the time as hours:minutes, for example 20:30";
}

// Turns the typed time into epoch milliseconds on today's local date, or tomorrow's if that moment
// has passed. Empty text and "now" give the current time unchanged. The result is empty when the
// text cannot be read, is out of range, or names a local time that does not exist or occurs twice
// today.
std::optional<int64_t> parse_custom_start_time(std::string_view input, int64_t now) {
  const std::string text = to_lower(trim(input));
  if (text.empty() || text == "now") return now;
  const auto [hour, minute] = typed_clock(text);
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  const std::time_t now_s = static_cast<std::time_t>(now / 1000);
  std::tm today{};
  if (!localtime_r(&now_s, &today)) return std::nullopt;
  // Both readings of the wall time: one that only one of them reproduces exists once.
  const auto attempt = [&](int dst) -> std::optional<std::time_t> {
    std::tm t = today;
    t.tm_hour = static_cast<int>(*hour);
    t.tm_min = static_cast<int>(*minute);
    t.tm_sec = 0;
    t.tm_isdst = dst;
    // mktime shifts the clock when the daylight flag does not fit the date. On a summer day 20:30
    // read as standard time comes back as 21:30, where summer time adds an hour, so the comparison
    // below drops that reading and keeps the other.
    const std::time_t at = std::mktime(&t);
    std::tm back{};
    if (at == -1 || !localtime_r(&at, &back)) return std::nullopt;
    if (back.tm_hour != static_cast<int>(*hour) || back.tm_min != static_cast<int>(*minute) ||
        back.tm_mday != today.tm_mday)
      return std::nullopt;
    return at;
  };
  const auto standard = attempt(0), summer = attempt(1);
  // Neither reading survives when the clocks jump over the typed time. When they go back, both
  // survive an hour apart, and the next line refuses as well, because the text does not say which
  // was meant.
  if (!standard && !summer) return std::nullopt;
  if (standard && summer && *standard != *summer) return std::nullopt;
  int64_t start = static_cast<int64_t>(standard ? *standard : *summer) * 1000;
  // The minute of slack keeps the current minute on today: "20:59" typed at 20:59:40 is 40 seconds
  // old and stays. At 21:00, "20:30" is half an hour old and moves 24 hours ahead.
  if (start < now - 60'000) start += kDayMs;
  return start;
}

void schedule_custom_recording(const RecordingScreens& screens, const AppStateBox& state, const ExtrasState& extras,
                               const RecordingsStatePtr& recordings) {
  RecordingsScreen& page = screens.recordings;
  const std::optional<Channel> channel = extras.custom_recording_channel;
  if (!channel) return;
  const auto start = parse_custom_start_time(page.get_custom_recording_start_text().toStdString(), now_ms());
  // The notice bar lies under the dialog's scrim: what went wrong is said in the dialog, which keeps the entries.
  if (!start)
    return page.set_custom_recording_error(
        to_qstring(custom_start_refused_text(page.get_custom_recording_start_text().toStdString())));
  static constexpr int64_t kLengths[] = {30, 60, 90, 120, 180, 240};
  const int32_t length_index = page.get_custom_recording_length_index();
  // Index 3 gives 120 minutes, stored as an end 7,200,000 ms after the start. An index outside the
  // table falls back to 60, and the literal 6 must follow the table's size.
  const int64_t minutes = length_index >= 0 && length_index < 6 ? kLengths[length_index] : 60;
  const int32_t repeat_index = page.get_custom_recording_repeat_index();
  const std::optional<std::string> repeat =
      repeat_index == 1 ? std::optional<std::string>("DAILY")
                        : (repeat_index == 2 ? std::optional<std::string>("WEEKLY") : std::nullopt);
  std::string title = trimmed(page.get_custom_recording_title().toStdString());
  if (title.empty()) title = channel->name;
  // Called on the spot so that the write guard lasts for the insert alone and is gone before the
  // dialog is updated and run_recording is handed the state.
  Result<int64_t> added = [&] {
    auto s = state->write();
    return add_recording(s->db, channel->playlist_id, channel->source_key, channel->name, title, *start,
                         *start + minutes * 60'000, RecordingState::Scheduled, repeat, 0, 0);
  }();
  if (!added) {
    return page.set_custom_recording_error(to_qstring(
        write_refused_text(added.error(), "the recording could not be added", "what you typed stays in the dialog")));
  }
  toast(screens.dialogs, title + " will be recorded at " + format_clock_time(*start));
  page.set_custom_recording_open(false);
  // Comes after the row is stored: with "now" typed, the new recording is already due at this
  // point.
  run_recording(screens, state, recordings);
}

// Builds one account for each listed playlist, with a reach where the provider can be contacted.
// If a needed password is still being read, the partial list is dropped and KeyringWaiting is
// returned; `again` was handed to the password request so that the caller's work can be started
// afresh.
std::expected<std::vector<FollowAccount>, KeyringWaiting> collect_follow_accounts(const AppStateBox& state,
                                                                                  std::function<void()> again) {
  std::vector<Playlist> playlists;
  {
    auto s = state->write();
    if (auto listed = list_playlists(s->db)) playlists = std::move(*listed);
  }
  std::vector<FollowAccount> accounts;
  for (const Playlist& p : playlists) {
    FollowAccount a;
    a.playlist_id = p.id;
    const Provider& kind = provider(p.kind);
    ProviderReach reach{
        p.id, p.kind, kind.session ? kept_session(state, p.id) : nullptr, p.url, p.username.value_or(""), {}};
    // A check made without a password the keyring is still reading would find nothing for that account.
    if (kind.road != StreamRoad::AsIs && !reach.session) {
      // Asked only for kinds whose road is not AsIs and that have no kept session, so other
      // playlists never hold up the check.
      SecretAnswer secret = ask_playlist_secret(p.id, again);
      if (!secret) return std::unexpected(secret.error());
      reach.secret = std::move(*secret);
    }
    // An account that cannot be reached stays in the list without a reach, and run_follow_check
    // then counts its stored episodes.
    if (kind.reachable(reach)) a.reach = std::move(reach);
    accounts.push_back(std::move(a));
  }
  return accounts;
}

// Compares each followed series with the episode count kept in its setting, and runs on a worker
// with its own database connection, apart from the app state. The setting's key is the follow
// prefix plus "playlist id:series key". With "10" stored and 12 episodes found, the notice says 2
// and "12" is stored.
std::optional<FollowNotice> run_follow_check(const std::filesystem::path& db_path,
                                             const std::vector<std::pair<std::string, std::string>>& settings,
                                             const std::vector<FollowAccount>& accounts) {
  auto opened = open_database(db_path);
  if (!opened) return std::nullopt;
  Db& db = *opened;
  std::vector<FollowNotice> news;
  for (const auto& [key, value] : settings) {
    if (!key.starts_with(setting::kFollowPrefix)) continue;
    const auto ref = parse_channel_ref(std::string_view(key).substr(setting::kFollowPrefix.size()));
    if (!ref) continue;
    const int64_t playlist_id = ref->playlist_id;
    const std::string& series_key = ref->source_key;
    const FollowAccount* account = nullptr;
    for (const FollowAccount& a : accounts)
      if (a.playlist_id == playlist_id) account = &a;
    uint64_t count = 0;
    if (account && account->reach) {
      // A portal is connected here, never on the UI thread.
      ProviderReach reach = *account->reach;
      const Result<std::vector<Episode>> episodes = provider(reach.kind).series_episodes(reach, series_key, nullptr);
      // A provider that fails leaves both the stored episodes and the known count as they were, so
      // the next check compares against the same number.
      if (!episodes) continue;
      (void)replace_episodes(db, playlist_id, series_key, *episodes);
      count = episodes->size();
    } else {
      auto stored = list_episodes(db, playlist_id, series_key);
      // A failed read counts as 0, which can never exceed the known count and so raises no notice.
      count = stored ? stored->size() : 0;
    }
    const uint64_t known = parse_decimal<uint64_t>(value).value_or(0);
    // A shorter list is not news, and the higher count stays stored: after a drop from 12 to 9,
    // nothing is told until a 13th episode appears.
    if (count <= known) continue;
    // On a worker with no window: a count not stored is only told again at the next check.
    (void)set_setting(db, key, std::to_string(count));
    auto series = find_series(db, playlist_id, series_key);
    const std::string name = series && *series ? (*series)->name : "A series you follow";
    news.push_back({name, std::to_string(playlist_id) + ":" + series_key, count - known});
  }
  if (news.empty()) return std::nullopt;
  return news.front();
}

void check_followed_series(WindowScreen& window_screen, DialogsScreen& dialogs_screen, const AppStateBox& state) {
  std::vector<std::pair<std::string, std::string>> settings;
  std::filesystem::path db_path;
  {
    auto s = state->write();
    auto found = settings_with_prefix(s->db, setting::kFollowPrefix);
    // Leaving here when no series is followed avoids asking the keyring for passwords and starting
    // a worker for nothing.
    if (!found || found->empty()) return;
    settings = std::move(*found);
    db_path = s->db_path;
  }
  const WeakScreens weak(ScreenSet<WindowScreen, DialogsScreen>(window_screen, dialogs_screen));
  // If a password is pending, this run ends below and the callback begins a new one, which reads
  // the settings again. The screens are held weakly because the window may close in the meantime.
  auto accounts = collect_follow_accounts(
      state, guarded(weak, [state](const auto& s) { check_followed_series(s.window, s.dialogs, state); }));
  if (!accounts) return;
  // The worker gets copies of its data and reaches the screens only through this handback, which
  // posts the notice to the UI thread.
  auto handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return;
  (void)workers->start("followed series", [db_path, settings, accounts = std::move(*accounts), handback, weak] {
    auto notice = run_follow_check(db_path, settings, accounts);
    if (!notice) return;
    handback->post(guarded(weak, [n = *notice](const auto& s) { show_follow_notice(s.window, s.dialogs, n); }));
  });
}

std::string follow_notice_text(const FollowNotice& n) {
  // A count of 1 gives "1 new episode of" and the name; 3 gives "3 new episodes of" and the name.
  return std::to_string(n.count) + " new episode" + (n.count == 1 ? "" : "s") + " of " + n.name;
}

void show_follow_notice(WindowScreen& window_screen, DialogsScreen& dialogs_screen, const FollowNotice& notice) {
  dialogs_screen.set_notice_text(to_qstring(follow_notice_text(notice)));
  // This ends in the handler set in register_extras, which puts the reference in ExtrasState for
  // open_notice. A later notice overwrites both text and reference, so the two stay a pair.
  window_screen.invoke_keep_text_in_app_state(to_qstring(notice.reference));
}

// Connects the callbacks, fills the Watch later list and sets up the series checks. The handlers
// hold shared pointers to the state they use. The caller must keep the returned timer, as
// destroying it ends the repeated checks.
std::unique_ptr<QTimer> register_extras(const ExtrasScreens& screens, const AppStateBox& state,
                                        std::shared_ptr<Player> player, ExtrasStatePtr extras,
                                        RecordingsStatePtr recordings) {
  // A handler does nothing once the window has gone.
  const WeakScreens weak(screens);
  screens.guide.on_toggle_programme_watch_later(
      guarded(weak, [state](const ExtrasScreens& s) { toggle_programme_watch_later(s.dialogs, s.guide, state); }));
  screens.recordings.on_play_watch_later_item(
      guarded(weak, [state, extras, player](const ExtrasScreens& s, int32_t row) {
        play_watch_later_item(s, state, *extras, *player, row);
      }));
  screens.recordings.on_remove_watch_later_item(guarded(weak, [state, extras](const ExtrasScreens& s, int32_t row) {
    remove_watch_later_item(s.recordings, state, *extras, row);
  }));
  screens.recordings.on_schedule_custom_recording(guarded(weak, [state, extras, recordings](const ExtrasScreens& s) {
    schedule_custom_recording(s, state, *extras, recordings);
  }));
  // Needs no weak handle, since it touches the shared extras state and no screen.
  screens.window.on_keep_text_in_app_state([extras](const QString& text) { extras->kept_text = text.toStdString(); });
  screens.dialogs.on_open_notice(guarded(
      weak, [state, extras](const ExtrasScreens& s) { open_notice(s.window, s.dialogs, s.vod, state, *extras); }));
  screens.dialogs.on_dismiss_notice(guarded(weak, [](const ExtrasScreens& s) { s.dialogs.set_notice_text({}); }));
  screens.guide.on_toggle_programme_reminder(
      guarded(weak, [state](const ExtrasScreens& s) { toggle_programme_reminder(s.dialogs, s.guide, state); }));
  screens.dialogs.on_watch_reminded_programme(
      guarded(weak, [state, player](const ExtrasScreens& s) { watch_reminded_programme(s, state, *player); }));
  screens.dialogs.on_dismiss_reminder(guarded(weak, [state](const ExtrasScreens& w) {
    {
      auto s = state->write();
      // The queue may already be empty when the dismissal arrives, and pop_front on an empty queue
      // is undefined.
      if (!s->reminder_queue.empty()) s->reminder_queue.pop_front();
    }
    show_reminder_toast(w.dialogs, state);
  }));
  // Filled at start, and again each time the Recordings page opens.
  refresh_watch_later(screens.recordings, state, *extras);
  // The first check comes 40 seconds after registration, once. The window object is the context,
  // so Qt drops the call if that object is destroyed first.
  QTimer::singleShot(40'000, screens.window.window_object(), guarded(weak, [state](const ExtrasScreens& s) {
                       check_followed_series(s.window, s.dialogs, state);
                     }));
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, guarded(weak, [state](const ExtrasScreens& s) {
                     check_followed_series(s.window, s.dialogs, state);
                   }));
  // 21,600,000 ms is 6 hours.
  timer->start(21'600'000);
  return timer;
}

}  // namespace kr
