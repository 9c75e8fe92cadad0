// An Xtream account's lists stored while they download: what lands is what a whole parse of the
// same answers reads, however the answers arrive, and a download that stops stops the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "db/channels.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "m3u/store.h"
#include "providers/xtream_lists.h"
#include "support/db_fixture.h"
#include "support/fake_xtream.h"
#include "xtream/lists.h"
#include "xtream/live.h"

namespace kr::jobs {
namespace {

using nlohmann::json;
using test::FakeXtreamPanel;
using test::Reply;
using xtream::Json;

// Every column of every row, in list order, as SQL literals.
std::vector<std::string> table_rows(Db& db, const std::string& table) {
  std::string columns;
  auto names = db.prepare("SELECT name FROM pragma_table_info('" + table + "')");
  EXPECT_TRUE(names);
  while (names && names->step().value_or(false))
    columns += (columns.empty() ? "" : " || ',' || ") + std::string("quote(") + *names->column_text(0) + ")";
  std::vector<std::string> rows;
  auto st = db.prepare("SELECT " + columns + " FROM " + table + " ORDER BY position");
  EXPECT_TRUE(st);
  while (st && st->step().value_or(false)) rows.push_back(*st->column_text(0));
  return rows;
}

// Elements that make a reader work: escapes, surrogate pairs, raw and broken UTF-8, numbers of
// every form, members nobody reads (nested), and elements that are no objects.
std::string awkward_list(const std::string& id_member, size_t count) {
  const std::string quirks[] = {
      R"("name":"Caf\u00e9 \ud83c\udfac \"quoted\" back\\slash \/ tab\t","rating":"7.5")",
      "\"name\":\"\xc3\x89t\xc3\xa9 \xf0\x9f\x8e\xac raw \xe2\x82\xac\",\"rating\":8.25e0",
      "\"name\":\"broken \xff byte \xe2\x82 cut\",\"rating\":-0",
      R"("name":"  spaced  ","num":"12","added":"1650000000","year":"2019.5","extra":{"deep":[1,{"x":null}],"s":"\u0041"})",
      R"("name":12345678901234567890,"rating":1.5e300,"tv_archive":1,"tv_archive_duration":"3","unknown":[[],{}])",
      R"("name":null,"category_id":7,"release_date":"2004-05-06","container_extension":"mkv")",
  };
  std::string text = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ",";
    if (i % 11 == 10) {
      const char* others[] = {"5", "\"text\"", "null", "[1,{\"stream_id\":2}]", "{}", "true"};
      text += others[i / 11 % 6];
      continue;
    }
    const std::string id = i % 2 ? std::to_string(i + 1) : "\"" + std::to_string(i + 1) + "\"";
    text += "{\"" + id_member + "\":" + id + ",\"category_id\":\"" + std::to_string(1 + i % 3) + "\"," + quirks[i % 6] +
            "}";
  }
  return text + "]";
}

constexpr const char* kLiveCategories =
    R"([{"category_id":"1","category_name":"News"},{"category_id":2,"category_name":" Sport "}])";
constexpr const char* kVodCategories = R"([{"category_id":"1","category_name":"Action"}])";
constexpr const char* kSeriesCategories = R"([{"category_id":"3","category_name":"Drama"}])";

class XtreamListsStore : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    panel_.set_list("get_live_categories", json::parse(kLiveCategories));
    panel_.set_list("get_vod_categories", json::parse(kVodCategories));
    panel_.set_list("get_series_categories", json::parse(kSeriesCategories));
    lists_ = {{"get_live_streams", awkward_list("stream_id", 700)},
              {"get_vod_streams", awkward_list("stream_id", 700)},
              {"get_series", awkward_list("series_id", 700)}};
  }

  xtream::XtreamClient client() const {
    return xtream::new_xtream_client(panel_.base_url(), panel_.username(), panel_.password());
  }

  // Each list answered with `reply`'s framing around its text.
  void answer_with(const Reply& reply) {
    for (const auto& [action, text] : lists_) {
      Reply r = reply;
      r.body = text;
      r.content_type = "application/json";
      panel_.set_action_reply(action, r);
    }
  }

  // The lists stored through the store into a new playlist of `db`.
  Result<XtreamListsRead> store_into(Db& db) {
    KR_TRY_ASSIGN(const int64_t id, add_playlist(db, "P", PlaylistKind::Xtream, panel_.base_url(), "user"));
    M3uStore store(db, [id]() -> Result<int64_t> { return id; });
    KR_TRY_ASSIGN(auto read, store_xtream_lists(store, client(), [&] { return store.finish_channels(); }, {}));
    KR_TRY_VOID(store.finish_vod());
    return read;
  }

  FakeXtreamPanel panel_;
  std::vector<std::pair<std::string, std::string>> lists_;
};

