#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/field_caps.h"
#include "db/bulk_writes.h"
#include "db/guide.h"
#include "db/marks.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "http/http.h"
#include "jobs/link_parts.h"
#include "jobs/playlist_job.h"
#include "m3u/diagnosis.h"
#include "m3u/parser.h"
#include "providers/update.h"
#include "support/db_fixture.h"
#include "support/fake_stalker.h"
#include "support/fake_xtream.h"
#include "support/guide_table.h"
#include "support/http_server.h"
#include "support/log_salt.h"
#include "support/small_disk.h"
#include "support/write_roads.h"
#include "support/xmltv_time.h"

namespace kr::jobs {
namespace {

using nlohmann::json;
using test::HttpServer;
using test::Reply;

#define ELLIPSIS "\xE2\x80\xA6"

// 2024-03-09 20:30 UTC: the fake panel's guide has its programme at 20:00-21:00 that day.
constexpr int64_t kNow = 1'710'016'200'000;

std::string message_text(const JobMessage& m) {
  if (const auto* s = std::get_if<StepMessage>(&m)) return "step: " + s->text;
  if (const auto* c = std::get_if<CreatedMessage>(&m))
    return std::string(c->plain ? "created-plain " : "created ") + std::to_string(c->playlist_id);
  if (const auto* f = std::get_if<FailedMessage>(&m)) return "failed: " + f->text;
  return "done: " + job_ready_text(std::get<DoneMessage>(m).summary);
}

std::string guide_xml(const std::vector<std::string>& ids) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
  for (const auto& id : ids)
    xml += "<channel id=\"" + id + "\"><display-name>" + id + "</display-name></channel>\n<programme start=\"" +
           "20240309200000 +0000\" stop=\"20240309210000 +0000\" channel=\"" + id + "\"><title>T</title></programme>\n";
  return xml + "</tv>\n";
}

// Three channels in two groups, one film, one series episode.
std::string sample_m3u(const std::string& header_attrs) {
  return "#EXTM3U" + header_attrs +
         "\n"
         "#EXTINF:-1 tvg-id=\"one.uk\" group-title=\"News\",One\nhttp://s.test/live/1.ts\n"
         "#EXTINF:-1 tvg-id=\"two.uk\" group-title=\"News\",Two\nhttp://s.test/live/2.ts\n"
         "#EXTINF:-1 tvg-id=\"three.uk\" group-title=\"Sport\",Three\nhttp://s.test/live/3.ts\n"
         "#EXTINF:-1 tvg-type=\"movie\" group-title=\"Films\",Heat (1995)\nhttp://s.test/movie/a/b/9.mkv\n"
         "#EXTINF:-1 group-title=\"Series\",Show S01E02\nhttp://s.test/series/a/b/10.mp4\n";
}

class PlaylistJob : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    set_now_ms_for_tests(kNow);
  }
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  std::vector<std::string> run(std::optional<int64_t> id, const JobSource& source) {
    std::vector<std::string> out;
    run_playlist_job(dir_.file("library.db"), id, "Mine", source,
                     [&](JobMessage m) { out.push_back(message_text(m)); });
    return out;
  }

  Playlist playlist(int64_t id) {
    auto all = list_playlists(db_);
    EXPECT_TRUE(all);
    for (const auto& p : all.value_or(std::vector<Playlist>{}))
      if (p.id == id) return p;
    ADD_FAILURE() << "no playlist " << id;
    return {};
  }

  std::optional<std::string> text_column(const std::string& sql) {
    auto st = db_.prepare(sql);
    EXPECT_TRUE(st);
    if (!st || !*st->step()) return std::nullopt;
    return *st->column_opt_text(0);
  }

  HttpServer server_;
};

// A case of a list's update runs on both write roads.
class PlaylistRefresh : public PlaylistJob, public ::testing::WithParamInterface<test::WriteRoad> {
 protected:
  test::WriteRoadSwitch road_{GetParam()};
};
KR_BOTH_WRITE_ROADS(PlaylistRefresh);

TEST_F(PlaylistJob, NewM3uPlaylist) {
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk", "two.uk", "other.fr"}), "application/xml"));

  const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
  const std::vector<std::string> want = {
      "step: Downloading the playlist" ELLIPSIS,
      "created-plain 1",
      "step: Saving 3 channels" ELLIPSIS,
      "step: Loading films and series" ELLIPSIS,
      "step: Saving 1 film and 1 series" ELLIPSIS,
      "step: Loading the TV guide" ELLIPSIS,
      "done: Ready: 3 channels in 2 groups, 1 film and 1 series. TV guide for 2 of them.",
  };
  EXPECT_EQ(messages, want);
  const Playlist p = playlist(1);
  EXPECT_EQ(p.name, "Mine");
  EXPECT_EQ(p.kind, PlaylistKind::M3U);
  EXPECT_EQ(p.url, server_.url("/list.m3u"));
  EXPECT_EQ(p.username, std::nullopt);
  EXPECT_TRUE(p.last_updated);
  EXPECT_EQ(get_epg_url(db_, 1).value_or(std::nullopt), server_.url("/guide.xml"));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_)), 3);
  // The guide went through a spool file in the library's folder, which is gone again.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find("guide-"), std::string::npos) << entry.path();
}

// A job begins the log afresh at its start, so that a write of the window's while it downloads does not (the first
// write of a new round of the log syncs its header, see bulk_writes.h): the window's write finds the log's salt as
// the job left it.
TEST_F(PlaylistJob, TheWindowsWriteWhileAJobDownloadsDoesNotBeginTheLog) {
  server_.route("/list.m3u", Reply::text(sample_m3u(""), "audio/x-mpegurl"));
  // The window wrote, and its writes were copied into the database: the next write would begin the log again.
  ASSERT_OK(save_history(db_, 1, "channel", "1:a", "Channel", 0, 0, 0));
  int frames = -1;
  int copied = -1;
  ASSERT_EQ(sqlite3_wal_checkpoint_v2(db_.raw(), "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &copied), SQLITE_OK);
  ASSERT_EQ(copied, frames);
  std::string before;
  std::string after;
  run_playlist_job(dir_.file("library.db"), std::nullopt, "Mine", M3uSource{server_.url("/list.m3u"), std::nullopt},
                   [&](JobMessage m) {
                     if (!std::holds_alternative<StepMessage>(m) || !before.empty()) return;
                     before = test::log_salt(dir_.file("library.db"));
                     EXPECT_OK(save_history(db_, 1, "channel", "1:b", "Channel", 0, 0, 0));
                     after = test::log_salt(dir_.file("library.db"));
                   });
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM history"), 2);
}

// The window's connection copies the log at a commit of 1,000 pages or more only while no job runs: through the whole
// job, its messages and what it does after them, the job copies it.
TEST_F(PlaylistJob, TheWindowLeavesTheLogToTheJobFromItsFirstMessageToItsLast) {
  server_.route("/list.m3u", Reply::text(sample_m3u(""), "audio/x-mpegurl"));
  leave_checkpoints_to_bulk_writes(db_);
  const auto library = dir_.file("library.db");
  std::vector<std::string> copied_by_the_window;
  int table = 0;
  run_playlist_job(library, std::nullopt, "Mine", M3uSource{server_.url("/list.m3u"), std::nullopt}, [&](JobMessage m) {
    const bool first = std::holds_alternative<StepMessage>(m) && table == 0;
    if (!first && !std::holds_alternative<DoneMessage>(m)) return;
    const auto before = std::filesystem::file_size(library);
    const std::string name = "scratch" + std::to_string(++table);
    ASSERT_TRUE(db_.exec(("CREATE TABLE " + name +
                          "(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                          "SELECT i + 1 FROM n WHERE i < 1500) INSERT INTO " +
                          name + " SELECT randomblob(4000) FROM n")
                             .c_str()));
    if (std::filesystem::file_size(library) > before + 1000 * 4096) copied_by_the_window.push_back(name);
  });
  EXPECT_EQ(table, 2);
  EXPECT_TRUE(copied_by_the_window.empty()) << copied_by_the_window.front();
  // The job copied both once it ended.
  EXPECT_GT(std::filesystem::file_size(library), uintmax_t{2 * 1500 * 4000});
}

TEST_F(PlaylistJob, LargePlaylistReportsItsProgress) {
  std::string m3u = "#EXTM3U\n";
  for (int i = 0; i < 50'000; ++i)
    m3u += "#EXTINF:-1 group-title=\"G\",C" + std::to_string(i) + "\nhttp://s.test/" + std::to_string(i) + ".ts\n";
  server_.route("/big.m3u", Reply::text(m3u));
  const auto messages = run(std::nullopt, M3uSource{server_.url("/big.m3u"), std::nullopt});
  ASSERT_GE(messages.size(), 5u);
  // The playlist's row is made when its first 20,000 channels go to the store, during the download.
  EXPECT_EQ(messages[1], "created-plain 1");
  EXPECT_EQ(messages[2], "step: Downloading the playlist" ELLIPSIS " 25000 entries so far");
  EXPECT_EQ(messages[3], "step: Downloading the playlist" ELLIPSIS " 50000 entries so far");
  EXPECT_EQ(messages.back(), "done: Ready: 50,000 channels in 1 group. No TV guide: the playlist names no TV guide.");
}

void set_small_catalogue(test::FakeXtreamPanel& panel) {
  panel.set_list("get_live_categories", json::parse(R"([{"category_id":"1","category_name":"News"},
                                                        {"category_id":"2","category_name":"Sport"}])"));
  panel.set_list("get_live_streams", json::parse(R"([
      {"num":1,"name":"One","stream_id":1,"epg_channel_id":"one.uk","category_id":"1"},
      {"num":2,"name":"Two","stream_id":2,"epg_channel_id":"two.uk","category_id":"1"},
      {"num":3,"name":"Three","stream_id":3,"category_id":"2"}])"));
  panel.set_list("get_vod_categories", json::parse(R"([{"category_id":"10","category_name":"Action"}])"));
  panel.set_list("get_vod_streams", json::parse(R"([
      {"name":"Heat","stream_id":201,"category_id":"10","container_extension":"mkv"},
      {"name":"Cars","stream_id":202,"category_id":"10","container_extension":"mp4"}])"));
  panel.set_list("get_series_categories", json::parse(R"([{"category_id":"20","category_name":"Drama"}])"));
  panel.set_list("get_series", json::parse(R"([{"name":"Dark","series_id":303,"category_id":"20"}])"));
  panel.set_server_info(json::parse(R"({"timezone":"Europe/London","url":"127.0.0.1"})"));
}

TEST_F(PlaylistJob, NewXtreamAccount) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const std::string server = panel.base_url() + "/ ";
  const auto messages = run(std::nullopt, XtreamSource{server, "user", "pass", std::nullopt});
  const std::vector<std::string> want = {
      "step: Checking the account" ELLIPSIS,
      "step: Downloading the channel list" ELLIPSIS,
      "created 1",
      "step: Saving 3 channels" ELLIPSIS,
      "step: Loading films and series" ELLIPSIS,
      "step: Downloading the film list" ELLIPSIS,
      "step: Downloading the series list" ELLIPSIS,
      "step: Saving 2 films and 1 series" ELLIPSIS,
      "step: Loading the TV guide" ELLIPSIS,
      "done: Ready: 3 channels in 2 groups, 2 films and 1 series. TV guide for 2 of them.",
  };
  EXPECT_EQ(messages, want);
  const Playlist p = playlist(1);
  EXPECT_EQ(p.kind, PlaylistKind::Xtream);
  EXPECT_EQ(p.url, server);  // as typed
  EXPECT_EQ(p.username, "user");
  EXPECT_EQ(p.server_timezone, "Europe/London");
  for (const auto& problem : panel.problems()) ADD_FAILURE() << problem;
  EXPECT_EQ(panel.server().request_count("/xmltv.php"), 1u);
}

// A guide link typed for an account stands in for the panel's own guide: it is the one fetched, and why it
// failed is recorded for the playlist's row.
TEST_F(PlaylistJob, AnAccountsTypedGuideLinkIsFetchedInsteadOfThePanels) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_TRUE(run(std::nullopt, source).back().starts_with("done: "));
  ASSERT_EQ(panel.server().request_count("/xmltv.php"), 1u);

  ASSERT_OK(set_epg_url(db_, 1, panel.url("/typed.xml")));
  auto messages = run(1, source);
  EXPECT_EQ(messages.back(),
            "done: Ready: 3 channels in 2 groups, 2 films and 1 series. No TV guide: the provider gives none at this "
            "address (error 404).");
  EXPECT_EQ(panel.server().request_count("/typed.xml"), 1u);
  EXPECT_EQ(panel.server().request_count("/xmltv.php"), 1u);
  EXPECT_EQ(playlist(1).guide_link_error, "the provider gives none at this address (error 404)");

  panel.server().route("/typed.xml", Reply::text(guide_xml({"one.uk"}), "application/xml"));
  messages = run(1, source);
  EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups, 2 films and 1 series. TV guide for 1 of them.");
  EXPECT_EQ(playlist(1).guide_link_error, std::nullopt);
}

