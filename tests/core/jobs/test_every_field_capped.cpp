// Every text field that a reader of outside input stores or shows, fed a value past the limit that bounds it: what
// is kept stays within the field's cap, and the reader's sentence (the Ready line, the ads log line, the refusal)
// says what the cap took. A field added to a reader without a cap fails its row here.
//
// To add a field: one row in the table of its reader below (m3u_rows, guide_rows, xtream_rows, ...), naming the field,
// how the huge value goes in (a change to that reader's small fixture), the cap, the words the sentence must hold
// and how long the value is: past the reader's cap of that field (past(cap) of its constant), so that a reader
// without the cap keeps more than the row allows. A new reader gets a function that runs it on a fixture and gives back
// a Kept: the longest text it stored (every text column of the library, or of the records it keeps) and its sentence.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ads/ad_feed.h"
#include "backup/export.h"
#include "backup/import.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/field_caps.h"
#include "base/sqlite.h"
#include "core/sync_service/sync_pair.h"
#include "db/database.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "epg/xml_reader.h"
#include "http/http.h"
#include "jobs/playlist_job.h"
#include "providers/update.h"
#include "stalker/channels.h"
#include "stalker/session.h"
#include "support/fake_stalker.h"
#include "support/fake_xtream.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/xmltv_time.h"
#include "sync/entries.h"
#include "sync_service/transport.h"
#include "xtream/client.h"
#include "xtream/details.h"

namespace kr::field_caps_table {
namespace {

using nlohmann::json;

#define CAPS_ELLIPSIS "\xE2\x80\xA6"

// What a reader kept of its input and what it said.
struct Kept {
  size_t longest = 0;    // bytes of the longest text it stored or shows
  std::string sentence;  // the Ready line, the reader's own line, or its refusal
  std::string where;     // the table and column of that text, when it is the library's
};

struct FieldRow {
  std::string reader;  // for the test's name
  std::string field;
  std::function<Kept(const std::string& huge)> run;
  size_t cap;                     // the longest text the reader may keep with this field huge
  std::vector<std::string> said;  // words the sentence must hold
  size_t bytes;                   // how long the huge value is
};

// The cap of a row whose reader keeps nothing of the field, nor anything else: the fixtures' texts are shorter.
constexpr size_t kNothingKept = 1024;

// A value past `limit` by a clear margin: twice it and some, or a quarter more for a limit of megabytes, which a
// reader holding the whole value passes as plainly.
constexpr size_t past(size_t limit) { return limit < (size_t{1} << 20) ? 2 * limit + 1024 : limit + limit / 4; }
constexpr size_t kPastTitle = past(kMaxTitleBytes);
constexpr size_t kPastPlot = past(kMaxPlotBytes);
constexpr size_t kPastAddress = past(kMaxAddressBytes);
// A text read as a number, or never read, is past the cap of a row that keeps nothing.
constexpr size_t kPastNothing = past(kNothingKept);

void PrintTo(const FieldRow& row, std::ostream* out) { *out << row.reader << " " << row.field; }

// The longest text in any column of any table of the library, and where it is.
Kept longest_library_text(Db& db) {
  std::vector<std::pair<std::string, std::string>> columns;
  {
    auto tables = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    EXPECT_TRUE(tables);
    std::vector<std::string> names;
    while (tables && sqlite3_step(tables->raw()) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(tables->raw(), 0)));
    for (const std::string& table : names) {
      auto info = db.prepare("SELECT name FROM pragma_table_info(?1)");
      EXPECT_TRUE(info);
      if (!info) continue;
      sqlite3_bind_text(info->raw(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(info->raw()) == SQLITE_ROW)
        columns.emplace_back(table, reinterpret_cast<const char*>(sqlite3_column_text(info->raw(), 0)));
    }
  }
  Kept out;
  for (const auto& [table, column] : columns) {
    auto st = db.prepare("SELECT COALESCE(MAX(LENGTH(CAST(\"" + column + "\" AS BLOB))), 0) FROM \"" + table + "\"");
    EXPECT_TRUE(st) << table << "." << column;
    if (!st) continue;
    if (auto n = sql::scalar<int64_t>(*st); n && static_cast<size_t>(*n) > out.longest) {
      out.longest = static_cast<size_t>(*n);
      out.where = table + "." + column;
    }
  }
  return out;
}

Kept longest_library_text(const std::filesystem::path& path) {
  auto db = open_database(path);
  EXPECT_TRUE(db);
  return db ? longest_library_text(*db) : Kept{};
}

// The job's last message: the Ready line after "done: ", or its sentence after "failed: "; `check` looks at the
// library first.
Kept run_job(const jobs::JobSource& source, const std::function<void(Db&)>& check = {}) {
  test::TempDir dir;
  std::string last;
  run_playlist_job(dir.file("library.db"), std::nullopt, "Mine", source, [&](jobs::JobMessage m) {
    if (const auto* done = std::get_if<jobs::DoneMessage>(&m)) last = "done: " + jobs::job_ready_text(done->summary);
    if (const auto* failed = std::get_if<jobs::FailedMessage>(&m)) last = "failed: " + failed->text;
  });
  auto db = open_database(dir.file("library.db"));
  EXPECT_TRUE(db);
  if (!db) return {};
  if (check) check(*db);
  Kept kept = longest_library_text(*db);
  kept.sentence = last;
  return kept;
}

constexpr const char* kCut = "1 title or plot the provider sent was too long and cut short";
constexpr const char* kLeftOut = "1 entry or address the provider sent was too long and left out";
constexpr const char* kZeroByte = "1 text or address the provider sent holds a NUL byte";

// ---- Xtream: the playlist job on a fake panel with a small catalogue ----

struct PanelLists {
  json user_info = {{"username", "user"}, {"password", "pass"}, {"auth", 1}, {"status", "Active"}};
  json server_info = {{"timezone", "Europe/London"}, {"url", "127.0.0.1"}};
  json live_categories = json::parse(R"([{"category_id":"1","category_name":"News"}])");
  json live_streams = json::parse(R"([
      {"num":1,"name":"One","stream_id":1,"epg_channel_id":"one.uk","category_id":"1","stream_icon":"http://i/1.png",
       "tv_archive":1,"tv_archive_duration":3},
      {"num":2,"name":"Two","stream_id":2,"category_id":"1"}])");
  json vod_categories = json::parse(R"([{"category_id":"10","category_name":"Action"}])");
  json vod_streams = json::parse(R"([
      {"name":"Heat","stream_id":201,"category_id":"10","container_extension":"mkv","stream_icon":"http://i/h.png",
       "plot":"A heist.","rating":"7.5","year":"1995","added":"1500000000"},
      {"name":"Cars","stream_id":202,"category_id":"10","container_extension":"mp4"}])");
  json series_categories = json::parse(R"([{"category_id":"20","category_name":"Drama"}])");
  json series = json::parse(R"([
      {"name":"Dark","series_id":303,"category_id":"20","cover":"http://i/d.png","plot":"Caves.",
       "releaseDate":"2017-12-01","rating":"8","last_modified":"1500000000"},
      {"name":"Lost","series_id":304,"category_id":"20"}])");
};

