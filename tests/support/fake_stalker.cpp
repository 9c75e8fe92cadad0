/*
 * Plays a Stalker portal on a local HTTP server. Each request to a given endpoint goes through
 * answer(), which records it, has check_box() compare its headers and parameters with what the box
 * sends, and lets portal_answer() choose the JSON. A client has to handshake first and send the
 * token with its later calls. The setters script the answers under the same mutex that the
 * handlers take. A wrong request may still get a normal answer, with the mismatch noted only in
 * problems(), so a test has to look at that list.
 */
#include "support/fake_stalker.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace kr::test {

using nlohmann::json;

namespace {

// Compared byte for byte in check_box(), so a change to the agent the client sends has to be made
// here too.
constexpr std::string_view kBoxAgent =
    "Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 (KHTML, like Gecko) MAG200 stbapp ver: 2 rev: 250 "
    "Safari/533.3";

// The order counts as well as the names: check_box() compares the whole list, so a key that is
// missing, added or moved is a problem. The values are not compared; only an empty sn or device_id
// is noted, in portal_answer().
const std::vector<std::string> kProfileKeys = {"hd",
                                               "ver",
                                               "num_banks",
                                               "sn",
                                               "stb_type",
                                               "client_type",
                                               "image_version",
                                               "video_out",
                                               "device_id",
                                               "device_id2",
                                               "signature",
                                               "auth_second_step",
                                               "hw_version",
                                               "not_valid_token",
                                               "metrics",
                                               "hw_version_2",
                                               "timestamp",
                                               "api_signature",
                                               "prehash"};

// Escapes a single character and leaves the rest alone, which is enough for the cookie: "00:1A"
// becomes "00%3A1A".
std::string replace_char(std::string_view s, char from, std::string_view to) {
  std::string out;
  for (char c : s) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

std::string encode_component(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because std::isalnum is undefined for negative values and the
  // shift has to give 0 to 15. A space (0x20) becomes %20; a slash stays as it is.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int64_t to_int(std::string_view s, int64_t fallback) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be a number: "12x" stops early and an empty text does not parse, so both
  // give the fallback.
  return ec == std::errc() && end == s.data() + s.size() ? v : fallback;
}

}  // namespace

// The first parameter of that name wins. An empty value differs from a missing one, which is how a
// call with a movie_id is told from a plain list call.
std::optional<std::string> FakeStalkerPortal::Call::param(std::string_view name) const {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return std::nullopt;
}

FakeStalkerPortal::FakeStalkerPortal(std::vector<std::string> endpoints) : endpoints_(std::move(endpoints)) {
  for (const auto& path : endpoints_) {
    // The endpoints share one state, so a token given on one path is valid on the others;
    // Call::path tells them apart.
    server_.route(path, [this](const HttpRequest& r) { return answer(r); });
  }
}

// The handlers use the members through this, so the server is stopped before those are destroyed.
FakeStalkerPortal::~FakeStalkerPortal() { server_.stop(); }

void FakeStalkerPortal::expect_mac(std::string mac) {
  std::lock_guard g(mutex_);
  mac_ = std::move(mac);
}
// While the zone is empty, only the start of the cookie is checked, up to "timezone=".
void FakeStalkerPortal::expect_timezone(std::string zone) {
  std::lock_guard g(mutex_);
  timezone_ = std::move(zone);
}
void FakeStalkerPortal::expect_referer(std::string referer) {
  std::lock_guard g(mutex_);
  referer_ = std::move(referer);
}
// The message is sent only with the Unregistered profile.
void FakeStalkerPortal::set_profile(Profile profile, std::optional<std::string> msg) {
  std::lock_guard g(mutex_);
  profile_ = profile;
  profile_msg_ = std::move(msg);
}
// Goes before a fixed token: the handshake is counted but its answer is an empty object.
void FakeStalkerPortal::set_handshake_without_token(bool on) {
  std::lock_guard g(mutex_);
  no_token_ = on;
}
// A fixed token is given out again by each handshake, so after an expiry the same text becomes
// valid once more.
void FakeStalkerPortal::set_handshake_token(std::optional<std::string> token) {
  std::lock_guard g(mutex_);
  fixed_token_ = std::move(token);
}
void FakeStalkerPortal::set_handshake_headers(HeaderList headers) {
  std::lock_guard g(mutex_);
  handshake_headers_ = std::move(headers);
}
// Forgets the tokens given so far; the next handshake makes a valid one, so a client can recover.
void FakeStalkerPortal::expire_tokens_once() {
  std::lock_guard g(mutex_);
  valid_tokens_.clear();
}
// With 2, the next two calls find their tokens as they were, and the third is answered after the
// tokens are forgotten. Handshakes count as calls too.
void FakeStalkerPortal::expire_tokens_after(size_t calls) {
  std::lock_guard g(mutex_);
  expire_after_ = calls;
}
// Handshake and profile still succeed with a valid token, so a client that logs in anew is refused
// again at its next list or link.
void FakeStalkerPortal::set_always_refuse(bool on) {
  std::lock_guard g(mutex_);
  always_refuse_ = on;
}
void FakeStalkerPortal::set_refuse_with_status(bool on) {
  std::lock_guard g(mutex_);
  refuse_with_status_ = on;
}
void FakeStalkerPortal::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard g(mutex_);
  delay_ = delay;
}
// The limit is compared with the requests already under way: with 2, a third one side by side gets
// a 503.
void FakeStalkerPortal::set_busy_above(std::optional<int> in_flight) {
  std::lock_guard g(mutex_);
  busy_above_ = in_flight;
}
// Comes on top of the general delay, for create_link only.
void FakeStalkerPortal::set_link_delay(std::chrono::milliseconds delay) {
  std::lock_guard g(mutex_);
  link_delay_ = delay;
}
int FakeStalkerPortal::max_in_flight() const {
  std::lock_guard g(mutex_);
  return max_in_flight_;
}
void FakeStalkerPortal::set_genres(json js) {
  std::lock_guard g(mutex_);
  genres_ = std::move(js);
}
// A bare list is sent as the plain array; otherwise it is wrapped in an object with total_items
// and data. An answer from set_channels_answer() replaces both.
void FakeStalkerPortal::set_channels(std::vector<json> channels, bool bare) {
  std::lock_guard g(mutex_);
  channels_ = std::move(channels);
  channels_bare_ = bare;
}
void FakeStalkerPortal::set_channels_answer(std::optional<json> js) {
  std::lock_guard g(mutex_);
  channels_answer_ = std::move(js);
}
void FakeStalkerPortal::set_vod_categories(std::vector<Category> categories) {
  std::lock_guard g(mutex_);
  vod_ = std::move(categories);
}
void FakeStalkerPortal::set_series_categories(std::vector<Category> categories) {
  std::lock_guard g(mutex_);
  series_ = std::move(categories);
}
void FakeStalkerPortal::set_page_items(int n) {
  std::lock_guard g(mutex_);
  page_items_ = n;
}
// Each page number then gets the first page, as from a portal without paging, so a client that
// waits for an empty page would not come to an end.
void FakeStalkerPortal::set_ignore_page(bool on) {
  std::lock_guard g(mutex_);
  ignore_page_ = on;
}
// No value leaves the true total, a JSON null removes the field, and anything else is sent in its
// place, of whatever type. set_page_items_field() works the same way.
void FakeStalkerPortal::set_total_items_field(std::optional<json> value) {
  std::lock_guard g(mutex_);
  total_items_field_ = std::move(value);
}
void FakeStalkerPortal::set_page_items_field(std::optional<json> value) {
  std::lock_guard g(mutex_);
  page_items_field_ = std::move(value);
}
void FakeStalkerPortal::set_seasons(std::string series_id, json js) {
  std::lock_guard g(mutex_);
  seasons_[std::move(series_id)] = std::move(js);
}
// An error status from set_link_status() goes before this answer.
void FakeStalkerPortal::set_link_answer(std::optional<json> js) {
  std::lock_guard g(mutex_);
  link_answer_ = std::move(js);
}
void FakeStalkerPortal::set_link_status(int status) {
  std::lock_guard g(mutex_);
  link_status_ = status;
}
void FakeStalkerPortal::set_main_info(json js) {
  std::lock_guard g(mutex_);
  main_info_ = std::move(js);
}
void FakeStalkerPortal::set_main_info_status(int status) {
  std::lock_guard g(mutex_);
  main_info_status_ = status;
}
void FakeStalkerPortal::set_simple_table(std::string ch_id, std::string date, std::string page, json js) {
  std::lock_guard g(mutex_);
  // The three parts are joined as text and must match the request's spelling: page "1" is not
  // found under "01".
  simple_tables_[ch_id + "|" + date + "|" + page] = std::move(js);
}
void FakeStalkerPortal::set_epg_info(json js) {
  std::lock_guard g(mutex_);
  epg_info_ = std::move(js);
}

