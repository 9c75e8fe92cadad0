/*
 * Runs the ads on the UI thread: one module picks an ad for a placement, writes it into AdSlots
 * and reports its view or opening to the client. The feed is refreshed on a worker, which posts
 * back to the UI thread to have the pictures requested. A full-screen ad is held together with a
 * resume callback: a timer waits for the picture, shows the ad and counts down, and the end or a
 * skip clears the ad before the callback carries playback on. Timers and handlers hold the module
 * weakly and do nothing once it is gone. The free functions at the end install, stop and drive the
 * module kept in AdsState.
 */
#include "ads/ads_ui.h"

#include <QPointer>
#include <QTimer>
#include <charconv>
#include <thread>

#include "ad_slots.h"
#include "base/text.h"
#include "dialogs_screen.h"
#include "images/logos.h"
#include "live/channel_model.h"
#include "live_screen.h"
#include "playback/player.h"
#include "player_screen.h"
#include "profile/profile.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "spine/console.h"
#include "spine/event_actions.h"
#include "spine/folders.h"
#include "spine/handback.h"
#include "spine/opener.h"
#include "spine/qt_text.h"
#include "spine/slots.h"
#include "spine/worker_slots.h"
#include "vod/vod_playback.h"
#include "window_screen.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;
using ads::Ad;
using Resume = std::function<void(PlayerScreen&, const AppStateBox&)>;

// A second opening within this time of the last one does nothing.
constexpr auto kOpenDebounce = std::chrono::milliseconds(1500);
// A full-screen ad whose picture takes longer than this is given up and playback goes on.
constexpr auto kPictureWait = std::chrono::seconds(4);
constexpr int kVideoTickMs = 200;
constexpr int kPauseDelayMs = 2000;
// Three hours.
constexpr int kRefreshEveryMs = 10'800'000;
// A title that starts at one minute or later gets no ad before it.
constexpr int64_t kPrerollLimitMs = 60'000;
// 45 minutes: anything shorter gets no ad in its middle.
constexpr int64_t kMidrollMinimumMs = 2'700'000;
// The largest step between two reported positions that still passes for playing on; a larger one
// is taken for a jump.
constexpr int64_t kMidrollStepMs = 4'000;
constexpr const char* kCannotOpen = kBrowserFailedText;

// A full-screen ad from its pick to its end. While shown_at is empty it waits for its picture;
// after that the countdown is measured from shown_at.
struct VideoAd {
  Ad ad;
  Clock::time_point pending_since;
  std::optional<Clock::time_point> shown_at;
  // Run after a skip or the end of the countdown; a cancel drops it without running it.
  Resume resume;
  uint8_t placement = ads::kPreroll;
};

// Keeps the countdown between 5 and 15 s whatever the ad asks: 0 gives 5, 40 gives 15.
int32_t countdown_seconds(const Ad& ad) { return std::clamp(ad.seconds, 5, 15); }

// Converting a NaN or an out-of-range double to an integer is undefined, so these are settled
// first: NaN gives 0, huge values the ends of the range.
int64_t whole_ms(double seconds) {
  const double ms = seconds * 1000.0;
  if (std::isnan(ms)) return 0;
  if (ms >= 9.2e18) return INT64_MAX;
  if (ms <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(ms);
}

// Without a precision std::to_chars writes the shortest text that reads back as the same double,
// with a point in any locale.
std::string shortest(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc() ? end : buf);
}

}  // namespace

// Must be owned by a shared_ptr, as weak_from_this gives the timers, the handlers and the worker
// their way back to it. The slots and screens can go away before the module, so they are tested
// before use.
class AdsModule final : public AdHooks, public std::enable_shared_from_this<AdsModule> {
 public:
  AdsModule(const AdScreens& screens, AdSlots& ad_slots, AppStateBox state, std::shared_ptr<ads::AdsClient> client,
            std::shared_ptr<ImageCache> pictures, AdsClock clock, AdsFilmHooks film)
      : screens_(screens),
        slots_(&ad_slots),
        state_(std::move(state)),
        client_(std::move(client)),
        pictures_(std::move(pictures)),
        clock_(std::move(clock)),
        film_(std::move(film)) {}