TEST_F(PlaylistJob, RefusedLoginNeverTriesTheFallback) {
  test::FakeXtreamPanel panel;
  panel.set_refusal(test::FakeXtreamPanel::Refusal::AuthZero);
  const auto messages =
      run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", panel.url("/get.php?username=user")});
  const std::vector<std::string> want = {"step: Checking the account" ELLIPSIS,
                                         "failed: The provider refused the username or password."};
  EXPECT_EQ(messages, want);
  EXPECT_EQ(panel.server().request_count("/get.php"), 0u);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 0);
}

// What is said when a link or a server address cannot give the playlist, where the cause is not the account's.
TEST_F(PlaylistJob, RefusalsAndAddressesThatNameNoAccount) {
  test::HttpServer server;
  server.route("/list.m3u", Reply::status_only(403));
  server.fallback([](const test::HttpRequest&) { return Reply::status_only(404, "<html>Not Found</html>"); });
  struct Case {
    const char* label;
    JobSource source;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a link without an account, refused",
       M3uSource{server.url("/list.m3u"), std::nullopt},
       {"step: Downloading the playlist" ELLIPSIS, "failed: " + std::string(kRefusedWithoutAccount)}},
      {"an account link, refused",
       M3uSource{server.url("/list.m3u?username=u&password=p"), std::nullopt},
       {"step: Downloading the playlist" ELLIPSIS, "failed: The provider refused the username or password."}},
      {"no panel at the address",
       XtreamSource{server.url("/nopanel"), "u", "p", std::nullopt},
       {"step: Checking the account" ELLIPSIS, "failed: " + std::string(kNoPanelHere)}},
      {"an ftp address",
       XtreamSource{"ftp://127.0.0.1/", "u", "p", std::nullopt},
       {"failed: A server address starts with http:// or https://: this one starts with ftp://."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run(std::nullopt, c.source), c.want);
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 0);
}

// A sign-in page in place of the panel's answer is named as the web page it is.
TEST_F(PlaylistJob, XtreamSignInPageIsNamed) {
  test::FakeXtreamPanel panel;
  panel.set_html_page("<!DOCTYPE html><html><head><title>Sign in</title></head><body><form></form></body></html>");
  const auto messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
  const std::vector<std::string> want = {
      "step: Checking the account" ELLIPSIS,
      "failed: The server sent a web page (\u201cSign in\u201d) instead of an IPTV answer. Check the address: use "
      "the one your provider gave for apps, not the address of a website."};
  EXPECT_EQ(messages, want);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 0);
}

TEST_F(PlaylistJob, PanelWithoutChannelListFallsBackToItsPlaylistFile) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  panel.set_action_reply("get_live_streams", Reply::status_only(500));
  // The link comes without the password, as the form keeps it.
  const std::string link = panel.url("/get.php?username=user&type=m3u_plus");
  const auto messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", link});
  const std::vector<std::string> want = {
      "step: Checking the account" ELLIPSIS,
      "step: Downloading the channel list" ELLIPSIS,
      "step: The panel gave no channel list: downloading the playlist file" ELLIPSIS,
      "step: Downloading the playlist" ELLIPSIS,
      "created 1",  // the password stays in the credential store for this playlist
      "step: Saving 3 channels" ELLIPSIS,
      "step: Loading films and series" ELLIPSIS,
      "step: Loading the TV guide" ELLIPSIS,
      "done: Ready: 3 channels in 2 groups. TV guide for 2 of them.",
  };
  EXPECT_EQ(messages, want);
  const Playlist p = playlist(1);
  EXPECT_EQ(p.kind, PlaylistKind::M3U);
  EXPECT_EQ(p.url, link);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE url LIKE '%pass%'"), 0);
  // Both the playlist file and the guide (by the get.php rule) were fetched with the password.
  auto get = panel.server().requests();
  std::erase_if(get, [](const test::HttpRequest& r) { return r.path != "/get.php"; });
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0].query, "username=user&password=pass&type=m3u_plus");
  EXPECT_EQ(panel.server().request_count("/xmltv.php"), 1u);
}