std::vector<std::string> FakeStalkerPortal::problems() const {
  std::lock_guard g(mutex_);
  return problems_;
}

std::vector<FakeStalkerPortal::Call> FakeStalkerPortal::calls() const {
  std::lock_guard g(mutex_);
  return calls_;
}

std::vector<FakeStalkerPortal::Call> FakeStalkerPortal::calls(std::string_view action) const {
  std::lock_guard g(mutex_);
  std::vector<Call> out;
  for (const auto& c : calls_) {
    if (c.action == action) out.push_back(c);
  }
  return out;
}

size_t FakeStalkerPortal::handshakes() const {
  std::lock_guard g(mutex_);
  return handshakes_;
}

size_t FakeStalkerPortal::tokens_issued() const {
  std::lock_guard g(mutex_);
  // Counts the numbered tokens only. Handshakes that gave a fixed token or none are seen in
  // handshakes() alone.
  return next_token_ - 1;
}

Reply FakeStalkerPortal::js(json value) const {
  return Reply::text(json{{"js", std::move(value)}}.dump(), "application/json");
}

// A refusal comes in two forms, a 401 status or a plain text, and a client has to recognise both.
Reply FakeStalkerPortal::refusal() const {
  return refuse_with_status_ ? Reply::status_only(401, "Unauthorized") : Reply::text("Authorization failed.");
}

