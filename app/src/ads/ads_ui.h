#pragma once
// The UI-thread side of the ads: the engine and its refresh, the ad picture cache, the picks of every
// placement written into AdSlots, the full-screen and pause ads around on-demand playback, link opening and
// the scripted ad steps. Installed as the ad hooks; with no feed configured every pick is empty.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ads/ads_client.h"
#include "ads/ads_state.h"
#include "playback/ad_hooks.h"
#include "screen_set.h"
#include "spine/app_state.h"

namespace kr {

class AdSlots;
class DialogsScreen;
class ImageCache;
class LiveScreen;
class PlayerScreen;
class ProfilesScreen;
class WindowScreen;

// What the ads read and change of the main window besides its AdSlots: the notices of the links, the channel
// finder and the profile that decide the channel card, and the player the full-screen and pause ads sit
// over. The wiring hands one window for all five; the module holds them weakly.
using AdScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, ProfilesScreen>;

// Creates the engine from the environment and the build, the ad picture cache under the cache folder, the
// refresh and its timer when ads are on, and installs the hooks and the three AdSlots handlers. The module runs
// in `ads` until the stop.
void start_ads_ui(const AdScreens& screens, AdSlots& ad_slots, const AppStateBox& state, AdsState& ads,
                  const std::filesystem::path& data_folder);
// The module's monotonic clock; empty: the steady clock. Tests move it.
using AdsClock = std::function<std::chrono::steady_clock::time_point()>;
// The same with a given engine and picture cache (tests); `refresh` false starts no refresh worker.
void install_ads_ui(const AdScreens& screens, AdSlots& ad_slots, const AppStateBox& state, AdsState& ads,
                    std::shared_ptr<ads::AdsClient> client, std::shared_ptr<ImageCache> pictures, bool refresh = true,
                    AdsClock clock = {});
// Drops the running module and its timers and puts the "no ad" hooks back.
void stop_ads_ui(AdsState& ads);

// What opening an ad's link does with its address: nothing for a blank one, the "Could not open the
// browser" notice for any scheme but "https://" and "http://" (exact case), else it opens.
enum class AdLinkCheck { Blank, WrongScheme, Open };
AdLinkCheck check_ad_link(std::string_view link);

// One scripted step: the text after "ads:".
void run_ads_step(const AdsState& ads, const std::string& text);
// The line the "state" step prints.
std::string ads_state_line(const AdsState& ads);
// How often the running module's feed was fetched (or found unchanged): scripted runs wait for the first.
uint64_t ads_feed_fetches(const AdsState& ads);

// One tick of the full-screen ad, as the 0.2-s timer runs it.
void tick_ad_overlay(const AdsState& ads);
// The body of the pause ad's 2-s timer, run now.
void run_pause_ad_check(const AdsState& ads);
// The refresh's finishing step on the UI thread: the pictures of the ads that would show now, and the live
// page's sponsored row when the page is shown without one.
void preload_ad_images(const AdsState& ads);

}  // namespace kr