// A plain link that carries its account, in its query or in its address, is fetched with its password, which
// never reaches the library: the row keeps its place, and so does the guide address the playlist names with
// it. An update with the saved password fetches both with it again.
TEST_F(PlaylistJob, APlainLinksPasswordNeverReachesTheLibrary) {
  const std::string password = "s3cret-pw";
  const std::string guide = server_.url("/guide.xml?username=u&password=" + password);
  server_.route("/list.m3u", Reply::text(sample_m3u(" x-tvg-url=\"" + guide + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk", "two.uk"}), "application/xml"));
  const std::string host = server_.base_url().substr(std::string_view("http://").size());
  const struct {
    std::string link;
    std::string stored;
    bool in_address;
  } cases[] = {
      {server_.url("/list.m3u?username=u&password=" + password + "&type=m3u"),
       server_.url("/list.m3u?username=u&password=***&type=m3u"), false},
      {"http://u:" + password + "@" + host + "/list.m3u", "http://u:***@" + host + "/list.m3u", true},
  };
  // The list and the guide, each asked for once with the password.
  const auto fetched_with_password = [&](const auto& c, const char* when) {
    ASSERT_EQ(server_.request_count("/list.m3u"), 1u) << c.link << when;
    ASSERT_EQ(server_.request_count("/guide.xml"), 1u) << c.link << when;
    for (const test::HttpRequest& r : server_.requests()) {
      if (r.path == "/guide.xml") EXPECT_EQ(r.param("password"), password) << c.link << when;
      if (r.path != "/list.m3u") continue;
      if (c.in_address)
        EXPECT_EQ(r.header("Authorization"), "Basic dTpzM2NyZXQtcHc=") << c.link << when;  // u:s3cret-pw
      else
        EXPECT_EQ(r.param("password"), password) << c.link << when;
    }
  };
  int64_t id = 0;
  for (const auto& c : cases) {
    ++id;
    server_.clear_requests();
    auto messages = run(std::nullopt, M3uSource{c.link, std::nullopt});
    // Not a plain playlist: its password is the credential store's to keep.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "created " + std::to_string(id)), messages.end()) << c.link;
    ASSERT_TRUE(messages.back().starts_with("done: Ready: 3 channels")) << messages.back();
    EXPECT_EQ(playlist(id).url, c.stored);
    EXPECT_EQ(text_column("SELECT epg_url FROM playlists WHERE id = " + std::to_string(id)),
              server_.url("/guide.xml?username=u&password=***"));
    fetched_with_password(c, " (added)");

    server_.clear_requests();
    messages = run(id, M3uSource{c.stored, password});
    ASSERT_TRUE(messages.back().starts_with("done: Ready: 3 channels")) << messages.back();
    fetched_with_password(c, " (updated)");
  }
  db_ = Db();
  EXPECT_EQ(test::library_file_bytes(dir_.file("library.db")).find(password), std::string::npos);
}

TEST_F(PlaylistJob, FailedFallbackGivesThePanelsSentence) {
  test::FakeXtreamPanel panel;
  panel.set_action_reply("get_live_streams", Reply::status_only(500));
  const auto messages =
      run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", panel.url("/missing.php?username=user")});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "failed: The provider's server is not answering properly right now (error 500). Try again in a little "
            "while.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 0);
}

TEST_P(PlaylistRefresh, RefreshIgnoresTheFallback) {
  test::FakeXtreamPanel panel;
  ASSERT_OK(add_playlist(db_, "Old", PlaylistKind::Xtream, panel.base_url(), "user"));
  panel.set_action_reply("get_live_streams", Reply::status_only(503));
  const auto messages = run(1, XtreamSource{panel.base_url(), "user", "pass", panel.url("/get.php?username=user")});
  const std::string sentence =
      "The provider's server is not answering properly right now (error 503). Try again in a little while.";
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "failed: " + sentence);
  EXPECT_EQ(panel.server().request_count("/get.php"), 0u);
  EXPECT_EQ(playlist(1).last_error, sentence);
}

TEST_F(PlaylistJob, NewStalkerPortal) {
  test::FakeStalkerPortal portal;
  portal.set_genres(json::parse(R"([{"id":"1","title":"News"}])"));
  portal.set_channels({json::parse(R"({"id":1,"name":"One","cmd":"ffmpeg http://cdn/1.ts","tv_genre_id":"1",
                                        "xmltv_id":"one.de"})"),
                       json::parse(R"({"id":2,"name":"Two","cmd":"ffmpeg http://cdn/2.ts","tv_genre_id":"1"})")});
  portal.set_vod_categories({{"5",
                              "Drama",
                              {json::parse(R"({"id":1,"name":"Film 1","cmd":"/media/1.mpg"})"),
                               json::parse(R"({"id":2,"name":"Film 2","cmd":"/media/2.mpg"})")}}});
  portal.set_series_categories({{"6", "Shows", {json::parse(R"({"id":9,"name":"Show","cmd":"/media/9.mpg"})")}}});
  const int64_t now_s = kNow / 1000;
  portal.set_epg_info(
      {{"data",
        {{"1",
          json::array({{{"start_timestamp", now_s - 600}, {"stop_timestamp", now_s + 1200}, {"name", "News"}}})}}}});
  const auto messages = run(std::nullopt, StalkerSource{portal.base_url() + "/c/", " 00:1a:79:12:34:56 ", {}});
  const std::vector<std::string> want = {
      "step: Connecting to the portal" ELLIPSIS,
      "created 1",
      "step: Downloading the channel list" ELLIPSIS,
      "step: Saving 2 channels" ELLIPSIS,
      "step: Loading films and series" ELLIPSIS,
      "step: Loading films" ELLIPSIS " 2 so far",
      "step: Loading series" ELLIPSIS " 1 so far",
      "step: Saving 2 films and 1 series" ELLIPSIS,
      "step: Loading the TV guide" ELLIPSIS,
      "done: Ready: 2 channels in 1 group, 2 films and 1 series. TV guide for 1 of them.",
  };
  EXPECT_EQ(messages, want);
  const Playlist p = playlist(1);
  EXPECT_EQ(p.kind, PlaylistKind::Stalker);
  EXPECT_EQ(p.url, portal.base_url() + "/c/");
  EXPECT_EQ(p.username, "00:1A:79:12:34:56");
  for (const auto& problem : portal.problems()) ADD_FAILURE() << problem;
}

TEST_F(PlaylistJob, AnswerWithoutEntriesGivesTheAnswerCheck) {
  struct Case {
    const char* body;
    const char* content_type;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>Blocked</title></head><body>No</body></html>", "text/html"},
      {"", "audio/x-mpegurl"},
      {"{\"user_info\":{\"auth\":0}}", "application/json"},
      {"#EXTM3U\n", "audio/x-mpegurl"},
  };
  for (const auto& c : cases) {
    server_.route("/list.m3u", Reply::text(c.body, c.content_type));
    const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
    const std::string body = c.body;
    const std::vector<std::string> want = {
        "step: Downloading the playlist" ELLIPSIS,
        "failed: " + check_playlist_answer(std::string(c.content_type), body, body.size(), {})};
    EXPECT_EQ(messages, want) << c.body;
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 0);
}

TEST_F(PlaylistJob, DownloadFailures) {
  server_.route("/cut.m3u", [](const test::HttpRequest&) {
    Reply r = Reply::text(sample_m3u(""));
    r.close_after = 120;
    return r;
  });
  server_.route("/gone.m3u", Reply::status_only(404));
  struct Case {
    std::string url;
    std::string want;
  };
  const Case cases[] = {
      {server_.url("/gone.m3u"),
       "failed: There is no playlist at this link (error 404). Check the link, or ask your provider for the one meant "
       "for apps; some give one with the server's IP address."},
      {server_.url("/cut.m3u"),
       "failed: The download stopped before the end (network: connection closed before the end of the answer)"},
  };
  for (const auto& c : cases) {
    const auto messages = run(std::nullopt, M3uSource{c.url, std::nullopt});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.want) << c.url;
  }
}

// A list that unpacks without end stops at the cap, gzip-encoded or plain, on a new playlist and on a
// refresh, whose stored channels stay.
TEST_F(PlaylistJob, AListLargerThanTheCapStopsThereWithASentence) {
  set_job_limits_for_tests({.max_list_bytes = 1024 * 1024});
  std::string entries = "#EXTM3U\n";
  for (int i = 0; entries.size() < 3 * 1024 * 1024; ++i)
    entries += "#EXTINF:-1 group-title=\"G\",C" + std::to_string(i) + "\nhttp://s.test/" + std::to_string(i) + ".ts\n";
  const std::string zeros(4 * 1024 * 1024, '\0');
  const std::string want = "failed: The playlist is larger than 1 MB once unpacked, so it was not imported.";
  server_.route("/list.m3u", Reply::text(sample_m3u("")));
  ASSERT_TRUE(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  for (bool gzip : {true, false}) {
    for (const std::string* body : std::vector<const std::string*>{&zeros, &entries}) {
      SCOPED_TRACE(std::string(gzip ? "gzip " : "plain ") + (body == &zeros ? "zeros" : "entries"));
      Reply reply = Reply::text(*body, "audio/x-mpegurl");
      reply.gzip = gzip;
      server_.route("/huge.m3u", reply);
      EXPECT_EQ(run(std::nullopt, M3uSource{server_.url("/huge.m3u"), std::nullopt}).back(), want);
      server_.route("/list.m3u", reply);
      EXPECT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(), want);
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = 1"), 3);
      EXPECT_EQ(text_column("SELECT last_error FROM playlists WHERE id = 1"), want.substr(8));
    }
  }
  set_job_limits_for_tests({});
}

// The cap is said as soon as it is met, while the rows a first fill stored until then are still there to be
// taken back; the failure comes once they are gone.
TEST_F(PlaylistJob, TheCapIsSaidBeforeWhatWasStoredIsTakenBack) {
  set_job_limits_for_tests({.max_list_bytes = 1024 * 1024});
  const test::WriteRoadSwitch staged(test::WriteRoad::Staged);
  std::string entries = "#EXTM3U\n";
  for (int i = 0; entries.size() < 3 * 1024 * 1024; ++i)
    entries += "#EXTINF:-1 group-title=\"G\",C" + std::to_string(i) + "\nhttp://s.test/" + std::to_string(i) + ".ts\n";
  server_.route("/huge.m3u", Reply::text(entries, "audio/x-mpegurl"));
  const std::string sentence = "The playlist is larger than 1 MB once unpacked, so it was not imported.";
  std::vector<std::string> messages;
  int64_t stored_when_said = -1;
  run_playlist_job(dir_.file("library.db"), std::nullopt, "Mine", M3uSource{server_.url("/huge.m3u"), std::nullopt},
                   [&](JobMessage m) {
                     messages.push_back(message_text(m));
                     if (messages.back() == "step: " + sentence + " Taking back what was stored of it\u2026")
                       stored_when_said = query_int("SELECT COUNT(*) FROM channels");
                   });
  set_job_limits_for_tests({});
  ASSERT_FALSE(messages.empty());
  EXPECT_GT(stored_when_said, 0) << "said before the rows were taken back";
  EXPECT_EQ(messages.back(), "failed: " + sentence);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 0);
}

// A line past the reader's cap, even with its long fields shortened to their first MiB, refuses the list with its
// sentence; a refresh keeps the list it had.
TEST_F(PlaylistJob, AnM3uLinePastTheCapRefusesTheListWithASentence) {
  server_.route("/list.m3u", Reply::text(sample_m3u("")));
  ASSERT_TRUE(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  std::string huge = "#EXTM3U\n#EXTINF:-1";
  for (int i = 0; i < 9; ++i) huge += " x-" + std::to_string(i) + "=\"" + std::string(2 << 20, 'Q') + "\"";
  huge += " group-title=\"News\",Huge\nhttp://s.test/live/9.ts\n";
  server_.route("/list.m3u", Reply::text(huge, "audio/x-mpegurl"));
  EXPECT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            "failed: " + std::string(kM3uLineTooLong));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = 1"), 3);
}

// A gzip stream of `blocks` pieces that `piece(i)` gives, packed at `level` one piece at a time, so that a
// stream far larger than memory can be made.
std::string gzip_blocks(int level, int blocks, const std::function<std::string(int)>& piece) {
  std::string packed;
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  char out[65'536];
  for (int block = 0; block <= blocks; ++block) {
    const bool last = block == blocks;
    std::string in = last ? std::string() : piece(block);
    zs.next_in = reinterpret_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out);
      zs.avail_out = sizeof out;
      rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(out, sizeof out - zs.avail_out);
    } while (zs.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&zs);
  return packed;
}

// A playlist packed at the highest level grows about a thousandfold: it still ends at the cap, with its sentence.
TEST_F(PlaylistJob, AGzipBombPackedTightStopsAtTheCap) {
  set_job_limits_for_tests({.max_list_bytes = 64 * 1024 * 1024});
  // 400 MiB of empty lines, packed block by block.
  const std::string bomb = gzip_blocks(9, 400, [](int) { return std::string(1 << 20, '\n'); });
  ASSERT_GT(bomb.size(), size_t{300'000});  // far more than one read of the client
  Reply reply = Reply::text(bomb, "audio/x-mpegurl");
  reply.headers.emplace_back("Content-Encoding", "gzip");
  server_.route("/bomb.m3u", reply);
  EXPECT_EQ(run(std::nullopt, M3uSource{server_.url("/bomb.m3u"), std::nullopt}).back(),
            "failed: The playlist is larger than 64 MB once unpacked, so it was not imported.");
  set_job_limits_for_tests({});
}

// A guide that stops sending gives up at the lists' stall limit: the update ends with the lists and
// without the guide, well before the guide would have come in whole.
TEST_F(PlaylistJob, AStalledGuideGivesUpAtTheListsStallLimit) {
  set_job_limits_for_tests({.stall = std::chrono::milliseconds(1000)});
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  const std::string guide = guide_xml({"one.uk", "two.uk"});
  Reply stalling = Reply::text(guide, "application/xml");
  stalling.drip_bytes = guide.size() / 2 + 1;
  stalling.drip_interval = std::chrono::milliseconds(8000);
  server_.route("/guide.xml", stalling);
  const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().starts_with("done: Ready: 3 channels in 2 groups, 1 film and 1 series. No TV guide: "))
      << messages.back();
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_)), 0);
  set_job_limits_for_tests({});
}

