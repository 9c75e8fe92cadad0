// A process killed (kill -9) in the middle of an import leaves the last committed library,
// and the file opens again as it is after a restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/sqlite.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "epg/guide_import.h"
#include "jobs/playlist_job.h"
#include "providers/update.h"
#include "support/db_fixture.h"
#include "support/fake_xtream.h"
#include "support/guide_table.h"
#include "support/write_roads.h"

namespace kr {
namespace {

constexpr int kGuideChannels = 200;

// The channels readers see.
constexpr const char* kShownChannels =
    "(SELECT c.* FROM channels c JOIN playlists p ON p.id = c.playlist_id AND c.generation IN (-1, "
    "p.channel_generation))";
constexpr const char* kShownFilms =
    "(SELECT v.* FROM movies v JOIN playlists p ON p.id = v.playlist_id AND v.generation IN (-1, p.film_generation))";
constexpr const char* kShownSeries =
    "(SELECT s.* FROM series s JOIN playlists p ON p.id = s.playlist_id AND s.generation IN (-1, p.series_generation))";

// Generation g: its channel count tells it apart, and every tenth channel name and every title carries it: a
// refresh finds the other channels unchanged.
int channel_count(int g) { return g == 0 ? 500 : 30'000 + g; }

std::vector<Channel> channels_of(int64_t playlist_id, int g) {
  std::vector<Channel> out(static_cast<size_t>(channel_count(g)));
  for (size_t i = 0; i < out.size(); ++i) {
    Channel& c = out[i];
    c.playlist_id = playlist_id;
    c.source_key = "k" + std::to_string(i);
    c.name = (i % 10 == 0 ? "g" + std::to_string(g) + " " : std::string()) + "channel " + std::to_string(i);
    c.group_name = "Group " + std::to_string(i % 40);
    c.stream_url = "http://s/live/" + std::to_string(i) + ".ts";
    c.tvg_id = "c" + std::to_string(i % kGuideChannels);
    c.position = static_cast<uint32_t>(i);
  }
  return out;
}

// Films of generation g, told apart the same way, but only every tenth title carries its generation: a refresh
// finds the others unchanged.
int film_count(int g) { return g == 0 ? 300 : 20'000 + g; }

std::vector<VodTitle> films_of(int64_t playlist_id, int g) {
  std::vector<VodTitle> out(static_cast<size_t>(film_count(g)));
  for (size_t i = 0; i < out.size(); ++i) {
    VodTitle& f = out[i];
    f.playlist_id = playlist_id;
    f.source_key = "f" + std::to_string(i);
    f.name = (i % 10 == 0 ? "g" + std::to_string(g) + " " : std::string()) + "film " + std::to_string(i);
    f.category = "Category " + std::to_string(i % 30);
    f.stream_url = "http://s/movie/" + std::to_string(i) + ".mkv";
    f.position = static_cast<uint32_t>(i);
  }
  return out;
}

std::string guide_of(int g) {
  std::string doc = "<tv>";
  for (int c = 0; c < kGuideChannels; ++c) doc += "<channel id=\"c" + std::to_string(c) + "\"/>";
  for (int c = 0; c < kGuideChannels; ++c) {
    for (int h = 0; h < 24; ++h) {
      doc += "<programme start=\"202401010" + std::to_string(h % 10) + "0000 +0000\" stop=\"202401010" +
             std::to_string(h % 10) + "3000 +0000\" channel=\"c" + std::to_string(c) + "\"><title>g" +
             std::to_string(g) + " show " + std::to_string(h) + "</title></programme>";
    }
  }
  return doc + "</tv>";
}

class KilledImport : public test::DbTest {
 protected:
  std::string text(const std::string& sql) {
    auto st = db_.prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return {};
    auto v = sql::scalar<std::string>(*st);
    return v ? *v : std::string();
  }

  // Runs `imports` (endless writes; false ends the child with a failure) in a child process on
  // the library file, kills it with SIGKILL after `after_ms`, and reopens the file as db_,
  // checking that it is intact.
  void kill_during(int after_ms, const std::function<bool(Db&)>& imports) {
    kill_after(0, after_ms, [&](Db& db, const std::function<void()>&) { return imports(db); });
  }

  // The same, killing it `after_ms` after the child has called its tick `ticks` times.
  void kill_after(int ticks, int after_ms, const std::function<bool(Db&, const std::function<void()>&)>& imports) {
    db_ = Db();  // the killed program was the only one holding the file
    const auto path = dir_.file("library.db");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(ready[0]);
      auto db = open_database(path);
      if (!db) _exit(2);
      if (write(ready[1], "r", 1) != 1) _exit(3);
      imports(*db, [&] {
        if (write(ready[1], "t", 1) != 1) _exit(3);
      });
      _exit(4);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the importing process did not start";
    for (int i = 0; i < ticks; ++i) ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the importing process stopped";
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the importing process stopped by itself: " << status;

    auto reopened = open_database(path);
    ASSERT_TRUE(reopened) << display_core_error(reopened.error());
    db_ = std::move(*reopened);
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok") << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0) << after_ms;
  }
};

// The list writes killed on each of their roads.
class KilledListImport : public KilledImport, public ::testing::WithParamInterface<test::WriteRoad> {
 protected:
  test::WriteRoadSwitch road_{GetParam()};
};
KR_BOTH_WRITE_ROADS(KilledListImport);

TEST_P(KilledListImport, LeavesTheLastCommittedLibraryAndOpens) {
  auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
  ASSERT_OK(id);
  ASSERT_OK(replace_channels(db_, *id, channels_of(*id, 0)));
  ASSERT_OK(replace_vod_titles(db_, *id, films_of(*id, 0), {}, {}));
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  ASSERT_OK(import_xmltv(db_, *id, guide_of(0), kMin, kMax));
  // Killed at several moments, so that some kills land inside a channel or film write (its new rows, their
  // switch or the removal of the old ones) and some inside a guide import.
  for (const int after_ms : {0, 30, 60, 120, 200, 300, 400}) {
    kill_during(after_ms, [&](Db& db) {
      for (int g = 1;; ++g) {
        if (!replace_channels(db, *id, channels_of(*id, g))) return false;
        if (!replace_vod_titles(db, *id, films_of(*id, g), {}, {})) return false;
        if (!import_xmltv(db, *id, guide_of(g), kMin, kMax)) return false;
      }
    });
    if (HasFatalFailure()) return;

    // The channels shown are one whole generation: its count and the names that carry it agree; the store's
    // own readers see the same.
    const std::string first = text("SELECT name FROM " + std::string(kShownChannels) + " ORDER BY position LIMIT 1");
    ASSERT_TRUE(first.starts_with("g")) << first;
    const int g = std::stoi(first.substr(1));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + std::string(kShownChannels)), channel_count(g)) << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(DISTINCT source_key) FROM " + std::string(kShownChannels)), channel_count(g));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + std::string(kShownChannels) + " WHERE name LIKE 'g" +
                        std::to_string(g) + " %'"),
              (channel_count(g) + 9) / 10)
        << after_ms;
    EXPECT_EQ(*count_channels(db_, *id), static_cast<uint32_t>(channel_count(g))) << after_ms;
    auto listed = list_channels(db_, ChannelView::all(), std::nullopt, 1);
    ASSERT_OK(listed);
    EXPECT_EQ(listed->size(), static_cast<size_t>(channel_count(g))) << after_ms;