// Runs with mutex_ held by answer(), as it adds to problems_ without locking. It only notes what
// is wrong and never changes the answer.
void FakeStalkerPortal::check_box(const HttpRequest& request, const Call& call) {
  auto problem = [&](std::string what) { problems_.push_back(call.action + ": " + what); };
  if (request.header("User-Agent") != std::string(kBoxAgent)) problem("User-Agent is not the box's");
  if (request.header("X-User-Agent") != "Model: MAG250; Link: WiFi") problem("X-User-Agent is missing or wrong");
  if (request.header("Accept") != "*/*") problem("Accept is not */*");
  const std::string cookie_start = "mac=" + replace_char(mac_, ':', "%3A") + "; stb_lang=en; timezone=";
  const auto cookie = request.header("Cookie").value_or("");
  if (!cookie.starts_with(cookie_start)) problem("Cookie is '" + cookie + "'");
  if (!timezone_.empty() && cookie != cookie_start + replace_char(timezone_, '/', "%2F")) {
    problem("Cookie time zone in '" + cookie + "'");
  }
  if (referer_ && request.header("Referer") != *referer_) problem("Referer is not the portal address");

  const auto& p = call.params;
  // The size is tested first because the entries are indexed right after it. A call out of this
  // order returns here, since the checks below rely on the positions.
  if (p.size() < 3 || p[0].first != "type" || p[1].first != "action" || p.back().first != "JsHttpRequest" ||
      p.back().second != "1-xml") {
    problem("parameters not in the order type, action, ..., JsHttpRequest=1-xml");
    return;
  }
  std::vector<std::string> middle;
  // Gathers the names between action and JsHttpRequest, leaving out the first two and the last.
  for (size_t i = 2; i + 1 < p.size(); ++i) middle.push_back(p[i].first);
  if (call.action == "handshake") {
    // The list comparison stands first: once it holds, p[2] and p[3] are known to exist.
    if (middle != std::vector<std::string>{"token", "prehash"} || p[2].second != "" || p[3].second != "0") {
      problem("handshake parameters");
    }
    if (call.token) problem("handshake sent a token");
  } else if (call.action == "get_profile") {
    if (middle != kProfileKeys) problem("get_profile parameters not in order");
  }
}

