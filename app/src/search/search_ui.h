#pragma once
// The search page's logic on the UI thread: the query and its 220 ms pause, the requests to the search
// worker and the answers written into the window (stale ones dropped by request number), the actions on
// results, and the recent searches. The page itself holds nothing; everything it shows is a window
// property written here.

#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component_records.h"
#include "guide_records.h"
#include "record_model.h"
#include "screen_set.h"
#include "search/search_library.h"
#include "search/search_worker.h"
#include "spine/app_state.h"

namespace kr {

class SearchScreen;
class Player;
class ProfilesScreen;
class VodScreen;
class WindowScreen;
class DialogsScreen;
class GuideScreen;
class LiveScreen;
class PlayerScreen;

inline constexpr int kSearchPauseMs = 220;
// The worker starts this long after the handlers are installed, so that its name lists (seconds of reading beside a
// guide of millions of programmes) are ready before the first search, and out of the start-up's way.
inline constexpr int kSearchWarmUpMs = 2000;

// The search module's state: the wiring owns it and hands it to `register_search` and the page's flows.
struct SearchSession : std::enable_shared_from_this<SearchSession> {
  // Set by `register_search`: before it the page's flows leave the session alone.
  bool registered = false;
  std::string query;
  // The id of the current request; an answer with any other id is stale. Ids come from one counter that a
  // profile switch does not reset, so an answer meant for the last profile never matches a new request.
  uint64_t request_count = 0;
  QTimer debounce;
  QTimer warm_up;
  std::shared_ptr<SearchQueue> worker;
  std::vector<std::string> recent;
  std::optional<SearchResults> results;
  std::shared_ptr<RecordListModel<ChannelResultRow>> channel_rows;
  std::shared_ptr<RecordListModel<GuideResultCard>> guide_rows;
  std::shared_ptr<RecordListModel<PosterCard>> film_rows;
  std::shared_ptr<RecordListModel<PosterCard>> series_rows;
  // Main keeps the player; the session that main's wiring keeps a little longer does not.
  std::weak_ptr<Player> player;

  SearchSession();
  ~SearchSession();
};
using SearchSessionPtr = std::shared_ptr<SearchSession>;

using SearchScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, VodScreen,
                                SearchScreen, ProfilesScreen>;
// A channel or programme result tunes it; a film or series result opens it on its page.
using SearchPlayScreens = ScreenSet<WindowScreen, DialogsScreen, LiveScreen, PlayerScreen, GuideScreen, SearchScreen>;
using SearchVodScreens = ScreenSet<WindowScreen, VodScreen, SearchScreen, ProfilesScreen>;
// Installs the nine search handlers on `search` and the logo and poster listeners.
void register_search(const SearchScreens& screens, const AppStateBox& state, std::shared_ptr<Player> player,
                     const SearchSessionPtr& search);

void set_search_query(SearchScreen& window, const AppStateBox& state, SearchSession& search, const std::string& text);
void start_search(SearchScreen& window, const AppStateBox& state, SearchSession& search);
void submit_search(SearchScreen& window, const AppStateBox& state, SearchSession& search);
void write_search_results(SearchScreen& window, const AppStateBox& state, SearchSession& search, SearchResults results);

void open_channel_result(const SearchPlayScreens& w, const AppStateBox& state, SearchSession& search, int32_t index);
void open_vod_result(const SearchVodScreens& w, const AppStateBox& state, SearchSession& search, bool series,
                     int32_t index);
void remind_programme_result(const SearchPlayScreens& w, const AppStateBox& state, SearchSession& search,
                             int32_t index);

void remember_search(SearchScreen& window, const AppStateBox& state, SearchSession& search);
void refresh_recent_searches(SearchScreen& window, const AppStateBox& state, SearchSession& search);
void rerun_recent_search(SearchScreen& window, const AppStateBox& state, SearchSession& search, int32_t index);
void forget_search(SearchScreen& window, const AppStateBox& state, SearchSession& search, int32_t index);
void forget_all_searches(SearchScreen& window, const AppStateBox& state, SearchSession& search);
void update_search_images(const AppStateBox& state, SearchSession& search, const std::string& address);

// The page was opened: the recent searches are read again (the last query is not run again).
void search_page_opened(SearchScreen& window, const AppStateBox& state, const SearchSessionPtr& search);
// After a profile switch: the old profile's worker, results and query go; its answers are never shown.
void reset_search_for_profile(SearchScreen& window, const AppStateBox& state, const SearchSessionPtr& search);

}  // namespace kr
