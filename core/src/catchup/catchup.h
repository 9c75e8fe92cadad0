#pragma once

// Archive URLs for a past programme: two pure stages, the channel's template (stored at
// import) expanded here with the programme's times at play time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/channels.h"

namespace kr {

struct XtreamArchiveAccount {
  std::string server;
  std::optional<std::string> timezone;  // IANA zone name of the server
  std::string username;
  std::string password;
  std::string stream_id;
};

struct CatchupRequest {
  std::string live_url;
  std::optional<std::string> template_text;  // the channel's catchup_source
  int64_t start = 0;                         // Unix seconds
  int64_t end = 0;
  int64_t now = 0;
  int64_t offset = 0;  // seconds added to start and end (not to now)
  CatchupMode mode = CatchupMode::Default;
  std::optional<XtreamArchiveAccount> account;  // XTREAM only
};

struct DateParts {
  int64_t year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const DateParts&) const = default;
};

struct XtreamUrlParts {
  std::string username;
  std::string password;
  std::string stream_id;
  bool operator==(const XtreamUrlParts&) const = default;
};

// The URL may hold the account's password: mask it before it is shown.
Result<std::string> build_catchup_url(const CatchupRequest& request);
std::string expand_catchup_template(std::string_view template_text, int64_t start, int64_t end, int64_t now);
std::string xtream_timeshift_url(const XtreamArchiveAccount& account, int64_t start, int64_t end);
Result<std::string> flussonic_archive_url(std::string_view live_url, int64_t start, int64_t duration);

// Calendar fields in UTC; a time outside the date library's range reads as 1970-01-01 00:00:00.
DateParts utc_parts(int64_t unix_seconds);
// Calendar fields in the named zone, or in UTC when the name is blank or not a known zone.
DateParts zone_parts(int64_t unix_seconds, std::optional<std::string_view> zone);

// User name, password (percent-decoded) and stream id of a live/<user>/<password>/<id>.ts URL.
std::optional<XtreamUrlParts> xtream_parts_from_url(std::string_view url);

std::string two_digits(uint64_t n);

}  // namespace kr