    // So are the films, of the same generation or the one before (the films follow the channels).
    const std::string film = text("SELECT name FROM " + std::string(kShownFilms) + " ORDER BY position LIMIT 1");
    ASSERT_TRUE(film.starts_with("g")) << film;
    const int fg = std::stoi(film.substr(1));
    EXPECT_TRUE(fg == g || fg == g - 1) << fg << " " << g;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + std::string(kShownFilms)), film_count(fg)) << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(DISTINCT source_key) FROM " + std::string(kShownFilms)), film_count(fg));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + std::string(kShownFilms) + " WHERE name LIKE 'g" +
                        std::to_string(fg) + " %'"),
              (film_count(fg) + 9) / 10)
        << after_ms;
    auto films = list_movies(db_, VodView::all(), std::nullopt, 1);
    ASSERT_OK(films);
    EXPECT_EQ(films->size(), static_cast<size_t>(film_count(fg))) << after_ms;

    // The guide moves over whole channels at a time: each guide channel has one generation's
    // programmes, all of them.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM (SELECT epg_id FROM " + test::all_programmes(db_) +
                        " GROUP BY epg_id HAVING COUNT(*) != 10 OR COUNT(DISTINCT substr(title, 1, instr(title, ' '))) "
                        "!= 1)"),
              0)
        << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(DISTINCT epg_id) FROM " + test::all_programmes(db_)), kGuideChannels) << after_ms;

    // The next replacement removes what the stopped one left.
    ASSERT_OK(replace_channels(db_, *id, channels_of(*id, 1)));
    ASSERT_OK(replace_vod_titles(db_, *id, films_of(*id, 1), {}, {}));
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), channel_count(1)) << after_ms;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), film_count(1)) << after_ms;
    db_ = Db();
  }
}

