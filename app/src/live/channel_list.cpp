#include "live/channel_list.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text.h"
#include "db/channels.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide_screen.h"
#include "keys/channel_numbers.h"
#include "live/channel_model.h"
#include "live/list_filters.h"
#include "live/live_overlay.h"
#include "live/row_builders.h"
#include "live_screen.h"
#include "playback/ad_hooks.h"
#include "playback/status_text.h"
#include "playlists_screen.h"
#include "record_model.h"
#include "screen_set.h"
#include "settings_screen.h"
#include "spine/handback.h"
#include "spine/qt_text.h"
#include "spine/setting_saved.h"
#include "spine/worker_slots.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;

// UI thread only. The reads of the whole index not back yet; the numbers of the latest reload asked for and
// of the latest shown; the number of the latest playlist rows asked for.
int reads_in_flight = 0;
uint64_t latest_reload = 0;
uint64_t applied_reload = 0;
uint64_t latest_playlist_rows = 0;
// What reloads overtaken by a later one were to do once their lists were in: the later one does it.
std::vector<std::function<void()>> overtaken_thens;

std::unordered_set<std::string> locked_refs(Db& db, int64_t profile, std::string_view kind) {
  return list_flagged_refs(db, profile, kind, true).value_or(std::unordered_set<std::string>{});
}

std::string empty_list_text(const ChannelListView& view, bool no_channels, Db& db, std::string_view find_trimmed) {
  if (no_channels) {
    auto playlists = list_playlists(db);
    if (!playlists || playlists->empty()) return "No playlists yet. Add your IPTV account in Settings.";
  }
  if (!find_trimmed.empty()) return "No channel called \u201c" + std::string(find_trimmed) + "\u201d here";
  if (std::holds_alternative<FavouritesView>(view)) return "No favourites yet. Press F on a channel to add it.";
  if (std::holds_alternative<RecentlyWatchedView>(view)) return "Channels you watch show here.";
  return "No channels in this group";
}

// The index's name order under these switches, made when it has none for them.
const ChannelNameOrder& name_order(const ChannelIndex& index, bool tidy_prefixes, bool tidy_suffixes) {
  const auto& cached = index.name_order;
  if (cached && cached->tidy_prefixes == tidy_prefixes && cached->tidy_suffixes == tidy_suffixes) return *cached;
  const ChannelList& all = *index.channels;
  auto order = std::make_shared<ChannelNameOrder>();
  order->tidy_prefixes = tidy_prefixes;
  order->tidy_suffixes = tidy_suffixes;
  order->positions.resize(all.size());
  for (size_t i = 0; i < all.size(); ++i) order->positions[i] = i;
  sort_positions_by_name(order->positions, all, tidy_prefixes, tidy_suffixes);
  auto sorted = std::make_shared<ChannelList>();
  sorted->reserve(all.size());
  for (size_t p : order->positions) sorted->push_back(all[p]);
  order->channels = std::move(sorted);
  index.name_order = order;
  return *order;
}

// `positions` (ascending) in name order: the stable sort of them, read off the order of all positions.
std::vector<size_t> in_name_order(const std::vector<size_t>& positions, const ChannelNameOrder& order) {
  std::vector<bool> wanted(order.positions.size(), false);
  for (size_t p : positions)
    if (p < wanted.size()) wanted[p] = true;
  std::vector<size_t> out;
  out.reserve(positions.size());
  for (size_t p : order.positions)
    if (wanted[p]) out.push_back(p);
  return out;
}

void fill_channel_list(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state,
                       const SharedChannelIndex& index, bool keep_place = false);
bool starts_with_first_rows(AppState& s);

// The rows model the window held when the first lists were asked for: rows set since are newer.
using RowsBefore = std::weak_ptr<QAbstractItemModel>;
bool rows_unchanged(const PlaylistsScreen& window, const RowsBefore& before) {
  return window.get_playlist_rows() == before.lock();
}