// A provider that trickles (a byte at a time, never stalling) is given up on with a sentence, for a list, a
// panel's list and a guide alike, once a window of the rule brings too little.
TEST_F(PlaylistJob, AProviderThatTricklesIsGivenUpWithASentence) {
  http::set_list_low_speed_for_tests(http::LowSpeed{1024, std::chrono::milliseconds(1000)});
  const auto trickling = [](std::string body, std::string type) {
    Reply reply = Reply::text(std::move(body), std::move(type));
    reply.drip_bytes = 1;
    reply.drip_interval = std::chrono::milliseconds(100);
    return reply;
  };
  constexpr std::string_view kGivenUp =
      "The provider sent too little for too long (fewer than 1024 bytes a second for 1 s), so the download was "
      "given up. Try again later.";
  const auto began = std::chrono::steady_clock::now();

  server_.route("/slow.m3u", trickling(sample_m3u(""), "audio/x-mpegurl"));
  auto messages = run(std::nullopt, M3uSource{server_.url("/slow.m3u"), std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "failed: " + std::string(kGivenUp));

  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", trickling(guide_xml({"one.uk", "two.uk"}), "application/xml"));
  messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
  ASSERT_FALSE(messages.empty());
  // Read on after the colon, the sentence starts in lower case.
  std::string given_up(kGivenUp.substr(0, kGivenUp.find(" Try")));
  given_up[0] = 't';
  EXPECT_TRUE(
      messages.back().starts_with("done: Ready: 3 channels in 2 groups, 1 film and 1 series. No TV guide: " + given_up))
      << messages.back();

  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  panel.set_action_reply("get_vod_streams",
                         trickling(R"([{"name":"Heat","stream_id":201,"category_id":"10"}])", "application/json"));
  messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find(" The film list did not load (the provider sent too little for too long)."),
            std::string::npos)
      << messages.back();

  // Each was given up after about a second, not after the minutes its whole answer takes at that pace.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  http::set_list_low_speed_for_tests(std::nullopt);
}

// A playlist file on this computer is read as a link is, and read again at each update; a file that is gone
// or holds no entries says so, and what the playlist had stays.
TEST_F(PlaylistJob, APlaylistFileIsReadAtEachUpdate) {
  const std::filesystem::path file = dir_.file("my list.m3u");
  std::ofstream(file) << sample_m3u("");
  const JobSource source = M3uSource{local_playlist_link(file), std::nullopt};
  auto messages = run(std::nullopt, source);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "step: Reading the playlist file" ELLIPSIS);
  EXPECT_EQ(messages.back(),
            "done: Ready: 3 channels in 2 groups, 1 film and 1 series. No TV guide: the playlist names no TV guide.");
  EXPECT_EQ(playlist(1).url, "file://" + dir_.path().string() + "/my%20list.m3u");

  std::ofstream(file) << "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Only\nhttp://s.test/live/9.ts\n";
  messages = run(1, source);
  EXPECT_TRUE(messages.back().starts_with("done: Ready: 1 channel in 1 group, ")) << messages.back();

  std::ofstream(file) << "not a playlist\n";
  messages = run(1, source);
  EXPECT_EQ(messages.back(), "failed: The file \u201c" + file.string() + "\u201d holds no playlist entries.");
  std::filesystem::remove(file);
  messages = run(1, source);
  EXPECT_EQ(messages.back(), "failed: There is no playlist file \u201c" + file.string() + "\u201d.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = 1"), 1);
  EXPECT_EQ(playlist(1).last_error, "There is no playlist file \u201c" + file.string() + "\u201d.");
}

// Another program holds the library's write lock during an update: the update says so in a sentence, at
// once, and the playlist's last error records it as soon as the lock is gone.
TEST_F(PlaylistJob, AnUpdateThatMeetsAnotherProgramsLockSaysSoAndRecordsIt) {
  server_.route("/list.m3u", Reply::text(sample_m3u("")));
  ASSERT_TRUE(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.file("library.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE playlists SET name = 'Held' WHERE id = 1;", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  std::mutex mutex;
  std::vector<std::string> messages;
  std::thread job([&] {
    run_playlist_job(dir_.file("library.db"), 1, "Mine", M3uSource{server_.url("/list.m3u"), std::nullopt},
                     [&](JobMessage m) {
                       std::lock_guard lock(mutex);
                       messages.push_back(message_text(m));
                     });
  });
  const auto last_message = [&] {
    std::lock_guard lock(mutex);
    return messages.empty() ? std::string() : messages.back();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!last_message().starts_with("failed: ") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string sentence =
      "Another program is writing to the library, so the update could not be saved; the lists you had are kept. "
      "Close that program and update again.";
  EXPECT_EQ(last_message(), "failed: " + sentence);
  // The job is still waiting to record it: ending the other program's transaction lets it through.
  EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  job.join();
  EXPECT_EQ(text_column("SELECT last_error FROM playlists WHERE id = 1"), sentence);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE playlist_id = 1"), 3);
}

// The lock is taken while the guide downloads, after the lists were saved: the update ends with its lists
// and says why the guide is missing.
TEST_F(PlaylistJob, AGuideThatMeetsAnotherProgramsLockSaysSo) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.file("library.db").c_str(), &holder), SQLITE_OK);
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", [holder](const test::HttpRequest&) {
    EXPECT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE playlists SET name = 'Held';", nullptr, nullptr, nullptr),
              SQLITE_OK);
    return Reply::text(guide_xml({"one.uk", "two.uk"}), "application/xml");
  });
  const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
  EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "done: Ready: 3 channels in 2 groups, 1 film and 1 series. No TV guide: another program was writing to "
            "the library, so the new guide could not be saved.");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 3);
}

TEST_P(PlaylistRefresh, M3uRefreshWithoutHeaderGuideClearsTheGuideAddress) {
  server_.route("/list.m3u", Reply::text(sample_m3u("")));
  ASSERT_OK(add_playlist(db_, "Old", PlaylistKind::M3U, server_.url("/list.m3u"), std::nullopt));
  ASSERT_OK(set_header_epg_url(db_, 1, std::string("http://named.by.the.header/guide.xml")));
  const auto messages = run(1, M3uSource{server_.url("/list.m3u"), std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "done: Ready: 3 channels in 2 groups, 1 film and 1 series. No TV guide: the playlist names no TV guide.");
  EXPECT_EQ(get_epg_url(db_, 1).value_or(std::string("error")), std::nullopt);
  EXPECT_EQ(text_column("SELECT epg_error FROM playlists WHERE id = 1"), "The playlist names no TV guide");
  EXPECT_EQ(playlist(1).name, "Old");  // a refresh renames nothing
}

// A guide link typed by hand is read at each update, whatever the header names, until it is cleared; then the
// header's link serves again.
TEST_P(PlaylistRefresh, AGuideLinkSetByHandOutlivesTheHeadersLinkUntilCleared) {
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk"}), "application/xml"));
  server_.route("/typed.xml", Reply::text(guide_xml({"one.uk", "two.uk"}), "application/xml"));
  ASSERT_OK(add_playlist(db_, "Old", PlaylistKind::M3U, server_.url("/list.m3u"), std::nullopt));
  ASSERT_OK(set_epg_url(db_, 1, server_.url("/typed.xml")));
  for (const std::string header : {" x-tvg-url=\"" + server_.url("/guide.xml") + "\"", std::string()}) {
    server_.route("/list.m3u", Reply::text(sample_m3u(header), "audio/x-mpegurl"));
    const auto messages = run(1, M3uSource{server_.url("/list.m3u"), std::nullopt});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups, 1 film and 1 series. TV guide for 2 of them.")
        << header;
    EXPECT_EQ(get_epg_url(db_, 1).value_or(std::nullopt), server_.url("/typed.xml")) << header;
  }
  EXPECT_EQ(server_.request_count("/guide.xml"), 0u);

  ASSERT_OK(set_epg_url(db_, 1, std::nullopt));
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  const auto messages = run(1, M3uSource{server_.url("/list.m3u"), std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups, 1 film and 1 series. TV guide for 1 of them.");
  EXPECT_EQ(get_epg_url(db_, 1).value_or(std::nullopt), server_.url("/guide.xml"));
}

// An M3U update whose films are all there but whose series are not keeps the series and their episodes.
TEST_P(PlaylistRefresh, AnM3uUpdateWithoutSeriesKeepsTheStoredOnes) {
  std::string list = sample_m3u("");
  server_.route("/list.m3u", Reply::text(list));
  ASSERT_TRUE(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  list.resize(list.find("#EXTINF:-1 group-title=\"Series\""));
  list += "#EXTINF:-1 tvg-type=\"movie\" group-title=\"Films\",Ronin (1998)\nhttp://s.test/movie/a/b/11.mkv\n";
  server_.route("/list.m3u", Reply::text(list));
  const auto messages = run(1, M3uSource{server_.url("/list.m3u"), std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("The provider sent no series this time; the one you had is kept until"),
            std::string::npos)
      << messages.back();
  EXPECT_EQ(count_vod_titles(db_, VodKind::Series).value_or(0), 1u);
  EXPECT_EQ(count_vod_titles(db_, VodKind::Movie).value_or(0), 2u);
  EXPECT_EQ(list_episodes(db_, 1, text_column("SELECT source_key FROM series").value_or(""))
                .value_or(std::vector<Episode>{})
                .size(),
            1u);
}

TEST_F(PlaylistJob, M3uAccountLinkIsFetchedWithItsSavedPassword) {
  test::FakeXtreamPanel panel("user", "p@ss word");
  set_small_catalogue(panel);
  const std::string link = panel.url("/get.php?username=user&type=m3u_plus");
  ASSERT_OK(add_playlist(db_, "Old", PlaylistKind::M3U, link, std::nullopt));
  const auto messages = run(1, M3uSource{link, std::string("p@ss word")});
  ASSERT_FALSE(messages.empty());
  // The channels come from get.php and the guide from xmltv.php, both with the password.
  EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups. TV guide for 2 of them.");
  EXPECT_EQ(playlist(1).url, link);
  for (const auto& problem : panel.problems()) ADD_FAILURE() << problem;
}

TEST_F(PlaylistJob, HeaderGuideOfAnAccountIsStoredWithoutThePassword) {
  test::FakeXtreamPanel panel("user", "s3cret");
  set_small_catalogue(panel);
  const std::string guide = panel.url("/xmltv.php?username=user&password=s3cret");
  server_.route("/get.php", Reply::text(sample_m3u(" url-tvg=\"" + guide + "\"")));
  const auto messages =
      run(std::nullopt, M3uSource{server_.url("/get.php?username=user&type=m3u"), std::string("s3cret")});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[1], "created 1");
  EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups, 1 film and 1 series. TV guide for 2 of them.");
  EXPECT_EQ(get_epg_url(db_, 1).value_or(std::nullopt), panel.url("/xmltv.php?username=user"));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists WHERE url LIKE '%s3cret%' OR epg_url LIKE '%s3cret%'"), 0);
  EXPECT_EQ(server_.last_request().value_or(test::HttpRequest{}).query, "username=user&password=s3cret&type=m3u");
}

TEST_P(PlaylistRefresh, XtreamRefreshKeepsFilmsAndSeriesWhenTheSeriesListFails) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_FALSE(run(std::nullopt, source).empty());
  ASSERT_EQ(query_int("SELECT COUNT(*) FROM movies"), 2);

  panel.set_list("get_vod_streams", json::parse(R"([{"name":"New","stream_id":299,"category_id":"10"}])"));
  panel.set_action_reply("get_series", Reply::status_only(500));
  const auto messages = run(1, source);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "done: Ready: 3 channels in 2 groups, 2 films and 1 series. TV guide for 2 of them. The series list did "
            "not load (error 500).");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies WHERE name IN ('Heat', 'Cars')"), 2);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM series"), 1);

  // Both warnings, the film one first.
  panel.set_action_reply("get_vod_streams", Reply::status_only(404));
  const auto both = run(1, source);
  ASSERT_FALSE(both.empty());
  EXPECT_TRUE(
      both.back().ends_with(" The film list did not load (error 404). The series list did not load (error "
                            "500)."))
      << both.back();
}