// A first fill of a large list commits in short transactions: a kill in the middle leaves an
// intact file with every index, and a playlist is stamped only once its whole list is in.
TEST_P(KilledListImport, AKilledFirstFillLeavesAnIntactLibraryAndUnstampedRows) {
  for (const int after_ms : {20, 150}) {
    kill_during(after_ms, [](Db& db) {
      for (int g = 1;; ++g) {
        auto id = add_playlist(db, "P" + std::to_string(g), PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
        if (!id || !replace_channels(db, *id, channels_of(*id, g))) return false;
      }
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'channels' AND sql "
                        "IS NOT NULL"),
              2);
    // Generation g is playlist P<g>: stamped ones hold their whole list.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists p WHERE p.last_updated IS NOT NULL AND (SELECT COUNT(*) "
                        "FROM channels c WHERE c.playlist_id = p.id) != 30000 + CAST(substr(p.name, 2) AS INTEGER)"),
              0)
        << after_ms;
    db_ = Db();
  }
}

// A large guide of generation g: every display name and title carries it.
std::string big_guide_of(int g, int channels, int per_channel) {
  std::string doc = "<tv>";
  const std::string gen = "g" + std::to_string(g);
  for (int c = 0; c < channels; ++c)
    doc += "<channel id=\"c" + std::to_string(c) + "\"><display-name>" + gen + " " + std::to_string(c) +
           "</display-name></channel>";
  for (int c = 0; c < channels; ++c) {
    for (int h = 0; h < per_channel; ++h) {
      // Half an hour each from 2024-01-01 00:00 UTC.
      const auto at = [](int half_hours) {
        char text[32];
        std::snprintf(text, sizeof text, "20240101%02d%02d00 +0000", half_hours / 2, half_hours % 2 * 30);
        return std::string(text);
      };
      doc += "<programme start=\"" + at(h) + "\" stop=\"" + at(h + 1) + "\" channel=\"c" + std::to_string(c) +
             "\"><title>" + gen + " show " + std::to_string(h) + "</title><desc>" + std::string(80, 'd') +
             "</desc></programme>";
    }
  }
  return doc + "</tv>";
}

// A guide refresh killed at any moment, between its write transactions or inside one, shows
// either the whole old guide or the whole new one, with the guide channels and the stamp of that
// same guide, alone or beside another playlist's guide, smaller or larger than its own, which stays as it was.
enum class Beside { Nothing, ASmallerGuide, ALargerGuide };
class KilledGuideRefresh : public KilledImport, public ::testing::WithParamInterface<Beside> {};
INSTANTIATE_TEST_SUITE_P(Roads, KilledGuideRefresh,
                         ::testing::Values(Beside::Nothing, Beside::ASmallerGuide, Beside::ALargerGuide),
                         [](const auto& info) {
                           switch (info.param) {
                             case Beside::Nothing:
                               return "Alone";
                             case Beside::ASmallerGuide:
                               return "BesideASmallerGuide";
                             case Beside::ALargerGuide:
                               return "BesideALargerGuide";
                           }
                           return "";
                         });

