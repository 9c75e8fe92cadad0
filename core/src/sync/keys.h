#pragma once
// The keys derived from account identities (each kind's entry in providers/ writes its own) and the sealing of sync
// message bodies. Pure functions; nothing here keeps a key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/crypto.h"

namespace kr::sync {

// One playlist that takes part in sync.
struct SyncAccount {
  std::string account_id;  // 24 lower-case hexadecimal digits
  int64_t playlist_id = 0;
  Bytes account_key;  // 32 bytes
};

struct AccountKeys {
  std::string account_id;
  Bytes account_key;
};

enum class Direction { Request, Reply };

// The canonical form of a server address, so one account typed two ways is one account; none when the
// address is not an http or https address with a host and a valid port.
std::optional<std::string> normalize_server_url(std::string_view address);

// The slow step: 20,000 PBKDF2 rounds.
AccountKeys derive_account_keys(std::string_view identity);

// Over the set of accounts: the first of each account id counts, order does not.
Bytes session_key(const std::vector<SyncAccount>& accounts);

std::string message_aad(std::string_view path, std::string_view from, std::string_view to,
                        std::vector<std::string> account_ids, Direction direction);

std::string seal_message(std::span<const uint8_t> key, std::string_view plaintext, std::string_view aad);
// None for anything that does not open as UTF-8 text under this key and associated data.
std::optional<std::string> open_message(std::span<const uint8_t> key, std::string_view sealed, std::string_view aad);

// 12 random bytes as 24 lower-case hexadecimal digits.
std::string new_nonce();

}  // namespace kr::sync
