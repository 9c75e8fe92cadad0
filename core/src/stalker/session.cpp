#include "stalker/session.h"

#include <date/tz.h>

#include <algorithm>
#include <cstdlib>

#include "base/clock.h"
#include "base/field_caps.h"
#include "base/text.h"
#include "crypto/crypto.h"
#include "http/url.h"
#include "stalker/links.h"

namespace kr {

using nlohmann::json;

namespace {

constexpr uint64_t kMaxAnswerBytes = 536870912;

constexpr std::string_view kProfileVersion =
    "ImageDescription: 0.2.18-r23-250; ImageDate: Fri Jan 15 15:20:44 EET 2016; PORTAL version: 5.6.1; API Version: "
    "JS API version: 328; STB API version: 134; Player Engine version: 0x566";

// Rounded up to a tenth, so that a size just past a cap never reads as the cap itself.
std::string size_text(uint64_t n) {
  if (n < 1024) return std::to_string(n) + " bytes";
  const uint64_t unit = n >= (uint64_t{1} << 20) ? uint64_t{1} << 20 : 1024;
  const uint64_t tenths = (n * 10 + unit - 1) / unit;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + (unit == 1024 ? " KB" : " MB");
}

bool has_control_character(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Why the token of a portal's handshake answer cannot be used, or none when it can. A portal that answered
// with one it cannot have meant is said as such: no other address of it would do better.
std::optional<std::string> unusable_token(const json& hello, const std::optional<std::string>& token) {
  const json* member = hello.is_object() && hello.contains("token") ? &hello["token"] : nullptr;
  if (!member) return std::nullopt;
  std::string why;
  if (!member->is_string() && !member->is_number()) {
    why = "is not a text";
  } else if (!token) {
    why = "is empty";
  } else if (token->size() > kMaxPortalTokenBytes) {
    why = "is " + size_text(token->size()) + " long, far longer than any portal's (at most " +
          size_text(kMaxPortalTokenBytes) + ")";
  } else if (has_control_character(*token)) {
    // Sent back in a header, a line break would end it there and start another.
    why = "holds a line break or another control character";
  } else {
    return std::nullopt;
  }
  return "The portal answered, but the sign-in token it sent " + why + ", so it could not be used.";
}

bool has_white_space(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (is_white_space(next_code_point(s, pos))) return true;
  }
  return false;
}

std::string replace_all_of(std::string_view s, char from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == from) {
      out += to;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool is_known_zone(const std::string& name) {
  try {
    return date::locate_zone(name) != nullptr;
  } catch (...) {
    return false;
  }
}

// The device's identity must not reach an error text, even inside a URL the client quotes.
CoreError without_identity(const StalkerSession& s, CoreError e) {
  if (e.kind() != CoreError::Kind::Network) return e;
  std::vector<std::string> secrets;
  for (const std::string* v : {&s.mac, &s.serial, &s.device_id, &s.device_id2, &s.signature}) {
    if (!v->empty()) secrets.push_back(*v);
  }
  return CoreError::network(http::mask_credentials(e.detail(), secrets));
}

std::optional<ActivePortal> copy_active(StalkerSession& s) {
  std::lock_guard guard(s.lock);
  return s.active_portal;
}

// A client of the session's for one request, handed back when dropped.
class ClientLease {
 public:
  explicit ClientLease(StalkerSession& s) : s_(s) {
    std::unique_lock guard(s_.http_lock);
    s_.http_free.wait(
        guard, [&] { return !s_.idle_clients.empty() || s_.clients_made < static_cast<size_t>(kStalkerMaxInFlight); });
    if (!s_.idle_clients.empty()) {
      client_ = std::move(s_.idle_clients.back());
      s_.idle_clients.pop_back();
    } else {
      ++s_.clients_made;
      client_ = std::make_unique<http::Client>(s_.http_options);
    }
  }
  ~ClientLease() {
    {
      std::lock_guard guard(s_.http_lock);
      s_.idle_clients.push_back(std::move(client_));
    }
    s_.http_free.notify_one();
  }
  ClientLease(const ClientLease&) = delete;
  ClientLease& operator=(const ClientLease&) = delete;
  http::Client& operator*() { return *client_; }

 private:
  StalkerSession& s_;
  std::unique_ptr<http::Client> client_;
};

bool is_busy_answer(const http::Failure& f) {
  return f.kind == http::Failure::Kind::Status && (f.status == 429 || f.status == 503);
}

}  // namespace

std::string system_timezone_name() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr) {
    std::string name = tz;
    if (name.starts_with(":")) name.erase(0, 1);
    if (!name.empty() && is_known_zone(name)) return name;
  }
  try {
    if (const auto* zone = date::current_zone(); zone != nullptr && !zone->name().empty()) {
      return std::string(zone->name());
    }
  } catch (...) {
  }
  return "UTC";
}