TEST_P(KilledGuideRefresh, NeverMixesTwoGuides) {
  constexpr int kChannels = 600, kPerChannel = 20;
  int64_t others = 0;
  if (GetParam() != Beside::Nothing) {
    auto other = add_playlist(db_, "Q", PlaylistKind::M3U, "http://s/q.m3u", std::nullopt);
    ASSERT_OK(other);
    // 2,000 programmes, or 14,000 against the refresh's 12,000.
    const std::string doc = GetParam() == Beside::ASmallerGuide ? guide_of(0) : big_guide_of(0, 700, kPerChannel);
    ASSERT_OK(import_xmltv(db_, *other, doc, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    others = test::count_all_programmes(db_);
  }
  auto id = add_playlist(db_, "P", PlaylistKind::M3U, "http://s/p.m3u", std::nullopt);
  ASSERT_OK(id);
  ASSERT_OK(replace_channels(db_, *id, channels_of(*id, 0)));
  const std::string own = " WHERE playlist_id = " + std::to_string(*id);
  // The file a refresh writes is shown once the playlist's row names it.
  const auto shown = [&] { return test::programmes_of(db_, *id); };
  const auto other_guide = [&] {
    return test::count_all_programmes(db_) - query_int("SELECT COUNT(*) FROM " + shown());
  };
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  // Guides g2 to g5, over and over; each one's stamp is its number of seconds.
  std::vector<std::string> guides;
  for (int g = 2; g < 6; ++g) guides.push_back(big_guide_of(g, kChannels, kPerChannel));
  const auto land = [&](int g) {
    set_now_ms_for_tests(g * 1000);
    ASSERT_OK(import_xmltv(db_, *id, big_guide_of(g, kChannels, kPerChannel), kMin, kMax));
    set_now_ms_for_tests(std::nullopt);
  };
  land(1);
  // Small transactions of 1,000 programmes, each commit a tick: kills land between and inside them.
  struct Kill {
    int ticks;
    int after_ms;
  };
  const Kill kills[] = {{1, 0}, {3, 0}, {5, 1}, {7, 0}, {9, 2}, {11, 0}, {14, 1}, {18, 0}, {23, 3}, {30, 0}};
  for (const Kill& k : kills) {
    kill_after(k.ticks, k.after_ms, [&](Db& db, const std::function<void()>& tick) {
      GuideImportPacing pacing;
      pacing.chunk_rows = 1000;
      pacing.fixed_rows = true;
      pacing.between_chunks = tick;
      for (size_t i = 0;; ++i) {
        const size_t g = 2 + i % guides.size();
        set_now_ms_for_tests(static_cast<int64_t>(g) * 1000);
        if (!import_xmltv(db, *id, guides[g - 2], kMin, kMax, pacing)) return false;
      }
    });
    if (HasFatalFailure()) return;
    SCOPED_TRACE("killed " + std::to_string(k.after_ms) + " ms after tick " + std::to_string(k.ticks));
    const std::string first = text("SELECT title FROM " + shown() + " ORDER BY rowid LIMIT 1");
    ASSERT_TRUE(first.starts_with("g")) << first;
    const std::string gen = first.substr(0, first.find(' '));
    EXPECT_EQ(text("PRAGMA " + shown().substr(0, shown().find('.')) + ".integrity_check"), "ok");
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + shown()), kChannels * kPerChannel);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + shown() + " WHERE title NOT LIKE '" + gen + " %'"), 0);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM guide_channels" + own + " AND name_key NOT LIKE '" + gen + "%'"), 0);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM guide_channels" + own), kChannels);
    EXPECT_EQ(query_int("SELECT epg_updated FROM playlists WHERE id = " + std::to_string(*id)),
              std::stoi(gen.substr(1)) * 1000);
    EXPECT_EQ(other_guide(), others);
    // The next start removes the file the killed one left (the new one before its switch, or the old one after it),
    // and a next import lands whole.
    ASSERT_OK(drop_unshown_guide_tables(db_));
    EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
    land(1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(test::count_all_programmes(db_), others + kChannels * kPerChannel);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name LIKE 'programmes%'"), 0);
    EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
    EXPECT_EQ(test::named_files_of(db_).size(), others > 0 ? 2u : 1u);
    db_ = Db();
  }
}