// A generated list answer of `count` elements.
std::string generated_list(nlohmann::json (*make)(size_t, size_t), size_t count) {
  std::string text = "[";
  for (size_t i = 0; i < count; ++i) text += (i ? "," : "") + make(i, 40).dump();
  return text + "]";
}

// `action` answers a generated list of `count` elements, its connection closed after 90 % of it.
void break_off(test::FakeXtreamPanel& panel, const std::string& action, nlohmann::json (*make)(size_t, size_t),
               size_t count) {
  const std::string text = generated_list(make, count);
  Reply reply = Reply::text(text, "application/json");
  reply.close_after = text.size() * 9 / 10;
  panel.set_action_reply(action, reply);
}

// A list answer that breaks off in the middle, after several chunks of its rows went to the store:
// by the connection or in its text. A refresh then leaves every stored list as it was: the channel
// list fails the update, a film or series list keeps both with a warning.
TEST_P(PlaylistRefresh, ARefreshWhoseListBreaksOffKeepsTheStoredLists) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_TRUE(run(std::nullopt, source).back().starts_with("done: "));
  struct Case {
    std::string action;
    std::string text;
    std::string outcome;  // the start of the last message
  };
  const Case cases[] = {
      {"get_live_streams", generated_list(test::FakeXtreamPanel::generated_channel, 12'000), "failed: "},
      {"get_vod_streams", generated_list(test::FakeXtreamPanel::generated_film, 12'000), "done: "},
      {"get_series", generated_list(test::FakeXtreamPanel::generated_series, 12'000), "done: "},
  };
  for (const Case& c : cases) {
    for (const bool by_connection : {true, false}) {
      SCOPED_TRACE(c.action + (by_connection ? " cut by the connection" : " cut in its text"));
      const size_t cut = c.text.size() * 7 / 10;
      Reply reply = Reply::text(by_connection ? c.text : c.text.substr(0, cut), "application/json");
      if (by_connection) reply.close_after = cut;
      panel.set_action_reply(c.action, reply);
      const auto messages = run(1, source);
      ASSERT_FALSE(messages.empty());
      EXPECT_TRUE(messages.back().starts_with(c.outcome)) << messages.back();
      if (c.outcome == "done: ") {
        const std::string warning =
            c.action == "get_series" ? "The series list did not load (" : "The film list did not load (";
        EXPECT_NE(messages.back().find(warning), std::string::npos) << messages.back();
      }
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels WHERE name IN ('One', 'Two', 'Three')"), 3);
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 3);
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies WHERE name IN ('Heat', 'Cars')"), 2);
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 2);
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM series WHERE name = 'Dark'"), 1);
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM series"), 1);
      panel.set_action_reply(c.action, std::nullopt);
    }
  }
}

// A refresh lands its channels as soon as their list is in, while the film list still downloads.
TEST_P(PlaylistRefresh, ARefreshLandsItsChannelsWhileTheFilmListDownloads) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_TRUE(run(std::nullopt, source).back().starts_with("done: "));
  panel.set_list("get_live_streams", json::parse(R"([{"name":"New","stream_id":9}])"));
  Reply silent;
  silent.never_answer = true;
  panel.set_action_reply("get_vod_streams", silent);

  std::vector<std::string> messages;
  std::thread job([&] { messages = run(1, source); });
  bool landed = false;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !landed && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    landed = query_int("SELECT COUNT(*) FROM channels WHERE name = 'New'") == 1;
  // The film list answers at last by failing.
  panel.server().stop();
  job.join();
  EXPECT_TRUE(landed) << "waited 60 s for the new channel list to land while the film list was silent";
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("The film list did not load ("), std::string::npos) << messages.back();
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 2);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM series"), 1);
}

// A new account whose film list breaks off after its rows began to be written (a first fill goes
// in as it arrives): none of those films stay, and the rest of the account lands and is stamped.
TEST_P(PlaylistRefresh, ANewAccountWhoseFilmListBreaksOffKeepsNoneOfIt) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  break_off(panel, "get_vod_streams", test::FakeXtreamPanel::generated_film, 30'000);
  const auto messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().starts_with("done: Ready: 3 channels in 2 groups, 0 films and 1 series."))
      << messages.back();
  // The panel answered most of the list: it was reached.
  EXPECT_NE(messages.back().find("The film list did not load (the provider stopped sending it before the end)"),
            std::string::npos)
      << messages.back();
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM series"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 3);
  EXPECT_TRUE(playlist(1).last_updated);
}

// A new account whose channel list breaks off after its first channels were written (a list this large goes in as
// it arrives): they go again, and the playlist row made for them keeps the reason and is due again at the next
// start.
TEST_F(PlaylistJob, ANewAccountWhoseChannelListBreaksOffKeepsNoneOfIt) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  break_off(panel, "get_live_streams", test::FakeXtreamPanel::generated_channel, 30'000);
  const auto messages =
      run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", panel.url("/get.php?username=user")});
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().starts_with("failed: ")) << messages.back();
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 0);
  ASSERT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 1);
  const Playlist p = playlist(1);
  EXPECT_EQ(p.kind, PlaylistKind::Xtream);
  EXPECT_FALSE(p.last_updated);
  EXPECT_EQ(p.last_error, messages.back().substr(std::string("failed: ").size()));
  EXPECT_EQ(list_unfinished_playlists(db_).value_or(std::vector<int64_t>{}), std::vector<int64_t>{1});
  // Its films and series were never asked for, nor the playlist file.
  EXPECT_EQ(panel.server().request_count("/get.php"), 0u);
  for (const auto& action : panel.actions()) EXPECT_NE(action, "get_vod_streams");
}

// A panel that answers a list with nothing (status 200) keeps the playlist's list, and says so, until its empty
// answers span a day: a second one a minute later keeps it too. A full answer in between starts the day again.
TEST_P(PlaylistRefresh, AnEmptyListAnswerKeepsTheStoredListForADay) {
  constexpr int64_t kMinute = 60'000, kDay = 86'400'000;
  struct Case {
    std::string action;
    std::string table;
    int64_t stored;
    std::string warning;
    std::string removed;
  };
  const std::string until = " until it has sent none for a day.";
  const Case lists[] = {
      {"get_live_streams", "channels", 3, "The provider sent no channels this time; the 3 you had are kept" + until,
       "The provider has sent no channels for a day, so the 3 you had were removed"},
      {"get_vod_streams", "movies", 2, "The provider sent no films this time; the 2 you had are kept" + until,
       "The provider has sent no films for a day, so the 2 you had were removed"},
      {"get_series", "series", 1, "The provider sent no series this time; the one you had is kept" + until,
       "The provider has sent no series for a day, so the one you had was removed"},
  };
  test::FakeXtreamPanel panel;
  for (const Case& c : lists) {
    for (const std::string body : {"[]", "null", "{}", "[{}, null, 5]"}) {
      SCOPED_TRACE(c.action + " " + body);
      set_now_ms_for_tests(kNow);
      set_small_catalogue(panel);
      const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
      const auto added = run(std::nullopt, source);
      ASSERT_FALSE(added.empty());
      const int64_t id = query_int("SELECT MAX(id) FROM playlists");
      const std::string count = "SELECT COUNT(*) FROM " + c.table + " WHERE playlist_id = " + std::to_string(id);
      ASSERT_EQ(query_int(count), c.stored);
      // The guide's own warning may follow (a day on, its programmes are past).
      const auto says = [&](const std::string& message) { return message.find(" " + c.warning) != std::string::npos; };
      const auto update_at = [&](int64_t at) {
        set_now_ms_for_tests(at);
        auto messages = run(id, source);
        EXPECT_FALSE(messages.empty());
        return messages.empty() ? std::string() : messages.back();
      };

      panel.set_list_text(c.action, body);
      const std::string kept = update_at(kNow + kMinute);
      EXPECT_TRUE(kept.starts_with("done: ") && says(kept)) << kept;
      EXPECT_EQ(query_int(count), c.stored);

      set_small_catalogue(panel);
      EXPECT_FALSE(says(update_at(kNow + 2 * kMinute)));
      panel.set_list_text(c.action, body);
      EXPECT_TRUE(says(update_at(kNow + 3 * kMinute)));
      EXPECT_TRUE(says(update_at(kNow + 4 * kMinute)));
      EXPECT_TRUE(says(update_at(kNow + 3 * kMinute + kDay - 1)));
      EXPECT_EQ(query_int(count), c.stored);

      const std::string emptied = update_at(kNow + 3 * kMinute + kDay);
      EXPECT_TRUE(emptied.starts_with("done: ")) << emptied;
      EXPECT_FALSE(says(emptied)) << emptied;
      EXPECT_NE(emptied.find(" " + c.removed + "."), std::string::npos) << emptied;
      EXPECT_EQ(query_int(count), 0);
      // Once: the next empty answer has nothing to take away.
      const std::string after = update_at(kNow + 4 * kMinute + kDay);
      EXPECT_EQ(after.find("The provider "), std::string::npos) << after;
      // Every other list of the playlist is whole.
      for (const Case& other : lists) {
        if (other.table == c.table) continue;
        EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + other.table + " WHERE playlist_id = " + std::to_string(id)),
                  other.stored);
      }
    }
  }
  set_now_ms_for_tests(kNow);
}