std::optional<std::string> normalize_portal_address(std::string_view address) {
  std::string_view t = trim(address);
  if (t.empty() || has_white_space(t)) return std::nullopt;
  std::string url(t);
  if (url.find("://") == std::string::npos) url.insert(0, "http://");
  if (size_t cut = url.find_first_of("?#"); cut != std::string::npos) url.resize(cut);
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;  // the "://" itself was cut away
  const size_t host_start = scheme + 3;
  const size_t host_end = url.find('/', host_start);
  if ((host_end == std::string::npos ? url.size() : host_end) == host_start) return std::nullopt;
  return url;
}

std::vector<std::string> portal_url_candidates(std::string_view url) {
  size_t base_end = url.size();
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    if (size_t slash = url.find('/', scheme + 3); slash != std::string_view::npos) base_end = slash;
  }
  const std::string base(url.substr(0, base_end));
  const std::string_view path = url.substr(base_end);
  if (path.ends_with("load.php") || path.ends_with("portal.php")) return {std::string(url)};
  std::vector<std::string> out;
  auto add = [&](std::string candidate) {
    for (const auto& c : out) {
      if (c == candidate) return;
    }
    out.push_back(std::move(candidate));
  };
  // The typed folder first: a portal may sit below the host's root ("http://host/iptv/c/"), and its "c" folder is
  // the set-top box's pages, beside which the requests go.
  std::string_view folder = path;
  while (folder.ends_with('/')) folder.remove_suffix(1);
  if (folder.ends_with("/c")) folder.remove_suffix(2);
  if (!folder.empty()) {
    const std::string under = base + std::string(folder);
    if (folder.ends_with("/stalker_portal")) {
      add(under + "/server/load.php");
    } else {
      add(under + "/portal.php");
      add(under + "/server/load.php");
      add(under + "/stalker_portal/server/load.php");
    }
  }
  if (path.find("/stalker_portal") != std::string_view::npos) add(base + "/stalker_portal/server/load.php");
  add(base + "/portal.php");
  add(base + "/stalker_portal/server/load.php");
  add(base + "/server/load.php");
  return out;
}

bool is_valid_mac(std::string_view mac) {
  int parts = 0;
  size_t pos = 0;
  while (true) {
    const size_t colon = mac.find(':', pos);
    const std::string_view part =
        mac.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (part.size() != 2) return false;
    for (char c : part) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex) return false;
    }
    ++parts;
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  return parts == 6;
}

Result<StalkerSessionPtr> stalker_connect(std::string_view address, std::string_view mac, const Device& device) {
  auto portal = normalize_portal_address(address);
  if (!portal) return fail(CoreError::message("That is not a portal address"));
  std::string upper_mac = ascii_upper(trim(mac));
  if (!is_valid_mac(upper_mac)) return fail(CoreError::message("The MAC address must look like 00:1A:79:12:34:56"));

  auto s = std::make_shared<StalkerSession>();
  s->portal_url = std::move(*portal);
  s->candidates = portal_url_candidates(s->portal_url);
  s->mac = std::move(upper_mac);
  const std::string_view given_id = trim(device.device_id);
  s->device_id = given_id.empty() ? ascii_upper(sha256_hex(s->mac)) : std::string(given_id);
  const std::string_view given_serial = trim(device.serial);
  s->serial = given_serial.empty() ? ascii_upper(md5_hex(s->mac).substr(0, 13)) : std::string(given_serial);
  const std::string_view given_id2 = trim(device.device_id2);
  s->device_id2 = given_id2.empty() ? s->device_id : std::string(given_id2);
  s->signature = std::string(trim(device.signature));
  s->timezone = system_timezone_name();

  http::ClientOptions options;
  options.user_agent = std::string(kMagUserAgent);
  options.limits.total = std::chrono::seconds(60);
  options.limits.connect = std::chrono::seconds(15);
  options.limits.max_body = kMaxAnswerBytes;
  options.limits.low_speed = http::list_low_speed();
  options.headers = {
      {"X-User-Agent", "Model: MAG250; Link: WiFi"},
      {"Cookie", "mac=" + replace_all_of(s->mac, ':', "%3A") +
                     "; stb_lang=en; timezone=" + replace_all_of(s->timezone, '/', "%2F")},
      {"Referer", s->portal_url},
      {"Accept", "*/*"},
  };
  s->http_options = std::move(options);
  return s;
}