// An Xtream account's first import killed at any moment: a playlist is stamped only with all its
// lists, and one that is not is due again at the next start.
TEST_P(KilledListImport, AKilledFirstImportIsNeverStampedPartial) {
  constexpr size_t kChannels = 25'000, kFilms = 30'000, kSeries = 4'000;
  test::FakeXtreamPanel panel;
  panel.load_generated_catalogue(dir_.path() / "panel", kChannels, kFilms, kSeries);
  const std::filesystem::path path = dir_.file("library.db");
  for (const int after_ms : {150, 400, 700, 1000, 1400, 1900, 2500, 3200}) {
    kill_during(after_ms, [&](Db&) {
      for (;;) {
        auto done = refresh_playlist(path, std::nullopt, "P",
                                     jobs::XtreamSource{panel.base_url(), "user", "pass", std::nullopt}, {});
        if (!done) return false;
      }
    });
    if (HasFatalFailure()) return;
    const std::string whole = "(SELECT COUNT(*) FROM " + std::string(kShownChannels) +
                              " c WHERE c.playlist_id = p.id) = " + std::to_string(kChannels) +
                              " AND (SELECT COUNT(*) FROM " + std::string(kShownFilms) +
                              " m WHERE m.playlist_id = p.id) = " + std::to_string(kFilms) +
                              " AND (SELECT COUNT(*) FROM " + std::string(kShownSeries) +
                              " s WHERE s.playlist_id = p.id) = " + std::to_string(kSeries);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists p WHERE last_updated IS NOT NULL AND NOT (" + whole + ")"), 0)
        << after_ms;
    // Every playlist left partial is due again at the next start (one killed after its last list
    // and before its stamp is too).
    auto unfinished = list_unfinished_playlists(db_);
    ASSERT_OK(unfinished);
    std::string due;
    for (const int64_t id : *unfinished) due += (due.empty() ? "" : ",") + std::to_string(id);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists p WHERE NOT (" + whole + ") AND id NOT IN (" + due + ")"), 0)
        << after_ms << ": "
        << text(
               "SELECT group_concat(id || ' ' || IFNULL(last_updated, '-') || ' ' || lists_pending || ' ' || (SELECT "
               "COUNT(*) FROM channels c WHERE c.playlist_id = p.id) || ' ' || (SELECT COUNT(*) FROM movies m WHERE "
               "m.playlist_id = p.id) || ' ' || (SELECT COUNT(*) FROM series s WHERE s.playlist_id = p.id), '; ') "
               "FROM playlists p");
    // One whose lists are in is stamped, and due again only for its guide.
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE last_updated IS NOT NULL AND lists_pending = 1"), 0);
    db_ = Db();
  }
}