// The playlist rows read on a worker's connection, handed to the window unless newer ones came meanwhile.
void post_playlist_rows(Db& db, HandBack& handback, WeakScreens<PlaylistsScreen> weak, RowsBefore before) {
  auto playlists = list_playlists(db);
  if (!playlists) return;
  auto rows = std::make_shared<std::vector<PlaylistRowData>>(build_playlist_rows(*playlists, db));
  handback.post(guarded(std::move(weak), [rows, before](const ScreenSet<PlaylistsScreen>& s) {
    if (!rows_unchanged(s.playlists, before)) return;
    s.playlists.set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(*rows)));
  }));
}

}  // namespace

std::pair<bool, bool> load_tidy_flags(Db& db) {
  return {setting::read(db, setting::kTidyPrefixes), setting::read(db, setting::kTidySuffixes)};
}

uint8_t read_channel_sort(Db& db) { return static_cast<uint8_t>(setting::read(db, setting::kChannelSort)); }

int32_t read_channel_sort_index(Db& db) {
  const auto stored = setting::stored_text(db, setting::kChannelSort.name);
  return stored ? parse_decimal<int32_t>(*stored).value_or(0) : 0;
}

std::vector<ChannelGroup> groups_in_list_order(const ChannelList& channels) {
  std::vector<ChannelGroup> groups;
  std::unordered_map<std::string_view, size_t> slot_of;
  for (const Channel& c : channels) {
    if (!c.group_name) continue;
    auto [it, added] = slot_of.try_emplace(*c.group_name, groups.size());
    if (added) groups.push_back({*c.group_name, 0});
    ++groups[it->second].count;
  }
  return groups;
}

std::shared_ptr<ChannelIndex> index_of_channels(std::vector<Channel> channels) {
  auto index = std::make_shared<ChannelIndex>();
  index->number_offsets = channel_number_offsets(channels);
  // A channel without a number of its own is named by its place in the whole list, so a group, the finder
  // and a typed number all agree with "All channels".
  index->own_number.resize(channels.size());
  for (size_t i = 0; i < channels.size(); ++i) {
    Channel& c = channels[i];
    index->own_number[i] = c.number.has_value();
    c.number = c.number ? shown_channel_number(c, index->number_offsets)
                        : std::optional<uint32_t>(static_cast<uint32_t>(i + 1));
  }
  index->search_keys.reserve(channels.size());
  index->positions.reserve(channels.size());
  for (size_t i = 0; i < channels.size(); ++i) {
    index->search_keys.push_back(to_lower(channels[i].name));
    index->positions.emplace(channel_ref(channels[i]), i);
  }
  index->groups = groups_in_list_order(channels);
  index->channels = std::make_shared<const ChannelList>(std::move(channels));
  return index;
}

Result<std::shared_ptr<ChannelIndex>> read_channel_index(Db& db, int64_t profile) {
  KR_TRY_ASSIGN(auto channels, list_channels(db, ChannelView::all(), std::nullopt, profile));
  return index_of_channels(std::move(channels));
}

SharedChannelIndex load_channel_index(const AppStateBox& state) {
  if (auto s = state->read(); s->channel_index) return s->channel_index;
  const auto start = Clock::now();
  auto s = state->write();
  SharedChannelIndex index = read_channel_index(s->db, s->active_profile_id).value_or(std::make_shared<ChannelIndex>());
  s->channel_index = index;
  print_timing("read all channels (" + std::to_string(index->channels->size()) + ")", start);
  return index;
}