namespace {

// What an address of the portal answered, for the handshake's choice of what to say.
struct PortalAnswer {
  uint16_t status = 0;  // a status that refused the request (401, 403)
  bool web_page = false;
  bool no_js = false;  // JSON, but without its "js" part
};

Result<json> portal_request(StalkerSession& session, std::string_view url, std::string_view type,
                            std::string_view action, std::optional<std::string_view> token, const PortalParams& params,
                            PortalAnswer& seen) {
  std::string target(url);
  target += target.find('?') == std::string::npos ? '?' : '&';
  auto add = [&](std::string_view key, std::string_view value, bool first) {
    if (!first) target += '&';
    target += http::percent_encode(key);
    target += '=';
    target += http::percent_encode(value);
  };
  add("type", type, true);
  add("action", action, false);
  for (const auto& [key, value] : params) add(key, value, false);
  add("JsHttpRequest", "1-xml", false);

  http::Headers extra;
  if (token && !token->empty()) extra.emplace_back("Authorization", "Bearer " + std::string(*token));

  http::HttpResult<http::Response> answer;
  int width = 0;
  {
    ClientLease client(session);
    session.requests.fetch_add(1, std::memory_order_relaxed);
    width = session.pages_in_flight.load();
    answer = (*client).get(target, extra);
  }
  if (!answer) {
    // Busy answers to requests sent at one width narrow it once, not once each.
    if (is_busy_answer(answer.error())) session.pages_in_flight.compare_exchange_strong(width, std::max(1, width / 2));
    if (answer.error().kind == http::Failure::Kind::BodyLimit) return fail(answer_too_large(kMaxAnswerBytes));
    // The portal answered: what it sent is at fault, and no other address of it would do better.
    if (answer.error().kind == http::Failure::Kind::HeadTooLarge)
      return fail(CoreError::message(
          "The portal answered, but " + answer.error().description.substr(http::kHeadTooLarge.size()) +
          " (a cookie, perhaps), far longer than any portal sends, so it could not be read."));
    if (answer.error().kind == http::Failure::Kind::Status) seen.status = answer.error().status;
    return fail(without_identity(session, http::map_fetch_error(answer.error())));
  }

  const std::string_view body = trim(answer->body);
  if (ascii_lower(body.substr(0, 20)) == "authorization failed") return fail(CoreError::login_refused());
  json doc = json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    const std::string type_header = ascii_lower(answer->header("content-type").value_or(""));
    seen.web_page = body.starts_with('<') || type_header.find("html") != std::string::npos;
    return fail(CoreError::not_playlist("not a Stalker portal"));
  }
  auto js = doc.find("js");
  if (js == doc.end()) {
    seen.no_js = true;
    return fail(CoreError::not_playlist("not a Stalker portal"));
  }
  return std::move(*js);
}

constexpr std::string_view kCheckMac =
    "Check the MAC address, or ask your provider to register this one on the portal.";

// Why one address of the portal did not let the device in, and how much that says: a path that is not there says
// the least, since the portal's own may be the next one tried.
struct Refusal {
  int weight = 0;
  CoreError error;
};

Refusal refusal_of(const CoreError& error, const PortalAnswer& seen, bool token_given) {
  if (token_given && error.kind() == CoreError::Kind::LoginRefused)
    return {4, CoreError::message("The portal gave this device a sign-in token and then refused it (it answered "
                                  "\u201cAuthorization failed.\u201d). " +
                                  std::string(kCheckMac))};
  if (error.kind() == CoreError::Kind::LoginRefused) {
    const std::string code = seen.status ? " (error " + std::to_string(seen.status) + ")" : "";
    return {3, CoreError::message("The portal refused this device" + code + ". " + std::string(kCheckMac))};
  }
  if (seen.web_page)
    return {2, CoreError::message("This address sent a web page instead of a portal's answer. Check the portal "
                                  "address: use the one your provider gave for set-top boxes.")};
  if (seen.no_js)
    return {2, CoreError::message("This address answered, but not as a Stalker portal does (its answer has no "
                                  "\u201cjs\u201d part). Check the portal address.")};
  if (error.kind() == CoreError::Kind::Network && error.detail().find("status: 404") != std::string::npos)
    return {0, error};
  return {1, error};
}