// An Xtream account's refresh killed at any moment, while its lists download and go to the store
// or while they land: each list is the whole old one or the whole new one, and a playlist that is
// not due again holds one update's lists only.
TEST_P(KilledListImport, AKilledRefreshLeavesEachListWhole) {
  struct Sizes {
    int64_t channels, films, series;
  };
  constexpr Sizes kOld{25'000, 30'000, 4'000}, kNew{26'000, 32'000, 4'200};
  test::FakeXtreamPanel panel;
  panel.load_generated_catalogue(dir_.path() / "old", kOld.channels, kOld.films, kOld.series);
  const std::filesystem::path path = dir_.file("library.db");
  const jobs::XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_TRUE(refresh_playlist(path, std::nullopt, "P", source, {}));
  panel.load_generated_catalogue(dir_.path() / "new", kNew.channels, kNew.films, kNew.series);
  for (const int after_ms : {100, 350, 700, 1100, 1600, 2200, 2900}) {
    kill_during(after_ms, [&](Db&) {
      for (;;) {
        if (!refresh_playlist(path, 1, "P", source, {})) return false;
      }
    });
    if (HasFatalFailure()) return;
    // What readers see: a killed refresh may leave rows of a generation never shown.
    const int64_t channels = query_int("SELECT COUNT(*) FROM " + std::string(kShownChannels));
    const int64_t films = query_int("SELECT COUNT(*) FROM " + std::string(kShownFilms));
    const int64_t series = query_int("SELECT COUNT(*) FROM " + std::string(kShownSeries));
    EXPECT_TRUE(channels == kOld.channels || channels == kNew.channels) << after_ms << ": " << channels;
    EXPECT_TRUE(films == kOld.films || films == kNew.films) << after_ms << ": " << films;
    EXPECT_TRUE(series == kOld.series || series == kNew.series) << after_ms << ": " << series;
    if (query_int("SELECT lists_pending FROM playlists WHERE id = 1") == 0) {
      const bool old = channels == kOld.channels && films == kOld.films && series == kOld.series;
      const bool fresh = channels == kNew.channels && films == kNew.films && series == kNew.series;
      EXPECT_TRUE(old || fresh) << after_ms << ": " << channels << " " << films << " " << series;
    }
    db_ = Db();
  }
}

// A first update killed while its guide is half written leaves the playlist due again, and the next start's
// update lands the guide whole and leaves no table that no guide shows.
TEST_F(KilledImport, AFirstGuideKilledHalfWrittenIsResumedAtTheNextStart) {
  // Written in several transactions, so that one is seen before the guide is shown.
  constexpr int kChannels = 2000, kPerChannel = 24;
  test::FakeXtreamPanel panel;
  panel.load_generated_catalogue(dir_.path() / "panel", 500, 0, 0);
  const std::string guide = big_guide_of(1, kChannels, kPerChannel);
  panel.set_guide([guide] { return guide; });
  const jobs::XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  const std::filesystem::path path = dir_.file("library.db");
  set_now_ms_for_tests(1'704'085'200'000);  // 2024-01-01 05:00 UTC, inside the guide
  db_ = Db();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    (void)refresh_playlist(path, std::nullopt, "P", source, {});
    _exit(4);
  }
  // Killed once the guide's new file holds rows, before it is shown.
  const auto half_written = [&] {
    std::error_code ec;
    return std::filesystem::file_size(dir_.file("guides") / "1-1.guide", ec) > 256 * 1024 && !ec;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!half_written() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the update ended before its guide was half written: " << status;

  auto reopened = open_database(path);
  ASSERT_OK(reopened);
  db_ = std::move(*reopened);
  EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(test::count_all_programmes(db_), 0);
  auto unfinished = list_unfinished_playlists(db_);
  ASSERT_OK(unfinished);
  EXPECT_EQ(*unfinished, std::vector<int64_t>{1});
  db_ = Db();

  ASSERT_TRUE(refresh_playlist(path, 1, "P", source, {}));
  reopened = open_database(path);
  ASSERT_OK(reopened);
  db_ = std::move(*reopened);
  set_now_ms_for_tests(std::nullopt);
  EXPECT_GT(test::count_all_programmes(db_), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name LIKE 'programmes%'"), 0);
  EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
  EXPECT_EQ(test::named_files_of(db_), std::vector<std::string>{"1-1.guide"});
  EXPECT_TRUE(list_unfinished_playlists(db_).value_or(std::vector<int64_t>{1}).empty());
  db_ = Db();
}

}  // namespace
}  // namespace kr
