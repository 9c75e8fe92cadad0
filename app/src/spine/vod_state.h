#pragma once
// The films and series pages' state, kept in the application state on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/vod.h"

namespace kr {

class PosterRows;

// A title of the grid or of "More like this": a film (with its stream reference) or a series.
struct VodItem {
  VodTitle title;
  bool series = false;
  std::string reference() const { return std::to_string(title.playlist_id) + ":" + title.source_key; }
  bool operator==(const VodItem&) const = default;
};

// What is handed to the stream resolution to play a film or an episode.
struct VodPlayRequest {
  std::string title;
  std::string kind;  // "MOVIE" or "EPISODE"
  std::string reference;
  std::optional<std::string> series;  // an episode's series reference
  int64_t position_ms = 0;
};

// A downloaded full-size poster.
struct PosterBytes {
  std::string bytes;
  std::string extension;  // "jpg", "png", "gif" or "webp"
  std::optional<std::pair<uint32_t, uint32_t>> size;
};

struct PendingPoster {
  std::string reference;
  std::optional<PosterBytes> poster;
};

struct VodCategoryEntry {
  VodView view;
  std::string label;
  std::string count_text;
};

struct VodPageState {
  bool series = false;  // the kind the state belongs to
  std::vector<VodCategoryEntry> categories;
  uint32_t category_index = 0;
  uint32_t columns = 0;  // 0 counts as 1
  std::string filter;
  // The grid: its titles are read through the model, which holds the ordered row ids.
  std::shared_ptr<PosterRows> rows;
  std::optional<size_t> selection;
  std::vector<Episode> episodes;
  std::vector<uint32_t> seasons;
  uint32_t season_choice = 0;
  std::vector<VodItem> similar;
  std::optional<VodPlayRequest> now_playing;
  int64_t progress_stamp_ms = 0;
  bool other_playing = false;
  // The end of the item counts once, after a tick saw it playing.
  bool end_armed = false;
  // A tick saw the item's picture or position since it was loaded: an idle engine after that is its end,
  // before it a failed start.
  bool started = false;
  // A film or episode ended with a live channel still picked: live TV plays it again when it is shown.
  bool live_to_resume = false;
  // The title (a film, or an episode's series) whose Play waits for the system keyring: its page says so
  // until the keyring has answered.
  std::optional<std::string> play_waiting_for;
  // The play request of that Play; a page asked for meanwhile drops it, so the film never takes the screen
  // over what the person went on to.
  std::optional<uint64_t> play_waiting_request;
  // The film whose Download was asked on its page, and what its page says of it: why it was not queued, or
  // the state of the download it queued, which the downloads module keeps up to date.
  struct DownloadSaid {
    std::string reference;
    std::string text;
    std::optional<int64_t> download;
    std::string label;  // the Download button's word for that download; empty: "Download"
  };
  std::optional<DownloadSaid> download_said;
  std::optional<PendingPoster> pending_poster;
  std::set<std::string> details_loading;
  // A grid query that runs on a worker: its number, and the title to select when it answers.
  uint64_t grid_request = 0;
  std::optional<std::string> select_when_loaded;
};

}  // namespace kr
