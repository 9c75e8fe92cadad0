#pragma once
// What the films and series pages, the channel list and on-demand playback ask of the ads module. Until the ads module
// installs its own hooks every answer is "no ad": no sponsored card, no video ad, and the pre-roll just
// loads the item.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "spine/app_state.h"

namespace kr {

class DialogsScreen;
class Player;
class ProfilesScreen;
class VodScreen;

// The poster grid's sponsored card.
struct SponsoredPoster {
  std::string headline;
  std::string caption;  // the advertiser, or "Sponsored"
  std::optional<std::string> picture_url;
  size_t position = 3;  // flat position among the cards
  bool operator==(const SponsoredPoster&) const = default;
};

class AdHooks {
 public:
  virtual ~AdHooks() = default;
  virtual void pick_poster_ad() {}
  // A card when the grid has at least 3 titles and a poster ad is held.
  virtual std::optional<SponsoredPoster> sponsored_poster_card(ProfilesScreen&, size_t /*titles*/) {
    return std::nullopt;
  }
  virtual void note_sponsored_card_shown() {}
  virtual void open_ad_link(DialogsScreen&, const std::string& /*placement*/) {}
  virtual void pick_details_ad(VodScreen&, const AppStateBox&, const std::string& /*ref*/) {}
  virtual void show_pause_ad(bool /*paused*/) {}
  virtual void clear_ads_position_mark() {}
  virtual bool video_ad_active() { return false; }
  virtual void check_midroll_ad(const AppStateBox&, Player&, double /*position*/, double /*duration*/) {}
  // Plays a due pre-roll first; otherwise loads `url` at `start_ms` at once.
  virtual void start_preroll_ad(const AppStateBox&, Player& player, const std::string& url, int64_t start_ms);
  // True when a post-roll ad started (it stops the item itself when it ends).
  virtual bool start_postroll_ad(const AppStateBox&) { return false; }
  virtual void cancel_video_ad() {}
  // The channel list's sponsored row: whether the list of `channels` shows it now, and that it was built.
  virtual bool sponsored_channel_row(size_t /*channels*/) { return false; }
  virtual void channel_card_shown() {}
};

// The installed hooks (the "no ad" ones until the ads module installs its own). UI thread only.
AdHooks& ad_hooks();
void install_ad_hooks(std::shared_ptr<AdHooks> hooks);

}  // namespace kr