Kept run_panel(const std::function<void(PanelLists&)>& change) {
  PanelLists lists;
  change(lists);
  test::FakeXtreamPanel panel;
  panel.set_user_info(lists.user_info);
  panel.set_server_info(lists.server_info);
  panel.set_list("get_live_categories", lists.live_categories);
  panel.set_list("get_live_streams", lists.live_streams);
  panel.set_list("get_vod_categories", lists.vod_categories);
  panel.set_list("get_vod_streams", lists.vod_streams);
  panel.set_list("get_series_categories", lists.series_categories);
  panel.set_list("get_series", lists.series);
  // The panel's own guide would carry the channels' names: the guide's reader has rows of its own.
  panel.set_guide([] {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><tv><channel id="one.uk"><display-name>One)"
                       R"(</display-name></channel></tv>)");
  });
  return run_job(jobs::XtreamSource{panel.base_url(), "user", "pass", std::nullopt});
}

// The panel's answer `list` with member `key` of its first element huge.
FieldRow panel_row(std::string list, std::string key, size_t cap, std::vector<std::string> said, size_t bytes) {
  const std::string field = list + "." + key;
  return {"xtream",
          field,
          [list, key](const std::string& huge) {
            return run_panel([&](PanelLists& l) {
              json* target = list == "user_info"           ? &l.user_info
                             : list == "server_info"       ? &l.server_info
                             : list == "live_categories"   ? &l.live_categories[0]
                             : list == "live_streams"      ? &l.live_streams[0]
                             : list == "vod_categories"    ? &l.vod_categories[0]
                             : list == "vod_streams"       ? &l.vod_streams[0]
                             : list == "series_categories" ? &l.series_categories[0]
                                                           : &l.series[0];
              (*target)[key] = huge;
            });
          },
          cap,
          std::move(said),
          bytes};
}

// The login's status is shown in the account line, never stored.
Kept run_panel_status(const std::string& huge) {
  PanelLists lists;
  lists.user_info["status"] = huge;
  test::FakeXtreamPanel panel;
  panel.set_user_info(lists.user_info);
  auto account = xtream::xtream_login(xtream::new_xtream_client(panel.base_url(), "user", "pass"));
  EXPECT_TRUE(account);
  const std::string status = account ? account->status.value_or("") : "";
  return {status.size(), status, ""};
}

// A series' episodes as the episodes worker stores them, fetched from an answer with one field huge; the text cuts
// show their ellipsis, so only an episode left out is said.
FieldRow episode_row(std::string field, std::function<json(const std::string&)> answer, size_t cap, size_t bytes,
                     std::vector<std::string> said = {}) {
  return {"xtream",
          "episode " + field,
          [answer](const std::string& huge) {
            test::FakeXtreamPanel panel;
            panel.set_action_reply("get_series_info", test::Reply::text(answer(huge).dump(), "application/json"));
            TextCuts cuts;
            const auto episodes = xtream::xtream_series_episodes(
                xtream::new_xtream_client(panel.base_url(), "user", "pass"), 1, "9", &cuts);
            EXPECT_TRUE(episodes);
            test::TempDir dir;
            auto db = open_database(dir.file("library.db"));
            EXPECT_TRUE(db);
            if (!episodes || !db) return Kept{};
            EXPECT_EQ(add_playlist(*db, "Mine", PlaylistKind::Xtream, "http://panel.example", "user"), 1);
            EXPECT_TRUE(replace_episodes(*db, 1, "9", *episodes));
            Kept kept = longest_library_text(*db);
            kept.sentence =
                "episodes kept: " + std::to_string(episodes->size()) + ". " + jobs::text_cuts_note(cuts).value_or("");
            return kept;
          },
          cap,
          std::move(said),
          bytes};
}

// One episode beside a plain one, with `member` (of the episode or of its info) huge.
std::function<json(const std::string&)> one_episode(std::string member, bool in_info = false) {
  return [member, in_info](const std::string& huge) {
    json episode = {{"id", "1"}, {"episode_num", 1}, {"title", "Pilot"}, {"info", {{"plot", "P"}}}};
    (in_info ? episode["info"] : episode)[member] = huge;
    return json{{"episodes", {{"1", {episode, {{"id", "2"}, {"episode_num", 2}}}}}}};
  };
}

