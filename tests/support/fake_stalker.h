#pragma once

// A fake middleware portal on the loopback server. It answers as a portal does: handshake with a
// fresh token, get_profile (registered, unregistered, blocked), "Authorization failed." for a
// missing or expired token, genres and channels, films and series page by page, seasons,
// stream links and the two guide calls. It checks what a MAG box sends (headers, cookie,
// Referer, parameter order) and records every departure in problems().

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "stalker/session.h"
#include "support/http_server.h"

namespace kr::test {

class FakeStalkerPortal {
 public:
  enum class Profile { Registered, Unregistered, Blocked };

  // A category of films or series with its items (JSON objects as the portal lists them).
  struct Category {
    std::string id;
    std::string title;
    std::vector<nlohmann::json> items;
  };

  // `endpoints` are the request paths that answer; every other path gives 404.
  explicit FakeStalkerPortal(std::vector<std::string> endpoints = {"/portal.php"});
  ~FakeStalkerPortal();
  FakeStalkerPortal(const FakeStalkerPortal&) = delete;
  FakeStalkerPortal& operator=(const FakeStalkerPortal&) = delete;

  HttpServer& server() { return server_; }
  std::string base_url() const { return server_.base_url(); }
  std::string url(std::string_view target) const { return server_.url(target); }

  // What the box must send; the Referer is only checked when set.
  void expect_mac(std::string mac);
  void expect_timezone(std::string zone);
  void expect_referer(std::string referer);

  void set_profile(Profile profile, std::optional<std::string> msg = std::nullopt);
  // A handshake answer without a token.
  void set_handshake_without_token(bool on);
  // Handshakes give this token (every one of them valid) instead of numbered ones.
  void set_handshake_token(std::optional<std::string> token);
  // Headers sent with every handshake answer (a cookie, say).
  void set_handshake_headers(HeaderList headers);
  // Every token issued so far is refused from now on; later handshakes give working ones.
  void expire_tokens_once();
  // The same, once this many more calls have been answered.
  void expire_tokens_after(size_t calls);
  // Every call after get_profile is refused, whatever the token.
  void set_always_refuse(bool on);
  // Refusals as HTTP 401 instead of the text answer.
  void set_refuse_with_status(bool on);
  // Pause before every answer.
  void set_delay(std::chrono::milliseconds delay);
  // A further pause before each create_link answer, as a portal slow to make links.
  void set_link_delay(std::chrono::milliseconds delay);
  // A request that finds this many others in flight is answered 503, as a busy portal does.
  void set_busy_above(std::optional<int> in_flight);
  // The most requests that were in flight at once.
  int max_in_flight() const;

  void set_genres(nlohmann::json js);
  // Channels are answered as {"data": [...]} unless `bare`, then as the array itself.
  void set_channels(std::vector<nlohmann::json> channels, bool bare = false);
  // The `js` of get_all_channels sent as it is, in place of the channels above.
  void set_channels_answer(std::optional<nlohmann::json> js);
  void set_vod_categories(std::vector<Category> categories);
  void set_series_categories(std::vector<Category> categories);
  // Paging knobs: items per page (sent as max_page_items), the page number ignored (page 1
  // every time), and members sent in place of the real counts (null leaves the member out).
  void set_page_items(int n);
  void set_ignore_page(bool on);
  void set_total_items_field(std::optional<nlohmann::json> value);
  void set_page_items_field(std::optional<nlohmann::json> value);
  // The `js` of the series get_ordered_list answer for one series (its seasons).
  void set_seasons(std::string series_id, nlohmann::json js);

  // create_link answers {"cmd": "ffmpeg http://127.0.0.1:PORT/stream/TYPE?cmd=...&series=..."}
  // unless an answer is set here.
  void set_link_answer(std::optional<nlohmann::json> js);
  void set_link_status(int status);  // 0: answer normally
  void set_main_info(nlohmann::json js);
  void set_main_info_status(int status);  // 0: answer normally
  // The `js` of get_simple_data_table for one channel, date and page.
  void set_simple_table(std::string ch_id, std::string date, std::string page, nlohmann::json js);
  void set_epg_info(nlohmann::json js);

  // One line per departure from what a MAG box sends.
  std::vector<std::string> problems() const;
  // (type, action) of every request to an endpoint, in order, and its decoded parameters.
  struct Call {
    std::string path;
    std::string type;
    std::string action;
    std::vector<std::pair<std::string, std::string>> params;
    std::optional<std::string> token;
    std::optional<std::string> param(std::string_view name) const;
  };
  std::vector<Call> calls() const;
  std::vector<Call> calls(std::string_view action) const;
  size_t handshakes() const;
  size_t tokens_issued() const;

 private:
  Reply answer(const HttpRequest& request);
  Reply portal_answer(const HttpRequest& request, const Call& call);
  void check_box(const HttpRequest& request, const Call& call);
  Reply js(nlohmann::json value) const;
  Reply refusal() const;
  nlohmann::json list_page(const std::vector<Category>& categories, const Call& call) const;

  mutable std::mutex mutex_;
  HttpServer server_;
  std::vector<std::string> endpoints_;

  std::string mac_ = "00:1A:79:12:34:56";
  std::string timezone_;
  std::optional<std::string> referer_;
  Profile profile_ = Profile::Registered;
  std::optional<std::string> profile_msg_;
  bool no_token_ = false;
  std::optional<std::string> fixed_token_;
  HeaderList handshake_headers_;
  bool always_refuse_ = false;
  bool refuse_with_status_ = false;
  std::chrono::milliseconds delay_{0};
  std::chrono::milliseconds link_delay_{0};
  std::optional<int> busy_above_;
  std::optional<size_t> expire_after_;
  int in_flight_ = 0;
  int max_in_flight_ = 0;
  uint64_t next_token_ = 1;
  std::set<std::string> valid_tokens_;

  nlohmann::json genres_ = nlohmann::json::array();
  std::vector<nlohmann::json> channels_;
  bool channels_bare_ = false;
  std::optional<nlohmann::json> channels_answer_;
  std::vector<Category> vod_;
  std::vector<Category> series_;
  int page_items_ = 14;
  bool ignore_page_ = false;
  std::optional<nlohmann::json> total_items_field_;
  std::optional<nlohmann::json> page_items_field_;
  std::map<std::string, nlohmann::json> seasons_;
  std::optional<nlohmann::json> link_answer_;
  int link_status_ = 0;
  nlohmann::json main_info_ = nlohmann::json::object();
  int main_info_status_ = 0;
  std::map<std::string, nlohmann::json> simple_tables_;
  nlohmann::json epg_info_ = {{"data", nlohmann::json::object()}};

  std::vector<std::string> problems_;
  std::vector<Call> calls_;
  size_t handshakes_ = 0;
};

// A test against a fresh fake portal answering at /portal.php, with the time zone pinned.
class StalkerPortalTest : public ::testing::Test {
 protected:
  static constexpr const char* kMac = "00:1A:79:12:34:56";

  void SetUp() override { setenv("TZ", "Europe/Berlin", 1); }

  // A session on the portal, or a null pointer after a test failure.
  StalkerSessionPtr connect() {
    auto s = stalker_connect(portal_.base_url() + "/c/", kMac, {});
    EXPECT_TRUE(s.has_value());
    return s ? *s : nullptr;
  }

  void expect_no_problems() {
    for (const auto& p : portal_.problems()) ADD_FAILURE() << p;
  }

  FakeStalkerPortal portal_;
};

}  // namespace kr::test