// A film list with a title of megabytes (and a poster address past its cap) lands with the title cut and the poster
// left out, and the Ready line says so; the other films are whole.
TEST_F(PlaylistJob, TextFieldsPastTheirCapsAreCutOrLeftOutAndSaid) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const std::string huge(24 << 20, 'T');
  const std::string icon = "data:image/png;base64," + std::string(2 << 20, 'Q');
  panel.set_list_text("get_vod_streams", R"([{"name":")" + huge + R"(","stream_id":201,"stream_icon":")" + icon +
                                             R"(","plot":")" + std::string(100'000, 'p') +
                                             R"("},{"name":"Cars","stream_id":202,"stream_icon":"http://i/c.png"}])");
  const auto messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().starts_with("done: Ready: 3 channels in 2 groups, 2 films and 1 series."))
      << messages.back().substr(0, 300);
  EXPECT_NE(messages.back().find(" 2 titles or plots the provider sent were too long and cut short. 1 entry or "
                                 "address the provider sent was too long and left out."),
            std::string::npos)
      << messages.back().substr(0, 300);
  EXPECT_EQ(query_int("SELECT LENGTH(CAST(name AS BLOB)) FROM movies WHERE source_key = '201'"),
            int64_t{kMaxTitleBytes});
  EXPECT_EQ(text_column("SELECT substr(name, -1) FROM movies WHERE source_key = '201'"), "\xE2\x80\xA6");
  EXPECT_EQ(query_int("SELECT poster IS NULL FROM movies WHERE source_key = '201'"), 1);
  EXPECT_EQ(query_int("SELECT LENGTH(CAST(plot AS BLOB)) FROM movies WHERE source_key = '201'"),
            int64_t{kMaxPlotBytes});
  EXPECT_EQ(text_column("SELECT poster FROM movies WHERE source_key = '202'"), "http://i/c.png");
}

// A list whose only entries have stream addresses past their cap is refused with a sentence that says so.
TEST_F(PlaylistJob, AListOfOnlyOverlongStreamAddressesIsRefusedWithASentence) {
  const std::string address = "http://s.test/live/" + std::string(kMaxAddressBytes, 'u') + ".ts\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"#EXTM3U\n#EXTINF:-1,Big\n" + address,
       "failed: The playlist's only entry has a stream address longer than 1 MB, which no stream needs, so it was not "
       "imported."},
      {"#EXTM3U\n#EXTINF:-1,Big\n" + address + "#EXTINF:-1,Bigger\n" + address,
       "failed: The playlist's 2 entries all have stream addresses longer than 1 MB, which no stream needs, so it was "
       "not imported."},
  };
  for (const auto& [list, want] : cases) {
    server_.route("/list.m3u", Reply::text(list, "audio/x-mpegurl"));
    EXPECT_EQ(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(), want);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM playlists"), 0);
  }
}

// An answer past the client's 1 GiB cap (sent packed here) ends with a sentence, not the HTTP client's words.
TEST_F(PlaylistJob, AnAnswerPastTheCapIsSaidInASentence) {
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  // A list that opens and then holds only blanks, past 1 GiB once unpacked.
  const std::string packed =
      gzip_blocks(1, 1040, [](int block) { return (block == 0 ? "[" : " ") + std::string((1 << 20) - 1, ' '); });
  Reply reply = Reply::text(packed, "application/json");
  reply.headers.emplace_back("Content-Encoding", "gzip");
  panel.set_action_reply("get_vod_streams", reply);
  const auto messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find(" The film list did not load (the provider's answer is larger than 1024 MB, so it was "
                                 "not read)."),
            std::string::npos)
      << messages.back();
}

// A first empty answer dated after now was stamped by a clock since put back: the day starts again
// at this update, so the list goes a day later, not when the clock reaches the stamp.
TEST_P(PlaylistRefresh, AnEmptyListMarkDatedAfterNowStartsTheDayAgain) {
  constexpr int64_t kMinute = 60'000, kDay = 86'400'000;
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_TRUE(run(std::nullopt, source).back().starts_with("done: "));
  ASSERT_OK(set_list_empty_since(db_, 1, ListKind::Films, kNow + 30 * kDay));
  panel.set_list_text("get_vod_streams", "[]");
  set_now_ms_for_tests(kNow + kMinute);
  const auto kept = run(1, source);
  EXPECT_NE(kept.back().find("The provider sent no films this time; the 2 you had are kept"), std::string::npos)
      << kept.back();
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 2);
  set_now_ms_for_tests(kNow + kMinute + kDay);
  const auto emptied = run(1, source);
  set_now_ms_for_tests(kNow);
  EXPECT_NE(emptied.back().find("The provider has sent no films for a day, so the 2 you had were removed"),
            std::string::npos)
      << emptied.back();
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 0);
}

// A guide that fills the disk says so, and the guide the playlist had stays; without one, it says the disk is full.
TEST_F(PlaylistJob, AGuideThatFillsTheDiskSaysSoAndKeepsTheStoredOne) {
  const auto disk = library_on_small_disk(int64_t{24} << 20);
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  const std::string small = guide_xml({"one.uk", "two.uk"});
  panel.set_guide([small] { return small; });
  ASSERT_TRUE(run(std::nullopt, source).back().starts_with("done: "));
  ASSERT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_)), 2);
  // Sent packed, so that the spool file is small and only the library's rows fill the disk.
  const auto utc = test::xmltv_utc;
  // About twice the programmes that fill what the disk's reserve leaves: 500 a channel do not on either road, 1,000
  // do.
  constexpr int kPerChannel = 2'000;
  // Each minute's times, made once for the twenty channels that share them.
  std::vector<std::string> times;
  for (int i = 0; i <= kPerChannel; ++i) times.push_back(utc(kNow + int64_t{i} * 60'000));
  std::string big = "<tv>";
  for (int c = 0; c < 20; ++c) {
    const std::string id = "c" + std::to_string(c);
    big += "<channel id=\"" + id + "\"><display-name>" + id + "</display-name></channel>";
    for (int i = 0; i < kPerChannel; ++i) {
      big += "<programme start=\"" + times[i] + "\" stop=\"" + times[i + 1] + "\" channel=\"" + id +
             "\"><title>Programme " + std::to_string(i) + "</title><desc>" + std::string(150, 'd') + std::to_string(i) +
             "</desc></programme>";
    }
  }
  big += "</tv>";
  const std::string packed = test::gzip_compress(big);
  panel.set_guide([packed] { return packed; });
  set_now_ms_for_tests(kNow + 60'000);
  const auto messages = run(1, source);
  set_now_ms_for_tests(kNow);
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(
      messages.back().ends_with(" TV guide for 2 of them. The disk is full, so the new TV guide could not be "
                                "saved; the 2 programmes you had are kept."))
      << messages.back() << (disk->mounted() ? " (on a tmpfs)" : " (under a page limit)");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::all_programmes(db_)), 2);
  db_ = Db();
}

// An update whose film list fills the disk takes its rows back before it reports, says so in a sentence, and
// leaves a library whose small writes and next small update work.
TEST_P(PlaylistRefresh, AnUpdateThatFillsTheDiskTakesItsRowsBack) {
  const auto disk = library_on_small_disk(int64_t{24} << 20);
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  ASSERT_TRUE(run(std::nullopt, source).back().starts_with("done: "));

  // About twice the films that fill what the disk's reserve leaves: 15,000 do not on either road, 30,000 do.
  panel.set_list_text("get_vod_streams", generated_list(test::FakeXtreamPanel::generated_film, 40'000));
  const auto messages = run(1, source);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "failed: The disk is full, so this update could not be saved and the lists you had are kept")
      << (disk->mounted() ? "on a tmpfs" : "under a page limit");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM movies"), 2);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM series"), 1);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels"), 3);
  // Room for the guide's spool file, a recording, a poster.
  EXPECT_GE(disk->free_bytes(), int64_t{8} << 20);

  EXPECT_OK(toggle_favorite(db_, 1, kMarkMovie, "1:201"));
  set_small_catalogue(panel);
  const auto again = run(1, source);
  ASSERT_FALSE(again.empty());
  EXPECT_TRUE(again.back().starts_with("done: Ready: 3 channels")) << again.back();
  db_ = Db();
}

