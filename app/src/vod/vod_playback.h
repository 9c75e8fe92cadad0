#pragma once
// On-demand playback of films and episodes: from the stored stream reference to the full-screen player,
// the once-a-second tick that moves the overlay texts and keeps the watch position, the next episode at the
// end of one, and the stop that hands the screen back. Also My list, opening a title chosen elsewhere, and
// the image listeners of the page. UI thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "live/live_screens.h"
#include "screen_set.h"
#include "spine/app_state.h"
#include "spine/vod_state.h"
#include "vod/vod_module_state.h"

namespace kr {

class RecordingsScreen;
class PlayerScreen;
class VodScreen;
class Player;
class DialogsScreen;
class ProfilesScreen;
class WindowScreen;
class GuideScreen;
class LiveScreen;

// The same with the films page the title was picked on.
using VodPlayScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, VodScreen>;
// What the stop hands back: the page played from, live TV and its guide, and the profile's view.
using OnDemandStopScreens = ScreenSet<WindowScreen, LiveScreen, PlayerScreen, GuideScreen, VodScreen, ProfilesScreen>;
// What the once-a-second tick reaches: the start's screens for the next episode, the stop's at the end.
using OnDemandTickScreens =
    ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, VodScreen, ProfilesScreen>;

// Resolves `stream_ref` (portal references on a worker) and starts it at the request's position; a failure
// is shown as a notice. While the keyring is still reading the password, `page` (the films and series page,
// when Play came from it) says so until the keyring answers; without a page a notice says it.
void resolve_vod_stream(const OnDemandScreens& w, WeakScreens<VodScreen> page, const AppStateBox& state,
                        const std::string& stream_ref, int64_t playlist_id, VodPlayRequest request);
void resume_on_demand(const OnDemandScreens& w, const AppStateBox& state, Player& player, const std::string& address,
                      VodPlayRequest request);
void tick_on_demand(const OnDemandTickScreens& w, const AppStateBox& state, Player& player);
// The item was just sent to the engine: the player shows it loading until its picture or its failure.
void start_on_demand_loading(PlayerScreen& player_screen, const AppStateBox& state);
// A film or episode that has not started: an idle engine more than 3 s after the load, or no picture
// after 20 s, stops it and says why. True when it did.
bool check_on_demand_start(const OnDemandTickScreens& w, const AppStateBox& state, Player& player,
                           std::chrono::steady_clock::time_point now);
// Moves the seek bar and the elapsed time to where a seek to `fraction` of the item goes, before the
// next tick reads the player's position.
void show_seek_target(PlayerScreen& window, const AppStateBox& state, Player& player, double fraction);
// A seek in the playing item: an end it lands on counts, even when no tick saw the item playing first.
void arm_on_demand_end(const AppStateBox& state);
void save_vod_progress(const AppStateBox& state, double position_s, double duration_s);
void stop_on_demand(const OnDemandStopScreens& w, const AppStateBox& state, Player& player);
// Another page asked for: a film's Play that still waits for the keyring is given up.
void drop_waiting_play(const AppStateBox& state);
// Live TV shown again after a film or episode stopped: the channel that was picked plays again.
void resume_live_after_on_demand(LiveScreen& live_screen, PlayerScreen& player_screen, GuideScreen& guide_screen,
                                 const AppStateBox& state, Player& player);

void play_film(const VodPlayScreens& w, const AppStateBox& state, bool from_start);
void play_episode_at(const VodPlayScreens& w, const AppStateBox& state, const Episode& episode, int64_t position_ms);
void play_episode(const VodPlayScreens& w, const AppStateBox& state, int32_t index);
void play_vod_reference(const OnDemandScreens& w, const AppStateBox& state, const std::string& stream_ref,
                        const std::string& kind, const std::string& reference, const std::string& title);
void play_on_demand(const OnDemandScreens& w, const AppStateBox& state, Player& player, const std::string& url,
                    const std::string& title);

void toggle_my_list(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state);
void toggle_follow_series(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state);
void open_vod_title(WindowScreen& window_screen, VodScreen& vod_screen, ProfilesScreen& profiles_screen,
                    const AppStateBox& state, const VodItem& title);
void play_trailer(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state);

void on_poster_image_loaded(VodScreen& window, const AppStateBox& state, const std::string& url);
void on_backdrop_image_loaded(VodScreen& window, const AppStateBox& state, const std::string& url);

// A film or an episode to download, as the downloads queue takes it.
struct VodDownload {
  std::string reference;
  std::string kind;  // "MOVIE" or "EPISODE"
  std::string title;
  int64_t playlist_id = 0;
  std::string stream_ref;
};
inline constexpr const char* kDownloadingOnItsPage = "Downloading: follow it on the Recordings page";

// Both hand the selected item to the module state's download queue, when it is filled. A film's page then
// says what came of it, as long as it shows that film.
void download_film(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, VodScreen& vod_screen,
                   const AppStateBox& state, const VodState& vod);
// The series page says what became of it under the episodes until it shows another title.
void download_episode(DialogsScreen& dialogs_screen, RecordingsScreen& recordings_screen, VodScreen& vod_screen,
                      const AppStateBox& state, const VodState& vod, int32_t index);

}  // namespace kr