// `refused`: the token a call was refused with; when another caller has renewed it meanwhile,
// its new token is used rather than asking for one more.
Status handshake(StalkerSession& session, bool force, const std::string* refused) {
  std::lock_guard guard(session.lock);
  if (!force && session.active_portal) return {};
  if (refused && session.active_portal && session.active_portal->token != *refused) return {};
  std::vector<std::string> urls;
  if (force && session.active_portal) {
    urls.push_back(session.active_portal->url);
  } else {
    urls = session.candidates;
  }

  std::optional<Refusal> last;
  const auto note = [&](Refusal refusal) {
    if (!last || refusal.weight > last->weight) last = std::move(refusal);
  };
  for (const auto& url : urls) {
    PortalAnswer seen;
    auto hello =
        portal_request(session, url, "stb", "handshake", std::nullopt, {{"token", ""}, {"prehash", "0"}}, seen);
    if (!hello) {
      // Our own sentence about what the portal sent ends the search: the other addresses are not the portal's.
      if (hello.error().kind() == CoreError::Kind::Message) return fail(hello.error());
      note(refusal_of(hello.error(), seen, false));
      continue;
    }
    auto token = json_text_field(*hello, "token");
    if (auto why = unusable_token(*hello, token)) return fail(CoreError::message(*why));
    if (!token) {
      // A portal that knows no such device says so in place of a token.
      if (auto said = capped_text(json_text_field(*hello, "msg"), kMaxPortalReasonBytes, nullptr))
        return fail(CoreError::message("The portal said \u201c" + *said +
                                       "\u201d: this MAC address is not registered on it. " + std::string(kCheckMac)));
      note({1, CoreError::not_playlist("no token")});
      continue;
    }
    const int64_t now_s = now_ms() / 1000;
    const PortalParams profile_params = {
        {"hd", "1"},
        {"ver", std::string(kProfileVersion)},
        {"num_banks", "2"},
        {"sn", session.serial},
        {"stb_type", "MAG250"},
        {"client_type", "STB"},
        {"image_version", "218"},
        {"video_out", "hdmi"},
        {"device_id", session.device_id},
        {"device_id2", session.device_id2},
        {"signature", session.signature},
        {"auth_second_step", "1"},
        {"hw_version", "1.7-BD-00"},
        {"not_valid_token", "0"},
        {"metrics", ""},
        {"hw_version_2", ""},
        {"timestamp", std::to_string(now_s > 0 ? now_s : 0)},
        {"api_signature", "262"},
        {"prehash", ""},
    };
    PortalAnswer profile_seen;
    auto profile = portal_request(session, url, "stb", "get_profile", *token, profile_params, profile_seen);
    if (!profile) {
      if (profile.error().kind() == CoreError::Kind::Message) return fail(profile.error());
      note(refusal_of(profile.error(), profile_seen, true));
      continue;
    }
    if (json_text_field(*profile, "status") == "1" && !json_text_field(*profile, "id")) {
      return fail(CoreError::message(capped_text(json_text_field(*profile, "msg"), kMaxTitleBytes, nullptr)
                                         .value_or("This device (its MAC address) is not registered on the portal")));
    }
    if (is_portal_flag_set(*profile, "blocked")) return fail(CoreError::message("The portal has blocked this device"));
    session.active_portal = ActivePortal{url, std::move(*token)};
    return {};
  }
  if (!last || last->error.kind() == CoreError::Kind::NotPlaylist) {
    return fail(CoreError::message("No Stalker portal answers at this address"));
  }
  if (last->weight == 0 && last->error.kind() == CoreError::Kind::Network &&
      last->error.detail().find("status: 404") != std::string::npos)
    return fail(
        CoreError::message("No Stalker portal answers at this address: each of the usual paths under it "
                           "answered 404. Check the portal address your provider gave."));
  return fail(std::move(last->error));
}

}  // namespace

Status stalker_handshake(StalkerSession& session, bool force) { return handshake(session, force, nullptr); }

Result<json> stalker_request(StalkerSession& session, std::string_view url, std::string_view type,
                             std::string_view action, std::optional<std::string_view> token,
                             const PortalParams& params) {
  PortalAnswer seen;
  return portal_request(session, url, type, action, token, params, seen);
}

Result<json> stalker_call(StalkerSession& session, std::string_view type, std::string_view action,
                          const PortalParams& params) {
  KR_TRY_VOID(stalker_handshake(session, false));
  auto active = copy_active(session);
  if (!active) return fail(CoreError::login_refused());
  auto answer = stalker_request(session, active->url, type, action, active->token, params);
  if (answer || answer.error().kind() != CoreError::Kind::LoginRefused) return answer;

  KR_TRY_VOID(handshake(session, true, &active->token));
  active = copy_active(session);
  if (!active) return fail(CoreError::login_refused());
  return stalker_request(session, active->url, type, action, active->token, params);
}

}  // namespace kr