// The library a whole parse of the answers gives (the plain JSON reader, not the streaming one)
// against the library stored from the answers in pieces of many sizes, chunked or dripped, so
// that the pieces end inside texts, escapes, characters and numbers.
TEST_F(XtreamListsStore, AnswersInPiecesStoreWhatAWholeParseReads) {
  auto whole_db = open_database(dir_.file("parsed whole.db"));
  ASSERT_OK(whole_db);
  {
    auto id = add_playlist(*whole_db, "P", PlaylistKind::Xtream, panel_.base_url(), "user");
    ASSERT_OK(id);
    const auto parsed = [&](const std::string& text) {
      auto value = xtream::parse_json(to_valid_utf8(text));
      EXPECT_TRUE(value) << text.substr(0, 300);
      return value.value_or(Json());
    };
    const auto channels = xtream::read_xtream_live_streams(json::parse(kLiveCategories), parsed(lists_[0].second), *id);
    const auto films = xtream::read_xtream_vod_streams(json::parse(kVodCategories), parsed(lists_[1].second), *id);
    const auto series = xtream::read_xtream_series(json::parse(kSeriesCategories), parsed(lists_[2].second), *id);
    ASSERT_GT(channels.size(), 600u);
    ASSERT_OK(replace_channels(*whole_db, *id, channels));
    ASSERT_OK(replace_vod_titles(*whole_db, *id, films, series, {}));
  }

  struct Case {
    std::string label;
    Reply reply;
  };
  std::vector<Case> cases;
  cases.push_back({"whole", Reply{}});
  for (const size_t size : {1, 2, 3, 5, 7, 64, 4096}) {
    Reply r;
    r.chunked = true;
    r.chunk_size = size;
    cases.push_back({"chunks of " + std::to_string(size), r});
  }
  Reply drip;
  drip.drip_bytes = 1500;
  cases.push_back({"dripped", drip});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    answer_with(c.reply);
    auto db = open_database(dir_.file(c.label + ".db"));
    ASSERT_OK(db);
    auto read = store_into(*db);
    ASSERT_OK(read);
    EXPECT_OK(read->channels);
    EXPECT_OK(read->films);
    EXPECT_OK(read->series);
    for (const std::string table : {"channels", "movies", "series"}) {
      const auto want = table_rows(*whole_db, table);
      const auto got = table_rows(*db, table);
      ASSERT_EQ(got.size(), want.size()) << table;
      for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << table << " row " << i;
    }
  }
  for (const auto& problem : panel_.problems()) ADD_FAILURE() << problem;
}

// A list that breaks off says so in its own outcome and the lists after it are still read; a
// channel list that breaks off ends the reading there.
TEST_F(XtreamListsStore, AListThatBreaksOffIsTheOnlyOneThatFails) {
  struct Case {
    std::string action;
    bool channels, films, series;
    std::vector<std::string> actions;
  };
  const std::vector<std::string> all = {"get_live_categories", "get_live_streams",      "get_vod_categories",
                                        "get_vod_streams",     "get_series_categories", "get_series"};
  const Case cases[] = {
      {"get_live_streams", false, true, true, {"get_live_categories", "get_live_streams"}},
      {"get_vod_streams", true, false, true, all},
      {"get_series", true, true, false, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    answer_with(Reply{});
    for (const auto& [action, text] : lists_) {
      if (action != c.action) continue;
      Reply cut = Reply::text(text, "application/json");
      cut.close_after = text.size() / 2;
      panel_.set_action_reply(action, cut);
    }
    panel_.clear_log();
    auto db = open_database(dir_.file(c.action + ".db"));
    ASSERT_OK(db);
    auto read = store_into(*db);
    ASSERT_OK(read);
    EXPECT_EQ(read->channels.has_value(), c.channels);
    EXPECT_EQ(read->films.has_value(), c.films);
    EXPECT_EQ(read->series.has_value(), c.series);
    EXPECT_EQ(panel_.actions(), c.actions);
  }
}

// Elements stop being read once the taker says so: the rest of the answer (here broken) is never
// read, and that is no failure.
TEST_F(XtreamListsStore, ATakerThatStopsEndsTheDownload) {
  std::string text = "[";
  for (int i = 0; i < 20'000; ++i) text += "{\"stream_id\":" + std::to_string(i) + "},";
  text += "not json";
  Reply reply = Reply::text(text, "application/json");
  reply.drip_bytes = 4096;
  panel_.set_action_reply("get_live_streams", reply);
  size_t seen = 0;
  const Status read = xtream::xtream_live_stream_rows(client(), 1, [&](Channel&&) { return ++seen < 3; });
  EXPECT_OK(read);
  EXPECT_EQ(seen, 3u);
}

}  // namespace
}  // namespace kr::jobs