  // Kept out of the constructor: weak_from_this is empty until a shared_ptr owns the module, and
  // the refresh would have nobody to report to.
  void start_refresh_timer() {
    start_ad_refresh();
    feed_timer_ = std::make_unique<QTimer>();
    QObject::connect(feed_timer_.get(), &QTimer::timeout, [weak = weak_from_this()] {
      if (auto self = weak.lock(); self && self->screens_) self->start_ad_refresh();
    });
    feed_timer_->start(kRefreshEveryMs);
  }

  void install_handlers() {
    // A strong pointer in these handlers would keep the module alive after the stop for as long as
    // the slots hold them.
    std::weak_ptr<AdsModule> weak = weak_from_this();
    slots_->on_open_ad_link([weak](const QString& which) {
      if (auto self = weak.lock())
        self->screens_.run([&](const AdScreens& s) { self->open_ad_link(s.dialogs, which.toStdString()); });
    });
    slots_->on_ad_page_changed([weak](const QString& page) {
      if (auto self = weak.lock(); self && page == QLatin1String("live")) self->pick_channel_ad();
    });
    slots_->on_skip_video_ad([weak] {
      if (auto self = weak.lock()) self->skip_video_ad();
    });
    slots_->on_leave_video_ad([weak] {
      if (auto self = weak.lock()) self->leave_video_ad();
    });
  }

  ads::AdsClient& client() { return *client_; }
  uint64_t feed_fetches() const { return feed_fetches_; }

  // --- picks -------------------------------------------------------------------------------------------

  bool active_profile_is_kids() {
    // A failed lookup or a missing profile counts as kids, so other ads are picked only when the
    // profile is known not to be one.
    auto s = state_->write();
    auto profile = find_profile(s->db, s->active_profile_id);
    return !profile || !*profile || (*profile)->is_kids;
  }

  // The profile is looked up anew at each pick, so a switch of profile takes effect from the next
  // pick on.
  std::optional<Ad> pick_ad(uint8_t placement) {
    if (!client_->ads_enabled()) return std::nullopt;
    return client_->ad_for_placement(placement, active_profile_is_kids());
  }

  void record_ad_view(const Ad& ad, uint8_t placement) { client_->log_ad_view(ad, placement); }

  // No ad gives a default slot with present unset. A picture that is not in the cache yet leaves
  // has_image unset, and on_ad_image_loaded builds the slot again when it arrives.
  AdSlot sponsored_slot(const std::optional<Ad>& ad) {
    AdSlot slot;
    if (!ad) return slot;
    slot.advertiser = to_qstring(trimmed(ad->advertiser));
    slot.body = to_qstring(ad->body);
    slot.headline = to_qstring(ad->headline);
    slot.link_label = to_qstring(ads::ad_link_text(*ad));
    slot.action = to_qstring(trimmed(ad->cta.value_or("")));
    if (pictures_) {
      if (auto picture = pictures_->get(ad->image)) {
        slot.image = *picture;
        slot.has_image = true;
      }
    }
    slot.present = true;
    return slot;
  }

  // The slot is written before the row is decided, so the row does not appear with the previous ad
  // in it. Clearing the mark lets the new pick have its own view counted.
  void pick_channel_ad() {
    channel_pick_ = pick_ad(ads::kChannel);
    channel_counted_ = false;
    if (slots_) slots_->set_channel_ad(sponsored_slot(channel_pick_));
    // The model is copied out, so the read of the state ends with this line and is not held while
    // the model changes.
    std::shared_ptr<ChannelModel> model = state_->read()->channel_model;
    if (model) model->set_card_shown(sponsored_channel_row(model->channels()->size()));
  }

  // The first feed of a run arrives after the live page was shown: its row is picked then, not at the next
  // visit of the page.
  void pick_channel_ad_when_shown() {
    // A pick that is already there stays, so a later refresh does not swap the ad under the
    // viewer.
    if (!screens_ || channel_pick_) return;
    if (screens_.run([](const AdScreens& s) { return s.window.get_current_page() == QLatin1String("live"); }))
      pick_channel_ad();
  }

  // The row needs a pick, an empty finder, a profile that is not for kids and more than 2
  // channels: 2 give no row, 3 do. The slots get the row's index, or -1 for none, and the caller
  // gets the same decision.
  bool sponsored_channel_row(size_t channels) override {
    if (!slots_) return false;
    return screens_.run([&](const AdScreens& s) {
      const bool shown = channel_pick_ && trim(s.live.get_channel_finder_text().toStdString()).empty() &&
                         !s.profiles.get_active_profile_info().kids && channels > 2;
      slots_->set_channel_ad_row(shown ? static_cast<int>(ChannelModel::kCardRow) : -1);
      return shown;
    });
  }