json FakeStalkerPortal::list_page(const std::vector<Category>& categories, const Call& call) const {
  const auto category = call.param("category").value_or("");
  const Category* found = nullptr;
  for (const auto& c : categories) {
    if (c.id == category) found = &c;
  }
  // A page that is missing, unreadable or below 1 counts as 1, so page - 1 cannot go negative
  // before it is turned into a size_t.
  const int64_t page = ignore_page_ ? 1 : std::max<int64_t>(to_int(call.param("p").value_or("1"), 1), 1);
  const size_t per_page = static_cast<size_t>(std::max(page_items_, 1));
  json data = json::array();
  const size_t total = found ? found->items.size() : 0;
  const size_t first = static_cast<size_t>(page - 1) * per_page;
  // With 5 items, 2 to a page, page 3 starts at index 4 and holds one item; page 4 is empty but
  // still names the total. An unknown category leaves found null, which stops the loop before it
  // is used.
  for (size_t i = first; found && i < total && i < first + per_page; ++i) data.push_back(found->items[i]);
  json out = {{"total_items", total}, {"max_page_items", page_items_}, {"cur_page", page}, {"data", data}};
  if (total_items_field_) {
    if (total_items_field_->is_null()) {
      out.erase("total_items");
    } else {
      out["total_items"] = *total_items_field_;
    }
  }
  if (page_items_field_) {
    if (page_items_field_->is_null()) {
      out.erase("max_page_items");
    } else {
      out["max_page_items"] = *page_items_field_;
    }
  }
  return out;
}

