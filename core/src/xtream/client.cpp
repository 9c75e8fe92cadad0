#include "xtream/client.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <streambuf>

#include "base/field_caps.h"
#include "base/text.h"
#include "http/url.h"
#include "m3u/diagnosis.h"

namespace kr::xtream {

namespace {

using namespace std::chrono_literals;

constexpr auto kBodyTimeLimit = 900s;
constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kAnswerPreviewChars = 80;
constexpr size_t kMaxSizeHint = 1'000'000;

http::ClientOptions agent_options() {
  http::ClientOptions o;
  o.user_agent = std::string(http::kUserAgent);
  o.limits.total = 0ms;
  o.limits.connect = 20s;
  o.limits.head = 90s;
  // The body has its own 900 s limit below; a body that stops altogether must not hang longer.
  o.limits.stall = kBodyTimeLimit;
  o.limits.max_body = 0;  // the answer reader holds the 2^30-byte limit, with its own message
  o.limits.low_speed = http::list_low_speed();
  return o;
}

std::string query_component(std::string_view s) { return http::percent_encode(s, "!*()"); }

// The first `chars` characters of the text, with the account's credentials masked first so
// that no part of them survives the cut.
std::string answer_preview(const XtreamClient& client, std::string_view text) {
  size_t window = 0;
  const size_t margin = std::max(client.username.size(), client.password.size()) * 3 + 16;
  for (size_t chars = 0; window < text.size() && chars < kAnswerPreviewChars + margin; ++chars) {
    next_code_point(text, window);
  }
  std::vector<std::string> secrets;
  if (!client.username.empty()) secrets.push_back(client.username);
  if (!client.password.empty()) secrets.push_back(client.password);
  const std::string masked = http::mask_credentials(text.substr(0, window), secrets);
  size_t end = 0;
  for (size_t chars = 0; end < masked.size() && chars < kAnswerPreviewChars; ++chars) next_code_point(masked, end);
  return masked.substr(0, end);
}

// The body of an answer as the JSON parser pulls it: read in blocks, invalid UTF-8 replaced
// block by block (a sequence cut at a block's end waits for the next block), held within the
// size and time limits. Only the first bytes are kept, for the error text.
class AnswerBuffer : public std::streambuf {
 public:
  explicit AnswerBuffer(http::BodyStream& stream)
      : stream_(stream), deadline_(std::chrono::steady_clock::now() + kBodyTimeLimit) {}

  const std::optional<CoreError>& error() const { return error_; }
  const std::string& head() const { return head_; }
  uint64_t received() const { return total_; }

  // The rest of the current block, or the next one, for a reader that takes blocks whole; empty
  // at the end or on a failure. Valid until the next call.
  std::string_view next_block() {
    if (gptr() == egptr() && !fill()) return {};
    const std::string_view block(gptr(), static_cast<size_t>(egptr() - gptr()));
    setg(eback(), egptr(), egptr());
    return block;
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    return fill() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  static constexpr size_t kHeadBytes = 4096;

  // Bytes at the end that may begin a sequence the next block completes.
  static size_t open_tail(std::string_view s) {
    for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
      const auto c = static_cast<unsigned char>(s[s.size() - back]);
      if (c < 0x80) return 0;
      if (c >= 0xC0) {
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return need > back ? back : 0;
      }
    }
    return 0;
  }