  // A view counted after the row builder that showed the ad has returned.
  void count_later(bool& counted, const std::optional<Ad>& pick, uint8_t placement) {
    if (counted) return;
    // The mark stays until the next pick clears it, so however often the row is built, one pick
    // gives one view.
    counted = true;
    if (!pick) return;
    // The ad travels as a copy, as the pick may have changed by the time the event loop gets here.
    QTimer::singleShot(0, [weak = weak_from_this(), ad = *pick, placement] {
      if (auto self = weak.lock()) self->record_ad_view(ad, placement);
    });
  }

  void channel_card_shown() override { count_later(channel_counted_, channel_pick_, ads::kChannel); }

  void pick_poster_ad() override {
    poster_pick_ = pick_ad(ads::kPoster);
    poster_counted_ = false;
  }

  std::optional<SponsoredPoster> sponsored_poster_card(ProfilesScreen& window, size_t titles) override {
    // The profile is tested here as well as at the pick, as it may have changed in between. Two
    // titles get no card, three do.
    if (window.get_active_profile_info().kids || !poster_pick_ || titles < 3) return std::nullopt;
    SponsoredPoster card;
    card.headline = poster_pick_->headline;
    const std::string advertiser = trimmed(poster_pick_->advertiser);
    card.caption = advertiser.empty() ? "Sponsored" : advertiser;
    card.picture_url = poster_pick_->poster.value_or("");
    card.position = 3;
    return card;
  }

  void note_sponsored_card_shown() override { count_later(poster_counted_, poster_pick_, ads::kPoster); }

  void pick_details_ad(VodScreen&, const AppStateBox& state, const std::string& title_key) override {
    // The key joins the profile and the title, as in "2|abc", so showing the same page again
    // neither picks nor counts a second time.
    const std::string key = std::to_string(state->read()->active_profile_id) + "|" + title_key;
    // An empty pick is remembered too: a title without an ad is not asked about again until the
    // key changes.
    if (details_pick_ && details_pick_->first == key) return;
    std::optional<Ad> ad = pick_ad(ads::kDetails);
    details_pick_.emplace(key, ad);
    if (slots_) slots_->set_details_ad(sponsored_slot(ad));
    if (ad) record_ad_view(*ad, ads::kDetails);
  }

  // A picture may arrive after its slot was written. Slots that still show an ad with this address
  // are built again; the test of present keeps an ad that was taken down from coming back.
  void on_ad_image_loaded(const std::string& url) {
    if (!slots_) return;
    const auto refresh = [&](const std::optional<Ad>& ad, const AdSlot& (AdSlots::*get)() const,
                             void (AdSlots::*set)(const AdSlot&)) {
      if (ad && ad->image == url && (slots_->*get)().present) (slots_->*set)(sponsored_slot(ad));
    };
    refresh(channel_pick_, &AdSlots::get_channel_ad, &AdSlots::set_channel_ad);
    if (details_pick_) refresh(details_pick_->second, &AdSlots::get_details_ad, &AdSlots::set_details_ad);
    refresh(pause_pick_, &AdSlots::get_pause_ad, &AdSlots::set_pause_ad);
    // An ad still waiting for its picture is left to tick, which finds the picture and starts the
    // countdown.
    if (video_ && video_->shown_at) refresh(video_->ad, &AdSlots::get_video_ad, &AdSlots::set_video_ad);
  }

  // --- links -------------------------------------------------------------------------------------------

