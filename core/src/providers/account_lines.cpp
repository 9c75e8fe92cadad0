#include "providers/account_lines.h"

#include <ctime>
#include <string_view>

#include "base/text.h"
#include "http/http.h"

namespace kr {

std::optional<std::string> account_date_text(int64_t unix_seconds) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  if (static_cast<int64_t>(t) != unix_seconds) return std::nullopt;
  std::tm local{};
  if (!localtime_r(&t, &local) || local.tm_mon < 0 || local.tm_mon > 11) return std::nullopt;
  return std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon] + " " + std::to_string(local.tm_year + 1900LL);
}

std::string account_check_line(const AccountCheck& account) {
  const auto client = xtream::new_xtream_client(account.server, account.username, account.password);
  return http::mask_credentials(xtream_account_line(xtream::xtream_login(client)));
}

std::string xtream_account_line(const Result<xtream::XtreamAccount>& account) {
  if (!account) {
    if (account.error().kind() == CoreError::Kind::LoginRefused)
      return "The provider refused the username or password.";
    return "Could not reach the provider (" + display_core_error(account.error()) + ").";
  }
  std::string line = account->status.value_or("Active") + " · ";
  const std::optional<std::string> date = account->exp_date ? account_date_text(*account->exp_date) : std::nullopt;
  line += date ? "expires " + *date : std::string("never expires");
  if (account->max_connections) {
    const int32_t max = *account->max_connections;
    const std::string plural = max == 1 ? "" : "s";
    if (account->active_cons) {
      line += " · " + std::to_string(*account->active_cons) + " of " + std::to_string(max) + " connection" + plural +
              " in use";
    } else {
      line += " · " + std::to_string(max) + " connection" + plural + " allowed";
    }
  }
  return line;
}

std::string stalker_account_line(const Result<StalkerAccountInfo>& info) {
  if (!info) {
    if (info.error().kind() == CoreError::Kind::Message) return info.error().detail() + ".";
    return "Could not reach the portal (" + display_core_error(info.error()) + ").";
  }
  const std::optional<std::string> date = info->expires ? account_date_text(*info->expires) : std::nullopt;
  // Portals often give their status as a bare code ("1"), which means nothing to a person: it is read as none.
  const std::string_view status = info->status ? trim(*info->status) : std::string_view();
  const bool words = !status.empty() && !is_ascii_digits(status);
  return (words ? std::string(status) : std::string("Active")) + " · " +
         (date ? "expires " + *date : std::string("no end date given"));
}

}  // namespace kr
