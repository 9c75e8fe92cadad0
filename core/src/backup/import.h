#pragma once
// A backup document back into the library: it replaces the playlists, profiles, lists and parental
// switches in one transaction, with new ids, and hands the opened secrets back for the credential store.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace kr {

struct ImportOutcome {
  // One entry per inserted playlist, in insertion order: the new id and its secret (an account password or
  // a portal's device record as JSON).
  std::vector<std::pair<int64_t, std::optional<std::string>>> playlist_secrets;
  bool has_saved_passwords = false;
  // The ids the library's playlists had before: new ids start again at 1, so the credential store's entries
  // under these ids belong to playlists that are gone.
  std::vector<int64_t> replaced_playlist_ids;
};

// The refusals are whole sentences and leave the library untouched; a database error rolls everything back.
Result<ImportOutcome> import_backup(Db& db, std::string_view document, std::optional<std::string_view> passphrase);

// The portable reference with its playlist key replaced by the new playlist id; none when it cannot be placed.
std::optional<std::string> remap_channel_ref(std::string_view ref, const std::map<int64_t, int64_t>& playlist_ids);

}  // namespace kr