// A guide download cut short, or one without programmes, leaves the guide the playlist had.
TEST_F(PlaylistJob, ABrokenGuideKeepsTheStoredOne) {
  const std::string whole = guide_xml({"one.uk", "two.uk"});
  struct Case {
    std::string label;
    std::string guide;
    std::string ending;
  };
  // Each says what came; where the guide the playlist had stays, it says that once, as a note after it.
  const std::string kept = " TV guide for 2 of them. The TV guide had no programmes this time; the 2 you had are kept.";
  const std::string cut = " TV guide for 2 of them. The TV guide stopped before its end (the document ends inside ";
  const std::string cut_kept = "), so the 2 programmes you had are kept.";
  const std::string kept_after = "; the 2 programmes you had are kept.";
  const auto programme_in = [](const char* year) {
    return std::string("<tv><channel id=\"one.uk\"></channel><programme start=\"") + year +
           "0101000000 +0000\" stop=\"" + year +
           "0101010000 +0000\" channel=\"one.uk\"><title>T</title></programme></tv>";
  };
  const Case cases[] = {
      {"no end tag", whole.substr(0, whole.rfind("</tv>")), cut + "<tv> at byte "},
      {"cut inside a programme", whole.substr(0, whole.rfind("<title>") + 8), cut + "<title>"},
      {"cut inside a tag", whole.substr(0, whole.rfind("stop=") + 3), cut + "a tag"},
      {"cut after the first channel", whole.substr(0, whole.find("</programme>") + 12), cut_kept},
      // Reading on past a tag too long to hold would keep one programme of two, and say it was the guide.
      {"a tag longer than 1 MiB",
       whole.substr(0, whole.find("</programme>") + 12) + "<icon src=\"" + std::string(2 << 20, 'Q') + "\"/>" +
           whole.substr(whole.find("</programme>") + 12),
       " TV guide for 2 of them. The TV guide holds a tag longer than 1 MiB (at byte "},
      {"channels only",
       "<tv><channel id=\"one.uk\"><display-name>one.uk</display-name></channel><channel id=\"two.uk\">"
       "<display-name>two.uk</display-name></channel></tv>",
       kept},
      // A computer clock ten years ahead sees the whole guide in its past; one far behind, in its future.
      {"programmes all before the window", programme_in("2000"),
       " TV guide for 2 of them. Every programme of the TV guide ended before this computer's date: the "
       "provider's guide is out of date, or this computer's clock or date is wrong (then set it right and update "
       "the playlist)" +
           kept_after},
      {"programmes all after the window", programme_in("2090"),
       " TV guide for 2 of them. Every programme of the TV guide starts more than 8 days after this computer's "
       "date, so this computer's clock or date is probably wrong: set it right, then update the playlist" +
           kept_after},
      {"root only", "<tv></tv>", " No TV guide: the TV guide at this address holds no channels and no programmes."},
      {"empty answer", "", " No TV guide: the guide address sent an empty answer instead of a TV guide."},
      {"web page", "<html><body>Busy</body></html>",
       " No TV guide: the guide address sent a web page instead of a TV "
       "guide."},
      {"web page with a title", "<!DOCTYPE html><html><head><title>Sign in</title></head><body>",
       " No TV guide: the guide address sent a web page (\u201cSign in\u201d) instead of a TV guide."},
      {"not XML", "Service unavailable", " No TV guide: the answer at the guide address is not an XMLTV guide ("},
      // The reading stops at the first byte here; the page is still named from the answer's first bytes.
      {"web page after a byte that is not UTF-8", "\xFF<html><head><title>Blocked</title></head>",
       " No TV guide: the guide address sent a web page (\u201cBlocked\u201d) instead of a TV guide."},
  };
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  const XtreamSource source{panel.base_url(), "user", "pass", std::nullopt};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    panel.set_guide([whole] { return whole; });
    ASSERT_FALSE(run(std::nullopt, source).empty());
    const int64_t id = query_int("SELECT MAX(id) FROM playlists");
    const std::string of_id = " WHERE playlist_id = " + std::to_string(id);
    ASSERT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, id)), 2);
    const int64_t stamped = query_int("SELECT epg_updated FROM playlists WHERE id = " + std::to_string(id));

    panel.set_guide([g = c.guide] { return g; });
    set_now_ms_for_tests(kNow + 60'000);
    const auto messages = run(id, source);
    set_now_ms_for_tests(kNow);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(c.ending), std::string::npos) << messages.back();
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, id) + " WHERE title = 'T'"), 2);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, id)), 2);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM guide_channels" + of_id), 2);
    EXPECT_EQ(query_int("SELECT COUNT(*) FROM channels" + of_id + " AND epg_id IS NOT NULL"), 2);
    EXPECT_EQ(query_int("SELECT epg_updated FROM playlists WHERE id = " + std::to_string(id)), stamped);
  }
}

// Without a guide to keep, a guide that could not be taken is said as no guide, with what came instead.
// A first guide whose programmes are all long over matches channels but shows nothing: the summary counts what
// is shown, says that nothing current is there, and claims no kept programmes.
TEST_F(PlaylistJob, AGuideWithNothingCurrentIsCountedByWhatItShows) {
  const std::string old_guide =
      "<tv><channel id=\"one.uk\"><display-name>one.uk</display-name></channel><programme start=\"20000101000000 "
      "+0000\" stop=\"20000101010000 "
      "+0000\" channel=\"one.uk\"><title>T</title></programme></tv>";
  const std::string some_current = old_guide.substr(0, old_guide.rfind("</tv>")) +
                                   "<channel id=\"two.uk\"><display-name>two.uk</display-name></channel><programme "
                                   "start=\"20240309200000 +0000\" "
                                   "stop=\"20240309210000 +0000\" channel=\"two.uk\"><title>T</title></programme></tv>";
  const struct {
    std::string guide;
    std::string ending;
  } cases[] = {
      {old_guide,
       ". The TV guide holds nothing current for these channels. Every programme of the TV guide ended before this "
       "computer's date: the provider's guide is out of date, or this computer's clock or date is wrong (then set it "
       "right and update the playlist)."},
      {some_current, ". TV guide for 1 of them."},
  };
  for (const auto& c : cases) {
    server_.route("/list.m3u",
                  Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
    server_.route("/guide.xml", Reply::text(c.guide, "application/xml"));
    const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups, 1 film and 1 series" + c.ending);
  }
}

TEST_F(PlaylistJob, FirstGuideThatCannotBeTakenNamesWhatCame) {
  const std::string whole = guide_xml({"one.uk", "two.uk"});
  test::FakeXtreamPanel panel;
  set_small_catalogue(panel);
  panel.set_guide([cut = whole.substr(0, whole.rfind("</tv>"))] { return cut; });
  const auto messages = run(std::nullopt, XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(
      messages.back().ends_with(" No TV guide: the TV guide stopped before its end (the document ends inside "
                                "<tv> at byte " +
                                std::to_string(whole.rfind("</tv>")) + ")."))
      << messages.back();
  EXPECT_EQ(text_column("SELECT epg_error FROM playlists WHERE id = 1"),
            "The TV guide stopped before its end (the document ends inside <tv> at byte " +
                std::to_string(whole.rfind("</tv>")) + ")");
}

// A portal whose own guide has nothing for its channels says so, not that it is no playlist.
TEST_F(PlaylistJob, PortalWithoutGuideSaysSo) {
  test::FakeStalkerPortal portal;
  portal.set_genres(json::parse(R"([{"id":"1","title":"News"}])"));
  portal.set_channels({json::parse(R"({"id":1,"name":"One","cmd":"ffmpeg http://cdn/1.ts","tv_genre_id":"1"})")});
  for (const json& epg : {json{{"data", json::object()}}, json{{"data", json::array()}}}) {
    SCOPED_TRACE(epg.dump());
    portal.set_epg_info(epg);
    const auto messages = run(std::nullopt, StalkerSource{portal.base_url() + "/c/", "00:1a:79:12:34:56", {}});
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().ends_with(" No TV guide: the portal has no TV guide for these channels."))
        << messages.back();
  }
}

TEST_F(PlaylistJob, GuideFailuresStillFinish) {
  struct Case {
    int status;
    std::string text;
    std::string after_colon;  // empty: the text as it is
  };
  const Case cases[] = {
      {404, "the provider gives none at this address (error 404)", ""},
      {444, "the provider gives none at this address (error 444)", ""},
      {500, "The provider's server is not answering properly right now (error 500). Try again in a little while",
       "the provider's server is not answering properly right now (error 500). Try again in a little while"},
  };
  server_.route("/list.m3u", Reply::text(sample_m3u(" tvg-url=\"" + server_.url("/guide.xml") + "\"")));
  for (const auto& c : cases) {
    server_.route("/guide.xml", Reply::status_only(c.status));
    const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "done: Ready: 3 channels in 2 groups, 1 film and 1 series. No TV guide: " +
                                   (c.after_colon.empty() ? c.text : c.after_colon) + ".");
    EXPECT_EQ(text_column("SELECT epg_error FROM playlists ORDER BY id DESC LIMIT 1"), c.text);
  }
}

// Portal and provider texts can quote the device or the account; none of it may reach the user or the library.
TEST_F(PlaylistJob, FailedRefreshStoresAMaskedLastError) {
  test::FakeStalkerPortal portal;
  portal.set_profile(test::FakeStalkerPortal::Profile::Unregistered,
                     "Device 00:1A:79:12:34:56 with serial SN0042XYZ is not registered");
  ASSERT_OK(add_playlist(db_, "Portal", PlaylistKind::Stalker, portal.base_url() + "/c/", "00:1A:79:12:34:56"));
  Device device;
  device.serial = "SN0042XYZ";
  auto messages = run(1, StalkerSource{portal.base_url() + "/c/", "00:1a:79:12:34:56", device});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "failed: Device *** with serial *** is not registered");
  EXPECT_EQ(playlist(1).last_error, "Device *** with serial *** is not registered");

  // A password the provider echoes in its own words.
  server_.route("/get.php", Reply::text("{\"error\":\"wrong password p@ss word!\"}", "application/json"));
  const std::string link = server_.url("/get.php?username=user&type=m3u");
  ASSERT_OK(add_playlist(db_, "Account", PlaylistKind::M3U, link, std::nullopt));
  messages = run(2, M3uSource{link, std::string("p@ss word!")});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().find("p@ss"), std::string::npos) << messages.back();
  EXPECT_NE(messages.back().find("(it answered: {\"error\":\"wrong password "), std::string::npos) << messages.back();
  const auto stored = playlist(2).last_error;
  ASSERT_TRUE(stored);
  EXPECT_EQ("failed: " + *stored, messages.back());
}

// A playlist added from the settings keeps its row when the job fails later; it records why.
TEST_F(PlaylistJob, NewPlaylistFailingAfterItsRowKeepsTheReason) {
  server_.route("/list.m3u", Reply::text(sample_m3u("")));
  exec("CREATE TRIGGER no_channels BEFORE INSERT ON channels BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  const auto messages = run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt});
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1], "created-plain 1");
  EXPECT_EQ(messages.back(), "failed: database: disk is full");
  EXPECT_EQ(playlist(1).last_error, "database: disk is full");
}

TEST_F(PlaylistJob, UnopenableLibrary) {
  std::vector<std::string> out;
  run_playlist_job(dir_.file("missing-folder") / "library.db", std::nullopt, "Mine",
                   M3uSource{server_.url("/list.m3u"), std::nullopt},
                   [&](JobMessage m) { out.push_back(message_text(m)); });
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].starts_with("failed: database: ")) << out[0];
}

std::string guide_programme(const std::string& id, int64_t start, int64_t stop, const std::string& inner) {
  return "<programme start=\"" + test::xmltv_utc(start) + "\" stop=\"" + test::xmltv_utc(stop) + "\" channel=\"" + id +
         "\">" + inner + "</programme>";
}

