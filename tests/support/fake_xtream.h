#pragma once

// A fake Xtream Codes panel on the loopback server: player_api.php with the login and every
// list and detail action, get.php (M3U), xmltv.php and the live/, movie/, series/ and
// timeshift/ stream paths. It answers as real panels do (ids as numbers or texts, ratings
// as text, blanks, nulls, missing members), has knobs for refusals, expired accounts, web
// pages, slow and broken answers, and checks what the client sends (parameter order,
// percent-encoding, credentials), recording every departure in problems(). Tests, the
// benchmarks and the demo provider share it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_server.h"

namespace kr::test {

class FakeXtreamPanel {
 public:
  enum class Refusal { None, AuthZero, Status401, Status403 };

  // Starts with a small catalogue of mixed-typed members (see load_sample_catalogue); port 0 lets the
  // system pick one.
  FakeXtreamPanel(std::string username = "user", std::string password = "pass", uint16_t port = 0);
  ~FakeXtreamPanel();
  FakeXtreamPanel(const FakeXtreamPanel&) = delete;
  FakeXtreamPanel& operator=(const FakeXtreamPanel&) = delete;

  HttpServer& server() { return server_; }
  std::string base_url() const { return server_.base_url(); }
  std::string url(std::string_view target) const { return server_.url(target); }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  // The catalogue: the answer of a list action ("get_live_streams", "get_vod_categories" ...).
  void set_list(const std::string& action, nlohmann::json answer);
  // A list answer sent as this exact text, or as this file's content (for very large lists).
  void set_list_text(const std::string& action, std::string text);
  void set_list_file(const std::string& action, std::filesystem::path file);
  void set_vod_info(const std::string& vod_id, nlohmann::json answer);
  void set_series_info(const std::string& series_id, nlohmann::json answer);
  // The login answer's two objects; the default is an active account.
  void set_user_info(nlohmann::json user_info);
  void set_server_info(nlohmann::json server_info);
  // A small catalogue with the quirks panels show; replaces everything set before.
  void load_sample_catalogue();
  // A large generated account written as files into `dir` (channels, films, series).
  void load_generated_catalogue(const std::filesystem::path& dir, size_t channels, size_t films, size_t series);

  // Real media for the stream paths. Once set, every live/, movie/, series/ and timeshift/ path with the
  // right credentials goes to it, with the kind and the decoded segments after the password (any number:
  // a live playlist's segments may sit below the channel); no answer gives 404. Wrong credentials still
  // give 403 without calling it.
  using MediaHandler = std::function<std::optional<Reply>(const std::string& kind, const std::vector<std::string>& rest,
                                                          const HttpRequest&)>;
  void set_media(MediaHandler handler);
  // xmltv.php answers with what this makes at each request instead of the sample guide.
  void set_guide(std::function<std::string()> make);

  // Knobs.
  void set_refusal(Refusal refusal);
  void set_expired(bool on);  // status "Expired" with an expiry date in the past
  // Every player_api.php answer becomes a web page (200) with this text.
  void set_html_page(std::optional<std::string> html);
  // One action answers with this reply instead (a status, a broken or slow body ...).
  void set_action_reply(const std::string& action, std::optional<Reply> reply);
  // A pause before every answer; every answer cut after this many body bytes.
  void set_delay(std::chrono::milliseconds delay);
  void set_break_after(std::optional<uint64_t> bytes);

  // player_api.php calls received, as their action ("" for the login), in order.
  std::vector<std::string> actions() const;
  // What the client did that a panel would not expect.
  std::vector<std::string> problems() const;
  void clear_log();

  // The JSON a panel writes for one generated element (also used by the benchmark).
  static nlohmann::json generated_channel(size_t i, size_t categories);
  static nlohmann::json generated_film(size_t i, size_t categories);
  static nlohmann::json generated_series(size_t i, size_t categories);

 private:
  struct ListAnswer {
    std::optional<nlohmann::json> json;
    std::optional<std::string> text;
    std::optional<std::filesystem::path> file;
  };

  Reply player_api(const HttpRequest& req);
  Reply get_php(const HttpRequest& req);
  Reply xmltv_php(const HttpRequest& req);
  Reply stream(const HttpRequest& req);
  void check_query(const HttpRequest& req, const std::vector<std::string>& expected_keys);
  bool credentials_ok(const HttpRequest& req) const;
  Reply finish(Reply reply) const;
  nlohmann::json login_answer() const;
  void problem(std::string text);

  std::string username_;
  std::string password_;
  mutable std::mutex mutex_;
  std::map<std::string, ListAnswer> lists_;
  std::map<std::string, nlohmann::json> vod_info_;
  std::map<std::string, nlohmann::json> series_info_;
  nlohmann::json user_info_;
  nlohmann::json server_info_;
  Refusal refusal_ = Refusal::None;
  bool expired_ = false;
  std::optional<std::string> html_;
  std::map<std::string, Reply> action_replies_;
  std::chrono::milliseconds delay_{0};
  std::optional<uint64_t> break_after_;
  std::vector<std::string> actions_;
  std::vector<std::string> problems_;
  MediaHandler media_;
  std::function<std::string()> guide_;
  HttpServer server_;  // last: stops before the state its handlers use goes away
};

// The panel's own encoding of a query value (what a correct client sends).
std::string xtream_query_encode(std::string_view s);

}  // namespace kr::test
