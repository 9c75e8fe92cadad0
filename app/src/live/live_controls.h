#pragma once
// The live player's own controls: pause with the time-shift bookkeeping, back to live, the previous
// channel, and playing the programme on air from its start.
//
// `play_programme_guarded` and `play_on_air_from_start` are shared: the guide page plays its archive
// programmes through the same guarded path, so keep them free of live-view assumptions.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "db/channels.h"
#include "db/guide.h"
#include "live/live_screens.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class GuideScreen;
class LiveScreen;
class ProfilesScreen;
class WindowScreen;
class PlayerScreen;

inline constexpr const char* kNoProgrammeInfoText = "No programme information for this channel";
inline constexpr const char* kNoPreviousChannelText = "No previous channel yet";

// Space on the live page: pauses or resumes; a resume adds the paused stretch to the time shift.
void pause_clicked(PlayerScreen& window, const AppStateBox& state, Player& player,
                   std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
// "Back to live": unpaused, no time shift, the channel tuned again from scratch.
void resume_playback(const ChannelPlayScreens& w, const AppStateBox& state, Player& player);
void previous_channel(const ChannelPlayScreens& w, const AppStateBox& state, Player& player);

// What the player's title reads for an archive programme: "Title · Channel · Tue 4 Mar 20:00".
std::string catchup_title(const Channel& channel, const Programme& programme);
// What plays an archive address once it is known. It takes no window: each caller's play holds a guard of the
// screens it fills and does nothing once they have gone.
using ArchivePlay = std::function<void(const AppStateBox&, Player&, const std::string&)>;
// Plays the programme from `start_ms` to `stop_ms` of the channel's archive through `play`. A portal's link
// comes from a worker with "Tuning in" shown meanwhile, and is dropped when a later play has overtaken it;
// while the keyring reads the password that is said, and the play goes on once it has answered.
void play_archive(DialogsScreen& dialogs_screen, PlayerScreen& player_screen, const AppStateBox& state,
                  const Channel& channel, int64_t start_ms, int64_t stop_ms, ArchivePlay play);
// Plays a programme of the channel from its start through the archive, after the channel's lock check.
void play_programme_guarded(const ArchivePlayScreens& w, const AppStateBox& state, Player& player,
                            const Channel& channel, const Programme& programme);
// "From the start": the programme on air on the playing channel, else the no-information notice.
void play_on_air_from_start(const ArchivePlayScreens& w, const AppStateBox& state, Player& player);

// Installs pause_clicked, resume_playback, previous_channel and show_programme_details.
void install_live_controls(const LiveControlScreens& w, const AppStateBox& state, std::shared_ptr<Player> player);

}  // namespace kr