void load_first_lists(LiveScreen& live_screen, GuideScreen& guide_screen, PlaylistsScreen& playlists_screen,
                      const AppStateBox& state, std::function<void()> then, std::function<void()> rows_in) {
  std::filesystem::path path;
  int64_t profile = 0;
  bool first_rows = false;
  {
    auto s = state->write();
    s->channel_index.reset();
    path = s->db_path;
    profile = s->active_profile_id;
    first_rows = starts_with_first_rows(*s);
  }
  const RowsBefore rows_before = playlists_screen.get_playlist_rows();
  // Copies of the callback share it, so that it runs once, for whichever rows come first.
  const auto tell_rows_in = [once = std::make_shared<std::function<void()>>(std::move(rows_in))] {
    if (auto told = std::exchange(*once, {})) told();
  };
  const auto fill = [rows_before, tell_rows_in](LiveScreen& live, GuideScreen& guide, PlaylistsScreen& playlists,
                                                const AppStateBox& st, const std::function<void()>& after) {
    // The worker's rows did not come: they are read here.
    if (rows_unchanged(playlists, rows_before)) refresh_playlist_rows(playlists, st);
    refresh_groups(live, st, false);
    refresh_channel_list(live, guide, st);
    print_timing("lists filled", process_start());
    tell_rows_in();
    if (after) after();
  };
  const std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return fill(live_screen, guide_screen, playlists_screen, state, then);

  live_screen.set_channel_list_empty_text(to_qstring(std::string(kLoadingChannelsText)));
  ++reads_in_flight;
  const bool started =
      workers->start("channel index", [path, profile, first_rows, handback, fill, then, tell_rows_in,
                                       weak = WeakScreens(ScreenSet<LiveScreen, GuideScreen, PlaylistsScreen>(
                                           live_screen, guide_screen, playlists_screen)),
                                       weak_state = std::weak_ptr<BorrowCell<AppState>>(state), rows_before] {
        const auto start = Clock::now();
        std::shared_ptr<ChannelIndex> index;
        auto db = open_database(path);
        if (db && first_rows) {
          // The first screenful, shown while the rest of a long list is read.
          if (auto rows = list_first_channels(*db, profile, kFirstRowsShown); rows && *rows && !(*rows)->empty()) {
            handback->post(guarded(
                WeakScreens<LiveScreen, GuideScreen>(weak),
                [first = index_of_channels(std::move(**rows)), profile, weak_state, tell_rows_in](const auto& screens) {
                  const auto st = weak_state.lock();
                  if (!st) return;
                  {
                    auto s = st->write();
                    if (s->channel_index || s->active_profile_id != profile || !starts_with_first_rows(*s)) return;
                  }
                  fill_channel_list(screens.live, screens.guide, st, first);
                  print_timing("first rows shown", process_start());
                  tell_rows_in();
                }));
          }
        }
        // The playlist rows' counts come next: small, but on a big library too slow for the UI thread.
        if (db) post_playlist_rows(*db, *handback, weak, rows_before);
        if (db)
          if (auto read = read_channel_index(*db, profile)) index = std::move(*read);
        if (index) print_timing("read all channels (" + std::to_string(index->channels->size()) + ")", start);
        handback->post([index, profile, fill, then, weak, weak_state] {
          --reads_in_flight;
          weak.run([&](const auto& screens) {
            const auto st = weak_state.lock();
            if (!st) return;
            {
              // A list made on the UI thread meanwhile, or for another profile, is newer than this one.
              auto s = st->write();
              if (index && !s->channel_index && s->active_profile_id == profile) s->channel_index = index;
            }
            fill(screens.live, screens.guide, screens.playlists, st, then);
          });
        });
      });
  if (!started) {
    --reads_in_flight;
    fill(live_screen, guide_screen, playlists_screen, state, then);
  }
}

bool channel_lists_reading() { return reads_in_flight > 0; }

namespace {

// What the window showed before a swap, let go on a worker: freeing a large list takes longer than a frame.
void let_go_on_worker(std::shared_ptr<const void> held) {
  WorkerRegistry* workers = main_workers();
  if (!held || !workers) return;
  (void)workers->start("old channel lists", [held = std::move(held)]() mutable {
    held.reset();
#ifdef __GLIBC__
    // The freed lists lie in the arena of the worker that read them: given back, the next reload's lists
    // take the place of these instead of adding to them.
    malloc_trim(0);
#endif
  });
}

}  // namespace

