/*
 * Drives the Xtream client against a fake panel that answers over HTTP, from login through lists,
 * details and episodes to playable addresses. A test scripts the panel's replies, calls a client
 * function, then compares the returned value or error and, in places, the actions and queries the
 * panel recorded. A scripted reply stays in force until it is replaced or taken back, so the order
 * of steps within a test matters. Most tests share a fixture with default credentials; two build
 * their own panel, with credentials that need percent-encoding.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "catchup/catchup.h"
#include "support/fake_xtream.h"
#include "support/peak_memory.h"
#include "xtream/client.h"
#include "xtream/details.h"
#include "xtream/links.h"
#include "xtream/lists.h"
#include "xtream/live.h"

namespace kr::xtream {
namespace {

using nlohmann::json;
using test::FakeXtreamPanel;
using test::Reply;

// gtest builds a new fixture object for each test, so scripted replies, refusals and recorded
// actions do not carry over from one test to the next.
class XtreamClientTest : public ::testing::Test {
 protected:
  // Builds a new client at each call from the panel's current address and credentials, so a test
  // can change the panel's behaviour between two calls without keeping a client around.
  XtreamClient client() const { return new_xtream_client(panel_.base_url(), panel_.username(), panel_.password()); }
  void TearDown() override {
    // ADD_FAILURE does not stop the loop, so each problem the panel noted is reported. Tests that
    // build their own panel do not pass through here and have to look at problems() themselves.
    for (const auto& p : panel_.problems()) ADD_FAILURE() << "panel: " << p;
  }

  FakeXtreamPanel panel_;
};

TEST_F(XtreamClientTest, LogsIn) {
  auto account = xtream_login(client());
  ASSERT_TRUE(account) << display_core_error(account.error());
  EXPECT_EQ(*account, (XtreamAccount{"Active", int64_t{1893456000}, 2, 0, "Europe/Berlin"}));
  // The login request has no action parameter, and the panel records that as an empty name. The
  // same empty name selects the login reply in set_action_reply.
  EXPECT_EQ(panel_.actions(), std::vector<std::string>{""});
  const auto req = panel_.server().last_request();
  ASSERT_TRUE(req);
  EXPECT_EQ(req->query, "username=user&password=pass");
  EXPECT_EQ(req->header("User-Agent"), "KORVANTE Desktop");
}

TEST_F(XtreamClientTest, LoginAnswers) {
  struct Case {
    const char* answer;
    std::optional<XtreamAccount> account;  // none: expect `error`
    // Has to be set wherever `account` is empty: the loop below dereferences it without a check.
    std::optional<CoreError> error = std::nullopt;
  };
  // An auth of 0 refuses the login as a number, as text and with spaces around it, while true,
  // "yes" or no auth at all lets it pass. A blank status or timezone becomes none, but "Active "
  // keeps its trailing space. Expiry values of 0, "0", "" and 1767225600.0 give none. The count
  // 4294967297 is 2^32 + 1 and comes out as 1. A user_info of the wrong type still counts as
  // present and yields an empty account; only a missing one, or an array around the whole answer,
  // is an error.
  const Case cases[] = {
      {R"({"user_info":{"auth":0}})", std::nullopt, CoreError::login_refused()},
      {R"({"user_info":{"auth":"0","status":"Active"}})", std::nullopt, CoreError::login_refused()},
      {R"({"user_info":{"auth":" 0 "}})", std::nullopt, CoreError::login_refused()},
      {R"({"user_info":{"auth":1,"status":"Active","exp_date":"1767225600","max_connections":"2","active_cons":0}})",
       XtreamAccount{"Active", int64_t{1767225600}, 2, 0, std::nullopt}},
      {R"({"user_info":{"auth":true,"status":"Active ","exp_date":0}})",
       XtreamAccount{"Active ", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {R"({"user_info":{"auth":"yes","status":"   ","exp_date":"0"}})", XtreamAccount{}},
      {R"({"user_info":{"status":"Banned","exp_date":null,"max_connections":4294967297}})",
       XtreamAccount{"Banned", std::nullopt, 1, std::nullopt, std::nullopt}},
      {R"({"user_info":{"exp_date":"","active_cons":"-1"}})",
       XtreamAccount{std::nullopt, std::nullopt, std::nullopt, -1, std::nullopt}},
      {R"({"user_info":{"exp_date":1767225600.0}})", XtreamAccount{}},
      {R"({"user_info":[],"server_info":{"timezone":"UTC"}})",
       XtreamAccount{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "UTC"}},
      {R"({"user_info":{},"server_info":{"timezone":" "}})", XtreamAccount{}},
      {R"({"user_info":"x","server_info":"UTC"})", XtreamAccount{}},
      {R"({"server_info":{"timezone":"UTC"}})", std::nullopt, CoreError::not_playlist("no user_info")},
      {R"([{"user_info":{}}])", std::nullopt, CoreError::not_playlist("no user_info")},
  };
  // The answer is printed with each check, as it is the only thing that tells the cases apart. A
  // failed ASSERT ends the whole test, so the cases after it do not run.
  for (const auto& c : cases) {
    panel_.set_action_reply("", Reply::text(c.answer, "application/json"));
    auto account = xtream_login(client());
    if (c.account) {
      ASSERT_TRUE(account) << c.answer << ": " << display_core_error(account.error());
      EXPECT_EQ(*account, *c.account) << c.answer;
    } else {
      ASSERT_FALSE(account) << c.answer;
      EXPECT_EQ(account.error(), *c.error) << c.answer;
    }
  }
}

TEST_F(XtreamClientTest, RefusalsAndExpiry) {
  // One refusal is told in the JSON body and two by the HTTP status; the user has to see the same
  // text for the three of them.
  for (auto refusal :
       {FakeXtreamPanel::Refusal::AuthZero, FakeXtreamPanel::Refusal::Status401, FakeXtreamPanel::Refusal::Status403}) {
    panel_.set_refusal(refusal);
    auto account = xtream_login(client());
    ASSERT_FALSE(account);
    EXPECT_EQ(display_core_error(account.error()), "the provider refused the username or password");
  }
  // Without this reset the panel would go on refusing everyone, and the wrong password below would
  // prove nothing.
  panel_.set_refusal(FakeXtreamPanel::Refusal::None);
  auto wrong = xtream_login(new_xtream_client(panel_.base_url(), "user", "wrong"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), CoreError::login_refused());

  panel_.set_expired(true);
  auto expired = xtream_login(client());
  // An expired account is not an error: the login succeeds, and the expiry shows only in the
  // status and the date.
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->status, "Expired");
  EXPECT_EQ(expired->exp_date, 1500000000);
}

// The password holds the characters that would end or split a query or a path if they were sent as
// they are, plus a two-byte UTF-8 letter.
TEST(XtreamEncodingTest, CredentialsWithReservedCharactersLogInAndPlay) {
  const std::string user = "us er+1";
  const std::string pass = "p&s=s/?#%\xc3\xbc!";
  FakeXtreamPanel panel(user, pass);
  // The address is given with the script name already on it, and the client has to accept that
  // form as well as the bare address used by the fixture.
  auto c = new_xtream_client(panel.base_url() + "/player_api.php", user, pass);
  ASSERT_TRUE(xtream_login(c));
  // The space becomes %20 and not a plus sign, the real plus sign becomes %2B, and the two bytes
  // c3 bc become %C3%BC. The exclamation mark stays as it is.
  EXPECT_EQ(panel.server().last_request()->query, "username=us%20er%2B1&password=p%26s%3Ds%2F%3F%23%25%C3%BC!");
  auto episodes = xtream_series_episodes(c, 1, "301");
  ASSERT_TRUE(episodes);
  EXPECT_EQ(panel.server().last_request()->query,
            "username=us%20er%2B1&password=p%26s%3Ds%2F%3F%23%25%C3%BC!&action=get_series_info&series_id=301");
  // gtest evaluates the streamed message only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(panel.problems().empty()) << panel.problems().front();

  http::Client player;
  const XtreamAccountRef account{panel.base_url(), user, pass};
  for (const char* ref : {"xtream:live:101", "xtream:movie:201.mkv", "xtream:series:3011.mkv"}) {
    const auto url = resolve_xtream_ref(ref, account);
    ASSERT_TRUE(url);
    auto got = player.get(*url);
    ASSERT_TRUE(got) << ref << ": " << got.error().description;
    // The panel's body names the stream that was asked for, so the part after the last colon, such
    // as 201.mkv, must be found in it. This shows that the address led to the right item and not
    // merely to some successful reply.
    EXPECT_NE(got->body.find(std::string(ref).substr(std::string(ref).rfind(':') + 1)), std::string::npos) << ref;
  }
  XtreamArchiveAccount archive{panel.base_url(), "Europe/Berlin", user, pass, "101"};
  // The start, 1710014700, is 20:05 UTC on 9 March 2024, which is 21:05 in Berlin's winter time;
  // the panel expects its own local time. The span of 3600 seconds is sent as 60 minutes.
  auto shift = player.get(xtream_timeshift_url(archive, 1710014700, 1710018300));
  ASSERT_TRUE(shift) << shift.error().description;
  EXPECT_EQ(shift->body, "timeshift:60:2024-03-09:21-05:101.ts\n");
}

TEST_F(XtreamClientTest, AnswersThatAreNotJson) {
  // A web page is named by its title, with the account's values masked; its body stays out.
  panel_.set_html_page("<html><head><title>Sign in, user</title></head><body>Account user / pass suspended. " +
                       std::string(100, 'x') + "</body></html>");
  auto page = xtream_login(client());
  ASSERT_FALSE(page);
  ASSERT_EQ(page.error().kind(), CoreError::Kind::NotPlaylist);
  // The title read "Sign in, user": the user name is masked even inside a page title.
  EXPECT_EQ(page.error().detail(), "a web page (\u201cSign in, ***\u201d)");

  // Anything else is quoted: 80 characters, masked.
  panel_.set_html_page(std::nullopt);
  panel_.set_action_reply("", Reply::text("Account user / pass suspended. " + std::string(100, 'x'), "text/plain"));
  auto account = xtream_login(client());
  ASSERT_FALSE(account);
  ASSERT_EQ(account.error().kind(), CoreError::Kind::NotPlaylist);
  const std::string& detail = account.error().detail();
  EXPECT_TRUE(detail.starts_with("Account *** / *** suspended.")) << detail;
  EXPECT_EQ(detail.find("pass"), std::string::npos);
  // Masking comes before the cut. The masked opening takes 29 characters and 51 of the x's fill it
  // up to 80; cutting first and masking afterwards would leave 78, as each of the two values
  // shrinks by one.
  EXPECT_EQ(detail.size(), 80u);

  panel_.set_html_page(std::nullopt);
  // 80 characters, not bytes.
  panel_.set_action_reply("", Reply::text(std::string(100, '\xc3'), "application/json"));
  // The byte c3 opens a two-byte character and another c3 cannot continue it, so each of the 100
  // bytes is invalid by itself.
  auto invalid = xtream_login(client());
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().detail().size(), 80u * 3);  // each invalid byte became U+FFFD

  panel_.set_action_reply("", Reply::text("", "application/json"));
  EXPECT_EQ(xtream_login(client()).error(), CoreError::not_playlist(""));
  // The object alone would be accepted as a login, as the cases of LoginAnswers show; the text
  // after it makes the whole answer invalid.
  panel_.set_action_reply("", Reply::text(R"({"user_info":{}} trailing)", "application/json"));
  EXPECT_EQ(xtream_login(client()).error().kind(), CoreError::Kind::NotPlaylist);
}

TEST_F(XtreamClientTest, NetworkFailures) {
  // Statuses other than the 401 and 403 of a refusal are reported as network errors that keep
  // their number, so that a broken server is not taken for a wrong password.
  panel_.set_action_reply("", Reply::status_only(500, "oops"));
  EXPECT_EQ(display_core_error(xtream_login(client()).error()), "network: http status: 500");
  panel_.set_action_reply("", Reply::status_only(404));
  EXPECT_EQ(display_core_error(xtream_login(client()).error()), "network: http status: 404");

  panel_.set_action_reply("", std::nullopt);
  // The array is complete within the first few bytes and the rest is padding, so the break at 5000
  // falls after the last element. The call must fail all the same: a transfer that was cut short
  // does not count as a whole list.
  panel_.set_action_reply("get_live_streams",
                          Reply::text(json::array({{{"stream_id", 1}}}).dump() + std::string(100000, ' ')));
  panel_.set_break_after(5000);
  auto broken = xtream_live_streams(client(), 1);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), CoreError::Kind::Network);

  // The port is noted while the server still runs; the client is then sent to an address where the
  // panel no longer listens.
  const auto port = panel_.server().port();
  panel_.server().stop();
  auto down = xtream_login(new_xtream_client("127.0.0.1:" + std::to_string(port), "user", "pass"));
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error().kind(), CoreError::Kind::Network);
}

TEST_F(XtreamClientTest, LiveChannelsEndToEnd) {
  auto channels = xtream_live_streams(client(), 5);
  ASSERT_TRUE(channels) << display_core_error(channels.error());
  // The categories are asked for first, because the streams carry only category ids and the group
  // names come from that list.
  EXPECT_EQ(panel_.actions(), (std::vector<std::string>{"get_live_categories", "get_live_streams"}));
  ASSERT_EQ(channels->size(), 4u);
  const Channel& bbc = (*channels)[0];
  // The stream address is a reference without credentials. resolve_xtream_ref turns it into a real
  // address when it is played, so the stored channel holds no password.
  EXPECT_EQ(bbc, (Channel{5, "101", "BBC One HD", 1u, "News", "http://logos.test/bbc1.png", "xtream:live:101",
                          "bbc1.uk", 0, std::nullopt, Catchup{CatchupMode::Xtream, 3, std::nullopt}}));
  EXPECT_EQ((*channels)[1].name, "Sky Sports");
  EXPECT_EQ((*channels)[1].group_name, "Sport");
  EXPECT_EQ((*channels)[1].logo, std::nullopt);
  EXPECT_EQ((*channels)[2].name, "103");
  EXPECT_EQ((*channels)[2].group_name, std::nullopt);
  EXPECT_EQ((*channels)[2].catchup, (Catchup{CatchupMode::Xtream, 7, std::nullopt}));
  EXPECT_EQ((*channels)[3].source_key, "104");
  EXPECT_EQ((*channels)[3].position, 3u);
}

TEST_F(XtreamClientTest, ListAnswersThatAreNotLists) {
  // A JSON object in place of the list counts as an empty list and not as a failure.
  panel_.set_list("get_live_streams", json{{"user_info", {{"auth", 1}}}});
  auto channels = xtream_live_streams(client(), 1);
  ASSERT_TRUE(channels);
  EXPECT_TRUE(channels->empty());

  // One bad byte must not cost the whole list: it becomes U+FFFD and the channel is kept.
  panel_.set_list_text("get_live_streams", "[{\"stream_id\":1,\"name\":\"Bad \xff byte\"}]");
  channels = xtream_live_streams(client(), 1);
  ASSERT_TRUE(channels) << display_core_error(channels.error());
  ASSERT_EQ(channels->size(), 1u);
  EXPECT_EQ((*channels)[0].name, "Bad \ufffd byte");

  // This page has no title, so the error says only that it was a web page.
  panel_.set_list_text("get_live_streams", "<html>Service unavailable</html>");
  EXPECT_EQ(xtream_live_streams(client(), 1).error(), CoreError::not_playlist("a web page"));

  // The streams request would still get the web page set above, so the 503 shows that a failed
  // category request ends the call with its own error.
  panel_.set_action_reply("get_live_categories", Reply::status_only(503));
  EXPECT_EQ(display_core_error(xtream_live_streams(client(), 1).error()), "network: http status: 503");
}

TEST_F(XtreamClientTest, LargeAnswerWithSplitAndInvalidSequences) {
  // About 2 MB of names mixing two-, three- and four-byte characters with broken sequences, so
  // that block boundaries fall inside characters many times.
  const std::string pieces[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xff", "\xe2\x82", "a"};
  json list = json::array();
  std::string text = "[";
  std::vector<std::string> names;
  for (size_t i = 0; i < 6000; ++i) {
    std::string name = "n" + std::to_string(i) + " ";
    // As k * 3 modulo 6 is 0 or 3, each name alternates between two pieces, chosen by i modulo 6.
    // Name 0 mixes a two-byte character with a stray ff, name 1 a whole three-byte character with
    // its own first two bytes, and name 2 a four-byte character with a plain letter.
    for (size_t k = 0; k < 100; ++k) name += pieces[(i * 7 + k * 3) % 6];
    // The expected name is repaired here in one piece, while the client gets the text in blocks. A
    // block boundary inside a character must therefore add no replacement character.
    names.push_back(to_valid_utf8(name));
    // The JSON is put together by hand because nlohmann's dump() throws on invalid UTF-8 by
    // default.
    text += std::string(i ? "," : "") + "{\"stream_id\":" + std::to_string(i + 1) + ",\"name\":\"" + name + "\"}";
  }
  text += "]";
  panel_.set_list_text("get_live_streams", text);
  auto channels = xtream_live_streams(client(), 1);
  ASSERT_TRUE(channels) << display_core_error(channels.error());
  ASSERT_EQ(channels->size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ((*channels)[i].name, trimmed(names[i])) << i;
}

// The announced length guides the one reservation of a list's rows only once the panel has
// sent a good part of it: a header claiming gigabytes reserves nothing ahead of the bytes.
TEST_F(XtreamClientTest, SizeHintFollowsTheBytesThatArrived) {
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) text += std::string(i ? "," : "") + "{\"stream_id\":" + std::to_string(i) + "}";
  text += "]";
  struct Case {
    std::optional<uint64_t> announced;  // none: the honest length of the body
    std::vector<size_t> hints;
  };
  // The body is 36891 bytes long, so the honest length gives one hint of 36891 / 256 = 144 rows.
  // The other case announces 2^36 bytes, of which the real body is a tiny part, and must give no
  // hint at all.
  const Case cases[] = {{std::nullopt, {text.size() / 256}}, {uint64_t{1} << 36, {}}};
  for (const Case& c : cases) {
    Reply reply = Reply::text(text, "application/json");
    if (c.announced) {
      // Chunked framing marks the real end of the body, so the false Content-Length is seen as an
      // announcement without the transfer waiting for the missing bytes.
      reply.chunked = true;
      reply.headers.emplace_back("Content-Length", std::to_string(*c.announced));
    }
    panel_.set_action_reply("get_live_streams", reply);
    std::vector<size_t> hints;
    size_t elements = 0;
    const Status read = xtream_request_elements(
        client(), "get_live_streams", kLiveStreamKeys,
        [&](Json&&) {
          ++elements;
          return true;
        },
        [&](size_t n) { hints.push_back(n); });
    ASSERT_TRUE(read) << display_core_error(read.error());
    EXPECT_EQ(elements, 2000u);
    // Comparing the whole vector also checks how often the callback ran: once for the honest
    // length, never for the false one.
    EXPECT_EQ(hints, c.hints);
  }
}

TEST_F(XtreamClientTest, FilmsAndSeriesEndToEnd) {
  auto films = xtream_vod_list(client(), 2);
  ASSERT_TRUE(films) << display_core_error(films.error());
  ASSERT_EQ(films->size(), 3u);
  // The file extension is part of the reference, since it differs from film to film: 201 ends in
  // .mkv and 202 in .mp4.
  EXPECT_EQ((*films)[0], (VodTitle{2, "201", "Heat (1995)", "Action", "http://posters.test/heat.jpg", 7.8f, 1995u,
                                   int64_t{1650000000000}, "xtream:movie:201.mkv", std::nullopt, 0}));
  EXPECT_EQ((*films)[1].category, "Kids");
  EXPECT_EQ((*films)[1].stream_url, "xtream:movie:202.mp4");
  EXPECT_EQ((*films)[1].plot, "Fast cars.");
  EXPECT_EQ((*films)[2].name, "203");

  auto series = xtream_series_list(client(), 2);
  ASSERT_TRUE(series) << display_core_error(series.error());
  ASSERT_EQ(series->size(), 3u);
  EXPECT_EQ((*series)[0].year, 2005u);
  EXPECT_EQ((*series)[0].category, "Comedy");
  EXPECT_EQ((*series)[1].rating, std::nullopt);
  EXPECT_EQ((*series)[1].year, 1999u);
  EXPECT_EQ((*series)[2].category, "Drama");
  // Films and series each have a category list of their own, which is fetched before the titles.
  EXPECT_EQ(panel_.actions(),
            (std::vector<std::string>{"get_vod_categories", "get_vod_streams", "get_series_categories", "get_series"}));
}

TEST_F(XtreamClientTest, DetailsAndEpisodes) {
  auto heat = xtream_vod_info(client(), "201");
  ASSERT_TRUE(heat);
  // Members not named here keep their defaults, so the comparison also fails if the client fills
  // in something unexpected.
  EXPECT_EQ(*heat, (VodInfo{.plot = "Crime.",
                            .genre = "Crime",
                            .image = "http://posters.test/heat.jpg",
                            .trailer = "trailer1",
                            .duration_secs = 10200,
                            .rating = 7.8f}));
  // A film without details is a successful call with an empty result, not an error.
  auto empty = xtream_vod_info(client(), "202");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, VodInfo{});

  auto office = xtream_series_info(client(), "301");
  ASSERT_TRUE(office);
  EXPECT_EQ(office->cast, "Steve Carell");
  EXPECT_EQ(office->duration_secs, 1320u);

  auto episodes = xtream_series_episodes(client(), 2, "301");
  ASSERT_TRUE(episodes);
  ASSERT_EQ(episodes->size(), 3u);
  EXPECT_EQ((*episodes)[0],
            (Episode{2, "301", "3011", 1, 1, "Pilot", std::nullopt, 1380u, std::nullopt, "xtream:series:3011.mkv"}));
  EXPECT_EQ((*episodes)[1].title, "Episode 2");
  EXPECT_EQ((*episodes)[2].season, 2u);
  EXPECT_EQ((*episodes)[2].image, "http://i.test/3012.jpg");

  auto dark = xtream_series_episodes(client(), 2, "303");
  ASSERT_TRUE(dark);
  ASSERT_EQ(dark->size(), 2u);
  EXPECT_EQ((*dark)[1].season, 2u);
  // A series the panel does not know gives an empty list of episodes in the same way.
  EXPECT_TRUE(xtream_series_episodes(client(), 2, "999")->empty());
}

// Season names are not known in advance: every one arrives, while unknown members anywhere else are dropped.
TEST_F(XtreamClientTest, EverySeasonArrivesWhateverItsName) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> episodes;  // id@season.number
  };
  // Decoys: these members look like episodes but stand outside the "episodes" member. An id of
  // "no" in a result means that one of them slipped through.
  const std::string unknown = R"("seasons":[{"season_number":1}],"x":{"1":[{"id":"no"}]},"y":[[{"id":"no"}]])";
  const Case cases[] = {
      {"numbers",
       R"({)" + unknown + R"(,"episodes":{"2":[{"id":"21","episode_num":1,"z":{"id":"no"}}],"10":[{"id":"101"}],
           "1":[{"id":"12","episode_num":2,"info":{"duration_secs":60,"q":1}},{"id":"11","episode_num":1}]}})",
       {"11@1.1", "12@1.2", "21@2.1", "101@10.0"}},
      {"names that are not numbers",
       R"({"episodes":{"S1":[{"id":"a","episode_num":3}],"+3":[{"id":"c"}],"Specials":[{"id":"d","season":0}],
           "":[{"id":"e","episode_num":1}],"x":"not a list"},)" +
           unknown + "}",
       {"d@0.0", "e@1.1", "a@1.3", "c@3.0"}},
      {"lists of lists",
       R"({"episodes":[[{"id":1,"episode_num":"2","w":[1]}],[{"id":"3"}]],)" + unknown + "}",
       {"1@1.2", "3@2.0"}},
      {"one list",
       R"({"episodes":[{"id":"x","season":2,"episode_num":1},{"id":"y","episode_num":1}],)" + unknown + "}",
       {"y@1.1", "x@2.1"}},
  };
  for (const Case& c : cases) {
    panel_.set_action_reply("get_series_info", Reply::text(c.answer, "application/json"));
    const auto got = xtream_series_episodes(client(), 2, "301");
    ASSERT_TRUE(got) << c.name << ": " << display_core_error(got.error());
    std::vector<std::string> keys;
    for (const Episode& e : *got)
      keys.push_back(e.source_key + "@" + std::to_string(e.season) + "." + std::to_string(e.number));
    EXPECT_EQ(keys, c.episodes) << c.name;
    // The keys cover only three fields; this compares whole episodes with those read from a fully
    // parsed answer, so reading piece by piece cannot drift from the plain way.
    EXPECT_EQ(*got, read_xtream_episodes(json::parse(c.answer), 2, "301")) << c.name << ": as read whole";
  }
}

// A details or login answer of millions of members of no use is read without building them.
TEST_F(XtreamClientTest, AnswersOfMillionsOfUnknownMembersCostNoMemory) {
  // Each piece starts with a comma, so the text can follow any member of an object. It comes to
  // about 11.9 MB; the film answer holds it twice, about 23.8 MB, which puts its limit below at
  // about 47.6 MB.
  std::string many;
  for (size_t i = 0; i < 1'000'000; ++i) many += ",\"k" + std::to_string(i) + "\":1";
  // The rating stands after a million unknown members, so a reader that gives up early would miss
  // it.
  const std::string film = R"({"info":{"plot":"Crime.")" + many + R"(,"rating":"8"},"movie_data":{"a":1)" + many + "}}";
  const std::string series = R"({"info":{"cast":"C")" + many + R"(},"episodes":{"1":[{"id":"11")" + many +
                             R"(,"title":"Pilot"}]})" + many + "}";
  const std::string login = R"({"user_info":{"auth":1,"status":"Active")" + many + R"(},"server_info":{"timezone":)" +
                            R"("UTC")" + many + "}" + many + "}";
  struct Case {
    const char* name;
    // A reference, so that the table does not copy answers of tens of megabytes; the strings above
    // outlive it.
    const std::string& answer;
    std::function<bool()> read;
  };
  const Case cases[] = {
      {"film", film,
       [&] {
         const auto info = xtream_vod_info(client(), "201");
         return info && info->plot == "Crime." && info->rating == 8.0f;
       }},
      {"series", series,
       [&] {
         const auto info = xtream_series_info(client(), "301");
         return info && info->cast == "C";
       }},
      {"episodes", series,
       [&] {
         // Same answer as in the case before, but now the episodes are wanted; the title follows
         // the unknown members inside the episode itself.
         const auto episodes = xtream_series_episodes(client(), 2, "301");
         return episodes && episodes->size() == 1 && (*episodes)[0].title == "Pilot";
       }},
      {"login", login,
       [&] {
         const auto account = xtream_login(client());
         return account && account->status == "Active" && account->timezone == "UTC";
       }},
  };
  for (const Case& c : cases) {
    // The answer is set for the three actions at once, so the loop need not know which of them a
    // case's call will ask for.
    panel_.set_action_reply("", Reply::text(c.answer, "application/json"));
    panel_.set_action_reply("get_vod_info", Reply::text(c.answer, "application/json"));
    panel_.set_action_reply("get_series_info", Reply::text(c.answer, "application/json"));
    // The read runs in a child process, so its values cannot be compared here. Each case checks
    // them itself and passes the outcome back as `held`.
    const auto grown = test::grown_in_child(c.read);
    ASSERT_TRUE(grown) << c.name;
    EXPECT_TRUE(grown->held) << c.name << ": the details were read";
    // A whole parse grows by ten times the answer's size; reading it costs some megabytes of its own (a few times
    // more under the address sanitizer, whose freed blocks wait in quarantine).
    EXPECT_LT(grown->bytes, static_cast<long long>(2 * c.answer.size())) << c.name << ": bytes grown while reading";
  }
}

TEST_F(XtreamClientTest, FindsSeriesByCategoryAndTitle) {
  struct Case {
    const char* category;
    const char* name;
    std::optional<std::string> plot;  // none: not found
  };
  // Titles are compared without regard to case or punctuation, so "the office us" finds "The
  // Office (US)". Spaces around a category name are ignored, but its letters must match exactly.
  const Case cases[] = {
      {"Comedy", "the office us", "Paper company."},  // filled in from get_series_info
      {" Comedy ", "Office", "Cubicles."},            // second pass: officespace starts with office
      {"Drama", "Dark", "Time travel."},
      {"Drama", "Dar", std::nullopt},      // too short for the second pass
      {"comedy", "Office", std::nullopt},  // category names are compared exactly
      {"Horror", "Office", std::nullopt},
  };
  for (const auto& c : cases) {
    auto info = xtream_find_series_info(client(), c.category, c.name);
    // A title that is not found is still a successful call, holding an empty optional; an error
    // here would mean that a request failed.
    ASSERT_TRUE(info) << c.name << ": " << display_core_error(info.error());
    EXPECT_EQ(info->has_value() ? (*info)->plot : std::nullopt, c.plot) << c.category << "/" << c.name;
  }
  auto office = xtream_find_series_info(client(), "Comedy", "The Office (US)");
  ASSERT_TRUE(office && *office);
  EXPECT_EQ((*office)->image, "http://posters.test/office.jpg");  // the list element's own
  EXPECT_EQ((*office)->backdrop, "https://b.test/office.jpg");    // fetched
  EXPECT_EQ((*office)->rating, 8.9f);

  const auto gets = panel_.server().requests();
  bool asked_category = false;
  // The name "Comedy" was turned into its id, 21, and only that category's series were asked for,
  // not the whole list.
  for (const auto& r : gets) asked_category |= r.query.ends_with("&action=get_series&category_id=21");
  EXPECT_TRUE(asked_category);

  // A failing fill-in call keeps the element's own details.
  panel_.set_action_reply("get_series_info", Reply::status_only(500));
  auto kept = xtream_find_series_info(client(), "Comedy", "The Office (US)");
  ASSERT_TRUE(kept && *kept);
  // The plot "Paper company." came only from the fill-in call, so it is missing now, while the
  // rating from the list element stays.
  EXPECT_EQ((*kept)->plot, std::nullopt);
  EXPECT_EQ((*kept)->rating, 8.9f);

  panel_.set_action_reply("get_series_categories", Reply::status_only(500));
  // Unlike the fill-in call, the category list cannot be done without: it gives the id to search
  // in, so its failure fails the whole search.
  EXPECT_FALSE(xtream_find_series_info(client(), "Comedy", "Office"));
}

}  // namespace
}  // namespace kr::xtream

namespace kr::xtream {
namespace {

TEST(XtreamPanelTest, PlaylistGuideAndRefusedStreams) {
  test::FakeXtreamPanel panel("a b", "p/w");
  const std::string get_link = panel.url("/get.php?username=a%20b&password=p%2Fw&type=m3u_plus&output=ts");
  const auto account = parse_xtream_get_url(get_link);
  ASSERT_TRUE(account);
  // The link's credentials come back decoded: a%20b is "a b" and p%2Fw is "p/w". The address is
  // cut back to the panel's base, without the script and its query.
  EXPECT_EQ(*account, (XtreamGetLink{panel.base_url(), "a b", "p/w"}));

  http::Client c;
  auto m3u = c.get(get_link);
  ASSERT_TRUE(m3u) << m3u.error().description;
  EXPECT_TRUE(m3u->body.starts_with("#EXTM3U\n"));
  // The slash of the password stays encoded as %2F in the stream address; a bare one would add a
  // path segment and shift the stream id.
  EXPECT_NE(m3u->body.find("group-title=\"News\",BBC One HD\n" + panel.base_url() + "/live/a%20b/p%2Fw/101.ts\n"),
            std::string::npos)
      << m3u->body;
  auto guide = c.get(panel.url("/xmltv.php?username=a%20b&password=p%2Fw"));
  ASSERT_TRUE(guide);
  EXPECT_NE(guide->body.find("<channel id=\"bbc1.uk\">"), std::string::npos);

  auto wrong = c.get(panel.url("/live/a%20b/other/101.ts"));
  ASSERT_FALSE(wrong);
  // A stream refused for a wrong password is reported like a refused login, so playback and login
  // give the user the same reason.
  EXPECT_EQ(http::map_fetch_error(wrong.error()), CoreError::login_refused());
  EXPECT_FALSE(c.get(panel.url("/get.php?username=a%20b&password=x")));
}

}  // namespace
}  // namespace kr::xtream
