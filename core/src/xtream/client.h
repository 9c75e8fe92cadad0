#pragma once

// The client of an Xtream Codes panel's player_api.php and its account check.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "http/http.h"
#include "xtream/json_read.h"

namespace kr::xtream {

inline constexpr uint64_t kMaxAnswerBytes = uint64_t{1} << 30;

struct XtreamClient {
  std::shared_ptr<http::Client> agent;  // shared by copies of the client
  std::string server;                   // normalised, ends with exactly one "/"
  std::string username;
  std::string password;
};

struct XtreamAccount {
  std::optional<std::string> status;
  std::optional<int64_t> exp_date;  // seconds since 1970
  std::optional<int32_t> max_connections;
  std::optional<int32_t> active_cons;
  std::optional<std::string> timezone;
  bool operator==(const XtreamAccount&) const = default;
};

using Extra = std::pair<std::string, std::string>;

XtreamClient new_xtream_client(std::string_view server, std::string_view username, std::string_view password);
std::string normalize_xtream_server(std::string_view text);

// The player_api.php URL of a request, credentials percent-encoded. Never show it unmasked.
std::string xtream_request_url(const XtreamClient& client, const std::optional<std::string>& action,
                               const std::optional<Extra>& extra);

Result<Json> xtream_request(const XtreamClient& client, const std::optional<std::string>& action,
                            const std::optional<Extra>& extra = std::nullopt);

// A list action read element by element (see parse_json_elements); an answer that is
// valid JSON but not an array gives no elements and no error. The body is parsed as it
// arrives, never held whole. `on_size_hint`, when given, learns a guess of the number of
// elements (from the announced length, once a quarter of it has arrived), so that the caller
// can reserve its rows once.
Status xtream_request_elements(const XtreamClient& client, const std::string& action,
                               std::span<const std::string_view> keys, const std::function<void(Json&&)>& on_element,
                               const std::function<void(size_t)>& on_size_hint = {});

Result<XtreamAccount> xtream_login(const XtreamClient& client);
XtreamAccount read_xtream_account(const Json& answer);  // after the user_info checks of xtream_login

}  // namespace kr::xtream
