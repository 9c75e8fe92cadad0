#pragma once
// The live TV lists on the UI thread: the cached index of every channel the profile may see, the group
// list, the channel list of the chosen view (narrowed by the finder, ordered by the sort setting), and the
// channel settings lists. Library failures count as empty answers; the lists are always built.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "main_window.h"
#include "playback/player.h"
#include "spine/app_state.h"

class QTimer;

namespace kr {

// The finder rebuilds the list this long after the last keystroke.
inline constexpr int kFindChannelDelayMs = 140;
// The "Recently watched" view shows at most this many channels.
inline constexpr uint32_t kRecentChannelLimit = 40;

// The cached index, built first when there is none. Call it without holding a borrow of the state.
SharedChannelIndex load_channel_index(const AppStateBox& state);
// Rebuilds group_views and group_rows; `reload` drops the cached index first.
void refresh_groups(MainWindow& window, const AppStateBox& state, bool reload);
// Rebuilds channels_shown and everything the channel list shows, with new models.
void refresh_channel_list(MainWindow& window, const AppStateBox& state);
// After a profile, playlist or library change: both lists, then the open page.
void refresh_after_change(MainWindow& window, const AppStateBox& state);
void refresh_playlist_rows(MainWindow& window, const AppStateBox& state);
// The channel display switches, the sort choice and the hidden items.
void apply_channel_display_settings(MainWindow& window, const AppStateBox& state);
// (tidy prefixes, tidy suffixes): each on only when stored as "1".
std::pair<bool, bool> load_tidy_flags(Db& db);

// The sort setting as the list reads it: 0 playlist order, 1 name, anything else number.
uint8_t read_channel_sort(Db& db);
// The sort setting as the settings choice shows it: a signed 32-bit decimal, else 0.
int32_t read_channel_sort_index(Db& db);

// Handlers of the window's channel list callbacks.
void select_group(MainWindow& window, const AppStateBox& state, int32_t row);
void choose_channel_sort(MainWindow& window, const AppStateBox& state, int32_t index);
void unhide_item(MainWindow& window, const AppStateBox& state, int32_t row);
// Keeps the finder text and (re)starts the single-shot timer that rebuilds the list.
void find_channel(const AppStateBox& state, QTimer& timer, const QString& text);

// Installs `find_channel` with its timer, which the window owns.
void connect_find_channel(MainWindow& window, const AppStateBox& state);
// Installs the two context menus, `choose_channel_sort`, `unhide_item` and `toggle_channel_setting`, then
// applies the display settings.
void register_channel_list_callbacks(MainWindow& window, const AppStateBox& state, std::shared_ptr<Player> player);

}  // namespace kr