  void open_ad_link(DialogsScreen& window, const std::string& which) override {
    // Holds copies, so the ad stays whole even if its pick is replaced while the link is opened.
    // An unknown name finds nothing.
    std::optional<std::pair<Ad, uint8_t>> found;
    if (which == "full" && video_) found.emplace(video_->ad, video_->placement);
    if (which == "pause" && pause_pick_) found.emplace(*pause_pick_, ads::kPause);
    if (which == "poster" && poster_pick_) found.emplace(*poster_pick_, ads::kPoster);
    if (which == "channel" && channel_pick_) found.emplace(*channel_pick_, ads::kChannel);
    if (which == "details" && details_pick_ && details_pick_->second)
      found.emplace(*details_pick_->second, ads::kDetails);
    const Clock::time_point now = monotonic_now();
    // A clock that went back counts as too soon.
    if (last_open_ && (now < *last_open_ || now - *last_open_ < kOpenDebounce)) return;
    if (!found) return;
    // Set once an ad is found but before its link is checked: a click without an ad starts no
    // wait, one on a refused link does.
    last_open_ = now;
    const Ad& ad = found->first;
    const std::string& link = ad.link_url;
    const AdLinkCheck check = check_ad_link(link);
    if (check == AdLinkCheck::Blank) return;
    // Said over a full-screen ad too: long enough to read.
    const auto cannot_open = [](DialogsScreen& w) { show_toast(w, kCannotOpen, kLongToastMs); };
    if (check == AdLinkCheck::WrongScheme) return cannot_open(window);
    show_toast(window, to_qstring("Opening " + ads::ad_link_text(ad) + " in your browser"));
    // An open counts once the browser has it, not when it was only asked.
    const auto count = [weak = weak_from_this(), ad, placement = found->second] {
      if (auto self = weak.lock()) self->client_->log_ad_open(ad, placement);
    };
    // With KR_SNAPSHOT set the link is printed instead of opened, and the opening is counted at
    // once.
    if (process_env("KR_SNAPSHOT")) {
      print_out("ads: would open " + link);
      count();
    } else if (!open_web_url(
                   link, guarded(window, [cannot_open](const ScreenSet<DialogsScreen>& s) { cannot_open(s.dialogs); }),
                   count)) {
      cannot_open(window);
    }
  }

  // --- refresh -----------------------------------------------------------------------------------------

  void start_ad_refresh() {
    // The worker holds the client strongly, as it uses it during the fetch, but the module only
    // weakly, so a fetch does not keep a stopped module alive. The module's fields are touched
    // only in the posted step, back on the UI thread.
    auto body = [client = client_, handback = main_handback(), weak = weak_from_this()] {
      client->refresh_ads();
      if (handback)
        handback->post([weak] {
          if (auto self = weak.lock()) {
            ++self->feed_fetches_;
            self->finish_refresh();
          }
        });
    };
    if (WorkerRegistry* workers = main_workers()) {
      (void)workers->start("ads refresh", std::move(body));
    } else {
      // The detached thread owns all it uses through its captures, so it may outlast this call.
      std::thread(std::move(body)).detach();
    }
  }

  void finish_refresh() {
    preload();
    pick_channel_ad_when_shown();
  }

  // Asks for the pictures ahead of time and drops the answers: only the loading matters. The loop
  // goes by the numbers of the placements, so the order of those constants decides what is
  // covered.
  void preload() {
    if (!screens_ || !pictures_) return;
    const bool kids = active_profile_is_kids();
    std::shared_ptr<ImageCache> posters = state_->read()->poster_cache;
    for (uint8_t placement = ads::kPoster; placement <= ads::kPreroll; ++placement) {
      auto ad = client_->ad_for_placement(placement, kids);
      if (!ad) continue;
      (void)pictures_->get(ad->image);
      // The poster card hands out an address and not a picture, so this one goes to the posters'
      // cache.
      if (posters && ad->poster && !trim(*ad->poster).empty()) (void)posters->get(*ad->poster);
    }
  }

  // --- full-screen ads ---------------------------------------------------------------------------------

  std::optional<std::string> video_ads_allowed(const AppStateBox& state) {
    // Gives the reference of the film or episode now playing, or nothing when ads have no place.
    // It is returned as a copy, valid after the state is let go, and serves as the key that tells
    // one title from the next.
    auto s = state->read();
    if (s->vod.other_playing || !s->vod.now_playing) return std::nullopt;
    const std::string& kind = s->vod.now_playing->kind;
    if (kind != "MOVIE" && kind != "EPISODE") return std::nullopt;
    return s->vod.now_playing->reference;
  }

  static bool still_playing(const AppStateBox& state, const std::string& key) {
    // For the resume callbacks: an ad lasts seconds, and by its end another title may be playing,
    // which a late load or unpause must not touch.
    auto s = state->read();
    return s->vod.now_playing && s->vod.now_playing->reference == key;
  }

  bool video_ad_active() override { return video_.has_value(); }

