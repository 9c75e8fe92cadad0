#include "search/search_ui.h"

#include <QStringListModel>
#include <cstdint>
#include <filesystem>

#include "base/clock.h"
#include "base/text.h"
#include "db/lists.h"
#include "db/settings_table.h"
#include "dialogs_screen.h"
#include "guide/guide_model.h"
#include "guide/guide_page.h"
#include "guide/programme_times.h"
#include "guide_screen.h"
#include "images/logos.h"
#include "keys/channel_numbers.h"
#include "live/tuning.h"
#include "live_screen.h"
#include "playback/status_text.h"
#include "player_screen.h"
#include "profiles_screen.h"
#include "screen_set.h"
#include "search/search_texts.h"
#include "search_screen.h"
#include "spine/app_state.h"
#include "spine/event_actions.h"
#include "spine/qt_text.h"
#include "spine/worker_slots.h"
#include "vod/vod_playback.h"
#include "vod_screen.h"
#include "window_screen.h"

namespace kr {

namespace {

size_t count_characters(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

template <class Record>
std::shared_ptr<RecordListModel<Record>> model_of(std::vector<Record> rows = {}) {
  return std::make_shared<RecordListModel<Record>>(std::move(rows));
}

// Empty models in the four result properties, in the order channels, guide, films, series.
void clear_result_rows(SearchScreen& window, SearchSession& search) {
  search.channel_rows = model_of<ChannelResultRow>();
  search.guide_rows = model_of<GuideResultCard>();
  search.film_rows = model_of<PosterCard>();
  search.series_rows = model_of<PosterCard>();
  window.set_search_channel_rows(search.channel_rows);
  window.set_search_guide_rows(search.guide_rows);
  window.set_search_film_rows(search.film_rows);
  window.set_search_series_rows(search.series_rows);
}

ChannelResultRow channel_card(const Channel& channel, const std::string& now_title, ImageCache* logos,
                              const ChannelIndex* index) {
  ChannelResultRow row;
  row.title = to_qstring(channel.name);
  row.initials = to_qstring(channel_initials(channel.name));
  row.colour = placeholder_colour(channel.name);
  // The number first, then what is on now, else the channel's group.
  std::optional<std::string> text;
  if (!now_title.empty()) {
    text = now_title;
  } else if (channel.group_name && !channel.group_name->empty()) {
    text = channel.group_name;
  }
  // The number the lists show, which the library's own number may not be when playlists overlap or the
  // channel has none.
  std::optional<uint32_t> number = channel.number;
  if (index) {
    if (auto at = index->positions.find(channel_ref(channel)); at != index->positions.end())
      number = (*index->channels)[at->second].number;
    else
      number = shown_channel_number(channel, index->number_offsets);
  }
  row.second_line = to_qstring(channel_caption_line(number, text));
  if (channel.logo && !channel.logo->empty() && logos) {
    if (auto picture = logos->get(*channel.logo)) {
      row.logo = *picture;
      row.has_logo = true;
    }
  }
  return row;
}

VodTitle as_vod_title(const SeriesTitle& s) {
  VodTitle t;
  t.playlist_id = s.playlist_id;
  t.source_key = s.source_key;
  t.name = s.name;
  t.category = s.category;
  t.poster = s.poster;
  t.rating = s.rating;
  t.year = s.year;
  t.added = s.added;
  t.plot = s.plot;
  t.position = s.position;
  return t;
}

}  // namespace

SearchSession::SearchSession() {
  debounce.setSingleShot(true);
  warm_up.setSingleShot(true);
}

SearchSession::~SearchSession() {
  if (worker) worker->close();
}

void set_search_query(SearchScreen& window, const AppStateBox&, SearchSession& search, const std::string& text) {
  search.query = trimmed(text);
  const size_t characters = count_characters(search.query);
  if (characters >= 2) {
    search.debounce.start(kSearchPauseMs);
    return;
  }
  ++search.request_count;
  search.results.reset();
  search.debounce.stop();
  clear_result_rows(window, search);
  window.set_search_busy(false);
  window.set_search_status_text(characters == 1 ? QStringLiteral("Type one more letter") : QString());
}

namespace {

// The one search worker, started when none runs; false when it cannot be (at shutdown).
bool ensure_search_worker(SearchScreen& window, const AppStateBox& state, SearchSession& search) {
  if (search.worker && !search.worker->closed()) return true;
  search.worker.reset();
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return false;
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  std::weak_ptr<SearchSession> weak_search = search.weak_from_this();
  std::filesystem::path db_path;
  int64_t profile_id = 0;
  {
    auto s = state->read();
    db_path = s->db_path;
    profile_id = s->active_profile_id;
  }
  search.worker = start_search_worker(
      db_path, profile_id, std::move(handback), *workers,
      guarded(window, [weak_state, weak_search](const ScreenSet<SearchScreen>& w, SearchResults results) {
        auto s = weak_state.lock();
        auto session = weak_search.lock();
        if (s && session) write_search_results(w.search, s, *session, std::move(results));
      }));
  return search.worker != nullptr;
}

}  // namespace

void start_search(SearchScreen& window, const AppStateBox& state, SearchSession& search) {
  ++search.request_count;
  if (!ensure_search_worker(window, state, search)) return;
  if (!search.worker->push(SearchRequest{search.query, search.request_count, state->read()->active_profile_id})) return;
  window.set_search_busy(true);
}

void submit_search(SearchScreen& window, const AppStateBox& state, SearchSession& search) {
  if (count_characters(search.query) < 2) return;
  search.debounce.stop();
  start_search(window, state, search);
  remember_search(window, state, search);
}

void write_search_results(SearchScreen& window, const AppStateBox& state, SearchSession& search,
                          SearchResults results) {
  if (results.request_id != search.request_count) return;
  window.set_search_busy(false);
  if (results.failure) {
    search.results.reset();
    clear_result_rows(window, search);
    window.set_search_status_text(to_qstring(*results.failure));
    return;
  }
  std::shared_ptr<ImageCache> logos;
  std::shared_ptr<ImageCache> posters;
  SharedChannelIndex index;
  {
    auto s = state->read();
    logos = s->logo_cache;
    posters = s->poster_cache;
    index = s->channel_index;
  }
  const int64_t now = now_ms();
  std::vector<ChannelResultRow> channels;
  for (size_t i = 0; i < results.channels.size(); ++i) {
    const std::string none;
    channels.push_back(channel_card(results.channels[i],
                                    i < results.channel_now_titles.size() ? results.channel_now_titles[i] : none,
                                    logos.get(), index.get()));
  }
  std::vector<GuideResultCard> programmes;
  for (size_t i = 0; i < results.programmes.size(); ++i) {
    const ProgrammeHit& hit = results.programmes[i];
    const bool reminded = i < results.programme_reminded.size() && results.programme_reminded[i];
    programmes.push_back(build_search_programme_row(hit.channel, hit.programme, now, reminded));
  }
  std::vector<PosterCard> films;
  for (const VodTitle& t : results.films)
    films.push_back(search_poster_card(t.name, t.year, t.category, t.poster, posters.get()));
  std::vector<PosterCard> series;
  for (const SeriesTitle& t : results.series)
    series.push_back(search_poster_card(t.name, t.year, t.category, t.poster, posters.get()));

  window.set_search_channels_heading(
      to_qstring(format_section_heading("Channels", results.channels.size(), results.channel_total)));
  window.set_search_guide_heading(
      to_qstring(format_section_heading("In the TV guide", results.programmes.size(), results.programmes.size())));
  window.set_search_films_heading(
      to_qstring(format_section_heading("Films", results.films.size(), results.film_total)));
  window.set_search_series_heading(
      to_qstring(format_section_heading("Series", results.series.size(), results.series_total)));
  window.set_search_status_text(results.empty() ? to_qstring("Nothing found for “" + search.query + "”") : QString());
  search.channel_rows = model_of(std::move(channels));
  search.guide_rows = model_of(std::move(programmes));
  search.film_rows = model_of(std::move(films));
  search.series_rows = model_of(std::move(series));
  window.set_search_channel_rows(search.channel_rows);
  window.set_search_guide_rows(search.guide_rows);
  window.set_search_film_rows(search.film_rows);
  window.set_search_series_rows(search.series_rows);
  search.results = std::move(results);
}

void open_channel_result(const SearchPlayScreens& w, const AppStateBox& state, SearchSession& search, int32_t index) {
  if (!search.results || index < 0 || static_cast<size_t>(index) >= search.results->channels.size()) return;
  const Channel channel = search.results->channels[static_cast<size_t>(index)];
  remember_search(w.search, state, search);
  if (auto player = search.player.lock()) play_channel_record(w, state, *player, channel);
}

void open_vod_result(const SearchVodScreens& w, const AppStateBox& state, SearchSession& search, bool series,
                     int32_t index) {
  if (!search.results || index < 0) return;
  const size_t i = static_cast<size_t>(index);
  std::optional<VodItem> item;
  if (series && i < search.results->series.size()) item = VodItem{as_vod_title(search.results->series[i]), true};
  if (!series && i < search.results->films.size()) item = VodItem{search.results->films[i], false};
  if (!item) return;
  remember_search(w.search, state, search);
  open_vod_title(w.window, w.vod, w.profiles, state, *item);
  w.search.set_search_opened_title(true);
}

namespace {

// A programme still to come shows on the TV guide page, its window moved to it and the programme marked, so
// that its panel offers Record and Remind me. False when the guide lists no row for its channel.
bool show_programme_in_guide(const SearchPlayScreens& w, const AppStateBox& state, const ProgrammeHit& hit) {
  std::shared_ptr<GuideModel> guide = state->read()->guide_model;
  if (!guide || !guide->channels()) return false;
  const ChannelList& channels = *guide->channels();
  const std::string ref = channel_ref(hit.channel);
  std::optional<uint32_t> row;
  for (size_t i = 0; i < channels.size() && !row; ++i)
    if (channel_ref(channels[i]) == ref) row = static_cast<uint32_t>(i);
  if (!row) return false;
  w.window.set_current_page(QStringLiteral("guide"));
  const int64_t start = initial_guide_start_ms(hit.programme.start);
  state->write()->guide_start_ms = start;
  set_guide_window_start(*guide, start);
  refresh_guide_timeline(w.guide, state);
  const auto programmes = guide->programmes_for_row(*row);
  for (size_t i = 0; i < programmes.size(); ++i)
    if (programmes[i].start == hit.programme.start)
      w.guide.invoke_select_guide_programme(static_cast<int>(*row), static_cast<int>(i));
  return true;
}

}  // namespace

void remind_programme_result(const SearchPlayScreens& w, const AppStateBox& state, SearchSession& search,
                             int32_t index) {
  if (!search.results || index < 0 || static_cast<size_t>(index) >= search.results->programmes.size()) return;
  const ProgrammeHit hit = search.results->programmes[static_cast<size_t>(index)];
  remember_search(w.search, state, search);
  const int64_t now = now_ms();
  if (hit.programme.start <= now && now < hit.programme.stop) {
    if (auto player = search.player.lock()) play_channel_record(w, state, *player, hit.channel);
    return;
  }
  if (hit.programme.start > now && show_programme_in_guide(w, state, hit)) return;
  const std::string ref = channel_ref(hit.channel);
  bool set = false;
  bool reminded = false;
  {
    auto s = state->write();
    set = toggle_reminder(s->db,
                          Reminder{ref, hit.programme.start, hit.programme.stop, hit.programme.title, hit.channel.name})
              .value_or(false);
    reminded = has_reminder(s->db, ref, hit.programme.start).value_or(false);
  }
  show_toast(w.dialogs, set ? to_qstring("Reminder set for " + hit.programme.title + " at " +
                                         format_clock_time(hit.programme.start))
                            : QStringLiteral("Reminder removed"));
  if (search.guide_rows)
    search.guide_rows->set_row(static_cast<size_t>(index),
                               build_search_programme_row(hit.channel, hit.programme, now, reminded));
}

void remember_search(SearchScreen& window, const AppStateBox& state, SearchSession& search) {
  {
    auto s = state->write();
    if (setting::read(s->db, setting::kRememberSearches)) (void)save_search(s->db, s->active_profile_id, search.query);
  }
  refresh_recent_searches(window, state, search);
}

void refresh_recent_searches(SearchScreen& window, const AppStateBox& state, SearchSession& search) {
  {
    auto s = state->write();
    search.recent = list_searches(s->db, s->active_profile_id).value_or(std::vector<std::string>{});
  }
  QStringList texts;
  for (const std::string& q : search.recent) texts.push_back(to_qstring(q));
  window.set_recent_search_rows(std::make_shared<QStringListModel>(texts));
}

void rerun_recent_search(SearchScreen& window, const AppStateBox& state, SearchSession& search, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= search.recent.size()) return;
  const std::string query = search.recent[static_cast<size_t>(index)];
  window.set_search_query_text(to_qstring(query));
  set_search_query(window, state, search, query);
  submit_search(window, state, search);
}

void forget_search(SearchScreen& window, const AppStateBox& state, SearchSession& search, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= search.recent.size()) return;
  {
    auto s = state->write();
    (void)delete_search(s->db, s->active_profile_id, search.recent[static_cast<size_t>(index)]);
  }
  refresh_recent_searches(window, state, search);
}