void clear_channel_lists(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state) {
  std::shared_ptr<const void> old;
  {
    auto s = state->write();
    old = std::make_shared<std::pair<SharedChannelIndex, SharedChannels>>(
        std::exchange(s->channel_index, std::make_shared<ChannelIndex>()), s->channels_shown);
  }
  refresh_groups(live_screen, state, false);
  refresh_channel_list(live_screen, guide_screen, state);
  live_screen.set_channel_list_empty_text(to_qstring(std::string(kLoadingChannelsText)));
  let_go_on_worker(std::move(old));
}

void reload_channel_lists(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state,
                          std::function<void()> then) {
  const std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  const auto at_once = [&] {
    refresh_groups(live_screen, state, true);
    refresh_channel_list(live_screen, guide_screen, state);
    if (then) then();
  };
  if (!handback || !workers) return at_once();
  std::filesystem::path path;
  int64_t profile = 0;
  uint8_t sort = 0;
  std::pair<bool, bool> tidy;
  {
    auto s = state->write();
    path = s->db_path;
    profile = s->active_profile_id;
    sort = read_channel_sort(s->db);
    tidy = load_tidy_flags(s->db);
  }
  const uint64_t number = ++latest_reload;
  ++reads_in_flight;
  const bool started = workers->start(
      "channel index", [path, profile, sort, tidy, number, handback, then = std::move(then),
                        weak = WeakScreens(ScreenSet<LiveScreen, GuideScreen>(live_screen, guide_screen)),
                        weak_state = std::weak_ptr<BorrowCell<AppState>>(state)]() mutable {
        const auto start = Clock::now();
        std::shared_ptr<ChannelIndex> index;
        if (auto db = open_database(path))
          if (auto read = read_channel_index(*db, profile)) index = std::move(*read);
        if (!index) index = std::make_shared<ChannelIndex>();
        // The name order is the other whole-list work a view may need; made here, not on the UI thread.
        if (sort == 1) (void)name_order(*index, tidy.first, tidy.second);
        print_timing("read all channels (" + std::to_string(index->channels->size()) + ")", start);
        handback->post([index = std::move(index), profile, number, then = std::move(then), weak, weak_state]() mutable {
          --reads_in_flight;
          const auto st = weak_state.lock();
          if (!st || !weak) {
            overtaken_thens.clear();
            return let_go_on_worker(std::move(index));
          }
          // A newer reload's index is shown already, or on its way and then does what this one was to do.
          if (number != latest_reload) {
            if (number < applied_reload && then) then();
            if (number > applied_reload && then) overtaken_thens.push_back(std::move(then));
            return let_go_on_worker(std::move(index));
          }
          const auto start = Clock::now();
          std::shared_ptr<const void> old;
          {
            auto s = st->write();
            if (s->active_profile_id != profile) return let_go_on_worker(std::move(index));
            old = std::make_shared<std::pair<SharedChannelIndex, SharedChannels>>(
                std::exchange(s->channel_index, std::move(index)), s->channels_shown);
          }
          // The same lists with what changed in them: the rows the window built stay, and its place in them.
          weak.run([&](const auto& screens) {
            refresh_groups(screens.live, st, false, true);
            fill_channel_list(screens.live, screens.guide, st, load_channel_index(st), true);
          });
          applied_reload = number;
          print_timing("lists reloaded", start);
          let_go_on_worker(std::move(old));
          for (auto& earlier : std::exchange(overtaken_thens, {})) earlier();
          if (then) then();
        });
      });
  if (!started) {
    --reads_in_flight;
    at_once();
  }
}

