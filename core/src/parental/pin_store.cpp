#include "parental/pin_store.h"

#include <algorithm>

#include "base/text.h"
#include "crypto/crypto.h"
#include "db/settings.h"
#include "db/settings_table.h"
#include "profile/profile.h"

namespace kr {
namespace {

constexpr std::string_view kPinHash = "pin_hash";
constexpr std::string_view kPinSalt = "pin_salt";
constexpr std::string_view kFailedAttempts = "failed_pin_attempts";
constexpr std::string_view kLockedUntil = "pin_locked_until_ms";

// Writes are best effort throughout: a failed one leaves the old value, which the next read shows.
void put(Db& db, std::string_view key, std::optional<std::string> value) { (void)set_setting(db, key, value); }

std::string_view before_colon(std::string_view s) { return s.substr(0, s.find(':')); }

struct ParentalRecord {
  std::string hash;  // the whole `pin_hash` value
  std::string salt;
};

// None for "no PIN"; an error when either value cannot be read or the salt is missing beside a hash.
Result<std::optional<ParentalRecord>> read_parental(Db& db) {
  KR_TRY_ASSIGN(auto hash, get_setting(db, kPinHash));
  if (!hash) return std::optional<ParentalRecord>{};
  KR_TRY_ASSIGN(auto salt, get_setting(db, kPinSalt));
  if (!salt) return fail(CoreError::database("the PIN's salt is missing"));
  return std::optional<ParentalRecord>(ParentalRecord{std::move(*hash), std::move(*salt)});
}

bool same_text(std::string_view a, std::string_view b) { return constant_time_equal(as_bytes(a), as_bytes(b)); }

}  // namespace

std::string hash_pin(std::string_view secret, std::string_view salt) {
  Bytes salt_bytes;
  for (size_t i = 0; i + 1 < salt.size(); i += 2) {
    const int hi = hex_digit_value(salt[i]);
    const int lo = hex_digit_value(salt[i + 1]);
    if (hi >= 0 && lo >= 0) salt_bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return hex_encode(pbkdf2_sha1(as_bytes(secret), salt_bytes, kPinHashRounds, 32));
}

std::string new_pin_salt() { return hex_encode(system_random_bytes(16)); }

std::string make_recovery_code() {
  const Bytes random = system_random_bytes(10);
  std::string code;
  for (size_t i = 0; i < random.size(); ++i) {
    if (i == 5) code.push_back('-');
    code.push_back(kRecoveryAlphabet[random[i] & 31]);
  }
  return code;
}

std::string normalise_recovery_code(std::string_view typed) {
  const std::string upper = to_upper(typed);
  std::string out;
  size_t in_group = 0;
  size_t pos = 0;
  while (pos < upper.size()) {
    const char32_t c = next_code_point(upper, pos);
    if (!is_alphanumeric(c)) continue;
    if (in_group == 5) {
      out.push_back('-');
      in_group = 0;
    }
    append_utf8(out, c);
    ++in_group;
  }
  return out;
}

int64_t read_counter_setting(Db& db, std::string_view key) {
  auto stored = get_setting(db, key);
  if (!stored || !*stored) return 0;
  return parse_decimal_i64(**stored).value_or(0);
}

std::string set_parental_pin(Db& db, std::string_view pin) {
  const std::string salt = new_pin_salt();
  const std::string code = make_recovery_code();
  put(db, kPinSalt, salt);
  put(db, kPinHash, hash_pin(pin, salt) + ":" + hash_pin(code, salt));
  put(db, kFailedAttempts, std::nullopt);
  put(db, kLockedUntil, std::nullopt);
  return code;
}

PinOutcome record_pin_attempt(Db& db, bool success, int64_t now, std::string_view attempts_key,
                              std::string_view locked_until_key) {
  if (success) {
    put(db, attempts_key, std::nullopt);
    put(db, locked_until_key, std::nullopt);
    return PinOutcome::ok();
  }
  const int64_t previous = read_counter_setting(db, attempts_key);
  const int64_t n = previous == INT64_MAX ? previous : previous + 1;
  put(db, attempts_key, std::to_string(n));
  if (n < kPinTriesBeforeLock) return PinOutcome::wrong(kPinTriesBeforeLock - n);
  const int shift = static_cast<int>(std::clamp<int64_t>(previous, 0, 9));
  const int64_t lock = std::min(kPinFirstLockMs << shift, kPinLongestLockMs);
  const int64_t until = now > INT64_MAX - lock ? INT64_MAX : now + lock;
  put(db, locked_until_key, std::to_string(until));
  return PinOutcome::locked(until);
}

PinOutcome verify_parental_pin(Db& db, std::string_view pin, int64_t now) {
  auto record = read_parental(db);
  if (!record) return PinOutcome::unreadable();
  if (!*record) return PinOutcome::not_set();
  const int64_t locked_until = read_counter_setting(db, kLockedUntil);
  if (locked_until > now) return PinOutcome::locked(locked_until);
  const bool match = same_text(hash_pin(pin, (*record)->salt), before_colon((*record)->hash));
  return record_pin_attempt(db, match, now, kFailedAttempts, kLockedUntil);
}

bool verify_recovery_code(Db& db, std::string_view typed) {
  auto record = read_parental(db);
  if (!record || !*record) return false;
  const std::string_view hash = (*record)->hash;
  const size_t colon = hash.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view recovery = before_colon(hash.substr(colon + 1));
  return same_text(hash_pin(normalise_recovery_code(typed), (*record)->salt), recovery);
}

std::optional<std::string> reset_pin_with_recovery_code(Db& db, std::string_view typed, std::string_view new_pin) {
  if (!verify_recovery_code(db, typed)) return std::nullopt;
  return set_parental_pin(db, new_pin);
}

void clear_parental_pin(Db& db) {
  for (std::string_view key : {kPinHash, kPinSalt, kFailedAttempts, kLockedUntil, setting::kProtectSettings.name})
    put(db, key, std::nullopt);
}

Result<bool> parental_pin_exists(Db& db) {
  KR_TRY_ASSIGN(auto hash, get_setting(db, kPinHash));
  return hash.has_value();
}

std::string profile_attempts_key(int64_t profile_id) { return "profile." + std::to_string(profile_id) + ".attempts"; }
std::string profile_locked_until_key(int64_t profile_id) {
  return "profile." + std::to_string(profile_id) + ".locked_until";
}

void store_profile_pin(Db& db, int64_t profile_id, const std::optional<std::string>& pin) {
  std::optional<std::string> value;
  if (pin) {
    const std::string salt = new_pin_salt();
    value = salt + ":" + hash_pin(*pin, salt);
  }
  (void)set_profile_pin_hash(db, profile_id, value);
  put(db, profile_attempts_key(profile_id), std::nullopt);
  put(db, profile_locked_until_key(profile_id), std::nullopt);
}

PinOutcome verify_profile_pin(Db& db, int64_t profile_id, std::string_view pin, int64_t now) {
  auto stored = get_profile_pin_hash(db, profile_id);
  if (!stored) return PinOutcome::unreadable();
  if (!*stored) return PinOutcome::not_set();
  const std::string attempts = profile_attempts_key(profile_id);
  const std::string locked_key = profile_locked_until_key(profile_id);
  const int64_t locked_until = read_counter_setting(db, locked_key);
  if (locked_until > now) return PinOutcome::locked(locked_until);
  bool match = false;
  const std::string_view own = **stored;
  if (const size_t colon = own.find(':'); colon != std::string_view::npos)
    match = same_text(hash_pin(pin, own.substr(0, colon)), own.substr(colon + 1));
  if (!match) {
    // The parental PIN opens every profile.
    if (auto record = read_parental(db); record && *record)
      match = same_text(hash_pin(pin, (*record)->salt), before_colon((*record)->hash));
  }
  return record_pin_attempt(db, match, now, attempts, locked_key);
}

}  // namespace kr
