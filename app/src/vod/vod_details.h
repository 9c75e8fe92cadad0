#pragma once
// What the details panel of the films and series page shows of the selected title, built from what was read
// for it (the provider's details, the library's marks and positions, the pictures found in the caches).
// Pure: no window, no library, no state.

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "db/playlists.h"
#include "spine/vod_state.h"
#include "ui_records.h"
#include "vod/vod_workers.h"

namespace kr {

struct VodDetailInputs {
  VodItem item;
  // The provider's details: absent while never asked in this run, an empty entry when it gave none.
  std::optional<VodInfoEntry> entry;
  bool details_asked = false;  // a request for them is out
  size_t season_count = 0;
  bool following = false;
  bool in_my_list = false;
  std::optional<QImage> poster;    // the title's poster, when the cache holds it
  std::optional<QImage> backdrop;  // the details' backdrop, when the cache holds it
  // A series' "Play": the episode it starts and where (none without episodes).
  const Episode* next_episode = nullptr;
  int64_t next_position_ms = 0;
  // A film's saved position, when there is one past the start.
  std::optional<int64_t> saved_position_ms;
};

struct VodDetailView {
  QString selected_key;
  QString title;
  QString meta;
  QString facts;
  VodDetailRecord record;
  QString trailer_key;
  bool is_series = false;
  bool following = false;
  bool in_my_list = false;
  std::optional<QImage> poster;
  QString play_label;
  bool can_start_over = false;
};

VodDetailView vod_detail_view(const VodDetailInputs& in);

// Where a selected series' episodes come from when the library has none: its portal, or its Xtream
// account once the password is known (the status line says what is awaited).
enum class EpisodeSource { None, Library, Portal, WaitingForKeyring, PasswordMissing, Provider };
// `stored`: the library holds episodes of it; `keyring_waiting`: its password is still being read.
EpisodeSource episode_source(const VodItem& item, const Playlist* playlist, bool stored, bool keyring_waiting,
                             bool has_password);

// The provider request for a title's details, when its playlist or its links give an account: a film by its
// Xtream id (from the account, else from its own link), a series by its Xtream id, else by category and name
// through the account of its first stored episode's link.
std::optional<DetailsRequest> details_request_for(const VodItem& item, const Playlist& playlist,
                                                  const std::optional<std::string>& password,
                                                  const std::optional<std::string>& first_episode_url);

}  // namespace kr