Reply FakeStalkerPortal::answer(const HttpRequest& request) {
  Call call;
  call.path = request.path;
  call.params = request.params();
  call.type = call.param("type").value_or("");
  call.action = call.param("action").value_or("");
  if (auto auth = request.header("Authorization")) {
    // "Bearer " is 7 characters long. Under another scheme the token stays unset and the call is
    // refused like one without a token.
    if (auth->starts_with("Bearer ")) call.token = auth->substr(7);
  }
  // The pause is taken here, outside the lock, so that requests side by side are counted as in flight.
  std::chrono::milliseconds delay{0};
  bool busy = false;
  {
    std::lock_guard g(mutex_);
    // Decided on arrival, before this request is counted, so in_flight_ holds only the others. The
    // 503 itself is sent after the pause.
    busy = busy_above_ && in_flight_ >= *busy_above_;
    max_in_flight_ = std::max(max_in_flight_, ++in_flight_);
    delay = delay_ + (call.action == "create_link" ? link_delay_ : std::chrono::milliseconds(0));
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  // Held until the reply is made, so answers are built one at a time, and the helpers below must
  // not lock again.
  std::lock_guard g(mutex_);
  --in_flight_;
  // The value is compared before it is lowered, so 0 expires the tokens at this very call. The
  // reset drops the counter, which makes the expiry happen once.
  if (expire_after_ && (*expire_after_)-- == 0) {
    valid_tokens_.clear();
    expire_after_.reset();
  }
  // A busy request is recorded and checked too, but it never reaches portal_answer(), so a busy
  // handshake gives no token.
  calls_.push_back(call);
  check_box(request, call);
  return busy ? Reply::status_only(503, "Service Unavailable") : portal_answer(request, call);
}

// The order of the branches is part of the behaviour: the handshake needs no token, the profile
// needs one but ignores always_refuse_, and the rest needs both to pass. Called with mutex_ held.
Reply FakeStalkerPortal::portal_answer(const HttpRequest&, const Call& call) {
  const bool token_ok = call.token && valid_tokens_.contains(*call.token);
  if (call.type == "stb" && call.action == "handshake") {
    ++handshakes_;
    if (no_token_) return js(json::object());
    // Numbered tokens differ from one handshake to the next, such as "T1X0A" and then "T2X0A", so
    // a test can see which login a call used.
    const std::string token = fixed_token_ ? *fixed_token_ : "T" + std::to_string(next_token_++) + "X0A";
    valid_tokens_.insert(token);
    Reply reply = js({{"token", token}, {"random", "1f2e3d"}});
    reply.headers.insert(reply.headers.end(), handshake_headers_.begin(), handshake_headers_.end());
    return reply;
  }
  if (!token_ok) return refusal();
  if (call.type == "stb" && call.action == "get_profile") {
    if (call.param("sn").value_or("").empty() || call.param("device_id").value_or("").empty()) {
      problems_.push_back("get_profile: no serial or device id");
    }
    switch (profile_) {
      case Profile::Registered:
        return js({{"id", "7001"}, {"name", "box"}, {"status", 0}, {"blocked", "0"}, {"login", ""}});
      case Profile::Unregistered: {
        json p = {{"status", 1}};
        if (profile_msg_) p["msg"] = *profile_msg_;
        return js(p);
      }
      case Profile::Blocked:
        return js({{"id", "7001"}, {"status", 0}, {"blocked", "1"}});
    }
  }
  if (always_refuse_) return refusal();

  if (call.type == "itv" && call.action == "get_genres") return js(genres_);
  if (call.type == "itv" && call.action == "get_all_channels") {
    if (channels_answer_) return js(*channels_answer_);
    json list = json::array();
    for (const auto& c : channels_) list.push_back(c);
    if (channels_bare_) return js(list);
    return js({{"total_items", channels_.size()}, {"data", list}});
  }
  if ((call.type == "vod" || call.type == "series") && call.action == "get_categories") {
    json list = json::array();
    for (const auto& c : call.type == "vod" ? vod_ : series_) list.push_back({{"id", c.id}, {"title", c.title}});
    return js(list);
  }
  // Has to stand before the general list below, which has the same type and action; only the
  // movie_id marks a request for seasons. A series without scripted seasons gets an empty list.
  if (call.type == "series" && call.action == "get_ordered_list" && call.param("movie_id")) {
    auto it = seasons_.find(*call.param("movie_id"));
    return js(it == seasons_.end() ? json{{"data", json::array()}} : it->second);
  }
  if ((call.type == "vod" || call.type == "series") && call.action == "get_ordered_list") {
    // The category has to be repeated as genre and the order has to be "added". A mismatch is
    // noted, but the page is still sent.
    if (call.param("genre") != call.param("category") || call.param("sortby") != "added") {
      problems_.push_back("get_ordered_list: genre or sortby");
    }
    return js(list_page(call.type == "vod" ? vod_ : series_, call));
  }
  if (call.action == "create_link") {
    if (link_status_ != 0) return Reply::status_only(link_status_);
    if (link_answer_) return js(*link_answer_);
    // The command and the series are echoed in the link, so a test can see from the address what
    // was asked: a cmd of "a b" comes back as "cmd=a%20b".
    return js({{"cmd", "ffmpeg " + server_.base_url() + "/stream/" + call.type +
                           "?cmd=" + encode_component(call.param("cmd").value_or("")) +
                           "&series=" + encode_component(call.param("series").value_or(""))}});
  }
  if (call.type == "account_info" && call.action == "get_main_info") {
    if (main_info_status_ != 0) return Reply::status_only(main_info_status_);
    return js(main_info_);
  }
  if (call.type == "epg" && call.action == "get_simple_data_table") {
    // A missing parameter counts as empty text, so it only finds a table stored with an empty part
    // in that place.
    const std::string key =
        call.param("ch_id").value_or("") + "|" + call.param("date").value_or("") + "|" + call.param("p").value_or("");
    auto it = simple_tables_.find(key);
    return js(it == simple_tables_.end() ? json{{"data", json::array()}} : it->second);
  }
  if (call.type == "itv" && call.action == "get_epg_info") return js(epg_info_);
  // Reaching this point means that no branch knew the call; the client gets a JSON false and the
  // test finds the type and action in problems().
  problems_.push_back("unknown call " + call.type + "/" + call.action);
  return js(false);
}

}  // namespace kr::test