  bool fill() {
    while (!done_) {
      raw_.assign(carry_);
      raw_.resize(carry_.size() + kReadChunk);
      auto n = stream_.read(std::span<char>(raw_.data() + carry_.size(), kReadChunk));
      if (!n)
        return stop(n.error().kind() == CoreError::Kind::Network ? n.error()
                                                                 : CoreError::network(display_core_error(n.error())));
      raw_.resize(carry_.size() + *n);
      total_ += *n;
      if (total_ > kMaxAnswerBytes) {
        return stop(answer_too_large(kMaxAnswerBytes));
      }
      if (std::chrono::steady_clock::now() > deadline_) return stop(CoreError::network("timeout: receive body"));
      if (*n == 0) done_ = true;
      const size_t keep = done_ ? 0 : open_tail(raw_);
      carry_.assign(raw_, raw_.size() - keep, keep);
      raw_.resize(raw_.size() - keep);
      if (raw_.empty()) continue;
      if (is_valid_utf8(raw_)) {
        out_.swap(raw_);
      } else {
        out_ = to_valid_utf8(raw_);
      }
      if (head_.size() < kHeadBytes) head_.append(out_, 0, std::min(out_.size(), kHeadBytes - head_.size()));
      setg(out_.data(), out_.data(), out_.data() + out_.size());
      return true;
    }
    return false;
  }

  bool stop(CoreError e) {
    error_ = std::move(e);
    done_ = true;
    return false;
  }

  http::BodyStream& stream_;
  std::chrono::steady_clock::time_point deadline_;
  uint64_t total_ = 0;
  bool done_ = false;
  std::string raw_;
  std::string carry_;
  std::string out_;
  std::string head_;
  std::optional<CoreError> error_;
};

Result<std::unique_ptr<http::BodyStream>> open_answer(const XtreamClient& client, const std::string& url) {
  auto opened = client.agent->open(url);
  if (!opened) return fail(http::map_fetch_error(opened.error()));
  if (const uint16_t code = (*opened)->status(); code >= 400) {
    return fail(http::map_fetch_error({http::Failure::Kind::Status, code, "http status: " + std::to_string(code)}));
  }
  return std::move(*opened);
}

// Runs `parse` on the answer's body; a failed read wins over the parse error it causes.
template <class Parse>
Status parse_answer(const XtreamClient& client, const std::string& url, Parse&& parse) {
  KR_TRY_ASSIGN(auto body, open_answer(client, url));
  std::optional<uint64_t> length;
  if (auto text = body->header("content-length")) {
    uint64_t n = 0;
    const auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (ec == std::errc() && p == text->data() + text->size()) length = n;
  }
  AnswerBuffer buffer(*body);
  const bool ok = parse(length, buffer);
  if (buffer.error()) return fail(*buffer.error());
  if (!ok) {
    // A sign-in or block page in place of the API's answer is named as such, with its title.
    if (auto page = web_page_title_part(body->header("content-type"), to_valid_utf8(buffer.head())))
      return fail(CoreError::not_playlist(std::string(kWebPageDetail) + answer_preview(client, *page)));
    return fail(CoreError::not_playlist(answer_preview(client, buffer.head())));
  }
  return {};
}

std::optional<int32_t> low_32(const Json& v) {
  if (auto n = xtream_int(v)) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*n)));
  return std::nullopt;
}

}  // namespace

XtreamClient new_xtream_client(std::string_view server, std::string_view username, std::string_view password) {
  return XtreamClient{std::make_shared<http::Client>(agent_options()), normalize_xtream_server(server),
                      std::string(username), std::string(password)};
}

std::string normalize_xtream_server(std::string_view text) {
  std::string s(trim(text));
  if (s.find("://") == std::string::npos) s = "http://" + s;
  if (auto at = s.find("/player_api.php"); at != std::string::npos) {
    s.resize(at);
  } else if (auto get = s.find("/get.php"); get != std::string::npos) {
    s.resize(get);
  }
  while (!s.empty() && s.back() == '/') s.pop_back();
  s.push_back('/');
  return s;
}

std::string xtream_request_url(const XtreamClient& client, const std::optional<std::string>& action,
                               const std::optional<Extra>& extra) {
  std::string url = client.server + "player_api.php?username=" + query_component(client.username) +
                    "&password=" + query_component(client.password);
  if (action) url += "&action=" + query_component(*action);
  if (extra) url += "&" + query_component(extra->first) + "=" + query_component(extra->second);
  return url;
}

