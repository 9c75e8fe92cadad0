#pragma once

// The one-line answers of an account's and a portal's check, as sign-in and the playlist editor show them.

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "stalker/channels.h"
#include "xtream/client.h"

namespace kr {

// An account the playlist editor checks: its panel's address and sign-in.
struct AccountCheck {
  std::string server;
  std::string username;
  std::string password;
};
// Worker thread: the editor's line on the account, its credentials masked.
std::string account_check_line(const AccountCheck& account);

std::string xtream_account_line(const Result<xtream::XtreamAccount>& account);
std::string stalker_account_line(const Result<StalkerAccountInfo>& info);
// "5 March 2026" in the local time zone; none when the instant cannot be represented.
std::optional<std::string> account_date_text(int64_t unix_seconds);

}  // namespace kr