  // Replaces an ad already held along with its callback, so the callers test video_ first. The
  // tick at the end shows a picture that is already cached at once, not 200 ms later.
  void start_video_ad(Ad ad, uint8_t placement, Resume resume) {
    if (pictures_) (void)pictures_->get(ad.image);
    video_ = VideoAd{std::move(ad), monotonic_now(), std::nullopt, std::move(resume), placement};
    if (!video_timer_) {
      video_timer_ = std::make_unique<QTimer>();
      QObject::connect(video_timer_.get(), &QTimer::timeout, [weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->screens_) self->tick();
      });
    }
    video_timer_->start(kVideoTickMs);
    tick();
  }

  // Loads the title at once or, when an ad comes first, leaves the load to the callback with the
  // same address and start. A start at 59,999 ms may get an ad; one at 60,000 is loaded directly.
  void start_preroll_ad(const AppStateBox& state, Player& player, const std::string& url, int64_t start_ms) override {
    clear_pause_ad();
    const double seconds = static_cast<double>(start_ms) / 1000.0;
    const auto key = video_ads_allowed(state);
    if (key) {
      playing_key_ = *key;
      // -1 means that no position has been seen yet: the first report only sets the mark.
      position_mark_ms_ = -1;
      midroll_done_ = false;
      std::optional<Ad> ad;
      if (start_ms < kPrerollLimitMs && !video_) ad = pick_ad(ads::kPreroll);
      if (ad) {
        start_video_ad(std::move(*ad), ads::kPreroll,
                       [key = *key, url, seconds](PlayerScreen& screen, const AppStateBox& s) {
                         if (!still_playing(s, key)) return;
                         std::shared_ptr<Player> p = main_player();
                         if (!p) return;
                         start_on_demand_loading(screen, s);
                         p->load_url_at(url, seconds);
                       });
        // Comes after the ad is held, so video_ad_active already answers true while the player
        // stops.
        player.stop();
        return;
      }
    }
    player.load_url_at(url, seconds);
  }

  // The ad comes when playback runs through the half: the last mark lies before it, the new
  // position at or past it, at most 4 s on. In a title of 3,600 s the half is 1,800,000 ms: going
  // from 1,799,000 to 1,800,500 starts the ad, from 1,700,000 to 1,800,500 does not.
  void check_midroll_ad(const AppStateBox& state, Player& player, double position_s, double duration_s) override {
    const auto key = video_ads_allowed(state);
    if (!key) return;
    const int64_t position = whole_ms(position_s);
    const int64_t duration = whole_ms(duration_s);
    const bool paused = player.is_paused();
    // Another title starts over. If it is playing, the mark of -1 makes the test further down just
    // record the position.
    if (playing_key_ != *key) {
      playing_key_ = *key;
      position_mark_ms_ = -1;
      midroll_done_ = false;
      if (paused) {
        position_mark_ms_ = position;
        return;
      }
    } else if (paused || midroll_done_) {
      // The mark follows even while paused, so a jump over the half made during a pause brings no
      // ad on resuming.
      position_mark_ms_ = position;
      return;
    }
    const int64_t half = duration / 2;
    if (duration < kMidrollMinimumMs || position_mark_ms_ < 0 || position < half || position_mark_ms_ >= half) {
      position_mark_ms_ = position;
      return;
    }
    const int64_t step = position - position_mark_ms_;
    position_mark_ms_ = position;
    // A jump leaves midroll_done_ unset: going back and playing through the half can still bring
    // the ad.
    if (step > kMidrollStepMs) return;
    // Set before the pick, so the one chance is spent even if there is no ad to show or another
    // one is up.
    midroll_done_ = true;
    if (video_) return;
    std::optional<Ad> ad = pick_ad(ads::kMidroll);
    if (!ad) return;
    start_video_ad(std::move(*ad), ads::kMidroll, [key = *key](PlayerScreen&, const AppStateBox& s) {
      if (!still_playing(s, key)) return;
      if (std::shared_ptr<Player> p = main_player()) p->set_pause(false);
    });
    // Paused and not stopped, so the player keeps its place and the callback only has to unpause.
    player.set_pause(true);
  }

  // True means that an ad has taken over and its callback will stop the film; on false nothing was
  // started.
  bool start_postroll_ad(const AppStateBox& state) override {
    clear_pause_ad();
    if (!video_ads_allowed(state) || video_) return false;
    std::optional<Ad> ad = pick_ad(ads::kPostroll);
    if (!ad) return false;
    // The film has ended under the ad: it stops as with the player's own Stop.
    start_video_ad(std::move(*ad), ads::kPostroll, [stop = film_.stop_on_demand](PlayerScreen&, const AppStateBox&) {
      if (main_player() && stop) stop();
    });
    return true;
  }

  void tick() {
    if (!video_) return skip_video_ad();
    const Clock::time_point now = monotonic_now();
    // Until the picture is there, each tick asks the cache again. After 4 s the ad is skipped
    // without a view, and the callback runs as after a shown one.
    if (!video_->shown_at) {
      std::optional<QImage> picture = pictures_ ? pictures_->get(video_->ad.image) : std::nullopt;
      if (!picture) {
        if (now - video_->pending_since >= kPictureWait) skip_video_ad();
        return;
      }
      video_->shown_at = now;
      // Copies, as the calls below reach outside the module and should not depend on video_
      // staying as it is.
      const Ad ad = video_->ad;
      const uint8_t placement = video_->placement;
      if (slots_) {
        slots_->set_video_ad(sponsored_slot(ad));
        slots_->set_video_ad_seconds(countdown_seconds(ad));
      }
      clear_pause_ad();
      screens_.run([](const AdScreens& s) { s.player.set_sound_picture_open(false); });
      // The view is counted here, when the ad goes on screen, and not at the pick.
      record_ad_view(ad, placement);
      return;
    }
    const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *video_->shown_at).count();
    const int64_t limit = int64_t{countdown_seconds(video_->ad)} * 1000;
    if (elapsed >= limit) return skip_video_ad();
    // Rounded up, so 0 is not shown while the ad still runs: with a limit of 5,000 ms and 4,200
    // elapsed, 1,799 / 1000 gives 1.
    const int left = static_cast<int>((limit - elapsed + 999) / 1000);
    if (slots_ && slots_->get_video_ad_seconds() != left) slots_->set_video_ad_seconds(left);
  }

  void skip_video_ad() {
    if (video_timer_) video_timer_->stop();
    Resume resume;
    // The callback is moved out and video_ emptied before it runs, so what it calls finds no ad
    // active and may start another.
    if (video_) resume = std::move(video_->resume);
    video_.reset();
    if (slots_) {
      slots_->set_video_ad(AdSlot{});
      slots_->set_video_ad_seconds(0);
    }
    screens_.run([&](const AdScreens& s) {
      s.window.focus_key_handler();
      if (resume) resume(s.player, state_);
    });
  }

  // Leaving during the ad leaves the film with it, as Escape leaves the player.
  void leave_video_ad() {
    if (!video_) return;
    // Without a stop hook the ad is only cancelled, and the film held behind it is not resumed.
    if (film_.stop_on_demand) return film_.stop_on_demand();
    cancel_video_ad();
  }

  // Unlike a skip this drops the callback, so playback is not carried on. It also forgets the
  // title, so the next position report starts its midroll state afresh.
  void cancel_video_ad() override {
    clear_pause_ad();
    playing_key_.clear();
    position_mark_ms_ = 0;
    midroll_done_ = false;
    if (video_timer_) video_timer_->stop();
    const bool held = video_.has_value();
    video_.reset();
    if (held && slots_) {
      slots_->set_video_ad(AdSlot{});
      slots_->set_video_ad_seconds(0);
    }
  }

  // The next report then only sets the mark, so a jump is not measured against the position before
  // it.
  void clear_ads_position_mark() override { position_mark_ms_ = -1; }

  // --- pause ad ----------------------------------------------------------------------------------------

  void show_pause_ad(bool paused) override {
    // A pause only starts the 2-s timer; playing on before it fires stops it again through
    // clear_pause_ad.
    if (!paused) return clear_pause_ad();
    if (!video_ads_allowed(state_) || video_) return;
    if (!pause_timer_) {
      pause_timer_ = std::make_unique<QTimer>();
      pause_timer_->setSingleShot(true);
      QObject::connect(pause_timer_.get(), &QTimer::timeout, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->pause_ad_check();
      });
    }
    pause_timer_->start(kPauseDelayMs);
  }

  void pause_ad_check() {
    screens_.run([this](const AdScreens& s) {
      PlayerScreen& w = s.player;
      // Tested again as things may have changed since the timer was started: the film must still
      // be paused in full screen, with no other ad and the sound and picture panel closed.
      if (!w.get_vod_mode() || !w.get_vod_paused() || !w.get_fullscreen_mode()) return;
      if (video_ || !video_ads_allowed(state_) || w.get_sound_picture_open()) return;
      std::optional<Ad> ad = pick_ad(ads::kPause);
      if (!ad) return;
      // Kept so that the ad's link can be opened and a late picture can find its slot.
      pause_pick_ = ad;
      if (slots_) slots_->set_pause_ad(sponsored_slot(ad));
      record_ad_view(*ad, ads::kPause);
    });
  }

  void clear_pause_ad() {
    // Stopping the timer also calls off an ad that was still to come.
    if (pause_timer_) pause_timer_->stop();
    pause_pick_.reset();
    if (slots_ && slots_->get_pause_ad().present) slots_->set_pause_ad(AdSlot{});
  }

  // --- scripted steps ----------------------------------------------------------------------------------

  void run_step(const std::string& text) {
    // Splits at the first colon: "open:pause" gives open and pause, while "state" has no colon and
    // an empty value.
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (name == "at") {
      double seconds = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // The whole value must be a number: "12x" and an empty value both go to 0.
      if (ec != std::errc() || end != value.data() + value.size()) seconds = 0;
      if (std::shared_ptr<Player> p = main_player()) p->set_string_property("time-pos", shortest(seconds));
      clear_ads_position_mark();
    } else if (name == "skip") {
      if (slots_) slots_->invoke_skip_video_ad();
    } else if (name == "open") {
      if (slots_) slots_->invoke_open_ad_link(to_qstring(value));
    } else if (name == "live") {
      pick_channel_ad();
    } else if (name == "state") {
      print_out(state_line());
    } else if (name == "vpause") {
      if (screens_ && film_.toggle_pause) film_.toggle_pause();
    } else {
      print_err("KR_TEST_STEPS: unknown ads step " + text);
    }
  }

  // Poster and channel are told by the id of their pick, the other three by the headline in their
  // slot, which is empty until the ad shows. The last part reads like "ref@1799000 done".
  std::string state_line() {
    const auto id = [](const std::optional<Ad>& ad) {
      return debug_optional(ad ? std::optional<std::string>(ad->id) : std::nullopt);
    };
    const auto headline = [](const AdSlot& slot) {
      return debug_optional(slot.present ? std::optional<std::string>(slot.headline.toStdString()) : std::nullopt);
    };
    AdSlot none;
    const AdSlots* s = slots_.data();
    std::string middle = playing_key_ + "@" + std::to_string(position_mark_ms_) + (midroll_done_ ? " done" : "");
    return std::string("ads: enabled=") + (client_->ads_enabled() ? "true" : "false") + " poster=" + id(poster_pick_) +
           " channel=" + id(channel_pick_) + " channel-row=" + std::to_string(s ? s->get_channel_ad_row() : -1) +
           " details=" + headline(s ? s->get_details_ad() : none) + " pause=" + headline(s ? s->get_pause_ad() : none) +
           " full=" + headline(s ? s->get_video_ad() : none) +
           " left=" + std::to_string(s ? s->get_video_ad_seconds() : 0) + " busy=" + (video_ ? "true" : "false") +
           " middle=" + middle;
  }

  void stop() {
    if (pictures_) pictures_->close();
    // Destroying a QTimer stops it, so no tick or refresh starts after this, even if someone still
    // holds the module.
    feed_timer_.reset();
    video_timer_.reset();
    pause_timer_.reset();
  }

 private:
  Clock::time_point monotonic_now() const { return clock_ ? clock_() : Clock::now(); }

  WeakScreens<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, ProfilesScreen> screens_;
  // Turns null when the slots object is destroyed.
  QPointer<AdSlots> slots_;
  AppStateBox state_;
  std::shared_ptr<ads::AdsClient> client_;
  std::shared_ptr<ImageCache> pictures_;
  AdsClock clock_;
  AdsFilmHooks film_;

  // The title that the mark and midroll_done_ belong to.
  std::string playing_key_;
  int64_t position_mark_ms_ = 0;
  bool midroll_done_ = false;
  std::optional<Ad> channel_pick_;
  std::optional<Ad> poster_pick_;
  // The outer optional is empty before the first pick, the inner one when that key had no ad.
  std::optional<std::pair<std::string, std::optional<Ad>>> details_pick_;
  std::optional<Ad> pause_pick_;
  // Set while the ad waits for its picture as well, not only while it is on screen.
  std::optional<VideoAd> video_;
  std::optional<Clock::time_point> last_open_;
  std::unique_ptr<QTimer> pause_timer_;
  std::unique_ptr<QTimer> video_timer_;
  std::unique_ptr<QTimer> feed_timer_;
  bool channel_counted_ = false;
  bool poster_counted_ = false;
  uint64_t feed_fetches_ = 0;
};