Result<Json> xtream_request_wanted(const XtreamClient& client, const std::optional<std::string>& action,
                                   std::span<const std::string_view> keys) {
  return xtream_request_wanted(client, action, std::nullopt, WantedMembers{keys});
}

Result<Json> xtream_request_wanted(const XtreamClient& client, const std::optional<std::string>& action,
                                   const std::optional<Extra>& extra, const WantedMembers& wanted, uint64_t* left_out) {
  std::optional<Json> value;
  KR_TRY_VOID(parse_answer(client, xtream_request_url(client, action, extra), [&](auto, AnswerBuffer& buffer) {
    value = parse_json_wanted([&] { return buffer.next_block(); }, wanted, left_out);
    return value.has_value();
  }));
  return std::move(*value);
}

Status xtream_request_elements(const XtreamClient& client, const std::string& action,
                               std::span<const std::string_view> keys, const std::function<bool(Json&&)>& on_element,
                               const std::function<void(size_t)>& on_size_hint, const std::optional<Extra>& extra) {
  return parse_answer(client, xtream_request_url(client, action, extra),
                      [&](std::optional<uint64_t> length, AnswerBuffer& buffer) {
                        // Rows grown step by step cost far more than one reservation; list elements
                        // of real panels take some hundreds of bytes each. The announced length is
                        // believed only once a quarter of it has arrived, so a lying header never
                        // reserves more than four times what the panel really sent.
                        bool hinted = !on_size_hint || !length;
                        // A stop ends the text early: the reader then fails, which is no failure here.
                        bool stopped = false;
                        const TextPieces blocks = [&] { return stopped ? std::string_view() : buffer.next_block(); };
                        const bool read = parse_json_elements(blocks, keys, [&](Json&& element) {
                          if (stopped) return;
                          if (!hinted && buffer.received() >= *length / 4) {
                            hinted = true;
                            on_size_hint(std::min<uint64_t>(*length / 256, kMaxSizeHint));
                          }
                          stopped = !on_element(std::move(element));
                        });
                        return read || stopped;
                      });
}

XtreamAccount read_xtream_account(const Json& answer, TextCuts* cuts) {
  XtreamAccount account;
  const Json& user = member(answer, "user_info");
  if (user.is_object()) {
    account.status = xtream_capped_text(xtream_text(member(user, "status")), kMaxAccountWordBytes, cuts);
    if (auto exp = xtream_int(member(user, "exp_date")); exp && *exp > 0) account.exp_date = exp;
    account.max_connections = low_32(member(user, "max_connections"));
    account.active_cons = low_32(member(user, "active_cons"));
  }
  const Json& server = member(answer, "server_info");
  // Part of a zone's name is no zone: past its cap, catch-up times are read in UTC, as without one.
  if (server.is_object()) {
    account.timezone = xtream_text(member(server, "timezone"));
    if (xtream_part_unusable(account.timezone, kMaxAccountWordBytes, cuts)) account.timezone.reset();
  }
  return account;
}

// What the login reads of its answer: panels send far more (output formats, ports, the user's own words).
constexpr std::string_view kLoginKeys[] = {"user_info", "server_info",     "auth",        "status",
                                           "exp_date",  "max_connections", "active_cons", "timezone"};

Result<XtreamAccount> xtream_login(const XtreamClient& client, TextCuts* cuts) {
  KR_TRY_ASSIGN(const Json answer, xtream_request_wanted(client, std::nullopt, kLoginKeys));
  if (!answer.is_object() || !answer.contains("user_info")) return fail(CoreError::not_playlist("no user_info"));
  const Json& user = answer["user_info"];
  if (user.is_object() && !user.empty()) {
    if (auto auth = xtream_int(member(user, "auth")); auth && *auth == 0) return fail(CoreError::login_refused());
  }
  return read_xtream_account(answer, cuts);
}

}  // namespace kr::xtream
