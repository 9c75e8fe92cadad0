#pragma once
// The live TV lists on the UI thread: the cached index of every channel the profile may see, the group
// list, the channel list of the chosen view (narrowed by the finder, ordered by the sort setting), and the
// channel settings lists. Library failures count as empty answers; the lists are always built.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "live/live_screens.h"
#include "live/live_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

class QTimer;

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlaylistsScreen;
class SettingsScreen;

// The finder rebuilds the list this long after the last keystroke.
inline constexpr int kFindChannelDelayMs = 140;
// The "Recently watched" view shows at most this many channels.
inline constexpr uint32_t kRecentChannelLimit = 40;
// Rows read before the rest of a long list at start: more than a screenful at any window height.
inline constexpr uint32_t kFirstRowsShown = 64;

// The list's text while the first channel index is read.
inline constexpr std::string_view kLoadingChannelsText = "Loading channels\u2026";

// The named groups of a list in playlist order, with their counts, in the order each first shows.
std::vector<ChannelGroup> groups_in_list_order(const ChannelList& channels);
// The index of these channels (in list order): search keys, positions by reference and groups.
std::shared_ptr<ChannelIndex> index_of_channels(std::vector<Channel> channels);
// Every channel the profile may see, as an index; any thread, on a connection of its own.
Result<std::shared_ptr<ChannelIndex>> read_channel_index(Db& db, int64_t profile);
// What a view's list is read from besides the index: the finder's lower-cased text, the profile's favourite
// and recent channel references (only the view's own are read), the sort setting (0 playlist order, 1 name,
// anything else number) and the tidy switches the name order follows.
struct ViewInputs {
  std::string query;
  const std::vector<std::string>* favourites = nullptr;
  const std::vector<std::string>* recent = nullptr;
  uint8_t sort = 0;
  bool tidy_prefixes = false;
  bool tidy_suffixes = false;
};
// The channels `view` shows of `index`, in their order: the index's own list when nothing narrows or
// reorders it. Reads nothing but its arguments (and the index's cached name order).
SharedChannels channels_for_view(const ChannelIndex& index, const ChannelListView& view, const ViewInputs& inputs);
// The cached index, built first when there is none. Call it without holding a borrow of the state.
SharedChannelIndex load_channel_index(const AppStateBox& state);
// The first lists at start, read on a worker with its own connection while the window is already usable: a
// long list's first screenful, the playlist rows with their counts, then the index, after which both channel
// lists are filled on the UI thread and `then` runs. `rows_in` runs once, on the UI thread, as soon as the
// channel list holds its first rows (the early screenful, or else the whole list). Without the main worker
// registry everything happens at once.
void load_first_lists(LiveScreen& live_screen, GuideScreen& guide_screen, PlaylistsScreen& playlists_screen,
                      const AppStateBox& state, std::function<void()> then, std::function<void()> rows_in = {});
// Rebuilds group_views and group_rows; `reload` drops the cached index first and reads it again here. With
// `keep_place`, the rows the window shows take the new ones in place, so that the list keeps its place.
void refresh_groups(LiveScreen& window, const AppStateBox& state, bool reload, bool keep_place = false);
// After a change to what the lists hold: the index read again on a worker with its own connection while the
// window keeps showing the lists it has, then swapped in on the UI thread, both lists rebuilt from it and
// `then` run. The lists replaced are let go on a worker. A later reload's result replaces an earlier one's,
// which is dropped. Without the main worker registry everything happens at once.
void reload_channel_lists(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state,
                          std::function<void()> then = {});
// The lists emptied at once with "Loading channels…" in their place, before a reload for another profile.
void clear_channel_lists(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state);
// Whether a read of the whole channel index (the start's or a reload's) has not come back yet. UI thread.
bool channel_lists_reading();
// Rebuilds channels_shown and everything the channel list shows, with new models.
void refresh_channel_list(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state);
void refresh_playlist_rows(PlaylistsScreen& window, const AppStateBox& state);
// The rows' "updated … ago" written again from the clock, in the rows the window holds.
void refresh_playlist_ages(PlaylistsScreen& window, const AppStateBox& state);
// The channel display switches, the sort choice and the hidden items.
void apply_channel_display_settings(LiveScreen& live_screen, SettingsScreen& settings_screen, const AppStateBox& state);
// (tidy prefixes, tidy suffixes): each on only when stored as "1".
std::pair<bool, bool> load_tidy_flags(Db& db);

// The sort setting as the list reads it: 0 playlist order, 1 name, anything else number.
uint8_t read_channel_sort(Db& db);
// The sort setting as the settings choice shows it: a signed 32-bit decimal, else 0.
int32_t read_channel_sort_index(Db& db);

// Handlers of the window's channel list callbacks.
void select_group(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state, int32_t row);
void choose_channel_sort(const ChannelListScreens& w, const AppStateBox& state, int32_t index);
void unhide_item(const ChannelListScreens& w, const AppStateBox& state, int32_t row);
// Keeps the finder text and (re)starts the single-shot timer that rebuilds the list.
void find_channel(const AppStateBox& state, QTimer& timer, const QString& text);

// Installs `find_channel` with its timer, which the window owns.
void connect_find_channel(LiveScreen& live_screen, GuideScreen& guide_screen, const AppStateBox& state);
// Installs the two context menus, `choose_channel_sort`, `unhide_item` and `toggle_channel_setting`, then
// applies the display settings.
void register_channel_list_callbacks(const ChannelMenuScreens& screens, SettingsScreen& settings_screen,
                                     const AppStateBox& state, LiveStatePtr live, std::shared_ptr<Player> player);

}  // namespace kr
