#pragma once
// The parental PIN with its recovery code, and the own PINs of single profiles: hashed, checked, and locked
// out for a growing time after repeated failures. Everything lives in the library database; no user texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/database.h"

namespace kr {

struct PinOutcome {
  enum class Kind {
    Ok,
    Wrong,   // tries_left more wrong PINs before a lockout
    Locked,  // no check before until_ms
    NotSet,  // there is no PIN to check against
    // The stored PIN could not be read. A guard must not take this for "no PIN".
    Unreadable,
  };
  Kind kind = Kind::NotSet;
  int64_t tries_left = 0;
  int64_t until_ms = 0;
  bool operator==(const PinOutcome&) const = default;

  static PinOutcome ok() { return {Kind::Ok}; }
  static PinOutcome wrong(int64_t left) { return {Kind::Wrong, left, 0}; }
  static PinOutcome locked(int64_t until) { return {Kind::Locked, 0, until}; }
  static PinOutcome not_set() { return {Kind::NotSet}; }
  static PinOutcome unreadable() { return {Kind::Unreadable}; }
};

inline constexpr uint32_t kPinHashRounds = 20000;
inline constexpr int64_t kPinTriesBeforeLock = 5;
inline constexpr int64_t kPinFirstLockMs = 1875;
inline constexpr int64_t kPinLongestLockMs = 900000;
inline constexpr std::string_view kRecoveryAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// PBKDF2-HMAC-SHA1 of the secret's bytes under the salt's hexadecimal pairs (pairs that do not read are
// skipped), 32 bytes as 64 lower-case hexadecimal characters.
std::string hash_pin(std::string_view secret, std::string_view salt);
// 32 lower-case hexadecimal characters of 16 fresh random bytes.
std::string new_pin_salt();
// Ten characters of the alphabet as "XXXXX-XXXXX".
std::string make_recovery_code();
// Upper-cased, letters and digits only, in groups of five joined by "-".
std::string normalise_recovery_code(std::string_view typed);
// A stored counter: a signed decimal; missing, unreadable or malformed gives 0.
int64_t read_counter_setting(Db& db, std::string_view key);

// Makes (or replaces) the parental PIN, restarts its counters and gives the new recovery code. Failed writes
// are ignored.
std::string set_parental_pin(Db& db, std::string_view pin);
PinOutcome verify_parental_pin(Db& db, std::string_view pin, int64_t now);
bool verify_recovery_code(Db& db, std::string_view typed);
// The new recovery code, or none (nothing written) when the typed code does not match.
std::optional<std::string> reset_pin_with_recovery_code(Db& db, std::string_view typed, std::string_view new_pin);
// Removes the PIN, its salt, its counters and `protect_settings`; every lock stays.
void clear_parental_pin(Db& db);
// True when `pin_hash` is present; a read error is an error, not "no PIN".
Result<bool> parental_pin_exists(Db& db);

// With a PIN: a fresh salt and its hash in the profile's `pin_hash`; without: NULL. Either way the profile's
// counters go.
void store_profile_pin(Db& db, int64_t profile_id, const std::optional<std::string>& pin);
// The profile's own PIN, or the parental PIN, opens it; its counters are its own.
PinOutcome verify_profile_pin(Db& db, int64_t profile_id, std::string_view pin, int64_t now);

// Counts one try under the two keys and gives its outcome.
PinOutcome record_pin_attempt(Db& db, bool success, int64_t now, std::string_view attempts_key,
                              std::string_view locked_until_key);

std::string profile_attempts_key(int64_t profile_id);
std::string profile_locked_until_key(int64_t profile_id);

}  // namespace kr
