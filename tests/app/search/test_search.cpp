// The search module on real library files: the query and its pause, the worker's answers and stale ones,
// the library search with its filters, the rows and headings, the actions on results and the history.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringListModel>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "base/clock.h"
#include "db/channels.h"
#include "db/lists.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/settings.h"
#include "db/vod.h"
#include "guide/guide_model.h"
#include "live/test_tuning_support.h"
#include "profile/profile.h"
#include "profiles/profile_actions.h"
#include "search/name_index.h"
#include "search/search_library.h"
#include "search/search_texts.h"
#include "search/search_ui.h"
#include "search/search_worker.h"
#include "support/berlin_zone.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"
#include "vod/vod_page.h"
#include "wiring/flows.h"

namespace kr::test {
namespace {

// Milliseconds, the unit of a programme's start and stop.
constexpr int64_t kMin = 60'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 86'400'000;
// Fri 13 Jun 2025 20:00 in Berlin.
constexpr int64_t kFri2000 = 1'749'837'600'000;

// The total is named only when it is larger than the number shown: 60 of 60 reads "60", 60 of 61
// reads "60 of 61". Thousands are set apart with a comma, so 1234 reads "1,234".
TEST(SearchHeading, CountsShownAndFound) {
  struct Case {
    const char* label;
    uint64_t shown, total;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{"Channels", 60, 61, "Channels · 60 of 61"},
                                         {"Channels", 60, 60, "Channels · 60"},
                                         {"Channels", 60, 1234, "Channels · 60 of 1,234"},
                                         {"Films", 12, 12, "Films · 12"},
                                         {"Series", 1, 1, "Series · 1"}})
    EXPECT_EQ(format_section_heading(c.label, c.shown, c.total), c.text);
}

TEST(SearchProgrammeRow, TimeLineAndFlags) {
  // The time lines hold local clock times and day names, so the zone is fixed for as long as this
  // object lives.
  BerlinZone zone;
  Channel channel;
  channel.name = "News One";
  struct Case {
    int64_t start, stop;
    bool reminded;
    const char* time_line;
    bool on_now;
    bool reminder_set;
  };
  // Minutes left are rounded up: 30 seconds read "1 min", and 59 minutes 30 seconds become 60 and
  // read "1 h 0 min". A programme that is on shows no reminder even if one is set, as in the first
  // case. A later one gives its times, with "Today" in place of the date on the same day.
  const Case cases[] = {
      {kFri2000 - 30 * kMin, kFri2000 + 30'000, true, "On now · 1 min left", true, false},
      {kFri2000 - 30 * kMin, kFri2000 + 59 * kMin + 30'000, false, "On now · 1 h 0 min left", true, false},
      {kFri2000 - 30 * kMin, kFri2000 + 61 * kMin, false, "On now · 1 h 1 min left", true, false},
      {kFri2000 + kHour, kFri2000 + 2 * kHour, true, "Today 21:00 – 22:00", false, true},
      {kFri2000 + kDay, kFri2000 + kDay + kHour, false, "Sat 14 Jun 20:00 – 21:00", false, false},
  };
  for (const Case& c : cases) {
    Programme p;
    p.title = "Evening";
    p.start = c.start;
    p.stop = c.stop;
    const GuideResultCard row = build_search_programme_row(channel, p, kFri2000, c.reminded);
    EXPECT_EQ(row.time_line.toStdString(), c.time_line);
    EXPECT_EQ(row.on_now, c.on_now) << c.time_line;
    EXPECT_EQ(row.reminder_set, c.reminder_set) << c.time_line;
    EXPECT_EQ(row.channel_name, "News One");
    if (!c.on_now) {
      EXPECT_EQ(row.progress, 0.0f);
    }
  }
  Programme half;
  half.start = kFri2000 - 30 * kMin;
  half.stop = kFri2000 + 30 * kMin;
  // Thirty of sixty minutes have passed, hence 0.5. A programme that has not begun has a progress
  // of 0, as checked in the loop above.
  EXPECT_FLOAT_EQ(build_search_programme_row(channel, half, kFri2000, false).progress, 0.5f);
}

TEST(SearchPosterCard, SecondLineInitialsAndPoster) {
  const PosterCard both = search_poster_card("The Long Night HD", 2021, "Drama", "http://x/p.jpg", nullptr);
  EXPECT_EQ(both.meta_line, "2021 · Drama");
  // The initials come from the first two words; a title of one word, such as "Up" below, gives its
  // first two letters in capitals.
  EXPECT_EQ(both.initials, "TL");
  EXPECT_TRUE(both.has_poster) << "a poster address counts before the picture arrives";
  EXPECT_TRUE(both.poster_image.isNull());
  EXPECT_FALSE(both.selected);
  EXPECT_EQ(both.progress, 0.0f);
  const PosterCard none = search_poster_card("Up", std::nullopt, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(none.meta_line, "");
  EXPECT_EQ(none.initials, "UP");
  EXPECT_FALSE(none.has_poster);
  // With no year the separator is left out too, so the line does not begin with a dot.
  EXPECT_EQ(search_title_line(std::nullopt, "Kids"), "Kids");
}

// Three playlists (the third disabled), channels with a guide, favourites, hidden items, films, series and
// a kids profile, with the clock at Friday 20:00 in Berlin.
class SearchTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    // The clock is set before the library is filled, as the programmes below are placed around
    // this instant and reminders, time lines and searches measure from it.
    set_now_ms_for_tests(kFri2000);
    auto s = state_->write();
    Db& db = s->db;
    first_ = *add_playlist(db, "First", PlaylistKind::M3U, "http://127.0.0.1:1/a.m3u", std::nullopt);
    second_ = *add_playlist(db, "Second", PlaylistKind::M3U, "http://127.0.0.1:1/b.m3u", std::nullopt);
    off_ = *add_playlist(db, "Off", PlaylistKind::M3U, "http://127.0.0.1:1/c.m3u", std::nullopt);
    ASSERT_OK(set_playlist_enabled(db, off_, false));
    ASSERT_OK(replace_channels(
        db, first_,
        std::vector<Channel>{make(first_, "1", "News One", "News", 0), make(first_, "2", "World News", "News", 1),
                             make(first_, "3", "News Late", "Adult news", 2),
                             make(first_, "4", "Hidden News", "News", 3), make(first_, "5", "50% News", "Deals", 4),
                             make(first_, "6", "News_Desk", "Deals", 5)}));
    ASSERT_OK(replace_channels(db, second_, std::vector<Channel>{make(second_, "1", "News Two", "News", 0)}));
    ASSERT_OK(replace_channels(db, off_, std::vector<Channel>{make(off_, "1", "News Off", "News", 0)}));
    // No playlist is named, so key '1' of the second and of the disabled playlist gets the guide
    // id as well. The programmes are stored for the first playlist, and the searches below expect
    // them under its two channels alone, so a shared guide id must not reach across playlists.
    ASSERT_OK(db.exec("UPDATE channels SET epg_id = 'one' WHERE source_key IN ('1', '2')"));
    // Both marks belong to profile 1: World News becomes its favourite and Hidden News is hidden
    // from it. The kids profile added next has neither, which shows whether a search reads the
    // marks of the right profile.
    ASSERT_OK(toggle_favorite(db, 1, "CHANNEL", channel_ref(first_, "2")));
    ASSERT_OK(set_flag(db, 1, "CHANNEL", channel_ref(first_, "4"), true, std::nullopt));
    kids_ = *insert_profile(db, "Kid", "silver", true);

    // The title goes into the statement between single quotes, so it must not contain one. A
    // failing ASSERT_OK returns from this lambda and not from SetUp, which then goes on.
    const auto programme = [&](int64_t playlist, const char* epg, int64_t start, int64_t stop, const char* title) {
      const std::string sql = "INSERT INTO " + test::programmes_of(db, playlist) +
                              " (playlist_id, epg_id, start, stop, title) VALUES (" + std::to_string(playlist) + ", '" +
                              epg + "', " + std::to_string(start) + ", " + std::to_string(stop) + ", '" + title + "')";
      ASSERT_OK(db.exec(sql.c_str()));
    };
    // One programme is over, one is half through and one starts in an hour. All three titles
    // contain "news", so time alone decides which of them a search may list.
    programme(first_, "one", kFri2000 - 2 * kHour, kFri2000 - kHour, "Old news");
    programme(first_, "one", kFri2000 - 30 * kMin, kFri2000 + 30 * kMin, "News at eight");
    programme(first_, "one", kFri2000 + kHour, kFri2000 + 2 * kHour, "News at nine");

    std::vector<VodTitle> films;
    // Sixty-one matching films are one more than a search shows, which tests the limit and the
    // total at once. "Quiet" does not match "news" and gives another query a single film to find.
    for (uint32_t i = 0; i < 61; ++i) films.push_back(film("Newsreel " + std::to_string(i), i));
    films.push_back(film("Quiet", 61));
    ASSERT_OK(replace_vod_titles(db, first_, films, std::vector<SeriesTitle>{series("The Newsroom")}, {}));
  }

  // The worker is closed first, while the window and the state it serves still exist. Tests that
  // do not call wire() have no session, and a session may have no worker, so both are checked. The
  // empty ModuleStates at the end replaces the hooks that wire() installed, so a later test does
  // not reach this session.
  void TearDown() override {
    if (search_ && search_->worker) search_->worker->close();
    TuningTest::TearDown();
    search_.reset();
    install_module_hooks(ModuleStates{});
  }

  static Channel make(int64_t playlist, std::string key, std::string name, std::string group, uint32_t position) {
    Channel c = make_channel(playlist, std::move(key), std::move(name), "http://127.0.0.1:1/s.ts", std::move(group));
    // The position gives the order within a playlist, and with it the order in which matches that
    // are not favourites are expected.
    c.position = position;
    return c;
  }
  static VodTitle film(std::string name, uint32_t position) {
    VodTitle t;
    t.source_key = "f" + std::to_string(position);
    t.name = std::move(name);
    t.position = position;
    t.stream_url = "http://127.0.0.1:1/f.mp4";
    return t;
  }
  // The key is the same for every call, so a playlist can be given one such series. Its year and
  // category are what the card's second line is made of.
  static SeriesTitle series(std::string name) {
    SeriesTitle t;
    t.source_key = "s1";
    t.name = std::move(name);
    t.year = 2012;
    t.category = "Drama";
    return t;
  }

  // Both roads at once: the plain LIKE queries and the worker's name lists, which read the library on a
  // connection of their own (as the worker does), must give the same results.
  SearchResults search(const std::string& query, int64_t profile = 1) {
    SearchResults plain = search_library(state_->write()->db, SearchRequest{query, 1, profile}, kFri2000);
    // Opened at the first search and then kept, together with names_, for the rest of the test, so
    // that reads() can show how often a list was read. A test that uses names_db_ directly must
    // therefore search once before.
    if (!names_db_) names_db_ = open_database(state_->read()->db_path).value();
    const SearchResults listed = search_library(*names_db_, names_, SearchRequest{query, 1, profile}, kFri2000);
    EXPECT_EQ(listed.channels, plain.channels) << query;
    EXPECT_EQ(listed.channel_total, plain.channel_total) << query;
    EXPECT_EQ(listed.films, plain.films) << query;
    EXPECT_EQ(listed.film_total, plain.film_total) << query;
    EXPECT_EQ(listed.series, plain.series) << query;
    EXPECT_EQ(listed.series_total, plain.series_total) << query;
    EXPECT_EQ(listed.programmes, plain.programmes) << query;
    EXPECT_EQ(listed.channel_now_titles, plain.channel_now_titles) << query;
    EXPECT_EQ(listed.programme_reminded, plain.programme_reminded) << query;
    // The plain result is returned; the comparisons above have reported any field in which the
    // other road differs.
    return plain;
  }
  static std::vector<std::string> names(const std::vector<Channel>& channels) {
    std::vector<std::string> out;
    for (const Channel& c : channels) out.push_back(c.name);
    return out;
  }

  // Gives the test a session of its own and connects the window to it. The handlers are registered
  // before the flows that lead to them, and search_ stays null in tests that do not call this.
  void wire() {
    ModuleStates modules;
    search_ = modules.search;
    register_search(window_, state_, player_, search_);
    // The flows reach this session, as the program's wiring makes them do.
    install_module_hooks(modules);
    install_window_flows(window_, modules);
  }
  // Runs the event loop until the busy flag falls (or 10 s pass).
  void wait_for_answer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      // Both have to be idle. During the pause after typing the busy flag is not up yet, so
      // looking at the flag alone would end the wait before the search had begun.
      if (!window_.get_search_busy() && !search_->debounce.isActive()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no answer came";
  }
  // A property without a model gives -1, which a test cannot mistake for the 0 of an empty list.
  int rows_of(const std::shared_ptr<QAbstractItemModel>& model) { return model ? model->rowCount() : -1; }
  // The connection the grids and guide rows read on, as the program opens it.
  void open_rows_db() {
    auto s = state_->write();
    if (!s->rows_db) s->rows_db = std::make_shared<Db>(open_database(s->db_path).value());
  }
  // Reads the texts from the window's own model, so it sees what the user would; stored_history
  // below asks the library instead, and the two can be checked apart.
  std::vector<std::string> recent() {
    std::vector<std::string> out;
    auto model = window_.get_recent_search_rows();
    if (!model) return out;
    for (int i = 0; i < model->rowCount(); ++i) out.push_back(model->index(i, 0).data().toString().toStdString());
    return out;
  }
  std::vector<std::string> stored_history() { return list_searches(state_->write()->db, 1).value(); }

  BerlinZone zone_;
  // Empty until the first call of search(), and separate from the connection in state_, so names_
  // has to notice changes that were written through another connection.
  std::optional<Db> names_db_;
  NameIndex names_;
  int64_t first_ = 0, second_ = 0, off_ = 0, kids_ = 0;
  SearchSessionPtr search_;
};

TEST_F(SearchTest, LibraryFavouritesFirstAndFilters) {
  const SearchResults r = search("news");
  // The favourite comes first; the rest keep the playlists' order. Hidden, disabled and past are left out.
  EXPECT_EQ(names(r.channels),
            (std::vector<std::string>{"World News", "News One", "News Late", "50% News", "News_Desk", "News Two"}));
  EXPECT_EQ(r.channel_total, 6u);
  // The favourite of profile 1 stands in its normal place here and its hidden channel is listed,
  // while News Late is missing because of its group.
  EXPECT_EQ(names(search("news", kids_).channels),
            (std::vector<std::string>{"News One", "World News", "Hidden News", "50% News", "News_Desk", "News Two"}))
      << "a kids profile sees no adult group; favourites and hidden items are per profile";
  EXPECT_EQ(names(search("50%").channels), (std::vector<std::string>{"50% News"}));
  // The underscore has to be taken as a character, and the small d finds the capital one.
  EXPECT_EQ(names(search("s_d").channels), (std::vector<std::string>{"News_Desk"}));
  // As a wildcard the % would reduce this query to " n", which World News contains as well. Taken
  // literally it fits one name.
  EXPECT_EQ(names(search("% n").channels), (std::vector<std::string>{"50% News"}));
  EXPECT_TRUE(search("x%").channels.empty()) << "% matches itself only";
}

// The group is cut to 60 films while the total still counts 61, so the heading can say how many
// more there are.
TEST_F(SearchTest, LibraryCapsGroupsAndListsEachChannelOfAProgramme) {
  const SearchResults r = search("news");
  EXPECT_EQ(r.films.size(), 60u);
  EXPECT_EQ(r.film_total, 61u);
  EXPECT_EQ(r.films.front().name, "Newsreel 0");
  ASSERT_EQ(r.series.size(), 1u);
  EXPECT_EQ(r.series_total, 1u);
  // Two channels share the guide id: each programme is listed with both; the one already over is not.
  ASSERT_EQ(r.programmes.size(), 4u);
  EXPECT_EQ(r.programmes[0].programme.title, "News at eight");
  EXPECT_EQ(r.programmes[1].programme.title, "News at eight");
  // The programmes come in order of time, and those that start together differ by channel, so the
  // indexes 0 and 1 are one broadcast on two channels.
  EXPECT_NE(r.programmes[0].channel.name, r.programmes[1].channel.name);
  EXPECT_EQ(r.programmes[2].programme.title, "News at nine");
  // What the rows need is read on the worker too.
  ASSERT_EQ(r.channel_now_titles.size(), r.channels.size());
  // The titles run in step with the channels: index 0 is World News, which has the guide id, and
  // index 2 is News Late, which has none and so gets an empty title.
  EXPECT_EQ(r.channel_now_titles[0], "News at eight");
  EXPECT_EQ(r.channel_now_titles[2], "");
  EXPECT_EQ(r.programme_reminded, (std::vector<bool>{false, false, false, false}));
}

TEST_F(SearchTest, NameListsMatchThePlainQueriesAndFollowTheLibrary) {
  // Chosen for the ways in which matching can go wrong: capitals, blanks around the text, the LIKE
  // wildcards, a match across two words ("ws o") or inside one ("room"), a word found only in
  // programme titles ("eight") and one found nowhere.
  const std::vector<std::string> queries = {"news", "NEWS", " ne ",       "50%",  "s_d",   "% n",
                                            "x%",   "ws o", "Newsreel 6", "room", "eight", "zebrafish"};
  for (const std::string& q : queries) {
    // The result is not used here, since search() itself compares the two roads and reports a
    // difference.
    search(q);
    search(q, kids_);
  }
  // A playlist moved first reorders the matches without reading the lists again.
  ASSERT_OK(
      state_->write()->db.exec(("UPDATE playlists SET position = -1 WHERE id = " + std::to_string(second_)).c_str()));
  EXPECT_EQ(names(search("news").channels),
            (std::vector<std::string>{"World News", "News Two", "News One", "News Late", "50% News", "News_Desk"}));
  // One reading has served every search so far, two profiles and a changed order of playlists
  // included, because none of this alters the names.
  EXPECT_EQ(names_.reads().channels, 1);
  {
    // The block ends the life of this write handle before the searches below ask for one of their
    // own.
    auto s = state_->write();
    // Imported again: the lists are read again. Letter case folds for ASCII only, as in LIKE; a programme
    // that began days ago is still on.
    ASSERT_OK(replace_channels(
        s->db, second_,
        std::vector<Channel>{make(second_, "1", "Névé news", "News", 0), make(second_, "2", "NÉVÉ", "News", 1)}));
    ASSERT_OK(replace_channels(
        s->db, first_,
        std::vector<Channel>{make(first_, "1", "Sport One", "Sport", 0), make(first_, "2", "World News", "News", 1),
                             make(first_, "3", "News Late", "Adult news", 2),
                             make(first_, "4", "Hidden News", "News", 3), make(first_, "5", "50% News", "Deals", 4),
                             make(first_, "6", "News_Desk", "Deals", 5)}));
    // Set after both imports, so that the channels just written have their guide id as well.
    ASSERT_OK(s->db.exec("UPDATE channels SET epg_id = 'one' WHERE source_key IN ('1', '2')"));
    ASSERT_OK(s->db.exec(("INSERT INTO " + test::programmes_of(s->db, first_) +
                          " (playlist_id, epg_id, start, stop, title) VALUES (" + std::to_string(first_) + ", 'one', " +
                          std::to_string(kFri2000 - 3 * kDay) + ", " + std::to_string(kFri2000 + 5 * kMin) +
                          ", 'Long news marathon')")
                             .c_str()));
  }
  for (const std::string& q : queries) search(q, kids_);
  // "Névé news" and "NÉVÉ" differ in é and É, which LIKE does not treat as equal. The queries
  // check that the name lists draw the line at the same place.
  for (const char* q : {"névé", "NÉVÉ", "é", "sport", "marathon"}) search(q);
  EXPECT_EQ(names(search("news").channels),
            (std::vector<std::string>{"World News", "Névé news", "News Late", "50% News", "News_Desk"}))
      << "the favourite, then the moved playlist; the renamed channel is gone";
  // One programme under two channels, Sport One and World News, which share its guide id. It began
  // three days ago and ends in five minutes, so it is still on.
  EXPECT_EQ(search("marathon").programmes.size(), 2u);
  // Two playlists were imported, but no search came in between, so one more reading takes in both.
  // The added programme likewise costs the guide list one more reading.
  EXPECT_EQ(names_.reads().channels, 2);
  EXPECT_EQ(names_.reads().guide, 2);
}

// The worker's idle look reads a list again only when it changed: a favourite or a guide id given leaves the lists
// for the next search to look at.
TEST_F(SearchTest, TheIdleLookReadsOnlyAListThatChanged) {
  // Opens names_db_ and fills the lists; renew_lists below needs the first, and the counts are
  // compared with the second.
  search("news");
  const NameIndex::Reads before = names_.reads();
  ASSERT_OK(toggle_favorite(state_->write()->db, 1, "CHANNEL", channel_ref(first_, "1")));
  ASSERT_OK(state_->write()->db.exec("UPDATE channels SET epg_id = 'one' WHERE source_key = '3'"));
  ASSERT_OK(names_.renew_lists(*names_db_));
  EXPECT_EQ(names_.reads().channels, before.channels);
  EXPECT_EQ(names_.reads().guide, before.guide);
  // An import changes the channel names, so that list is read once more, while the films, which
  // did not change, keep their count.
  ASSERT_OK(replace_channels(
      state_->write()->db, second_,
      std::vector<Channel>{make(second_, "1", "News Two", "News", 0), make(second_, "2", "News Three", "News", 1)}));
  ASSERT_OK(names_.renew_lists(*names_db_));
  EXPECT_EQ(names_.reads().channels, before.channels + 1);
  EXPECT_EQ(names_.reads().films, before.films);
  EXPECT_EQ(names(search("three").channels), std::vector<std::string>{"News Three"});
}

TEST_F(SearchTest, QueryUnderTwoLettersStartsNothing) {
  wire();
  struct Case {
    const char* text;
    const char* status;
  };
  // Blanks around the text do not count, so " a " is one letter and gets the same hint as "a". An
  // empty box gets no hint.
  for (const Case& c : std::vector<Case>{{"", ""}, {"a", "Type one more letter"}, {" a ", "Type one more letter"}}) {
    // Raised by hand, so that the check below shows the handler taking it down and not a flag that
    // was down already.
    window_.set_search_busy(true);
    const uint64_t before = search_->request_count;
    window_.invoke_search_text_changed(c.text);
    EXPECT_EQ(window_.get_search_status_text().toStdString(), c.status) << c.text;
    EXPECT_FALSE(window_.get_search_busy());
    EXPECT_GT(search_->request_count, before) << "an answer still on its way is now stale";
    EXPECT_FALSE(search_->debounce.isActive());
    for (const auto& model : {window_.get_search_channel_rows(), window_.get_search_guide_rows(),
                              window_.get_search_film_rows(), window_.get_search_series_rows()})
      EXPECT_EQ(rows_of(model), 0);
  }
  // Nothing in this test runs the event loop after wire(), so the early start of the worker cannot
  // happen here and a running one would come from the typing.
  EXPECT_EQ(workers_.running(), 0u) << "no worker was started";
  window_.invoke_search_query_check();
  EXPECT_FALSE(window_.get_search_busy()) << "Enter on one letter does nothing";
  EXPECT_TRUE(stored_history().empty());
}

TEST_F(SearchTest, TypingFastRunsOneSearchForTheLastQuery) {
  wire();
  int started = 0;
  // Counts the times the flag goes up and ignores the times it comes down, so the number is that
  // of searches begun.
  QObject::connect(&window_, &MainWindow::search_busy_changed, [&] { started += window_.get_search_busy() ? 1 : 0; });
  for (const char* text : {"ne", "new", "news"}) window_.invoke_search_text_changed(text);
  EXPECT_TRUE(search_->debounce.isActive());
  EXPECT_EQ(started, 0) << "nothing runs during the pause";
  wait_for_answer();
  EXPECT_EQ(started, 1) << "one search";
  EXPECT_EQ(window_.get_search_channels_heading(), "Channels · 6");
  EXPECT_EQ(rows_of(window_.get_search_channel_rows()), 6);
  EXPECT_EQ(window_.get_search_status_text(), "");
  EXPECT_TRUE(stored_history().empty()) << "typing alone remembers nothing";
}

TEST_F(SearchTest, EnterRunsAtOnceAndRemembers) {
  wire();
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  EXPECT_FALSE(search_->debounce.isActive());
  EXPECT_TRUE(window_.get_search_busy());
  // The query is remembered when Enter is pressed, before an answer has come, so a search that
  // finds nothing or fails is kept too.
  EXPECT_EQ(recent(), (std::vector<std::string>{"news"}));
  wait_for_answer();
  EXPECT_EQ(window_.get_search_films_heading(), "Films · 60 of 61");
}

TEST_F(SearchTest, FourGroupsLandInTheirOwnProperties) {
  // Key '1' exists in all three playlists, so the playlist is named to give the number to News One
  // alone.
  ASSERT_OK(state_->write()->db.exec(
      ("UPDATE channels SET number = 101 WHERE source_key = '1' AND playlist_id = " + std::to_string(first_)).c_str()));
  wire();
  window_.invoke_search_text_changed("news");
  SearchResults r = search("news");
  // The answer is made by hand, so it needs the number of the newest request; write_search_results
  // drops one that carries another. Typing raises the count, so it is read after the text has
  // changed.
  r.request_id = search_->request_count;
  write_search_results(window_, state_, *search_, r);
  EXPECT_EQ(window_.get_search_channels_heading(), "Channels · 6");
  EXPECT_EQ(window_.get_search_guide_heading(), "In the TV guide · 4");
  EXPECT_EQ(window_.get_search_films_heading(), "Films · 60 of 61");
  EXPECT_EQ(window_.get_search_series_heading(), "Series · 1");
  EXPECT_EQ(rows_of(window_.get_search_channel_rows()), 6);
  EXPECT_EQ(rows_of(window_.get_search_guide_rows()), 4);
  EXPECT_EQ(rows_of(window_.get_search_film_rows()), 60);
  EXPECT_EQ(rows_of(window_.get_search_series_rows()), 1);
  // Index 0 is the favourite World News, so News One comes second. Its line shows the channel
  // number and what is on now.
  const auto& channel = search_->channel_rows->rows()[1];
  EXPECT_EQ(channel.title, "News One");
  EXPECT_EQ(channel.second_line, "101 · News at eight") << "the number comes first";
  EXPECT_EQ(search_->channel_rows->rows()[2].second_line, "Adult news") << "the group without a programme";
  EXPECT_EQ(search_->guide_rows->rows()[0].title, "News at eight");
  EXPECT_EQ(search_->film_rows->rows()[0].title, "Newsreel 0");
  EXPECT_EQ(search_->series_rows->rows()[0].meta_line, "2012 · Drama");

  SearchResults nothing;
  // The blanks around the query are missing from the message below, which quotes the text as it
  // was searched for.
  window_.invoke_search_text_changed("  xyz ");
  nothing.request_id = search_->request_count;
  write_search_results(window_, state_, *search_, nothing);
  EXPECT_EQ(window_.get_search_status_text(), "Nothing found for “xyz”");
}

TEST_F(SearchTest, StaleAnswerIsDroppedAndBusyStays) {
  wire();
  window_.invoke_search_text_changed("news");
  // Called directly to skip the pause. Calling it again makes a second request, so the number kept
  // in between belongs to an answer that has been overtaken.
  start_search(window_, state_, *search_);
  const uint64_t first = search_->request_count;
  start_search(window_, state_, *search_);
  SearchResults old = search("news");
  old.request_id = first;
  write_search_results(window_, state_, *search_, old);
  EXPECT_TRUE(window_.get_search_busy()) << "Searching… stays";
  EXPECT_EQ(rows_of(window_.get_search_channel_rows()), 0);
  // The answer to the second request still arrives by itself, so dropping the old one has not
  // disturbed the newer search.
  wait_for_answer();
  EXPECT_EQ(rows_of(window_.get_search_channel_rows()), 6);
}

TEST_F(SearchTest, AnAnswerForTheLastProfileIsNeverShown) {
  wire();
  window_.invoke_search_text_changed("news");
  start_search(window_, state_, *search_);
  const uint64_t old_id = search_->request_count;
  reset_search_for_profile(window_, state_, search_);
  EXPECT_FALSE(window_.get_search_busy());
  window_.invoke_search_text_changed("quiet");
  start_search(window_, state_, *search_);
  // A count that began again after the switch could give the new request the old number, and the
  // late answer for the other profile would then be accepted.
  EXPECT_NE(search_->request_count, old_id);
  SearchResults late = search("news");
  late.request_id = old_id;
  write_search_results(window_, state_, *search_, late);
  EXPECT_TRUE(window_.get_search_busy());
  wait_for_answer();
  EXPECT_EQ(window_.get_search_films_heading(), "Films · 1");
}

// The worker reads its lists a moment after the handlers are installed, with no page opened and nothing typed, so
// that the first search does not wait for them; a profile switch, which ends the worker, starts the next one so too.
TEST_F(SearchTest, TheWorkerStartsBeforeTheFirstSearch) {
  wire();
  // The worker is started from the event loop, so events are processed until it appears or ten
  // seconds have passed. The result is returned and checked by the caller, as the wait is used
  // twice.
  const auto wait_for_worker = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!search_->worker && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return search_->worker != nullptr;
  };
  EXPECT_TRUE(wait_for_worker()) << "no worker started";
  EXPECT_FALSE(window_.get_search_busy());
  reset_search_for_profile(window_, state_, search_);
  EXPECT_FALSE(search_->worker);
  EXPECT_TRUE(wait_for_worker()) << "no worker started after the profile switch";
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  wait_for_answer();
  EXPECT_EQ(window_.get_search_channels_heading(), "Channels · 6");
}

// While no request waits, the worker's idle step runs (it reads the lists again when the library changed); a request
// is still taken when it comes.
TEST(SearchQueue, IdleStepRunsWhileNoRequestWaits) {
  SearchQueue queue;
  std::atomic<int> idle_steps = 0;
  // Written by the worker thread and read here only after join(), so it needs no lock. The counter
  // is read while the thread runs and is therefore atomic.
  std::optional<std::string> taken;
  std::thread worker([&] {
    if (auto request = queue.take([] { return true; }, [&] { ++idle_steps; })) taken = request->query;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (idle_steps == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // An EXPECT and not an ASSERT: leaving the test here would destroy a thread that has not been
  // joined, which ends the whole program. The push below also lets the thread finish.
  EXPECT_GT(idle_steps, 0);
  queue.push(SearchRequest{"news", 1, 1});
  worker.join();
  EXPECT_EQ(taken, "news");
}

TEST_F(SearchTest, AWorkerWithoutItsLibrarySaysSo) {
  wire();
  // The path is changed before a worker has started, so the first one opens a library that does
  // not exist and its error has to reach the status line.
  state_->write()->db_path = dir_.path() / "missing" / "library.db";
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  wait_for_answer();
  EXPECT_FALSE(window_.get_search_busy());
  EXPECT_TRUE(window_.get_search_status_text().startsWith("The library could not be searched ("))
      << window_.get_search_status_text().toStdString();
  // The next search starts a fresh worker, which finds the library again.
  state_->write()->db_path = dir_.file("library.db");
  window_.invoke_search_query_check();
  wait_for_answer();
  EXPECT_EQ(window_.get_search_channels_heading(), "Channels · 6");
  EXPECT_EQ(window_.get_search_status_text(), "");
}

TEST_F(SearchTest, HistoryKeepsTwentyNewestFirst) {
  wire();
  const auto run = [&](const std::string& q) {
    window_.invoke_search_text_changed(QString::fromStdString(q));
    window_.invoke_search_query_check();
  };
  // Twenty-one queries, 0 to 20, go in without waiting for answers, as the history is written at
  // Enter. Twenty are kept, so "query 0" is the one that falls out.
  for (int i = 0; i < 21; ++i) run("query " + std::to_string(i));
  std::vector<std::string> now = recent();
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(now.front(), "query 20");
  EXPECT_EQ(now.back(), "query 1") << "the 21st dropped the oldest";
  run("query 5");
  EXPECT_EQ(recent().front(), "query 5");
  EXPECT_EQ(recent().size(), 20u) << "a repeated query moves, it is not added twice";

  window_.invoke_remove_recent_search(0);
  EXPECT_EQ(recent().front(), "query 20");
  EXPECT_EQ(recent().size(), 19u);
  // Nineteen entries are left, with the indexes 0 to 18, so 19 is the first one past the end.
  window_.invoke_remove_recent_search(19);
  EXPECT_EQ(recent().size(), 19u) << "an index past the list does nothing";

  // "query 20" is at index 0 and "query 19" at index 1. Using it fills the box, runs the search
  // and moves the entry to the front.
  window_.invoke_use_recent_search(1);
  EXPECT_EQ(window_.get_search_query_text(), "query 19");
  EXPECT_EQ(recent().front(), "query 19");
  EXPECT_FALSE(search_->debounce.isActive()) << "a picked search runs at once";

  window_.invoke_clear_recent_searches();
  EXPECT_TRUE(recent().empty());
  wait_for_answer();
}

TEST_F(SearchTest, RememberingOffRecordsNothing) {
  wire();
  ASSERT_OK(write_switch(state_->write()->db, "remember_searches", false));
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  wait_for_answer();
  // Acting on a result is tried as well as Enter, so neither way may store the query while the
  // switch is off.
  window_.invoke_play_search_result(0);
  EXPECT_TRUE(stored_history().empty());
  EXPECT_TRUE(recent().empty());
}

// A search that falls due after its window has gone runs nothing.
TEST_F(SearchTest, ASearchDueAfterItsWindowHasGoneRunsNothing) {
  // The session is made here without wire(), because the test needs a window that it can destroy.
  // Keeping it in search_ lets its pause timer outlive that window and lets TearDown find it.
  search_ = std::make_shared<SearchSession>();
  auto other = std::make_unique<MainWindow>(nullptr);
  register_search(*other, state_, player_, search_);
  other->invoke_search_text_changed(QStringLiteral("news"));
  ASSERT_TRUE(search_->debounce.isActive());
  other.reset();
  bool due = false;
  // Qt calls handlers in the order in which they were connected, so this one, added last, sets the
  // flag after the handler of the search has had its turn.
  QObject::connect(&search_->debounce, &QTimer::timeout, [&due] { due = true; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!due && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(due);
  EXPECT_FALSE(search_->worker);
  EXPECT_FALSE(search_->results);
}

TEST_F(SearchTest, ResultsOpenPlayOrRemind) {
  wire();
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  wait_for_answer();
  ASSERT_EQ(rows_of(window_.get_search_guide_rows()), 4);

  // A later programme: its reminder is set and only its row changes.
  const auto model = search_->guide_rows;
  const GuideResultCard first = model->rows()[0];
  // Index 2 is "News at nine" on News One. The reminder is stored for that channel and start time,
  // and the same call made again removes it.
  window_.invoke_remind_search_programme(2);
  EXPECT_EQ(window_.get_search_guide_rows(), model) << "the model stays; one row is rewritten";
  EXPECT_TRUE(model->rows()[2].reminder_set);
  EXPECT_EQ(model->rows()[0], first);
  EXPECT_EQ(window_.get_toast_text(), "Reminder set for News at nine at 21:00");
  EXPECT_TRUE(has_reminder(state_->write()->db, channel_ref(first_, "1"), kFri2000 + kHour).value());
  window_.invoke_remind_search_programme(2);
  EXPECT_FALSE(model->rows()[2].reminder_set);
  EXPECT_EQ(window_.get_toast_text(), "Reminder removed");

  // On now: the channel plays, no reminder is set.
  window_.invoke_remind_search_programme(0);
  EXPECT_EQ(window_.get_current_channel_name(), "News One");
  EXPECT_FALSE(has_reminder(state_->write()->db, channel_ref(first_, "1"), kFri2000 - 30 * kMin).value());

  window_.invoke_open_search_channel(0);
  EXPECT_EQ(window_.get_current_channel_name(), "World News");
  EXPECT_EQ(window_.get_current_page(), "live");

  // A film or series opens picked in its page's whole list: the find box stays empty, so "All films" is not
  // left filtered, and Escape there goes back to the results.
  open_rows_db();
  window_.invoke_play_search_result(3);
  EXPECT_EQ(window_.get_current_page(), "films");
  EXPECT_EQ(window_.get_vod_filter_text(), "");
  EXPECT_EQ(state_->read()->vod.filter, "");
  EXPECT_EQ(selected_vod_item(state_->read()->vod).value().title.name, "Newsreel 3");
  EXPECT_TRUE(window_.get_search_opened_title());
  window_.invoke_play_search_vod_result(0);
  EXPECT_EQ(window_.get_current_page(), "series");
  EXPECT_EQ(window_.get_vod_filter_text(), "");
  EXPECT_EQ(selected_vod_item(state_->read()->vod).value().title.name, "The Newsroom");

  const std::string page = window_.get_current_page().toStdString();
  // Six channels are shown, so 6 is the first index past them. The two calls after the loop do the
  // same with one series and four programmes.
  for (int bad : {-1, 6, 60, 1000}) window_.invoke_open_search_channel(bad);
  window_.invoke_play_search_vod_result(1);
  window_.invoke_remind_search_programme(4);
  EXPECT_EQ(window_.get_current_page().toStdString(), page) << "indexes past the results do nothing";
  // The one entry comes from Enter at the beginning; opening, playing and reminding have not added
  // the query again.
  EXPECT_EQ(stored_history(), (std::vector<std::string>{"news"}));
}

// A later programme found in the guide opens on the TV guide page, the window moved to it and the programme
// marked, so that its panel offers Record and Remind me; no reminder is set on the spot.
TEST_F(SearchTest, ALaterProgrammeOpensMarkedOnTheGuidePage) {
  wire();
  std::vector<std::pair<int, int>> marked;
  // Takes the place of the page's own handler and notes the row and programme it is asked to mark,
  // so the test can look both up in the guide model.
  window_.on_select_guide_programme([&](int row, int programme) { marked.emplace_back(row, programme); });
  open_rows_db();
  {
    auto s = state_->write();
    std::vector<Channel> shown = list_channels(s->db, ChannelView{}, std::nullopt, 1).value();
    ASSERT_GE(shown.size(), 2u);
    ASSERT_EQ(shown[1].name, "World News");
    // The guide starts four hours before the present, so the check of guide_start_ms below shows
    // that it was moved to suit the programme.
    s->guide_model = new_guide_model(std::make_shared<const ChannelList>(std::move(shown)), nullptr, s->rows_db,
                                     kFri2000 - 4 * kHour, false, false);
  }
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  wait_for_answer();
  ASSERT_EQ(rows_of(window_.get_search_guide_rows()), 4);
  // Index 3 is the later programme on its second channel. Unlike in ResultsOpenPlayOrRemind, a
  // guide model is in place when it is picked, and the same action opens the guide instead of
  // setting a reminder.
  window_.invoke_remind_search_programme(3);
  const ProgrammeHit hit = search_->results->programmes[3];
  ASSERT_GT(hit.programme.start, kFri2000) << "the fourth hit is a later programme";
  EXPECT_EQ(window_.get_current_page(), "guide");
  EXPECT_EQ(state_->read()->guide_start_ms, initial_guide_start_ms(hit.programme.start));
  ASSERT_EQ(marked.size(), 1u);
  const auto programmes = state_->read()->guide_model->programmes_for_row(static_cast<size_t>(marked[0].first));
  // The noted index is checked against the list before it is used, as indexing past the end would
  // be undefined. The programme is then known by its start time and the row by its channel name.
  ASSERT_LT(static_cast<size_t>(marked[0].second), programmes.size());
  EXPECT_EQ(programmes[static_cast<size_t>(marked[0].second)].start, hit.programme.start);
  EXPECT_EQ(state_->read()->guide_model->channels()->at(static_cast<size_t>(marked[0].first)).name, hit.channel.name);
  EXPECT_FALSE(has_reminder(state_->write()->db, channel_ref(hit.channel), hit.programme.start).value());
  EXPECT_EQ(window_.get_toast_text(), "");
}

TEST_F(SearchTest, AProfileSwitchShowsTheNewProfilesSearchesOnly) {
  wire();
  ASSERT_OK(save_search(state_->write()->db, kids_, "cartoons"));
  window_.invoke_search_text_changed("news");
  window_.invoke_search_query_check();
  wait_for_answer();
  ASSERT_EQ(rows_of(window_.get_search_channel_rows()), 6);
  window_.set_current_page("search");
  // The session is not handed over here: the switch reaches it through the hooks that wire()
  // installed, and without them the old results and query would stay on the page.
  switch_to_profile(window_, window_, state_, kids_);
  EXPECT_EQ(recent(), (std::vector<std::string>{"cartoons"}));
  EXPECT_EQ(window_.get_search_query_text(), "");
  EXPECT_EQ(rows_of(window_.get_search_channel_rows()), 0);
  EXPECT_FALSE(window_.get_search_busy());
  // The searches of profile 1 are still stored; the switch changes which history is shown and
  // deletes nothing.
  EXPECT_EQ(list_searches(state_->write()->db, 1).value(), (std::vector<std::string>{"news"}));
}

}  // namespace
}  // namespace kr::test