void refresh_groups(LiveScreen& window, const AppStateBox& state, bool reload, bool keep_place) {
  const auto start = Clock::now();
  if (reload) state->write()->channel_index.reset();
  const SharedChannelIndex index = load_channel_index(state);
  std::vector<GroupEntry> entries;
  uint32_t selected = 0;
  {
    auto s = state->write();
    const int64_t profile = s->active_profile_id;
    const std::vector<ChannelGroup>& groups = index->groups;
    uint64_t favourite_count = 0;
    if (auto refs = list_favorite_refs(s->db, profile, kMarkChannel))
      for (const std::string& ref : *refs) favourite_count += index->positions.contains(ref) ? 1 : 0;

    entries.reserve(groups.size() + 3);
    entries.push_back({"All channels", index->channels->size()});
    entries.push_back({"Favourites", favourite_count});
    entries.push_back({"Recently watched", std::nullopt});
    s->group_views = {AllChannelsView{}, FavouritesView{}, RecentlyWatchedView{}};
    s->group_views.reserve(groups.size() + 3);
    for (const ChannelGroup& g : groups) {
      entries.push_back({g.name, g.count});
      s->group_views.push_back(GroupView{g.name});
    }
    if (s->selected_group_row >= entries.size()) s->selected_group_row = 0;
    selected = s->selected_group_row;
  }
  std::vector<ListEntryData> rows = build_group_rows(entries, 0, selected);
  if (auto* shown = keep_place ? dynamic_cast<RecordListModel<ListEntryData>*>(window.get_group_rows().get()) : nullptr)
    shown->assign_rows(std::move(rows));
  else
    window.set_group_rows(std::make_shared<RecordListModel<ListEntryData>>(std::move(rows)));
  print_timing("refresh_groups", start);
}

SharedChannels channels_for_view(const ChannelIndex& index, const ChannelListView& view, const ViewInputs& in) {
  const ChannelList& all = *index.channels;
  static const std::vector<std::string> kNone;
  // No value: every position in index order, without building the list.
  std::optional<std::vector<size_t>> positions;
  if (std::holds_alternative<AllChannelsView>(view)) {
    if (!in.query.empty()) positions = positions_matching(index.search_keys, 0, all.size(), in.query);
  } else {
    if (std::holds_alternative<FavouritesView>(view)) {
      positions = positions_of_refs(in.favourites ? *in.favourites : kNone, index.positions);
    } else if (std::holds_alternative<RecentlyWatchedView>(view)) {
      positions = positions_of_refs(in.recent ? *in.recent : kNone, index.positions);
    } else {
      positions = positions_in_group(all, 0, all.size(), std::get<GroupView>(view).name);
    }
    if (!in.query.empty())
      std::erase_if(*positions, [&](size_t p) { return index.search_keys[p].find(in.query) == std::string::npos; });
  }

  const bool sortable = std::holds_alternative<AllChannelsView>(view) || std::holds_alternative<GroupView>(view);
  // The list shown when no positions narrow it.
  SharedChannels whole = index.channels;
  if (in.sort == 1 && sortable) {
    // The positions of both sortable views are ascending, so the cached order of all gives their own.
    const ChannelNameOrder& order = name_order(index, in.tidy_prefixes, in.tidy_suffixes);
    if (positions) {
      *positions = in_name_order(*positions, order);
    } else {
      whole = order.channels;
    }
  } else if (in.sort != 0 && sortable) {
    if (!positions) {
      positions.emplace(all.size());
      for (size_t i = 0; i < all.size(); ++i) (*positions)[i] = i;
    }
    sort_positions_by_number(*positions, all, &index.own_number);
  }

  if (!positions) return whole;
  auto shown = std::make_shared<ChannelList>();
  shown->reserve(positions->size());
  for (size_t p : *positions) shown->push_back(all[p]);
  return shown;
}

