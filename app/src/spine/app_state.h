#pragma once
// The one record of application state on the UI thread. Worker threads never see it: they get copies
// (the database path) and handles and hand results back through the UI event loop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/guide.h"
#include "db/lists.h"
#include "providers/reach.h"
#include "spine/borrow_cell.h"
#include "spine/channel_views.h"
#include "spine/vod_state.h"

namespace kr {

class ChannelModel;
class GuideModel;
class ImageCache;

// The download that runs now: the counters and the stop flag its worker shares with the UI thread.
struct ActiveDownload {
  int64_t id = 0;
  std::shared_ptr<std::atomic<uint64_t>> bytes = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<std::atomic<uint64_t>> total = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> deleted = std::make_shared<std::atomic<bool>>(false);
};

struct AppState {
  // Connections, files and caches.
  Db db;
  std::shared_ptr<Db> rows_db;  // shared with the row models
  std::filesystem::path db_path;
  std::shared_ptr<ImageCache> logo_cache;
  std::shared_ptr<ImageCache> poster_cache;
  std::shared_ptr<ImageCache> backdrop_cache;
  // Sessions with providers made this run (a portal's handshake), by playlist.
  std::map<int64_t, ProviderSessionPtr> provider_sessions;

  // Channel list and playback.
  SharedChannels channels_shown = std::make_shared<const ChannelList>();
  SharedChannelIndex channel_index;
  std::vector<ChannelListView> group_views;
  std::string find_text;
  uint32_t selected_group_row = 0;
  std::optional<uint32_t> current_index;
  std::optional<Channel> current_channel;
  // Stays here though only the live module reads it: every tune writes it, and tuning's many callers carry
  // no module state.
  std::optional<Channel> previous_channel_record;
  // The channel whose past plays from its archive: "Back to live" tunes it, not the one tuned before.
  std::optional<Channel> archive_channel;
  std::optional<std::string> status_text;
  std::optional<std::chrono::steady_clock::time_point> paused_at;
  double behind_live_seconds = 0.0;
  int64_t unlocked_until_ms = 0;
  bool fullscreen = false;
  std::shared_ptr<ChannelModel> channel_model;
  std::shared_ptr<GuideModel> guide_model;
  int64_t guide_start_ms = 0;
  int64_t active_profile_id = 1;

  std::optional<std::pair<Channel, Programme>> pending_catchup;
  // Raised by every play of the main player that waits for a link: a link a later play overtook is dropped.
  uint64_t main_play_request = 0;
  std::deque<Reminder> reminder_queue;

  VodPageState vod;
  // The download that runs now; shutdown stops it with the recorders.
  std::optional<ActiveDownload> active_download;
};

using AppStateBox = SharedCell<AppState>;

// The guide window's first start: now floored to 30 minutes (also before 1970), less 30 minutes.
int64_t initial_guide_start_ms(int64_t now_unix_ms);

}  // namespace kr