void forget_all_searches(SearchScreen& window, const AppStateBox& state, SearchSession& search) {
  {
    auto s = state->write();
    (void)delete_all_searches(s->db, s->active_profile_id);
  }
  refresh_recent_searches(window, state, search);
}

void update_search_images(const AppStateBox& state, SearchSession& search, const std::string& address) {
  if (!search.results) return;
  std::shared_ptr<ImageCache> logos;
  std::shared_ptr<ImageCache> posters;
  {
    auto s = state->read();
    logos = s->logo_cache;
    posters = s->poster_cache;
  }
  const SearchResults& r = *search.results;
  if (logos && search.channel_rows) {
    for (size_t i = 0; i < r.channels.size() && i < search.channel_rows->rows().size(); ++i) {
      if (r.channels[i].logo != address) continue;
      if (auto picture = logos->get(address)) {
        ChannelResultRow row = search.channel_rows->rows()[i];
        row.logo = *picture;
        row.has_logo = true;
        search.channel_rows->set_row(i, std::move(row));
      }
    }
  }
  const auto patch_posters = [&](const auto& titles, RecordListModel<PosterCard>* model) {
    if (!posters || !model) return;
    for (size_t i = 0; i < titles.size() && i < model->rows().size(); ++i) {
      if (titles[i].poster != address) continue;
      if (auto picture = posters->get(address)) {
        PosterCard card = model->rows()[i];
        card.poster_image = *picture;
        card.has_poster = true;
        model->set_row(i, std::move(card));
      }
    }
  };
  patch_posters(r.films, search.film_rows.get());
  patch_posters(r.series, search.series_rows.get());
}

