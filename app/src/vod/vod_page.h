#pragma once
// The films and series page: its categories, the poster grid, the selected title's details, seasons and
// episodes. UI thread only; each operation borrows the application state for its own steps and releases it
// before it calls another.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component_records.h"
#include "spine/app_state.h"
#include "spine/vod_state.h"

namespace kr {

class ProfilesScreen;
class VodScreen;

// Called whenever the page "films" (false) or "series" (true) is shown: the same page keeps its category,
// find text and selection, the other kind starts afresh.
void switch_vod_kind(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state, bool series);
// Empties the page for another profile (nothing may play on demand by then): the next showing builds it
// afresh. Only the column count, which the window reports on change alone, is kept.
void clear_vod_page(const AppStateBox& state);
void build_vod_categories(VodScreen& window, const AppStateBox& state);
void set_vod_category(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state, int32_t index);
void set_vod_filter(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                    const std::string& text);
void set_vod_columns(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state, int32_t columns);

struct PosterPick {
  bool sponsored = false;
  size_t index = 0;  // the title index when not the sponsored card; not range-checked
};
PosterPick resolve_poster_index(const VodPageState& page, int32_t row, int32_t column);

// Rebuilds the grid of the current kind, category and find text. A find text is matched on a worker: the
// grid keeps its rows until the answer, and an answer overtaken by a newer fill is dropped.
void fill_poster_grid(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state);
// The grid's rows once its ids are known (the end of fill_poster_grid).
void apply_poster_grid(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                       std::vector<int64_t> ids, bool query_failed);

void select_vod_title(VodScreen& window, const AppStateBox& state, size_t index);
void show_vod_details(VodScreen& window, const AppStateBox& state);
// The status line alone, again, while the film whose download it follows is the one shown.
void show_film_download_line(VodScreen& window, const AppStateBox& state);
void set_vod_season(VodScreen& window, const AppStateBox& state, int32_t index);
void store_vod_episodes(VodPageState& page, Db& db, int64_t profile_id, std::vector<Episode> episodes);
void apply_loaded_episodes(VodScreen& window, const AppStateBox& state, const std::string& series_reference,
                           const std::string& message);

// The selected title, when the selection names a title of the grid.
std::optional<VodItem> selected_vod_item(const VodPageState& page);

// The episode a series' "Play" starts and where: the latest watched one resumed, the one after a finished
// one, else the first from 0. None without episodes.
std::pair<std::optional<size_t>, int64_t> choose_episode_to_play(Db& db, int64_t profile_id,
                                                                 const std::vector<Episode>& episodes);
// The episode rows of one season; the playing episode is marked current.
std::vector<EpisodeRow> build_episode_rows(Db& db, int64_t profile_id, const std::vector<Episode>& episodes,
                                           std::optional<uint32_t> season,
                                           const std::optional<std::string>& playing_reference);

}  // namespace kr
