#pragma once

// One connected middleware portal, reached as a MAG250 set-top box would reach it: the request
// URL that answers is found among the candidates, the handshake gives a token, get_profile
// registers the box, and every later call carries the token, renewed once when refused.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "http/http.h"
#include "stalker/device.h"

namespace kr {

using PortalParams = std::vector<std::pair<std::string, std::string>>;

// The request URL that answered the handshake and the token it gave.
struct ActivePortal {
  std::string url;
  std::string token;
};

// A portal's token goes into the head of every later request: real ones are some dozens of characters.
inline constexpr size_t kMaxPortalTokenBytes = 4096;

// Requests one session keeps in flight to its portal at most.
inline constexpr int kStalkerMaxInFlight = 4;

// Nothing here changes after stalker_connect but `active_portal`, the clients and `pages_in_flight`. Shared between
// threads through StalkerSessionPtr.
struct StalkerSession {
  std::string portal_url;               // tidied address; the Referer and the base of relative images
  std::vector<std::string> candidates;  // request URLs to try, in order
  std::string mac;                      // upper case
  std::string serial;
  std::string device_id;
  std::string device_id2;
  std::string signature;
  std::string timezone;  // IANA name of the system's zone, "UTC" when unknown

  // HTTP clients, one per request in flight, made as they are first needed and kept for their
  // connections; never more than kStalkerMaxInFlight.
  http::ClientOptions http_options;
  std::mutex http_lock;
  std::condition_variable http_free;
  std::vector<std::unique_ptr<http::Client>> idle_clients;
  size_t clients_made = 0;

  // Pages a listing asks for side by side; halved (down to one) each time the portal answers busy.
  std::atomic<int> pages_in_flight{kStalkerMaxInFlight};

  // Held for a whole handshake so that concurrent callers wait for one instead of starting their own.
  std::mutex lock;
  std::optional<ActivePortal> active_portal;

  // HTTP exchanges made so far (for figures).
  std::atomic<uint64_t> requests{0};
};

using StalkerSessionPtr = std::shared_ptr<StalkerSession>;

inline constexpr std::string_view kMagUserAgent =
    "Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 (KHTML, like Gecko) MAG200 stbapp ver: 2 rev: 250 "
    "Safari/533.3";

// Checks and tidies the input and builds the session; makes no request.
Result<StalkerSessionPtr> stalker_connect(std::string_view address, std::string_view mac, const Device& device);

// One portal call with the session's token; the result is the `js` member of the answer.
Result<nlohmann::json> stalker_call(StalkerSession& session, std::string_view type, std::string_view action,
                                    const PortalParams& params = {});

// Ensures `active_portal` holds a working URL and token; `force` asks for a fresh token.
Status stalker_handshake(StalkerSession& session, bool force);

// The single HTTP exchange under stalker_call and stalker_handshake.
Result<nlohmann::json> stalker_request(StalkerSession& session, std::string_view url, std::string_view type,
                                       std::string_view action, std::optional<std::string_view> token,
                                       const PortalParams& params);

// Trimmed, without blanks, "http://" added when there is no scheme, query and fragment cut;
// none when empty, holding a blank, or without a host.
std::optional<std::string> normalize_portal_address(std::string_view address);

// The request URLs to try for a tidied portal address, in order.
std::vector<std::string> portal_url_candidates(std::string_view url);

// Six colon-separated pairs of hexadecimal digits; no trimming.
bool is_valid_mac(std::string_view mac);

// The system's IANA zone name ("TZ" when it names a zone, else the system's own), or "UTC".
std::string system_timezone_name();

}  // namespace kr