AdLinkCheck check_ad_link(std::string_view link) {
  if (trim(link).empty()) return AdLinkCheck::Blank;
  if (!link.starts_with("https://") && !link.starts_with("http://")) return AdLinkCheck::WrongScheme;
  return AdLinkCheck::Open;
}

void install_ads_ui(const AdScreens& screens, AdSlots& ad_slots, const AppStateBox& state, AdsState& ads,
                    std::shared_ptr<ads::AdsClient> client, std::shared_ptr<ImageCache> pictures, bool refresh,
                    AdsClock clock) {
  // Comes first, as it clears the ad hooks; later it would take out the new module's.
  stop_ads_ui(ads);
  auto module =
      std::make_shared<AdsModule>(screens, ad_slots, state, std::move(client), pictures, std::move(clock), ads.film);
  if (refresh && module->client().ads_enabled()) module->start_refresh_timer();
  ads.running = module;
  if (pictures) {
    // Weak, as the module owns the cache: a strong pointer here would make a ring that keeps both
    // alive.
    pictures->on_image_loaded([weak = std::weak_ptr<AdsModule>(module)](const std::string& url) {
      if (auto self = weak.lock()) self->on_ad_image_loaded(url);
    });
  }
  module->install_handlers();
  install_ad_hooks(module);
}

