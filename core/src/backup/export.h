#pragma once
// The backup document of a library: playlists, guide addresses, profiles and their lists, the parental
// switches, with credentials masked in every address and the secrets sealed under a passphrase.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/database.h"

namespace kr {

// A playlist's saved secret: an account password, or a portal's device record as JSON.
using PasswordLookup = std::function<std::optional<std::string>(int64_t playlist_id)>;

struct BackupDocument {
  std::string text;             // one compact JSON text
  bool secrets_sealed = false;  // something was sealed under the passphrase
};

// The document, or the first database error. Changes nothing. An empty passphrase is none.
Result<BackupDocument> export_backup(Db& db, const PasswordLookup& passwords,
                                     std::optional<std::string_view> passphrase, std::string_view app_version);

// Query values of credential-like names, the two segments after live/movie/series/timeshift, and user
// information become "***".
std::string redact_credentials(std::string_view text);
// An address whose credentials a backup masked as "***": it cannot be fetched until it is typed again.
bool is_masked_address(std::string_view address);
// The stored reference with its playlist id replaced by the playlist's key; none when it cannot be placed.
std::optional<std::string> to_portable_ref(std::string_view ref, const std::map<int64_t, int64_t>& playlist_keys);

}  // namespace kr
