#pragma once
// The handlers of the playlist editor in the Playlists settings: rename, switch on or off, the guide
// link, the archive time shift and the place in the list, and clearing the whole TV guide. Each acts on
// the playlist in the editor (`editing_playlist`) and says what happened in a notice; a write the library
// refuses leaves the stored values and the editor as they were and says why.

#include <QString>
#include <cstdint>

#include "base/error.h"
#include "playlists/playlists_state.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlaylistsScreen;
class WindowScreen;

// The archive time shift stays within twelve hours each way.
inline constexpr int32_t kMaxTimeOffsetMinutes = 720;

void rename_playlist(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                     const QString& name);
void toggle_playlist_enabled(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                             const AppStateBox& state);
void save_playlist_guide_link(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                              const AppStateBox& state, const QString& link);
void set_playlist_time_offset(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                              const AppStateBox& state, int32_t change);
// −1 up, +1 down; the editor follows the playlist to its new row.
void move_playlist(DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen, const AppStateBox& state,
                   int32_t direction);

// Deletes every guide programme on a worker with its own connection, so the window stays responsive
// however big the guide is; the notice and the refreshed channel list come when it is done.
void clear_guide_data(DialogsScreen& dialogs_screen, LiveScreen& live_screen, GuideScreen& guide_screen,
                      const AppStateBox& state);

// The editor of a playlist that lacks its secret on this computer (a restore without the backup's passphrase
// brings none back) takes it again, in the fields sign-in asks for its kind, in their order on screen: an
// account's user name and password, a portal's MAC address, serial number and device ID, or an M3U link. They
// pass the add form's check, then the account is signed in to or the portal's handshake made on a worker,
// with sign-in's sentences. Once taken, a user name, MAC address or link without its password goes into the
// library and the password or device record into the credential store only, and the playlist updates in
// place. Nothing is stored on a refusal.
void sign_in_playlist(WindowScreen& window_screen, DialogsScreen& dialogs_screen, PlaylistsScreen& playlists_screen,
                      const AppStateBox& state, const PlaylistsStatePtr& playlists, const QString& first,
                      const QString& second, const QString& third);

// "The change could not be saved (database: …)."
QString store_failure_text(const CoreError& error);

}  // namespace kr