namespace {

// Fills the channel list from `index`, which is the whole list's or, at start, its first rows'.
void fill_channel_list(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state,
                       const SharedChannelIndex& index, bool keep_place) {
  const auto start = Clock::now();
  const ChannelList& all = *index->channels;

  ChannelListView view = AllChannelsView{};
  std::string title;
  std::string empty_text;
  bool locked_group = false;
  std::shared_ptr<ChannelModel> channel_model;
  std::shared_ptr<GuideModel> guide_model;
  size_t shown_count = 0;
  bool current_changed = false;
  {
    auto s = state->write();
    const int64_t profile = s->active_profile_id;
    if (s->selected_group_row < s->group_views.size()) view = s->group_views[s->selected_group_row];
    const std::string_view find_trimmed = trim(s->find_text);
    const auto favourites = list_favorite_refs(s->db, profile, kMarkChannel).value_or(std::vector<std::string>{});
    ViewInputs inputs;
    inputs.query = to_lower(find_trimmed);
    inputs.favourites = &favourites;
    std::vector<std::string> recent;
    if (std::holds_alternative<RecentlyWatchedView>(view)) {
      recent = recent_channel_refs(s->db, profile, kRecentChannelLimit).value_or(std::vector<std::string>{});
      inputs.recent = &recent;
    }
    inputs.sort = read_channel_sort(s->db);
    std::tie(inputs.tidy_prefixes, inputs.tidy_suffixes) = load_tidy_flags(s->db);
    const bool tidy_prefixes = inputs.tidy_prefixes, tidy_suffixes = inputs.tidy_suffixes;
    s->channels_shown = channels_for_view(*index, view, inputs);
    const ChannelList& shown = *s->channels_shown;
    shown_count = shown.size();

    s->current_index.reset();
    if (auto& current = s->current_channel) {
      // The playing channel's copy follows the library: a guide match or a playlist update changes its
      // record while it plays, and its now/next, archive and sleep choices read that copy.
      if (auto fresh = index->positions.find(channel_ref(*current)); fresh != index->positions.end()) {
        if (const Channel& record = all[fresh->second]; record != *current) {
          current = record;
          current_changed = true;
        }
      }
      for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].playlist_id == current->playlist_id && shown[i].source_key == current->source_key) {
          s->current_index = static_cast<uint32_t>(i);
          break;
        }
      }
    }

    title = view_title(view);
    empty_text = empty_list_text(view, all.empty(), s->db, find_trimmed);

    auto locked_groups = locked_refs(s->db, profile, kMarkGroup);
    const bool is_group = std::holds_alternative<GroupView>(view);
    locked_group = is_group && locked_groups.contains(std::get<GroupView>(view).name);
    auto locked_channels = locked_refs(s->db, profile, kMarkChannel);
    std::unordered_set<std::string> favourite_set(favourites.begin(), favourites.end());

    channel_model = new_channel_model(s->channels_shown, std::move(favourite_set), std::move(locked_channels),
                                      std::move(locked_groups), !is_group, tidy_prefixes, tidy_suffixes,
                                      s->current_index, s->logo_cache, s->rows_db);
    channel_model->set_shows({view, inputs.query, inputs.sort});
    s->channel_model = channel_model;
    guide_model =
        new_guide_model(s->channels_shown, s->logo_cache, s->rows_db, s->guide_start_ms, tidy_prefixes, tidy_suffixes);
    s->guide_model = guide_model;
  }
  // The window is written after the borrow ends: a view that reacts to a new model at once may reach the
  // state again. The ads decide the sponsored row of every new list.
  channel_model->set_card_shown(ad_hooks().sponsored_channel_row(shown_count));
  // The list shown, for the same view, takes the new rows in place: built anew, its visible rows cost a
  // frame's time on a large library, and it went back to its top.
  if (auto shown = keep_place ? std::dynamic_pointer_cast<ChannelModel>(live_screen.get_channel_rows()) : nullptr;
      shown && shown->shows() == channel_model->shows() && shown->take_rows_of(*channel_model)) {
    auto s = state->write();
    if (s->channel_model == channel_model) s->channel_model = shown;
    channel_model = shown;
  }
  live_screen.set_current_group_name(to_qstring(title));
  live_screen.set_channel_list_empty_text(to_qstring(empty_text));
  live_screen.set_group_selected(std::holds_alternative<GroupView>(view));
  live_screen.set_current_group_locked(locked_group);
  live_screen.set_channel_rows(channel_model);
  guide_screen.set_guide_rows(guide_model);
  refresh_guide_timeline(guide_screen, state);
  if (current_changed) refresh_now_next(live_screen, guide_screen, state);
  print_timing("refresh_list (" + std::to_string(shown_count) + " channels)", start);
}