std::vector<FieldRow> xtream_rows() {
  return {
      episode_row("title", one_episode("title"), kMaxTitleBytes, kPastTitle),
      episode_row("plot", one_episode("plot", true), kMaxPlotBytes, kPastPlot),
      episode_row("picture", one_episode("movie_image", true), kNothingKept, kPastAddress),
      episode_row("id", one_episode("id"), kNothingKept, kPastTitle, {"episodes kept: 1."}),
      episode_row("container", one_episode("container_extension"), kNothingKept, kPastTitle, {"episodes kept: 1."}),
      episode_row("season name",
                  [](const std::string& huge) {
                    return json{{"episodes", {{huge, {{{"id", "1"}}}}, {"2", {{{"id", "2"}}}}}}};
                  },
                  kNothingKept, kPastNothing, {"episodes kept: 2."}),
      {"xtream",
       "user_info.status",
       run_panel_status,
       kMaxAccountWordBytes,
       {CAPS_ELLIPSIS},
       past(kMaxAccountWordBytes)},
      panel_row("server_info", "timezone", kMaxAccountWordBytes, {kLeftOut}, past(kMaxAccountWordBytes)),
      panel_row("live_categories", "category_id", kMaxTitleBytes, {"2 channels in 0 groups", kLeftOut}, kPastTitle),
      panel_row("live_categories", "category_name", kMaxTitleBytes, {kCut}, kPastTitle),
      panel_row("live_streams", "stream_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("live_streams", "name", kMaxTitleBytes, {kCut}, kPastTitle),
      panel_row("live_streams", "category_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("live_streams", "stream_icon", kNothingKept, {kLeftOut}, kPastAddress),
      panel_row("live_streams", "epg_channel_id", kNothingKept, {kLeftOut}, kPastAddress),
      panel_row("live_streams", "num", kNothingKept, {"Ready: 2 channels"}, kPastNothing),
      panel_row("live_streams", "tv_archive_duration", kNothingKept, {"Ready: 2 channels"}, kPastNothing),
      panel_row("vod_categories", "category_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("vod_categories", "category_name", kMaxTitleBytes, {kCut}, kPastTitle),
      panel_row("vod_streams", "stream_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("vod_streams", "name", kMaxTitleBytes, {kCut}, kPastTitle),
      panel_row("vod_streams", "category_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("vod_streams", "stream_icon", kNothingKept, {kLeftOut}, kPastAddress),
      panel_row("vod_streams", "container_extension", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("vod_streams", "plot", kMaxPlotBytes, {kCut}, kPastPlot),
      panel_row("vod_streams", "rating", kNothingKept, {"2 films"}, kPastNothing),
      panel_row("vod_streams", "year", kNothingKept, {"2 films"}, kPastNothing),
      panel_row("vod_streams", "added", kNothingKept, {"2 films"}, kPastNothing),
      panel_row("series_categories", "category_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("series_categories", "category_name", kMaxTitleBytes, {kCut}, kPastTitle),
      panel_row("series", "series_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("series", "name", kMaxTitleBytes, {kCut}, kPastTitle),
      panel_row("series", "category_id", kNothingKept, {kLeftOut}, kPastTitle),
      panel_row("series", "cover", kNothingKept, {kLeftOut}, kPastAddress),
      panel_row("series", "plot", kMaxPlotBytes, {kCut}, kPastPlot),
      panel_row("series", "releaseDate", kNothingKept, {"2 series"}, kPastNothing),
      panel_row("series", "rating", kNothingKept, {"2 series"}, kPastNothing),
      panel_row("series", "last_modified", kNothingKept, {"2 series"}, kPastNothing),
      // Not a text: 20 streams under one id are one channel, and the sentence says how many took another's place.
      {"xtream",
       "live_streams repeated stream_id",
       [](const std::string&) {
         return run_panel([](PanelLists& l) {
           const json one = l.live_streams[0];
           l.live_streams = json::array();
           for (int i = 0; i < 20; ++i) l.live_streams.push_back(one);
         });
       },
       kNothingKept,
       {"Ready: 1 channel", "19 entries the provider sent repeated the id of an earlier one"},
       0},
  };
}

// ---- the portal: the playlist job on a fake portal ----

struct PortalLists {
  json genre = json::parse(R"({"id":"1","title":"News"})");
  json channel = json::parse(R"({"id":1,"name":"One","cmd":"ffmpeg http://cdn/1.ts","tv_genre_id":"1",
                                 "xmltv_id":"one.de","logo":"http://i/1.png","number":"1"})");
  json film = json::parse(R"({"id":1,"name":"Film","cmd":"/media/1.mpg","screenshot_uri":"/i/1.png",
                              "description":"About.","added":"2020-01-01 10:00:00","year":"2001"})");
  json show = json::parse(R"({"id":9,"name":"Show","cmd":"/media/9.mpg","screenshot_uri":"/i/9.png",
                              "description":"About."})");
  std::string vod_category_id = "5", vod_category_title = "Drama";
  std::string series_category_id = "6", series_category_title = "Shows";
  std::optional<std::string> token;
  test::HeaderList handshake_headers;
};

void set_portal(test::FakeStalkerPortal& portal, const PortalLists& l) {
  portal.set_genres(json::array({l.genre}));
  portal.set_channels({l.channel, json::parse(R"({"id":2,"name":"Two","cmd":"ffmpeg http://cdn/2.ts"})")});
  portal.set_vod_categories({{l.vod_category_id, l.vod_category_title, {l.film}}});
  portal.set_series_categories({{l.series_category_id, l.series_category_title, {l.show}}});
  portal.set_handshake_token(l.token);
  portal.set_handshake_headers(l.handshake_headers);
}

FieldRow portal_row(std::string field, std::function<void(PortalLists&, const std::string&)> change, size_t cap,
                    std::vector<std::string> said, size_t bytes) {
  return {"portal",
          std::move(field),
          [change](const std::string& huge) {
            PortalLists lists;
            change(lists, huge);
            test::FakeStalkerPortal portal;
            set_portal(portal, lists);
            return run_job(jobs::StalkerSource{portal.base_url() + "/c/", "00:1A:79:12:34:56", {}});
          },
          cap,
          std::move(said),
          bytes};
}

FieldRow portal_member_row(std::string object, std::string key, size_t cap, std::vector<std::string> said,
                           size_t bytes) {
  return portal_row(
      object + "." + key,
      [object, key](PortalLists& l, const std::string& huge) {
        json& target = object == "genre"     ? l.genre
                       : object == "channel" ? l.channel
                       : object == "film"    ? l.film
                                             : l.show;
        target[key] = huge;
      },
      cap, std::move(said), bytes);
}

// The portal's words for a device it does not know are the job's sentence, shown and stored as the last error.
Kept run_portal_refusal(const std::string& huge) {
  test::FakeStalkerPortal portal;
  portal.set_profile(test::FakeStalkerPortal::Profile::Unregistered, huge);
  Kept kept = run_job(jobs::StalkerSource{portal.base_url() + "/c/", "00:1A:79:12:34:56", {}});
  kept.longest = std::max(kept.longest, kept.sentence.size());
  return kept;
}

// The account's status is shown in the account line, never stored.
Kept run_portal_status(const std::string& huge) {
  test::FakeStalkerPortal portal;
  portal.set_main_info({{"status", huge}});
  auto session = stalker_connect(portal.base_url() + "/c/", "00:1A:79:12:34:56", {});
  EXPECT_TRUE(session);
  if (!session) return {};
  auto info = stalker_account_info(**session);
  EXPECT_TRUE(info);
  const std::string status = info ? info->status.value_or("") : "";
  return {status.size(), status, ""};
}

std::vector<FieldRow> portal_rows() {
  // The token's size as the refusal gives it, in whole kilobytes.
  constexpr size_t kTokenBytes = past(kMaxPortalTokenBytes);
  static_assert(kTokenBytes % 1024 == 0 && kTokenBytes < (size_t{1} << 20));
  // The cookie's line is past libcurl's limit of a head line, and the whole head within the client's own.
  constexpr size_t kCookieBytes = past(CURL_MAX_HTTP_HEADER);
  static_assert(kCookieBytes + 1024 < http::kMaxHeadBytes);
  return {
      portal_row(
          "handshake token", [](PortalLists& l, const std::string& huge) { l.token = huge; }, kNothingKept,
          {"failed: The portal answered, but the sign-in token it sent is " + std::to_string(kTokenBytes / 1024) +
           " KB long"},
          kTokenBytes),
      portal_row(
          "handshake cookie",
          [](PortalLists& l, const std::string& huge) {
            l.handshake_headers = {{"Set-Cookie", "s=" + huge}};
          },
          kNothingKept, {"failed: The portal answered, but a line of its head is longer than 100 KB"}, kCookieBytes),
      {"portal",
       "account status",
       run_portal_status,
       kMaxAccountWordBytes,
       {CAPS_ELLIPSIS},
       past(kMaxAccountWordBytes)},
      {"portal",
       "get_profile msg",
       run_portal_refusal,
       kMaxTitleBytes + 64,
       {"failed: xxx", CAPS_ELLIPSIS},
       kPastTitle},
      portal_member_row("genre", "id", kMaxTitleBytes, {"2 channels in 0 groups", kLeftOut}, kPastTitle),
      portal_member_row("genre", "title", kMaxTitleBytes, {kCut}, kPastTitle),
      portal_member_row("channel", "id", kNothingKept, {kLeftOut}, kPastTitle),
      portal_member_row("channel", "name", kMaxTitleBytes, {kCut}, kPastTitle),
      portal_member_row("channel", "cmd", kNothingKept, {kLeftOut}, kPastAddress),
      portal_member_row("channel", "tv_genre_id", kNothingKept, {kLeftOut}, kPastTitle),
      portal_member_row("channel", "xmltv_id", kNothingKept, {kLeftOut}, kPastAddress),
      portal_member_row("channel", "logo", kNothingKept, {kLeftOut}, kPastAddress),
      portal_member_row("channel", "number", kNothingKept, {"Ready: 2 channels"}, kPastNothing),
      portal_row(
          "vod category id", [](PortalLists& l, const std::string& huge) { l.vod_category_id = huge; }, kNothingKept,
          {kLeftOut}, kPastTitle),
      portal_row(
          "vod category title", [](PortalLists& l, const std::string& huge) { l.vod_category_title = huge; },
          kMaxTitleBytes, {kCut}, kPastTitle),
      portal_member_row("film", "id", kNothingKept, {kLeftOut}, kPastTitle),
      portal_member_row("film", "name", kMaxTitleBytes, {kCut}, kPastTitle),
      portal_member_row("film", "cmd", kNothingKept, {kLeftOut}, kPastAddress),
      portal_member_row("film", "screenshot_uri", kNothingKept, {kLeftOut}, kPastAddress),
      portal_member_row("film", "description", kMaxPlotBytes, {kCut}, kPastPlot),
      portal_member_row("film", "added", kNothingKept, {"1 film"}, kPastNothing),
      portal_member_row("film", "year", kNothingKept, {"1 film"}, kPastNothing),
      portal_row(
          "series category id", [](PortalLists& l, const std::string& huge) { l.series_category_id = huge; },
          kNothingKept, {kLeftOut}, kPastTitle),
      portal_row(
          "series category title", [](PortalLists& l, const std::string& huge) { l.series_category_title = huge; },
          kMaxTitleBytes, {kCut}, kPastTitle),
      portal_member_row("show", "id", kNothingKept, {kLeftOut}, kPastTitle),
      portal_member_row("show", "name", kMaxTitleBytes, {kCut}, kPastTitle),
      portal_member_row("show", "screenshot_uri", kNothingKept, {kLeftOut}, kPastAddress),
      portal_member_row("show", "description", kMaxPlotBytes, {kCut}, kPastPlot),
  };
}

// ---- the ads feed: its reader, which reads the fetched feed and the one kept on disk ----

size_t longest_ad_text(const ads::AdFeed& feed) {
  size_t longest = feed.generated_at ? feed.generated_at->size() : 0;
  const auto take = [&](const std::string& s) { longest = std::max(longest, s.size()); };
  const auto take_opt = [&](const std::optional<std::string>& s) {
    if (s) take(*s);
  };
  for (const ads::Ad& ad : feed.ads) {
    for (const std::string* s :
         {&ad.id, &ad.kind, &ad.category, &ad.advertiser, &ad.headline, &ad.body, &ad.image, &ad.link_url})
      take(*s);
    for (const auto* s : {&ad.starts_at, &ad.ends_at, &ad.cta, &ad.poster, &ad.video, &ad.link_label, &ad.scan_url})
      take_opt(*s);
    for (const auto* list :
         {&ad.placements, &ad.platforms, &ad.stores, &ad.countries, &ad.exclude_countries, &ad.languages})
      for (const std::string& s : *list) take(s);
  }
  return longest;
}

FieldRow ad_row(std::string key, size_t cap, std::vector<std::string> said, size_t bytes, bool in_list = false,
                bool feed_level = false) {
  return {"ads",
          key,
          [key, in_list, feed_level](const std::string& huge) {
            json ad = json::parse(R"({"id":"a1","placements":["channel_list"],"image":"https://i/a.png",
                                      "linkUrl":"https://x/","headline":"H","body":"B"})");
            json feed = {{"version", 1}, {"generatedAt", "2026-01-01T00:00:00Z"}};
            json& target = feed_level ? feed : ad;
            target[key] = in_list ? json::array({huge}) : json(huge);
            feed["ads"] = json::array({ad});
            auto parsed = ads::parse_feed(feed.dump());
            EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error());
            if (!parsed) return Kept{};
            return Kept{longest_ad_text(*parsed), ads::feed_cuts_note(*parsed).value_or(""), ""};
          },
          cap,
          std::move(said),
          bytes};
}

constexpr const char* kAdCut = "the feed held 1 text too long to show whole, cut short";
constexpr const char* kAdLeftOut = "the feed held 1 ad or time with an id, a code or an address too long, left out";

std::vector<FieldRow> ad_rows() {
  std::vector<FieldRow> rows = {
      ad_row("advertiser", ads::kMaxAdWordsBytes, {kAdCut}, past(ads::kMaxAdWordsBytes)),
      ad_row("headline", ads::kMaxAdWordsBytes, {kAdCut}, past(ads::kMaxAdWordsBytes)),
      ad_row("body", ads::kMaxAdBodyBytes, {kAdCut}, past(ads::kMaxAdBodyBytes)),
      ad_row("cta", ads::kMaxAdWordsBytes, {kAdCut}, past(ads::kMaxAdWordsBytes)),
      ad_row("linkLabel", ads::kMaxAdWordsBytes, {kAdCut}, past(ads::kMaxAdWordsBytes)),
      ad_row("generatedAt", ads::kMaxAdCodeBytes, {kAdLeftOut}, past(ads::kMaxAdCodeBytes), false, true),
  };
  for (const char* key : {"id", "kind", "category", "startsAt", "endsAt"})
    rows.push_back(ad_row(key, ads::kMaxAdCodeBytes, {kAdLeftOut}, past(ads::kMaxAdCodeBytes)));
  for (const char* key : {"image", "poster", "video", "linkUrl", "scanUrl"})
    rows.push_back(ad_row(key, ads::kMaxAdCodeBytes, {kAdLeftOut}, kPastAddress));
  for (const char* key : {"placements", "platforms", "stores", "countries", "excludeCountries", "languages"})
    rows.push_back(ad_row(key, ads::kMaxAdCodeBytes, {kAdLeftOut}, past(ads::kMaxAdCodeBytes), true));
  return rows;
}

// ---- backups: a restore refuses a text past its cap, and the library keeps what it held ----

FieldRow backup_row(std::string list, std::string key) {
  return {"backup",
          list + "." + key,
          [list, key](const std::string& huge) {
            test::TempDir dir;
            auto db = open_database(dir.file("library.db"));
            EXPECT_TRUE(db);
            if (!db) return Kept{};
            const char* fill = R"sql(
              INSERT INTO playlists(id, name, kind, url, username, position) VALUES
                (1, 'Account', 'XTREAM', 'http://panel.example', 'anna', 0);
              INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100);
              INSERT INTO history VALUES (1, 'CHANNEL', '1:news', 'News', 500, 1, 2, 3);
              INSERT INTO watch_later VALUES (1, '1:news', 1000, 2000, 'Show', 'News', 'news.uk', 'About', 900);
            )sql";
            EXPECT_TRUE(db->exec(fill));
            auto doc = export_backup(
                *db, [](int64_t) { return std::optional<std::string>(); }, std::nullopt, "desktop 0.1.0");
            EXPECT_TRUE(doc);
            if (!doc) return Kept{};
            json tree = json::parse(doc->text);
            json& target = list.empty() ? tree : tree[list][0];
            EXPECT_TRUE(target.contains(key)) << list << "." << key;
            target[key] = huge;
            EXPECT_TRUE(db->exec("UPDATE playlists SET name = 'Before'"));
            auto restored = import_backup(*db, tree.dump(), std::nullopt);
            EXPECT_FALSE(restored) << "a " << key << " of " << huge.size() << " bytes was restored";
            auto name = db->prepare("SELECT name FROM playlists");
            EXPECT_TRUE(name && *name->step() && *name->column_opt_text(0) == std::optional<std::string>("Before"))
                << "the library changed";
            Kept kept = longest_library_text(*db);
            kept.sentence = restored ? "" : display_core_error(restored.error());
            return kept;
          },
          kNothingKept,
          {"backup"},
          past(kMaxBackupTextBytes)};
}

std::vector<FieldRow> backup_rows() {
  std::vector<FieldRow> rows;
  for (const char* key : {"name", "url"}) rows.push_back(backup_row("playlists", key));
  rows.push_back(backup_row("profiles", "name"));
  for (const char* key : {"ref", "kind"}) rows.push_back(backup_row("favorites", key));
  for (const char* key : {"ref", "title"}) rows.push_back(backup_row("history", key));
  for (const char* key : {"channelRef", "title", "channelName", "epgId", "description"})
    rows.push_back(backup_row("watchLater", key));
  rows.push_back(backup_row("", "settingsJson"));
  return rows;
}

// ---- sync: a device reads a peer's state; a peer whose entry holds a text past what one sync carries moves
// nothing ----

// The pair of devices of the sync tests, set up and taken down around one row.
class RowPair : public sync::test::SyncPairTest {
 public:
  RowPair() {
    SetUp();
    add_m3u(a_, "http://provider.test/list.m3u");
    add_m3u(b_, "http://provider.test/list.m3u");
    start_both();
  }
  ~RowPair() override { TearDown(); }
  void TestBody() override {}
  using SyncPairTest::a_;
  using SyncPairTest::b_;
  using SyncPairTest::sync_a_with_b;
};

// A text past what one reply carries: sealed and written in base64 (four bytes for every three), three quarters of
// the body's limit and a MiB more is past the limit itself.
constexpr size_t kPastReply = sync::kMaxBody / 4 * 3 + (size_t{1} << 20);

FieldRow sync_row(std::string field, std::string insert, size_t cap = kNothingKept,
                  std::vector<std::string> said = {sync::kTooLargeThereText}, size_t bytes = kPastReply) {
  return {"sync",
          std::move(field),
          [insert](const std::string& huge) {
            RowPair pair;
            const size_t at = insert.find("HUGE");
            pair.b_.exec(insert.substr(0, at) + "'" + huge + "'" + insert.substr(at + 4));
            const std::string said = pair.sync_a_with_b();
            Kept kept = longest_library_text(pair.a_.db);
            kept.sentence = said;
            return kept;
          },
          cap,
          std::move(said),
          bytes};
}

std::vector<FieldRow> sync_rows() {
  return {
      sync_row("favourite ref", "INSERT INTO favorites VALUES (1, 'CHANNEL', '1:' || HUGE, 0, 100)"),
      sync_row("favourite kind", "INSERT INTO favorites VALUES (1, HUGE, '1:news', 0, 100)"),
      sync_row("history ref", "INSERT INTO history VALUES (1, 'MOVIE', '1:' || HUGE, 'Film', 200, 10, 90, 50)"),
      sync_row("history title", "INSERT INTO history VALUES (1, 'MOVIE', '1:film', HUGE, 200, 10, 90, 50)"),
      sync_row("watch later title", "INSERT INTO watch_later VALUES (1, '1:n', 500, 600, HUGE, 'News', NULL, NULL, 3)"),
      sync_row("watch later channel", "INSERT INTO watch_later VALUES (1, '1:n', 500, 600, 'S', HUGE, NULL, NULL, 3)"),
      sync_row("watch later guide id", "INSERT INTO watch_later VALUES (1, '1:n', 500, 600, 'S', 'N', HUGE, NULL, 3)"),
      sync_row("watch later description",
               "INSERT INTO watch_later VALUES (1, '1:n', 500, 600, 'S', 'N', NULL, HUGE, 3)"),
      // A peer holding the key sends a megabyte, which fits a message: stored within the library's caps.
      sync_row("history title of a megabyte",
               "INSERT INTO history VALUES (1, 'MOVIE', '1:film', HUGE, 200, 10, 90, 50)", kMaxTitleBytes, {},
               sync::kMaxEntryTextBytes),
      sync_row("watch later description of a megabyte",
               "INSERT INTO watch_later VALUES (1, '1:n', 500, 600, 'S', 'N', NULL, HUGE, 3)", kMaxPlotBytes, {},
               sync::kMaxEntryTextBytes),
      sync_row("profile name",
               "UPDATE profiles SET name = HUGE WHERE id = 1; "
               "INSERT INTO favorites VALUES (1, 'CHANNEL', '1:news', 0, 100)"),
  };
}

// ---- M3U: the playlist job on a list served on loopback ----

int64_t query_int(Db& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st) << sql;
  if (!st) return -1;
  auto value = sql::scalar<int64_t>(*st);
  EXPECT_TRUE(value) << sql;
  return value ? *value : -1;
}

// An M3U list with the huge value in one field; "{v}" stands for it, "{u}" for as many bytes of two-byte
// letters, "{0}" for as many zeros. A plain entry follows it, which must come through whole.
std::string m3u_with_value(const std::string& header, const std::string& entry, const std::string& huge) {
  std::string two_bytes;
  two_bytes.reserve(huge.size() + 1);
  while (two_bytes.size() < huge.size()) two_bytes += "\xD0\x96";
  const std::string zeros(huge.size(), '0');
  const std::string nul(1, '\0');
  std::string text = "#EXTM3U" + header + "\n" + entry + "#EXTINF:-1,Plain\nhttp://s.test/live/2.ts\n";
  for (const auto& [mark, value] : {std::pair{"{v}", &huge}, {"{u}", &two_bytes}, {"{0}", &zeros}, {"{n}", &nul}})
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, *value);
  return text;
}

// The field as stored (`stored`, a query giving `want`), the plain entry after it whole, and a Ready line
// that speaks of a cut only where there was one.
FieldRow m3u_row(std::string field, std::string header, std::string entry, std::string stored, int64_t want, size_t cap,
                 std::string said, size_t bytes) {
  auto run = [header, entry, stored, want, said](const std::string& huge) {
    test::HttpServer server;
    server.route("/list.m3u", test::Reply::text(m3u_with_value(header, entry, huge), "audio/x-mpegurl"));
    Kept kept = run_job(jobs::M3uSource{server.url("/list.m3u"), std::nullopt}, [&](Db& db) {
      EXPECT_EQ(query_int(db, stored), want) << stored;
      EXPECT_EQ(
          query_int(db,
                    "SELECT COUNT(*) FROM channels WHERE name = 'Plain' AND stream_url = 'http://s.test/live/2.ts'"),
          1);
    });
    EXPECT_TRUE(kept.sentence.starts_with("done: Ready: ")) << kept.sentence.substr(0, 300);
    if (said.empty()) EXPECT_EQ(kept.sentence.find("too long"), std::string::npos) << kept.sentence.substr(0, 300);
    return kept;
  };
  std::vector<std::string> words;
  if (!said.empty()) words.push_back(said);
  return {"m3u", std::move(field), run, cap, std::move(words), bytes};
}

// Every text field an M3U list gives a row: a title is cut at its cap, an address or an id is left out, an
// entry whose stream address is past its cap is left out whole.
std::vector<FieldRow> m3u_rows() {
  // A row's key joins its title and its group (an episode's, its series' key too): what it may keep of a
  // title cut at its cap.
  constexpr size_t kKeyBytes = 3 * kMaxTitleBytes + 64;
  // A title past it: one kept whole would pass the key's cap too.
  constexpr size_t kPastKey = past(kKeyBytes);
  const std::string title_cap = std::to_string(kMaxTitleBytes);
  const std::string channel = " FROM channels WHERE stream_url = 'http://s.test/live/1.ts'";
  const std::string film = " FROM movies WHERE stream_url = 'http://s.test/movie/a/b/9.mkv'";
  return {
      m3u_row("name", "", "#EXTINF:-1 group-title=\"G\",{v}\nhttp://s.test/live/1.ts\n",
              "SELECT LENGTH(CAST(name AS BLOB))" + channel, int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      m3u_row("name in letters of two bytes", "", "#EXTINF:-1,{u}\nhttp://s.test/live/1.ts\n",
              "SELECT LENGTH(CAST(name AS BLOB)) > " + title_cap + " - 4 AND LENGTH(CAST(name AS BLOB)) <= " +
                  title_cap + " AND substr(name, -1) = '" CAPS_ELLIPSIS "'" + channel,
              1, kKeyBytes, kCut, kPastKey),
      m3u_row("tvg-name standing for the name", "", "#EXTINF:-1 tvg-name=\"{v}\",\nhttp://s.test/live/1.ts\n",
              "SELECT LENGTH(CAST(name AS BLOB))" + channel, int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      m3u_row("group-title", "", "#EXTINF:-1 group-title=\"{v}\",Big\nhttp://s.test/live/1.ts\n",
              "SELECT LENGTH(CAST(group_name AS BLOB))" + channel, int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      // Cut once, not again for every entry under it.
      m3u_row("#EXTGRP group", "", "#EXTGRP:{v}\n#EXTINF:-1,Big\nhttp://s.test/live/1.ts\n",
              "SELECT LENGTH(CAST(group_name AS BLOB))" + channel, int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      m3u_row("tvg-id", "", "#EXTINF:-1 tvg-id=\"{v}\",Big\nhttp://s.test/live/1.ts\n",
              "SELECT tvg_id IS NULL" + channel, 1, kNothingKept, kLeftOut, kPastAddress),
      m3u_row("tvg-logo", "", "#EXTINF:-1 tvg-logo=\"{v}\",Big\nhttp://s.test/live/1.ts\n",
              "SELECT logo IS NULL" + channel, 1, kNothingKept, kLeftOut, kPastAddress),
      m3u_row(
          "catch-up source", "", "#EXTINF:-1 catchup=\"default\" catchup-source=\"{v}\",Big\nhttp://s.test/live/1.ts\n",
          "SELECT catchup_source IS NULL AND catchup_mode IS NULL" + channel, 1, kNothingKept, kLeftOut, kPastAddress),
      m3u_row("catch-up source of the header", " catchup=\"default\" catchup-source=\"{v}\"",
              "#EXTINF:-1,Big\nhttp://s.test/live/1.ts\n", "SELECT catchup_source IS NULL" + channel, 1, kNothingKept,
              kLeftOut, kPastAddress),
      m3u_row("guide address of the header", " x-tvg-url=\"http://{v}\"", "#EXTINF:-1,Big\nhttp://s.test/live/1.ts\n",
              "SELECT epg_url IS NULL FROM playlists WHERE id = (SELECT MAX(id) FROM playlists)", 1, kNothingKept,
              kLeftOut, kPastAddress),
      m3u_row("stream address", "", "#EXTINF:-1,Big\nhttp://s.test/live/{v}.ts\n",
              "SELECT COUNT(*) FROM channels WHERE name = 'Big'", 0, kNothingKept, kLeftOut, kPastAddress),
      m3u_row("film name", "",
              "#EXTINF:-1 tvg-type=\"movie\" group-title=\"Films\",{v}\nhttp://s.test/movie/a/b/9.mkv\n",
              "SELECT LENGTH(CAST(name AS BLOB))" + film, int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      m3u_row("film category", "",
              "#EXTINF:-1 tvg-type=\"movie\" group-title=\"{v}\",Heat\nhttp://s.test/movie/a/b/9.mkv\n",
              "SELECT LENGTH(CAST(category AS BLOB))" + film, int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      m3u_row("film poster", "", "#EXTINF:-1 tvg-type=\"movie\" tvg-logo=\"{v}\",Heat\nhttp://s.test/movie/a/b/9.mkv\n",
              "SELECT poster IS NULL" + film, 1, kNothingKept, kLeftOut, kPastAddress),
      m3u_row("film stream address", "", "#EXTINF:-1 tvg-type=\"movie\",Heat\nhttp://s.test/movie/{v}.mkv\n",
              "SELECT COUNT(*) FROM movies", 0, kNothingKept, kLeftOut, kPastAddress),
      m3u_row("series and episode name", "",
              "#EXTINF:-1 group-title=\"Series\",{v} S01E02\nhttp://s.test/series/a/b/10.mp4\n",
              "SELECT (SELECT LENGTH(CAST(name AS BLOB)) FROM series) + "
              "(SELECT LENGTH(CAST(title AS BLOB)) FROM episodes)",
              2 * int64_t{kMaxTitleBytes}, kKeyBytes, kCut, kPastKey),
      m3u_row("series poster and episode picture", "",
              "#EXTINF:-1 tvg-logo=\"{v}\",Show S01E02\nhttp://s.test/series/a/b/10.mp4\n",
              "SELECT (SELECT poster IS NULL FROM series) + (SELECT image IS NULL FROM episodes)", 2, kNothingKept,
              kLeftOut, kPastAddress),
      // Read as numbers, never stored as text: one longer than a title is none.
      m3u_row("channel number", "", "#EXTINF:-1 tvg-chno=\"{0}7\",Big\nhttp://s.test/live/1.ts\n",
              "SELECT number IS NULL" + channel, 1, kNothingKept, "", kPastTitle),
      m3u_row("attribute of no use", "", "#EXTINF:-1 x-extra=\"{v}\",Big\nhttp://s.test/live/1.ts\n",
              "SELECT COUNT(*)" + channel, 1, kNothingKept, "", kPastNothing),
      // A NUL byte ends a text and spoils an address: the name is kept up to it, the entry of the address left out.
      m3u_row("name with a NUL byte", "", "#EXTINF:-1,Big{n}{v}\nhttp://s.test/live/1.ts\n",
              "SELECT name = 'Big'" + channel, 1, kNothingKept, kZeroByte, kPastNothing),
      m3u_row("stream address with a NUL byte", "", "#EXTINF:-1,Big\nhttp://s.test/live/1{n}x.ts\n",
              "SELECT COUNT(*) FROM channels WHERE name = 'Big'", 0, kNothingKept, kZeroByte, 0),
  };
}

// ---- XMLTV: the guide an M3U list names, read by the same job ----

// A programme on now of channel `id` holding `inner`.
std::string programme_now(const std::string& inner, const std::string& id = "one.uk") {
  const int64_t now = now_ms();
  return "<programme start=\"" + test::xmltv_utc(now - 600'000) + "\" stop=\"" + test::xmltv_utc(now + 3'600'000) +
         "\" channel=\"" + id + "\">" + inner + "</programme>";
}

std::string one_channel_guide(const std::string& inner, const std::string& id = "one.uk") {
  return "<tv><channel id=\"one.uk\"><display-name>one.uk</display-name></channel>" + programme_now(inner, id) +
         "</tv>";
}

FieldRow guide_row(std::string field, std::function<std::string(const std::string&)> guide, size_t cap,
                   std::string said, size_t bytes) {
  auto run = [guide](const std::string& huge) {
    test::HttpServer server;
    server.route("/guide.xml", test::Reply::text(guide(huge), "application/xml"));
    server.route("/list.m3u", test::Reply::text("#EXTM3U x-tvg-url=\"" + server.url("/guide.xml") +
                                                    "\"\n#EXTINF:-1 tvg-id=\"one.uk\",One\nhttp://s.test/live/1.ts\n",
                                                "audio/x-mpegurl"));
    Kept kept = run_job(jobs::M3uSource{server.url("/list.m3u"), std::nullopt});
    EXPECT_TRUE(kept.sentence.starts_with("done: Ready: ")) << kept.sentence.substr(0, 300);
    return kept;
  };
  return {"xmltv", std::move(field), run, cap, {std::move(said)}, bytes};
}

// Each text field the guide reader stores. A value inside a tag (a guide id) passes the tag's cap first,
// which refuses the guide.
std::vector<FieldRow> guide_rows() {
  const std::string refused = "No TV guide: the TV guide holds a tag longer than 1 MiB (at byte ";
  // A guide id past the tag's limit: the refusal is the tag's, before the id's own cap is met.
  constexpr size_t kPastTag = past(xml::PullReader::kMaxTagBytes);
  return {
      guide_row(
          "title", [](const std::string& v) { return one_channel_guide("<title>" + v + "</title>"); }, kMaxTitleBytes,
          kCut, kPastTitle),
      guide_row(
          "title in CDATA",
          [](const std::string& v) { return one_channel_guide("<title><![CDATA[" + v + "]]></title>"); },
          kMaxTitleBytes, kCut, kPastTitle),
      guide_row(
          "sub-title",
          [](const std::string& v) { return one_channel_guide("<title>T</title><sub-title>" + v + "</sub-title>"); },
          kMaxTitleBytes, kCut, kPastTitle),
      guide_row(
          "description",
          [](const std::string& v) { return one_channel_guide("<title>T</title><desc>" + v + "</desc>"); },
          kMaxPlotBytes, kCut, kPastPlot),
      guide_row(
          "category",
          [](const std::string& v) { return one_channel_guide("<title>T</title><category>" + v + "</category>"); },
          kMaxTitleBytes, kCut, kPastTitle),
      guide_row(
          "display name",
          [](const std::string& v) {
            return "<tv><channel id=\"one.uk\"><display-name>" + v + "</display-name></channel>" +
                   programme_now("<title>T</title>") + "</tv>";
          },
          kMaxTitleBytes, kCut, kPastTitle),
      guide_row(
          "title with a NUL byte",
          [](const std::string& v) { return one_channel_guide("<title>T" + std::string(1, '\0') + v + "</title>"); },
          kNothingKept, kZeroByte, kPastNothing),
      guide_row(
          "display names past their count",
          [](const std::string&) {
            std::string names;
            for (int i = 0; i < 100'000; ++i) names += "<display-name>n</display-name>";
            return "<tv><channel id=\"one.uk\">" + names + "</channel>" + programme_now("<title>T</title>") + "</tv>";
          },
          kNothingKept, "99,936 entries the provider sent were more than its list may hold and left out", 0),
      guide_row(
          "channel id",
          [](const std::string& v) {
            return "<tv><channel id=\"" + v + "\"></channel>" + programme_now("<title>T</title>") + "</tv>";
          },
          kNothingKept, refused, kPastTag),
      guide_row(
          "programme channel", [](const std::string& v) { return one_channel_guide("<title>T</title>", v); },
          kNothingKept, refused, kPastTag),
  };
}

// ---- counts: a list past its count cap keeps at most the cap, and the reader's sentence says so ----

struct CountRow {
  std::string reader, list;
  std::function<Kept(size_t n)> run;  // `n` items in the list; `longest` is how many the reader kept
  size_t cap;
  std::vector<std::string> said;
  size_t n;  // items in the list: past(cap)
};

void PrintTo(const CountRow& row, std::ostream* out) { *out << row.reader << " " << row.list; }

// A count as the job's sentence writes it, with a comma between each three digits.
std::string with_commas(size_t n) {
  std::string text = std::to_string(n);
  for (size_t at = text.size(); at > 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

// An ad whose list `key` holds `n` codes beside a plain ad (or the feed's `n` ads): the plain ad stays.
CountRow ad_count_row(std::string key) {
  return {"ads",
          key,
          [key](size_t n) {
            const json plain = json::parse(R"({"id":"plain","image":"https://i/a.png","linkUrl":"https://x/"})");
            json many = json::array();
            for (size_t i = 0; i < n; ++i) many.push_back(key == "ads" ? json{{"id", "a" + std::to_string(i)}} : "xx");
            json ad = plain;
            ad["id"] = "big";
            ad[key] = many;
            const json feed = {{"ads", key == "ads" ? many : json::array({ad, plain})}};
            auto parsed = ads::parse_feed(feed.dump());
            EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error());
            if (!parsed) return Kept{};
            size_t kept = key == "ads" ? parsed->ads.size() : 0;
            for (const ads::Ad& a : parsed->ads)
              for (const auto* list :
                   {&a.placements, &a.platforms, &a.stores, &a.countries, &a.exclude_countries, &a.languages})
                kept = std::max(kept, list->size());
            if (key != "ads") EXPECT_TRUE(parsed->ads.size() == 1 && parsed->ads[0].id == "plain");
            return Kept{kept, ads::feed_cuts_note(*parsed).value_or(""), ""};
          },
          ads::kMaxAdListItems,
          {key == "ads" ? "the feed held " + format_count(past(ads::kMaxAdListItems) - ads::kMaxAdListItems) +
                              " ads left out as too many"
                        : "the feed held 1 ad left out as too many"},
          past(ads::kMaxAdListItems)};
}

// A series of `n` episodes in one list, or of `n` seasons of one episode each: `longest` is how many episodes, or
// how many seasons, it kept.
CountRow series_count_row(bool seasons) {
  const size_t cap = seasons ? xtream::kMaxSeriesSeasons : xtream::kMaxSeriesEpisodes;
  return {"xtream",
          seasons ? "seasons" : "episodes",
          [seasons](size_t n) {
            std::string answer = seasons ? R"({"episodes":{)" : R"({"episodes":[)";
            for (size_t i = 0; i < n; ++i) {
              const std::string id = std::to_string(i);
              answer +=
                  (i ? "," : "") + (seasons ? "\"" + id + "\":[{\"id\":\"" + id + "\"}]" : "{\"id\":\"" + id + "\"}");
            }
            answer += seasons ? "}}" : "]}";
            test::FakeXtreamPanel panel;
            panel.set_action_reply("get_series_info", test::Reply::text(answer, "application/json"));
            TextCuts cuts;
            const auto episodes = xtream::xtream_series_episodes(
                xtream::new_xtream_client(panel.base_url(), "user", "pass"), 1, "9", &cuts);
            EXPECT_TRUE(episodes);
            if (!episodes) return Kept{};
            std::set<uint32_t> kept_seasons;
            for (const Episode& e : *episodes) kept_seasons.insert(e.season);
            return Kept{seasons ? kept_seasons.size() : episodes->size(), jobs::text_cuts_note(cuts).value_or(""), ""};
          },
          cap,
          {with_commas(past(cap) - cap) + " entries the provider sent were more than its list may hold and left out"},
          past(cap)};
}

std::vector<CountRow> count_rows() {
  std::vector<CountRow> rows;
  for (const char* key : {"placements", "platforms", "stores", "countries", "excludeCountries", "languages", "ads"})
    rows.push_back(ad_count_row(key));
  rows.push_back(series_count_row(false));
  rows.push_back(series_count_row(true));
  return rows;
}

class EveryListCapped : public ::testing::TestWithParam<CountRow> {};

TEST_P(EveryListCapped, KeepsAtMostItsCapAndSaysSo) {
  const CountRow& row = GetParam();
  const Kept kept = row.run(row.n);
  EXPECT_LE(kept.longest, row.cap) << row.reader << " kept " << kept.longest << " items of " << row.list;
  for (const std::string& words : row.said)
    EXPECT_NE(kept.sentence.find(words), std::string::npos)
        << row.reader << " " << row.list << " said: " << kept.sentence.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Counts, EveryListCapped, ::testing::ValuesIn(count_rows()),
                         [](const ::testing::TestParamInfo<CountRow>& info) {
                           std::string name =
                               info.param.reader + "_" + info.param.list + "_" + std::to_string(info.index);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

class EveryFieldCapped : public ::testing::TestWithParam<FieldRow> {};

TEST_P(EveryFieldCapped, KeepsItWithinItsCapAndSaysSo) {
  const FieldRow& row = GetParam();
  const std::string huge(row.bytes, 'x');
  const Kept kept = row.run(huge);
  EXPECT_LE(kept.longest, row.cap) << row.reader << " kept " << kept.longest << " bytes of " << row.field << " "
                                   << kept.where;
  for (const std::string& words : row.said)
    EXPECT_NE(kept.sentence.find(words), std::string::npos)
        << row.reader << " " << row.field << " said: " << kept.sentence.substr(0, 400);
}

std::string row_name(const ::testing::TestParamInfo<FieldRow>& info) {
  std::string name = info.param.reader + "_" + info.param.field + "_" + std::to_string(info.index);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(M3u, EveryFieldCapped, ::testing::ValuesIn(m3u_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(Xmltv, EveryFieldCapped, ::testing::ValuesIn(guide_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(Xtream, EveryFieldCapped, ::testing::ValuesIn(xtream_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(Portal, EveryFieldCapped, ::testing::ValuesIn(portal_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(AdsFeed, EveryFieldCapped, ::testing::ValuesIn(ad_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(Backup, EveryFieldCapped, ::testing::ValuesIn(backup_rows()), row_name);
INSTANTIATE_TEST_SUITE_P(Sync, EveryFieldCapped, ::testing::ValuesIn(sync_rows()), row_name);

}  // namespace
}  // namespace kr::field_caps_table