void start_ads_ui(const AdScreens& screens, AdSlots& ad_slots, const AppStateBox& state, AdsState& ads,
                  const std::filesystem::path& data_folder) {
  auto client = std::make_shared<ads::AdsClient>(ads::ads_config_from_env(), data_folder, ads::random_seed());
  // With ads off nothing runs: no picture cache, no loader threads, no folder.
  std::shared_ptr<ImageCache> pictures;
  std::shared_ptr<HandBack> handback = main_handback();
  // Without a cache a full-screen ad gets no picture, so it is skipped after its 4-s wait.
  if (WorkerRegistry* workers = main_workers(); client->ads_enabled() && workers && handback)
    pictures = start_image_cache(cache_root() / "ads", 1280, 720, http_image_fetch(), handback, *workers);
  install_ads_ui(screens, ad_slots, state, ads, std::move(client), std::move(pictures));
}

void stop_ads_ui(AdsState& ads) {
  if (auto& module = ads.running) {
    // Timers and pictures are shut down explicitly, as the module itself may live on until its
    // last holder, such as the hooks, lets go.
    module->stop();
    module.reset();
    install_ad_hooks(nullptr);
  }
}

void run_ads_step(const AdsState& ads, const std::string& text) {
  // The copied pointer keeps the module alive to the end of the step, even if the step stops the
  // ads.
  if (auto module = ads.running) return module->run_step(text);
  // Without a module the state step still prints a line of the usual form; other steps pass
  // silently.
  if (text.substr(0, text.find(':')) == "state")
    print_out(
        "ads: enabled=false poster=None channel=None "
        "channel-row=-1 details=None pause=None full=None "
        "left=0 busy=false middle=");
}

uint64_t ads_feed_fetches(const AdsState& ads) { return ads.running ? ads.running->feed_fetches() : 0; }

// Empty without a module, where the state step prints its fixed line.
std::string ads_state_line(const AdsState& ads) {
  auto module = ads.running;
  return module ? module->state_line() : std::string();
}

void tick_ad_overlay(const AdsState& ads) {
  if (auto module = ads.running) module->tick();
}

void run_pause_ad_check(const AdsState& ads) {
  if (auto module = ads.running) module->pause_ad_check();
}

void preload_ad_images(const AdsState& ads) {
  if (auto module = ads.running) module->finish_refresh();
}

}  // namespace kr
