/*
 * Drives the films and series page from the shared state. A change of kind, category, find text or
 * column count is stored in the page and leads to a numbered grid query, run here or on a worker,
 * whose ids become a new PosterRows model. Selecting a title loads its stored episodes or starts
 * workers for them and for the provider's details, and the details panel is then rebuilt from the
 * library and the caches. Functions that take the state box borrow it themselves, so callers end
 * their own borrow first.
 */
#include "vod/vod_page.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/settings_table.h"
#include "images/logos.h"
#include "jobs/playlist_job.h"
#include "list_records.h"
#include "live/stream_resolution.h"
#include "playback/ad_hooks.h"
#include "playback/status_text.h"
#include "profiles_screen.h"
#include "providers/provider.h"
#include "record_model.h"
#include "screen_set.h"
#include "spine/event_actions.h"
#include "spine/handback.h"
#include "spine/password_store.h"
#include "spine/qt_text.h"
#include "spine/worker_slots.h"
#include "vod/poster_rows.h"
#include "vod/vod_details.h"
#include "vod/vod_texts.h"
#include "vod/vod_workers.h"
#include "vod_screen.h"

namespace kr {

namespace {

constexpr const char* kLoadingEpisodes = "Loading episodes…";
constexpr const char* kPasswordMissingText = "The password for this playlist is missing: Settings › Playlists";
constexpr size_t kSimilarShown = 12;

// Each call makes a new model, so a list on the screen is replaced whole and not patched row by
// row.
template <class Record>
std::shared_ptr<QAbstractItemModel> model_of(std::vector<Record> rows) {
  return std::make_shared<RecordListModel<Record>>(std::move(rows));
}

VodKind kind_of(bool series) { return series ? VodKind::Series : VodKind::Movie; }

std::string all_label(bool series) { return series ? "All series" : "All films"; }

std::string view_label(const VodView& view, bool series) {
  switch (view.kind) {
    case VodView::Kind::ContinueWatching:
      return "Continue watching";
    case VodView::Kind::RecentlyAdded:
      return "Recently added";
    case VodView::Kind::MyList:
      return "My list";
    case VodView::Kind::All:
      return all_label(series);
    case VodView::Kind::Category:
      return view.category;
  }
  return {};
}

VodView current_view(const VodPageState& page) {
  // An index past the list, or a list not built yet, falls back to the view of all titles.
  return page.category_index < page.categories.size() ? page.categories[page.category_index].view : VodView::all();
}

std::optional<std::string> find_text_of(const VodPageState& page) {
  // Text of spaces alone counts as no find text, so the plain category is shown.
  std::string text = trimmed(page.filter);
  if (text.empty()) return std::nullopt;
  return text;
}

// None means either that the id is unknown or that the playlists could not be read; callers treat
// both as no playlist.
std::optional<Playlist> playlist_of(Db& db, int64_t id) {
  auto playlists = list_playlists(db);
  if (!playlists) return std::nullopt;
  for (Playlist& p : *playlists)
    if (p.id == id) return std::move(p);
  return std::nullopt;
}

std::vector<VodItem> query_items(Db& db, bool series, const VodView& view, std::optional<std::string_view> search,
                                 int64_t profile, std::optional<uint32_t> limit) {
  std::vector<VodItem> out;
  auto rows = query_vod_titles(db, kind_of(series), view, search, profile, limit);
  // A failed query looks the same to the caller as one that found nothing.
  if (!rows) return out;
  for (VodTitle& t : *rows) out.push_back({std::move(t), series});
  return out;
}

void write_category_rows(VodScreen& window, const std::vector<VodCategoryEntry>& categories, uint32_t index) {
  std::vector<ListEntryData> rows;
  // The empty list is a case of its own because size() - 1 would wrap round to the largest size_t.
  const size_t selected = categories.empty() ? 0 : std::min<size_t>(index, categories.size() - 1);
  for (size_t i = 0; i < categories.size(); ++i)
    rows.push_back({to_qstring(categories[i].count_text), to_qstring(categories[i].label), i == selected});
  window.set_vod_category_rows(model_of(std::move(rows)));
}

// The grid query of a find text, on a worker with its own connection.
bool start_grid_query(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state, uint64_t number,
                      bool series, VodView view, std::string search, int64_t profile, std::filesystem::path db_path) {
  // Without a hand-back or a worker registry this returns false, and fill_poster_grid runs the
  // query itself.
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return false;
  // Weak references only: a query still running must not keep the screens or the state alive.
  const WeakScreens weak(ScreenSet<VodScreen, ProfilesScreen>(vod_screen, profiles_screen));
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  // Captured by value, because the caller's locals have gone by the time the worker uses them.
  return workers->start("vod grid", [=] {
    std::vector<int64_t> ids;
    // Starts as failed, so neither a database that does not open nor a failed query needs a branch
    // of its own.
    bool failed = true;
    if (auto db = open_database(db_path)) {
      if (auto found = query_vod_ids(*db, kind_of(series), view, search, profile)) {
        ids = std::move(*found);
        failed = false;
      }
    }
    handback->post([weak, weak_state, number, ids = std::move(ids), failed]() mutable {
      auto st = weak_state.lock();
      if (!st) return;
      weak.run([&](const auto& s) {
        // If query 7 is still running when another keystroke makes the number 8, the answer to 7
        // is dropped here. The read borrow ends with this condition, which leaves
        // apply_poster_grid free to take its write borrow.
        if (st->read()->vod.grid_request != number) return;
        apply_poster_grid(s.vod, s.profiles, st, std::move(ids), failed);
      });
    });
  });
}

// Starts the page afresh for one kind. The column count belongs to the window and the marks of
// requests under way to their workers, so both outlive the switch; categories, filter, selection
// and episodes do not.
void reset_page(VodPageState& page, bool series) {
  const uint32_t columns = page.columns;
  // What plays keeps playing across a page switch.
  auto now_playing = std::move(page.now_playing);
  const int64_t stamp = page.progress_stamp_ms;
  const bool other = page.other_playing;
  auto loading = std::move(page.details_loading);
  const uint64_t request = page.grid_request;
  page = VodPageState{};
  page.series = series;
  page.columns = columns;
  page.now_playing = std::move(now_playing);
  page.progress_stamp_ms = stamp;
  page.other_playing = other;
  page.details_loading = std::move(loading);
  // The raised number makes an answer for the kind just left stale, so its ids never reach the new
  // kind's grid.
  page.grid_request = request + 1;
}

}  // namespace

// The index is resolved through the grid's model, which may read a page of records from the
// library. None also covers a title whose row has gone or could not be read.
std::optional<VodItem> selected_vod_item(const VodPageState& page) {
  if (!page.selection || !page.rows) return std::nullopt;
  return page.rows->item(*page.selection);
}

void switch_vod_kind(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state, bool series) {
  std::string filter;
  {
    auto s = state->write();
    // Coming back to the kind already shown keeps its filter, category and selection. An empty
    // category list means the page was never built or has been cleared, so it starts afresh even
    // for the same kind.
    if (series != s->vod.series || s->vod.categories.empty()) reset_page(s->vod, series);
    filter = s->vod.filter;
  }
  // One find box serves both kinds: it shows the text the grid is filtered by.
  vod_screen.set_vod_filter_text(to_qstring(filter));
  vod_screen.set_vod_page_kind(series ? QStringLiteral("series") : QStringLiteral("films"));
  ad_hooks().pick_poster_ad();
  // Categories come before the grid, because the grid's query takes its view from them, and the
  // details come last, because they resolve the selection through the grid's model.
  build_vod_categories(vod_screen, state);
  fill_poster_grid(vod_screen, profiles_screen, state);
  show_vod_details(vod_screen, state);
}

// Goes further than reset_page: what plays is forgotten too. The category list is left empty,
// which makes the next switch_vod_kind rebuild the page.
void clear_vod_page(const AppStateBox& state) {
  auto s = state->write();
  VodPageState& page = s->vod;
  const uint32_t columns = page.columns;
  // The counter keeps growing, so a grid answer still on its way for the old profile is dropped.
  const uint64_t request = page.grid_request;
  auto loading = std::move(page.details_loading);
  page = VodPageState{};
  page.columns = columns;
  page.grid_request = request + 1;
  page.details_loading = std::move(loading);
}

void build_vod_categories(VodScreen& window, const AppStateBox& state) {
  auto s = state->write();
  VodPageState& page = s->vod;
  auto provider = list_vod_categories(s->db, page.series, s->active_profile_id);
  // When the categories cannot be read, the four fixed views below are still offered.
  std::vector<VodCategory> found = provider ? std::move(*provider) : std::vector<VodCategory>{};
  // The count beside the view of all titles is the sum of the category counts: 120 and 30 make
  // 150.
  uint64_t total = 0;
  for (const VodCategory& c : found) total += c.count;
  // The order of the first two matters: the starting choice below refers to them as 0 and 1.
  std::vector<VodCategoryEntry> categories = {
      {VodView::continue_watching(), "Continue watching", ""},
      {VodView::recently_added(), "Recently added", ""},
      {VodView::my_list(), "My list", ""},
      {VodView::all(), all_label(page.series), jobs::format_count(total)},
  };
  for (VodCategory& c : found)
    categories.push_back({VodView::of_category(c.name), c.name, jobs::format_count(c.count)});

  // The starting category is chosen on the first build only: Continue watching when it has titles,
  // otherwise Recently added. Later builds keep the index, so fresh counts do not move the user
  // elsewhere. A failed probe counts as nothing to continue.
  if (page.categories.empty()) {
    auto probe =
        query_vod_ids(s->db, kind_of(page.series), VodView::continue_watching(), std::nullopt, s->active_profile_id);
    page.category_index = probe && !probe->empty() ? 0 : 1;
  }
  page.categories = std::move(categories);
  write_category_rows(window, page.categories, page.category_index);
}

void set_vod_category(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state, int32_t index) {
  bool built = false;
  {
    auto s = state->write();
    s->vod.category_index = static_cast<uint32_t>(index);
    // A click only moves the mark: the counts are read again when the library changes.
    built = !s->vod.categories.empty();
    if (built) write_category_rows(vod_screen, s->vod.categories, s->vod.category_index);
  }
  // Runs after the block because it takes a write borrow of its own.
  if (!built) build_vod_categories(vod_screen, state);
  fill_poster_grid(vod_screen, profiles_screen, state);
}

void set_vod_filter(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                    const std::string& text) {
  // Stored as typed, with its spaces, so the find box can show it unchanged; find_text_of trims it
  // for the query. The borrow ends with this statement, before the grid is filled.
  state->write()->vod.filter = text;
  fill_poster_grid(vod_screen, profiles_screen, state);
}

void set_vod_columns(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                     int32_t columns) {
  // Zero or a negative count, as a view without a width might report, becomes one column.
  const uint32_t n = columns <= 0 ? 1u : static_cast<uint32_t>(columns);
  {
    auto s = state->write();
    // An unchanged count stops here, so repeated reports do not query again and replace the model.
    if (n == s->vod.columns) return;
    s->vod.columns = n;
    // Before the page is built the count is only remembered; the first fill uses it.
    if (s->vod.categories.empty()) return;
  }
  // A model's column count is fixed when it is made, so a new count needs a new model.
  fill_poster_grid(vod_screen, profiles_screen, state);
}

// Turns a clicked cell into the sponsored card (first value true) or a title index, the reverse of
// the shift in PosterRows. With 5 columns and the card at 4, row 0 column 4 is the card and row 1
// column 2 is position 7, title 6. The index is not checked against the end of the grid;
// PosterRows::item answers none for one past it.
PosterPick resolve_poster_index(const VodPageState& page, int32_t row, int32_t column) {
  const uint64_t c = page.columns == 0 ? 1 : page.columns;
  const uint64_t flat = static_cast<uint64_t>(std::max(row, 0)) * c + static_cast<uint64_t>(std::max(column, 0));
  if (page.rows && page.rows->sponsored()) {
    const size_t p = page.rows->sponsored()->position;
    if (flat == p) return {true, 0};
    if (flat > p) return {false, static_cast<size_t>(flat - 1)};
  }
  return {false, static_cast<size_t>(flat)};
}

// Copies what the query needs under one short borrow, then runs it. Only a find text goes to a
// worker; a plain view is read here, so its grid is in place when this returns.
void fill_poster_grid(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state) {
  bool series = false;
  VodView view;
  std::optional<std::string> search;
  int64_t profile = 0;
  uint64_t number = 0;
  std::filesystem::path db_path;
  {
    auto s = state->write();
    series = s->vod.series;
    view = current_view(s->vod);
    search = find_text_of(s->vod);
    profile = s->active_profile_id;
    // Each fill takes a new number, also when it queries here, so a find answer still on its way
    // cannot replace this newer grid.
    number = ++s->vod.grid_request;
    db_path = s->db_path;
  }
  // When the worker cannot be started, the condition is false and the search runs below like any
  // other query.
  if (search && !db_path.empty() &&
      start_grid_query(vod_screen, profiles_screen, state, number, series, view, *search, profile, db_path))
    return;
  std::vector<int64_t> ids;
  bool failed = false;
  {
    auto s = state->write();
    auto found = query_vod_ids(s->db, kind_of(series), view, search, profile);
    failed = !found;
    if (found) ids = std::move(*found);
  }
  apply_poster_grid(vod_screen, profiles_screen, state, std::move(ids), failed);
}

// Puts a list of ids on the screen as a new grid model, carrying the selection over by title. It
// is the common end of the direct query and the worker's answer, and takes the view and find text
// from the page as it is now.
void apply_poster_grid(VodScreen& vod_screen, ProfilesScreen& profiles_screen, const AppStateBox& state,
                       std::vector<int64_t> ids, bool query_failed) {
  (void)query_failed;  // a failed query shows an empty grid with the category's own text
  std::optional<size_t> open_index;
  {
    auto s = state->write();
    VodPageState& page = s->vod;
    const VodView view = current_view(page);
    const auto search = find_text_of(page);
    const VodKind kind = kind_of(page.series);

    std::unordered_map<std::string, float> progress;
    // The series grid gets no progress: its map stays empty and its cards show 0.
    if (!page.series) {
      // Both numbers must be above zero, since the duration is the divisor. 30 minutes of 120 give
      // 0.25, and a position past the end is held at 1.
      if (auto positions = list_watch_positions(s->db, s->active_profile_id, kMarkMovie)) {
        for (const auto& [ref, p] : *positions)
          if (p.position_ms > 0 && p.duration_ms > 0)
            progress.emplace(ref,
                             std::min(1.0f, static_cast<float>(p.position_ms) / static_cast<float>(p.duration_ms)));
      }
    }

    vod_screen.set_vod_grid_heading(to_qstring(view_label(view, page.series)));
    // Every id is a title of an enabled playlist, so only an empty grid needs the count.
    const bool library_empty = ids.empty() && [&] {
      auto count = count_vod_titles(s->db, kind);
      return !count || *count == 0;
    }();
    std::string status;
    // The order decides which text wins: an empty library comes before an unsuccessful search, and
    // that before the view's own text.
    if (library_empty) {
      status = page.series ? "No series in your playlists." : "No films in your playlists.";
    } else if (search) {
      status = "Nothing called “" + *search + "” here";
    } else if (view.kind == VodView::Kind::MyList) {
      status = "My list is empty. Pick a title and add it.";
    } else if (view.kind == VodView::Kind::ContinueWatching) {
      status = "Nothing to continue yet.";
    } else {
      status = "Nothing here";
    }
    vod_screen.set_vod_page_status_text(to_qstring(status));

    // The selection follows its title by reference; a title to open is looked up the same way.
    std::optional<std::string> keep;
    // Read before page.rows is replaced below, because the old index means something only in the
    // old model.
    if (auto item = selected_vod_item(page)) keep = item->reference();
    // The request is spent whether or not the title is found, so a later refill does not open it
    // by surprise.
    const std::optional<std::string> to_open = std::exchange(page.select_when_loaded, std::nullopt);
    std::optional<size_t> selection;
    // Finds a reference's place in the new ids, or none when the title is not in this grid. The
    // reference is split at its first colon, so the key may hold more of them: "12:a:b" is
    // playlist 12 with key "a:b".
    auto index_of = [&](const std::string& ref) -> std::optional<size_t> {
      const size_t colon = ref.find(':');
      if (colon == std::string::npos) return std::nullopt;
      int64_t playlist_id = 0;
      try {
        // stoll throws on text that is no number or does not fit; such a reference is treated as
        // not found.
        playlist_id = std::stoll(ref.substr(0, colon));
      } catch (...) {
        return std::nullopt;
      }
      auto id = find_vod_id(s->db, kind, playlist_id, ref.substr(colon + 1));
      if (!id || !*id) return std::nullopt;
      auto it = std::find(ids.begin(), ids.end(), **id);
      if (it == ids.end()) return std::nullopt;
      return static_cast<size_t>(it - ids.begin());
    };
    if (keep) selection = index_of(*keep);
    if (to_open) open_index = index_of(*to_open);

    std::optional<SponsoredPoster> card;
    // The sponsored card is asked for only in Recently added without a find text; elsewhere
    // positions and title indexes are the same.
    if (view.kind == VodView::Kind::RecentlyAdded && !search)
      card = ad_hooks().sponsored_poster_card(profiles_screen, ids.size());

    // ids and progress are moved into the model here, so the lookups and the ids.size() above have
    // to come first.
    auto rows = std::make_shared<PosterRows>(PosterRowsSetup{s->rows_db, page.series, std::move(ids), std::move(card),
                                                             std::move(progress), s->poster_cache,
                                                             page.columns == 0 ? 1 : page.columns, selection});
    // The selection is an index into this very model, so the two are replaced together under one
    // borrow.
    page.selection = selection;
    page.rows = rows;
    vod_screen.set_vod_rows(rows);
  }
  // Waits until the borrow has ended, because select_vod_title takes the state for writing.
  if (open_index) select_vod_title(vod_screen, state, *open_index);
}

// Picks the episode for Play and the position to start at. It goes on from the episode watched
// last: at its saved position, or with the one after it when that position is 0, which stands for
// finished. If the second of three was finished last, the answer is index 2 at position 0. None is
// returned only for an empty list.
std::pair<std::optional<size_t>, int64_t> choose_episode_to_play(Db& db, int64_t profile_id,
                                                                 const std::vector<Episode>& episodes) {
  if (episodes.empty()) return {std::nullopt, 0};
  std::optional<size_t> kept;
  int64_t kept_at = 0;
  int64_t kept_position = 0;
  for (size_t i = 0; i < episodes.size(); ++i) {
    const std::string ref = title_reference(episodes[i].playlist_id, episodes[i].source_key);
    auto position = get_watch_position(db, profile_id, kMarkEpisode, ref);
    // An episode without a position was never started; one whose position cannot be read is passed
    // over in the same way.
    if (!position || !*position) continue;
    auto at = get_last_watched_at(db, profile_id, kMarkEpisode, ref);
    // A missing time counts as 0, so any episode with a later time is preferred.
    const int64_t watched_at = at && *at ? **at : 0;
    // The strict comparison keeps the earlier episode when two times are equal.
    if (!kept || watched_at > kept_at) {
      kept = i;
      kept_at = watched_at;
      kept_position = (*position)->position_ms;
    }
  }
  // Nothing watched yet: the first episode from its start.
  if (!kept) return {0, 0};
  if (kept_position > 0) return {kept, kept_position};
  if (*kept + 1 < episodes.size()) return {*kept + 1, 0};
  // The last one finished: the first not finished (where it stopped), else the series from its start.
  for (size_t i = 0; i < episodes.size(); ++i) {
    auto position = get_watch_position(db, profile_id, kMarkEpisode,
                                       title_reference(episodes[i].playlist_id, episodes[i].source_key));
    // A failed read is skipped here, while a successful read without a position means an episode
    // not yet started.
    if (!position) continue;
    if (!*position) return {i, 0};
    if ((*position)->position_ms > 0) return {i, (*position)->position_ms};
  }
  return {0, 0};
}

std::vector<EpisodeRow> build_episode_rows(Db& db, int64_t profile_id, const std::vector<Episode>& episodes,
                                           std::optional<uint32_t> season,
                                           const std::optional<std::string>& playing_reference) {
  std::vector<EpisodeRow> rows;
  // No season chosen gives no rows, not the episodes of all seasons.
  if (!season) return rows;
  for (const Episode& e : episodes) {
    if (e.season != *season) continue;
    const std::string ref = title_reference(e.playlist_id, e.source_key);
    EpisodeRow row;
    auto position = get_watch_position(db, profile_id, kMarkEpisode, ref);
    if (position && *position) {
      const WatchPosition& p = **position;
      // A position and a duration above zero give a bar: 600,000 ms of 2,400,000 show 0.25. A
      // stored record without both marks the episode as watched.
      if (p.position_ms > 0 && p.duration_ms > 0) {
        row.progress = std::min(1.0f, static_cast<float>(p.position_ms) / static_cast<float>(p.duration_ms));
      } else {
        row.watched = true;
      }
    }
    // Number 0 means no number is known, and the field is left empty.
    row.number = e.number == 0 ? QString() : QString::number(e.number);
    row.title = to_qstring(e.title);
    row.duration = to_qstring(episode_duration_text(e.duration_secs));
    row.current = playing_reference && *playing_reference == ref;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Replaces the page's episodes and opens the season of the episode that Play would start. An empty
// list is valid and leaves no seasons and choice 0.
void store_vod_episodes(VodPageState& page, Db& db, int64_t profile_id, std::vector<Episode> episodes) {
  std::vector<uint32_t> seasons;
  for (const Episode& e : episodes)
    if (std::find(seasons.begin(), seasons.end(), e.season) == seasons.end()) seasons.push_back(e.season);
  std::sort(seasons.begin(), seasons.end());
  // The choice is a position in the sorted seasons: with seasons 1, 2 and 4, an episode of season
  // 4 gives 2.
  uint32_t choice = 0;
  // Must run before the episodes are moved into the page below.
  if (auto [episode, position] = choose_episode_to_play(db, profile_id, episodes); episode) {
    auto it = std::find(seasons.begin(), seasons.end(), episodes[*episode].season);
    if (it != seasons.end()) choice = static_cast<uint32_t>(it - seasons.begin());
  }
  page.seasons = std::move(seasons);
  page.episodes = std::move(episodes);
  page.season_choice = choice;
}

namespace {

// Marks the title at `index` as the selection and forgets the last title's episodes.
void mark_vod_selection(VodPageState& page, size_t index) {
  // Kept so that the old title's row is redrawn as well; set_selection alone tells the views
  // nothing.
  const auto previous = page.selection;
  page.selection = index;
  if (page.rows) {
    page.rows->set_selection(index);
    if (previous) page.rows->notify_row(page.rows->row_of_title(*previous));
    page.rows->notify_row(page.rows->row_of_title(index));
  }
  // Cleared at once, so the panel does not show the last series' episodes while new ones are being
  // fetched.
  page.episodes.clear();
  page.seasons.clear();
  page.season_choice = 0;
}

// Starts what the selected title still needs: its episodes and the provider's details. A portal's
// episodes are returned (playlist id, series key) to be asked for once the borrow has gone.
std::optional<std::pair<int64_t, std::string>> ask_for_title(VodScreen& window, AppState& s, const VodItem& item,
                                                             const std::function<void()>& again) {
  VodPageState& page = s.vod;
  const std::string reference = item.reference();
  const auto playlist = playlist_of(s.db, item.title.playlist_id);
  // An account's password, asked once; still being read is not missing.
  std::optional<std::string> password;
  bool keyring_waiting = false;
  if (playlist && provider(playlist->kind).road == StreamRoad::Account) {
    // There are three outcomes: no answer yet, when `again` is left to select the title once more;
    // an answer with a password; and an answer without one, which counts as missing.
    SecretAnswer asked = ask_playlist_secret(playlist->id, again);
    if (!asked)
      keyring_waiting = true;
    else
      password = std::move(*asked);
  }
  std::optional<std::vector<Episode>> stored;
  if (item.series) {
    // An empty or failed listing leaves `stored` unset, so the episodes are asked for from the
    // provider.
    if (auto listed = list_episodes(s.db, item.title.playlist_id, item.title.source_key); listed && !listed->empty())
      stored = std::move(*listed);
  }
  // Copied out now, because the Library case moves the stored episodes away while the details
  // request still needs the link.
  const std::optional<std::string> first_episode_url =
      stored ? std::optional(stored->front().stream_url) : std::nullopt;
  std::optional<std::pair<int64_t, std::string>> portal_episodes;
  // Portal and Provider are answered only when there is a playlist, so those cases may dereference
  // it.
  switch (episode_source(item, playlist ? &*playlist : nullptr, stored.has_value(), keyring_waiting,
                         password.has_value())) {
    case EpisodeSource::None:
      break;
    case EpisodeSource::Library:
      store_vod_episodes(page, s.db, s.active_profile_id, std::move(*stored));
      break;
    case EpisodeSource::Portal:
      // The session lookup borrows the state itself.
      portal_episodes = std::make_pair(playlist->id, item.title.source_key);
      break;
    case EpisodeSource::WaitingForKeyring:
      window.set_vod_detail_status(QString::fromUtf8(kWaitingForKeyring));
      break;
    case EpisodeSource::PasswordMissing:
      window.set_vod_detail_status(QString::fromUtf8(kPasswordMissingText));
      break;
    case EpisodeSource::Provider:
      window.set_vod_detail_status(QString::fromUtf8(kLoadingEpisodes));
      (void)start_episodes_worker(window,
                                  ProviderReach{playlist->id, playlist->kind, nullptr, playlist->url,
                                                playlist->username.value_or(""), password},
                                  item.title.source_key, s.db_path);
      break;
  }
  // The provider's details, once per run.
  if (!cached_vod_info(reference) && !page.details_loading.contains(reference) && playlist && !keyring_waiting) {
    if (auto request = details_request_for(item, *playlist, password, first_episode_url)) {
      // Noted before the worker starts, so selecting the title again does not send a second
      // request. The panel shows its loading state from the same mark.
      page.details_loading.insert(reference);
      (void)start_details_worker(window, std::move(*request), reference);
    }
  }
  return portal_episodes;
}

}  // namespace

// Makes a title the selection, starts what it still needs and redraws the panel. It may run twice
// for one click: if a password is still being read, `again` repeats it once the keyring has
// answered.
void select_vod_title(VodScreen& window, const AppStateBox& state, size_t index) {
  std::optional<std::string> reference;
  std::optional<std::pair<int64_t, std::string>> portal_episodes;
  std::function<void()> again;
  {
    auto s = state->write();
    mark_vod_selection(s->vod, index);
    // The status line speaks of the title shown: an earlier series' "Loading episodes…" goes with it.
    window.set_vod_detail_status(QString());
    if (const auto item = selected_vod_item(s->vod)) {
      reference = item->reference();
      // Selected again once the keyring has answered, while the title is still the one shown.
      again = guarded(window, [state, index, ref = *reference](const ScreenSet<VodScreen>& screens) {
        {
          auto st = state->read();
          const auto shown = selected_vod_item(st->vod);
          // The reference is compared as well as the index, because a refilled grid may hold
          // another title at the same place. The read borrow ends with this block, before the
          // selection is repeated.
          if (st->vod.selection != index || !shown || shown->reference() != ref) return;
        }
        select_vod_title(screens.vod, state, index);
      });
      portal_episodes = ask_for_title(window, *s, *item, again);
    }
  }
  if (portal_episodes) {
    // An empty answer means that the keyring is awaited. An answer that holds no way to reach the
    // portal starts no worker.
    auto reach = portal_reach_for(state, portal_episodes->first, again);
    if (!reach) {
      window.set_vod_detail_status(QString::fromUtf8(kWaitingForKeyring));
    } else if (*reach) {
      window.set_vod_detail_status(QString::fromUtf8(kLoadingEpisodes));
      (void)start_episodes_worker(window, std::move(**reach), portal_episodes->second, state->read()->db_path);
    }
  }
  if (reference) ad_hooks().pick_details_ad(window, state, *reference);
  // Comes last, so it sees the episodes stored and the requests noted above. For a series it
  // leaves the status line alone, which keeps the loading or password text set here.
  show_vod_details(window, state);
}

namespace {

// The panel with no title selected: what belonged to the last one goes with it, so the other kind's page
// shows none of it.
void clear_vod_details(VodScreen& window, const AppStateBox& state) {
  window.set_vod_selected_key(QString());
  window.set_vod_detail_title(QString());
  VodDetailRecord record = window.get_vod_detail_record();
  record.story.clear();
  window.set_vod_detail_record(record);
  window.set_vod_episode_rows(model_of(std::vector<EpisodeRow>{}));
  window.set_vod_season_rows(model_of(std::vector<ListEntryData>{}));
  // The page's own list is emptied with the rows, so the two stay in step.
  state->write()->vod.similar.clear();
  window.set_vod_similar_rows(model_of(std::vector<PosterCard>{}));
  window.set_vod_detail_status(QString());
}

// The panel's lists beside its texts: similar titles, and a series' seasons and episodes.
struct VodDetailLists {
  std::vector<PosterCard> similar;
  std::vector<ListEntryData> seasons;
  int season_index = 0;
  std::vector<EpisodeRow> episodes;
};

// Reads what the panel shows of `item` from the library and the caches; refills the page's similar titles.
std::pair<VodDetailView, VodDetailLists> read_vod_details(const AppStateBox& state, const VodItem& item) {
  const VodTitle& t = item.title;
  const std::string reference = item.reference();
  VodDetailInputs in;
  in.item = item;
  in.entry = cached_vod_info(reference);
  VodDetailLists lists;
  auto s = state->write();
  VodPageState& page = s->vod;
  const std::shared_ptr<ImageCache> posters = s->poster_cache;
  in.details_asked = page.details_loading.contains(reference);
  in.season_count = page.seasons.size();
  // The details may be absent, empty or without a backdrop, and the cache may not exist; each is
  // ruled out before the lookup.
  if (in.entry && *in.entry && (*in.entry)->backdrop && s->backdrop_cache)
    in.backdrop = s->backdrop_cache->get(*(*in.entry)->backdrop);
  if (item.series) {
    // Any stored value under the series' key means followed; what it says is not looked at.
    in.following = setting::stored_text(s->db, setting::follow_key(reference)).has_value();
  }

  // "More like this": one short query, the title itself left out.
  page.similar.clear();
  if (t.category) {
    // One title more than is shown is asked for, 13 for 12, because the title itself may be among
    // them. When it is not, the size check drops the extra one.
    for (VodItem& other : query_items(s->db, item.series, VodView::of_category(*t.category), std::nullopt,
                                      s->active_profile_id, kSimilarShown + 1)) {
      if (other.reference() == reference) continue;
      if (page.similar.size() < kSimilarShown) page.similar.push_back(std::move(other));
    }
  }
  lists.similar = build_poster_rows(page.similar, posters.get());

  if (t.poster && !t.poster->empty() && posters) in.poster = posters->get(*t.poster);
  auto favourite = is_favorite(s->db, s->active_profile_id, item.series ? kMarkSeries : kMarkMovie, reference);
  // A failed read shows the title as not in the list.
  in.in_my_list = favourite && *favourite;

  if (item.series) {
    lists.seasons = build_season_labels(page.seasons, page.season_choice);
    lists.season_index = static_cast<int>(page.season_choice);
    // A choice past the seasons gives no season, and so an empty episode list. A negative index
    // from the page ends here too, since it becomes a very large unsigned number.
    const std::optional<uint32_t> season =
        page.season_choice < page.seasons.size() ? std::optional(page.seasons[page.season_choice]) : std::nullopt;
    const std::optional<std::string> playing =
        page.now_playing ? std::optional(page.now_playing->reference) : std::nullopt;
    lists.episodes = build_episode_rows(s->db, s->active_profile_id, page.episodes, season, playing);
    // Looks at the episodes of all seasons, so Play does not change when another season is opened.
    auto [episode, position] = choose_episode_to_play(s->db, s->active_profile_id, page.episodes);
    if (episode) in.next_episode = &page.episodes[*episode];
    in.next_position_ms = position;
  } else {
    auto position = get_watch_position(s->db, s->active_profile_id, kMarkMovie, reference);
    // A stored position of 0 is no place to resume from, so Play then starts the film normally and
    // starting over is not offered.
    if (position && *position && (*position)->position_ms > 0) in.saved_position_ms = (*position)->position_ms;
  }
  // Built while the borrow holds: the next episode points into the page.
  return {vod_detail_view(in), std::move(lists)};
}

// The Download button's word: what the download asked on this page came to, else "Download".
std::string film_download_button(const VodPageState& page, const VodItem& item) {
  // Shown only for the film it belongs to; an empty label falls back to the plain word.
  if (page.download_said && page.download_said->reference == item.reference() && !page.download_said->label.empty())
    return page.download_said->label;
  return "Download";
}

// A film's status line: its Play waiting for the keyring, else what its download asked on this page came to.
std::string film_status_line(const VodPageState& page, const VodItem& item) {
  if (page.play_waiting_for == item.reference()) return kWaitingForKeyring;
  if (page.download_said && page.download_said->reference == item.reference()) return page.download_said->text;
  return {};
}

}  // namespace

// Redraws the whole panel for the current selection. It asks no provider for anything, so it can
// be called after any change to the page.
void show_vod_details(VodScreen& window, const AppStateBox& state) {
  // The item is copied and the read borrow ends here; read_vod_details then takes the state for
  // writing.
  const std::optional<VodItem> item = selected_vod_item(state->read()->vod);
  if (!item) return clear_vod_details(window, state);
  auto [view, lists] = read_vod_details(state, *item);
  window.set_vod_selected_key(view.selected_key);
  window.set_vod_detail_title(view.title);
  window.set_vod_detail_meta(view.meta);
  window.set_vod_detail_facts(view.facts);
  window.set_vod_detail_record(view.record);
  window.set_vod_trailer_key(view.trailer_key);
  window.set_vod_detail_is_series(view.is_series);
  window.set_vod_detail_following(view.following);
  window.set_vod_similar_rows(model_of(std::move(lists.similar)));
  window.set_vod_detail_has_poster(view.poster.has_value());
  window.set_vod_detail_poster(view.poster.value_or(QImage()));
  // What the grid's card shows without a poster.
  window.set_vod_detail_initials(to_qstring(channel_initials(item->title.name)));
  window.set_vod_detail_in_my_list(view.in_my_list);
  // The two kinds share the panel, so each branch also resets what the other one leaves: a film
  // empties the season and episode lists, and a series turns off starting over.
  if (view.is_series) {
    window.set_vod_season_rows(model_of(std::move(lists.seasons)));
    window.set_vod_season_index(lists.season_index);
    window.set_vod_episode_rows(model_of(std::move(lists.episodes)));
    window.set_vod_play_label(view.play_label);
    window.set_vod_can_start_over(false);
  } else {
    window.set_vod_play_label(view.play_label);
    window.set_vod_can_start_over(view.can_start_over);
    window.set_vod_season_rows(model_of(std::vector<ListEntryData>{}));
    window.set_vod_episode_rows(model_of(std::vector<EpisodeRow>{}));
    std::string status;
    std::string button;
    {
      // A write borrow, because an earlier film's download text may be dropped here.
      auto s = state->write();
      // Said once: another title picked, the word is spent.
      if (s->vod.download_said && s->vod.download_said->reference != item->reference()) s->vod.download_said.reset();
      status = film_status_line(s->vod, *item);
      button = film_download_button(s->vod, *item);
    }
    window.set_vod_detail_status(QString::fromStdString(status));
    window.set_vod_download_label(QString::fromStdString(button));
  }
}

// Refreshes only the status line and the Download button, without reading the lists again. When
// the selected title is not the film the download text belongs to, the panel stays as it is.
void show_film_download_line(VodScreen& window, const AppStateBox& state) {
  std::optional<std::string> status;
  std::string button;
  {
    auto s = state->read();
    const std::optional<VodItem> item = selected_vod_item(s->vod);
    if (item && !item->series && s->vod.download_said && s->vod.download_said->reference == item->reference()) {
      // The text may still be the keyring's: film_status_line puts a waiting Play before the
      // download.
      status = film_status_line(s->vod, *item);
      button = film_download_button(s->vod, *item);
    }
  }
  if (!status) return;
  window.set_vod_detail_status(QString::fromStdString(*status));
  window.set_vod_download_label(QString::fromStdString(button));
}

void set_vod_season(VodScreen& window, const AppStateBox& state, int32_t index) {
  // The index is a position in the page's seasons, not a season number. The episodes are already
  // in the page, so redrawing is enough.
  state->write()->vod.season_choice = static_cast<uint32_t>(index);
  show_vod_details(window, state);
}

// Takes up the episodes of a series once they are in the library, reading them from there and
// showing `message` as the outcome.
void apply_loaded_episodes(VodScreen& window, const AppStateBox& state, const std::string& series_reference,
                           const std::string& message) {
  {
    auto s = state->write();
    const auto item = selected_vod_item(s->vod);
    // The user may have moved on in the meantime; the panel then belongs to another title and is
    // left alone.
    if (!item || !item->series || item->reference() != series_reference) return;
    auto stored = list_episodes(s->db, item->title.playlist_id, item->title.source_key);
    // A failed read is stored as no episodes. The seasons and the opened one are worked out again
    // from the new list.
    store_vod_episodes(s->vod, s->db, s->active_profile_id, stored ? std::move(*stored) : std::vector<Episode>{});
  }
  // Replaces the loading text, and an empty message clears it; the redraw below does not touch a
  // series' status line.
  window.set_vod_detail_status(to_qstring(message));
  show_vod_details(window, state);
}

}  // namespace kr