void search_page_opened(SearchScreen& window, const AppStateBox& state, const SearchSessionPtr& search) {
  if (!search || !search->registered) return;
  window.set_search_opened_title(false);
  refresh_recent_searches(window, state, *search);
  // The worker reads its name lists while the user starts typing.
  (void)ensure_search_worker(window, state, *search);
}

void reset_search_for_profile(SearchScreen& window, const AppStateBox& state, const SearchSessionPtr& search) {
  if (!search || !search->registered) return;
  if (search->worker) search->worker->close();
  search->worker.reset();
  // A new worker reads the lists again a moment later, once the last one has let its own go.
  search->warm_up.start(kSearchWarmUpMs);
  search->debounce.stop();
  search->query.clear();
  ++search->request_count;
  search->results.reset();
  clear_result_rows(window, *search);
  window.set_search_busy(false);
  window.set_search_status_text(QString());
  refresh_recent_searches(window, state, *search);
}

void register_search(const SearchScreens& screens, const AppStateBox& state, std::shared_ptr<Player> player,
                     const SearchSessionPtr& search) {
  search->player = std::move(player);
  search->registered = true;
  const WeakScreens weak(screens);
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  std::weak_ptr<SearchSession> weak_search = search;
  QObject::connect(&search->debounce, &QTimer::timeout,
                   guarded<SearchScreen>(screens, [weak_state, weak_search](const auto& w) {
                     auto s = weak_state.lock();
                     auto session = weak_search.lock();
                     if (s && session) start_search(w.search, s, *session);
                   }));
  QObject::connect(&search->warm_up, &QTimer::timeout,
                   guarded<SearchScreen>(screens, [weak_state, weak_search](const auto& w) {
                     auto s = weak_state.lock();
                     auto session = weak_search.lock();
                     if (s && session) (void)ensure_search_worker(w.search, s, *session);
                   }));
  search->warm_up.start(kSearchWarmUpMs);

  // Each handler does nothing once the window has gone.
  auto on = [weak, state, search](auto body) {
    return guarded(weak,
                   [state, search, body](const SearchScreens& w, auto... args) { body(w, state, *search, args...); });
  };
  using W = const SearchScreens&;
  using S = const AppStateBox&;
  using R = SearchSession&;
  screens.search.on_search_text_changed(
      on([](W w, S s, R r, const QString& text) { set_search_query(w.search, s, r, text.toStdString()); }));
  screens.search.on_search_query_check(on([](W w, S s, R r) { submit_search(w.search, s, r); }));
  screens.search.on_open_search_channel(on([](W w, S s, R r, int i) { open_channel_result(w, s, r, i); }));
  screens.search.on_remind_search_programme(on([](W w, S s, R r, int i) { remind_programme_result(w, s, r, i); }));
  screens.search.on_play_search_result(on([](W w, S s, R r, int i) { open_vod_result(w, s, r, false, i); }));
  screens.search.on_play_search_vod_result(on([](W w, S s, R r, int i) { open_vod_result(w, s, r, true, i); }));
  screens.search.on_use_recent_search(on([](W w, S s, R r, int i) { rerun_recent_search(w.search, s, r, i); }));
  screens.search.on_remove_recent_search(on([](W w, S s, R r, int i) { forget_search(w.search, s, r, i); }));
  screens.search.on_clear_recent_searches(on([](W w, S s, R r) { forget_all_searches(w.search, s, r); }));

  std::shared_ptr<ImageCache> logos;
  std::shared_ptr<ImageCache> posters;
  {
    auto s = state->read();
    logos = s->logo_cache;
    posters = s->poster_cache;
  }
  for (const auto& cache : {logos, posters}) {
    if (!cache) continue;
    cache->on_image_loaded([weak_state, weak_search](const std::string& url) {
      auto s = weak_state.lock();
      auto session = weak_search.lock();
      if (s && session) update_search_images(s, *session, url);
    });
  }
  clear_result_rows(screens.search, *search);
}

}  // namespace kr