// A guide that malformed XML ends early says where and why, never that the clock is wrong, and a refresh keeps
// the programmes it did not reach.
TEST_F(PlaylistJob, AGuideCutByMalformedXmlSaysWhereAndKeepsWhatItDidNotReach) {
  constexpr int64_t kHourMs = 3'600'000;
  const std::vector<std::string> ids = {"one.uk", "two.uk", "three.uk"};
  std::string channels;
  for (const auto& id : ids) channels += "<channel id=\"" + id + "\"><display-name>" + id + "</display-name></channel>";
  const auto two_of = [&](const std::string& id, const std::string& title) {
    return guide_programme(id, kNow, kNow + kHourMs, "<title>" + title + "</title>") +
           guide_programme(id, kNow + kHourMs, kNow + 2 * kHourMs, "<title>" + title + "</title>");
  };
  std::string whole = "<tv>" + channels;
  for (const auto& id : ids) whole += two_of(id, "T");
  whole += "</tv>";
  const std::string bare = guide_programme("two.uk", kNow, kNow + kHourMs, "<title>Tom & Jerry</title>");
  const std::string half = "<tv>" + channels + two_of("one.uk", "N") + bare + two_of("three.uk", "N") + "</tv>";
  const std::string first = "<tv>" + channels + bare + whole.substr(whole.find("<programme"));
  // A first guide whose one programme before the cut is long over.
  const std::string past = "<tv>" + channels +
                           guide_programme("one.uk", kNow - 30 * kHourMs, kNow - 29 * kHourMs, "<title>Old</title>") +
                           bare + "</tv>";
  const auto cut_at = [](const std::string& doc) {
    return "The TV guide could be read only up to byte " + format_count(doc.find('&')) +
           " (an ampersand that does not begin a reference)";
  };
  const std::string ready = "done: Ready: 3 channels in 2 groups, 1 film and 1 series.";
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  const auto titles = [&](int64_t playlist) {
    std::string out;
    auto st = db_.prepare("SELECT epg_id, title FROM " + test::guide_of(db_, playlist) + " ORDER BY epg_id, start");
    EXPECT_TRUE(st);
    while (st && *st->step()) out += *st->column_text(0) + ":" + *st->column_text(1) + " ";
    return out;
  };

  server_.route("/guide.xml", Reply::text(past, "application/xml"));
  EXPECT_EQ(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            ready + " The TV guide holds nothing current for these channels. " + cut_at(past) +
                ", so what comes after it is missing.");

  server_.route("/guide.xml", Reply::text(whole, "application/xml"));
  ASSERT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(), ready + " TV guide for 3 of them.");
  server_.route("/guide.xml", Reply::text(half, "application/xml"));
  EXPECT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            ready + " TV guide for 3 of them. " + cut_at(half) +
                "; the 4 programmes you had for what comes after it are kept.");
  EXPECT_EQ(titles(1), "one.uk:N one.uk:N three.uk:T three.uk:T two.uk:T two.uk:T ");

  server_.route("/guide.xml", Reply::text(first, "application/xml"));
  EXPECT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            ready + " TV guide for 3 of them. " + cut_at(first) + ", so the 6 programmes you had are kept.");
  EXPECT_EQ(titles(1), "one.uk:N one.uk:N three.uk:T three.uk:T two.uk:T two.uk:T ");
}

// A guide too large for what is left of the disk (downloaded to the library's folder first) keeps the one the
// playlist has, and the summary says both in one sentence.
TEST_F(PlaylistJob, AGuideThatDoesNotFitTheDiskSaysTheOneYouHadIsKept) {
  const auto folder = dir_.file("small");
  std::filesystem::create_directories(folder);
  test::SmallDisk disk(folder, 24 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root here";
  const auto library = folder / "library.db";
  const auto run_on = [&](std::optional<int64_t> id) {
    std::vector<std::string> out;
    run_playlist_job(library, id, "Mine", M3uSource{server_.url("/list.m3u"), std::nullopt},
                     [&](JobMessage m) { out.push_back(message_text(m)); });
    return out.back();
  };
  const std::string ready = "done: Ready: 3 channels in 2 groups, 1 film and 1 series. TV guide for 2 of them.";
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk", "two.uk"}), "application/xml"));
  ASSERT_EQ(run_on(std::nullopt), ready);
  std::string big = guide_xml({"one.uk", "two.uk"});
  big.insert(big.find("</tv>"), std::string(32 << 20, ' '));
  server_.route("/guide.xml", Reply::text(big, "application/xml"));
  EXPECT_EQ(run_on(1), ready +
                           " The disk is full, so the new TV guide could not be saved; the 2 programmes you had "
                           "are kept.");
}

// The files and tables a guide import killed midway left (here of a playlist that is not updated again) go with the
// next update of any playlist; the guides shown stay.
TEST_F(PlaylistJob, AnUpdateDropsWhatAStoppedGuideImportLeft) {
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk", "two.uk"}), "application/xml"));
  ASSERT_TRUE(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  for (const char* table : {"programmes_9_next", "programmes_9_old"}) {
    exec(std::string("CREATE TABLE ") + table + "(epg_id TEXT, title TEXT)");
    exec(std::string("INSERT INTO ") + table + " VALUES ('one.uk', 'Half written')");
  }
  std::ofstream(dir_.file("guides") / "9-4.guide") << "half written";
  const auto tables = [&] {
    std::string out;
    auto st =
        db_.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'programmes%' ORDER BY name");
    EXPECT_TRUE(st);
    while (st && *st->step()) out += *st->column_text(0) + " ";
    return out;
  };
  ASSERT_EQ(tables(), "programmes_9_next programmes_9_old ");
  ASSERT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{"9-4.guide"});
  ASSERT_TRUE(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  EXPECT_EQ(tables(), "");
  EXPECT_EQ(test::unnamed_guide_files(db_), std::vector<std::string>{});
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, 1)), 2);
}

// A library's own guide table (from before guide files) that an update's new guide file replaces is still there
// when the update says it is done, with the new guide shown, and gone once the job has ended: its drop takes
// seconds on a large guide, which the window need not wait for.
TEST_F(PlaylistJob, TheGuideTableAnUpdateNoLongerShowsGoesAfterItsLastMessage) {
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk", "two.uk"}), "application/xml"));
  ASSERT_TRUE(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back().starts_with("done: "));
  test::move_guide_into_the_library(db_, 1);
  ASSERT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, 1)), 2);
  server_.route("/guide.xml", Reply::text(guide_xml({"one.uk"}), "application/xml"));
  const auto left_count = [&] { return query_int("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'programmes_1'"); };
  std::optional<std::pair<int64_t, int64_t>> at_done;  // (the left table there, programmes shown)
  run_playlist_job(dir_.file("library.db"), 1, "Mine", M3uSource{server_.url("/list.m3u"), std::nullopt},
                   [&](JobMessage m) {
                     if (std::holds_alternative<DoneMessage>(m))
                       at_done.emplace(left_count(), query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, 1)));
                   });
  ASSERT_TRUE(at_done);
  EXPECT_EQ(at_done->first, 1);
  EXPECT_EQ(at_done->second, 1);
  EXPECT_EQ(left_count(), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM " + test::guide_of(db_, 1)), 1);
}

// A placeholder programme spanning the ages beside a real day is left out and said, never shown as what is on.
TEST_F(PlaylistJob, AGuideProgrammeWhoseTimesCannotBeIsLeftOutAndSaid) {
  constexpr int64_t kHourMs = 3'600'000;
  std::string doc = "<tv><channel id=\"one.uk\"><display-name>One</display-name></channel>";
  doc +=
      "<programme start=\"00000000000000 +0000\" stop=\"99991231235959 +0000\" channel=\"one.uk\">"
      "<title>All day</title></programme>";
  for (int h = 0; h < 24; ++h)
    doc += guide_programme("one.uk", kNow + h * kHourMs, kNow + (h + 1) * kHourMs, "<title>Hour</title>");
  doc += "</tv>";
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml", Reply::text(doc, "application/xml"));
  EXPECT_EQ(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            "done: Ready: 3 channels in 2 groups, 1 film and 1 series. TV guide for 1 of them. 1 programme of the TV "
            "guide has times that cannot be (before 1970, after 2100 or longer than 31 days) and was left out.");
  auto st = db_.prepare("SELECT count(*), min(start), max(stop) FROM " + test::guide_of(db_, 1));
  ASSERT_TRUE(st);
  ASSERT_TRUE(*st->step());
  EXPECT_EQ(*st->column_int64(0), 24);
  EXPECT_EQ(*st->column_int64(1), kNow);
  EXPECT_EQ(*st->column_int64(2), kNow + 24 * kHourMs);
}

// A packed guide file (sent as it is, without Content-Encoding) that unpacks past the cap over its members is
// refused with a sentence; a refresh keeps the guide it had.
TEST_F(PlaylistJob, APackedGuidePastTheCapIsRefusedWithASentence) {
  set_job_limits_for_tests({.max_list_bytes = 8 * 1024 * 1024});
  const std::string spaces(3 << 20, ' ');
  std::string bomb =
      test::gzip_compress("<tv><channel id=\"one.uk\"><display-name>One</display-name></channel>" + spaces);
  for (int m = 0; m < 4; ++m) bomb += test::gzip_compress(spaces);
  server_.route("/list.m3u",
                Reply::text(sample_m3u(" x-tvg-url=\"" + server_.url("/guide.xml.gz") + "\""), "audio/x-mpegurl"));
  server_.route("/guide.xml.gz", Reply::text(bomb, "application/gzip"));
  const std::string ready = "done: Ready: 3 channels in 2 groups, 1 film and 1 series.";
  EXPECT_EQ(run(std::nullopt, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            ready + " No TV guide: the TV guide is larger than 8 MB once unpacked.");
  server_.route("/guide.xml.gz", Reply::text(test::gzip_compress(guide_xml({"one.uk", "two.uk"})), "application/gzip"));
  ASSERT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(), ready + " TV guide for 2 of them.");
  server_.route("/guide.xml.gz", Reply::text(bomb, "application/gzip"));
  EXPECT_EQ(run(1, M3uSource{server_.url("/list.m3u"), std::nullopt}).back(),
            ready +
                " TV guide for 2 of them. The TV guide is larger than 8 MB once unpacked, so the 2 programmes you "
                "had are kept.");
  set_job_limits_for_tests({});
}

}  // namespace
}  // namespace kr::jobs