// Whether the list shown at start is the whole list in its own order, so that its first rows can
// be shown before the rest is read.
bool starts_with_first_rows(AppState& s) {
  return s.selected_group_row == 0 && trim(s.find_text).empty() && read_channel_sort(s.db) == 0;
}

}  // namespace

void refresh_channel_list(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state) {
  fill_channel_list(live_screen, guide_screen, state, load_channel_index(state));
}

void refresh_playlist_rows(PlaylistsScreen& window, const AppStateBox& state) {
  // Each row's counts are queries over the playlist's channels: with many playlists or channels they take
  // longer than a frame, so a worker reads them on its own connection when there is one.
  const std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (handback && workers) {
    const std::filesystem::path path = state->read()->db_path;
    const uint64_t number = ++latest_playlist_rows;
    const bool started = workers->start("playlist rows", [path, number, handback, weak = WeakScreens(window)] {
      auto db = open_database(path);
      if (!db) return;
      auto playlists = list_playlists(*db);
      if (!playlists) return;
      auto rows = std::make_shared<std::vector<PlaylistRowData>>(build_playlist_rows(*playlists, *db));
      handback->post(guarded(weak, [rows, number](const ScreenSet<PlaylistsScreen>& s) {
        // Rows asked for later are newer.
        if (number != latest_playlist_rows) return;
        s.playlists.set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(*rows)));
      }));
    });
    if (started) return;
  }
  std::vector<PlaylistRowData> rows;
  {
    auto s = state->write();
    const auto playlists = list_playlists(s->db).value_or(std::vector<Playlist>{});
    rows = build_playlist_rows(playlists, s->db);
  }
  window.set_playlist_rows(std::make_shared<RecordListModel<PlaylistRowData>>(std::move(rows)));
}

void refresh_playlist_ages(PlaylistsScreen& window, const AppStateBox& state) {
  auto* rows = dynamic_cast<RecordListModel<PlaylistRowData>*>(window.get_playlist_rows().get());
  if (!rows || rows->rows().empty()) return;
  std::vector<Playlist> playlists;
  {
    auto s = state->write();
    auto listed = list_playlists(s->db);
    if (!listed) return;
    playlists = std::move(*listed);
  }
  age_playlist_rows(*rows, playlists);
}

void apply_channel_display_settings(LiveScreen& live_screen, SettingsScreen& settings_screen,
                                    const AppStateBox& state) {
  bool numbers_visible = true;
  bool logos_visible = true;
  int32_t sort_index = 0;
  std::vector<HiddenRowData> hidden;
  {
    // The switches only read the library, but the connection needs the writing borrow.
    auto s = state->write();
    numbers_visible = setting::read(s->db, setting::kShowNumbers);
    logos_visible = setting::read(s->db, setting::kShowLogos);
    sort_index = read_channel_sort_index(s->db);
    const auto items = list_hidden_items(s->db, s->active_profile_id).value_or(std::vector<HiddenItem>{});
    hidden = build_hidden_item_rows(items);
  }
  show_switch_settings(settings_screen, state);
  live_screen.set_channel_numbers_visible(numbers_visible);
  live_screen.set_channel_logos_visible(logos_visible);
  settings_screen.set_channel_sort_index(sort_index);
  settings_screen.set_hidden_item_rows(std::make_shared<RecordListModel<HiddenRowData>>(std::move(hidden)));
}

}  // namespace kr
