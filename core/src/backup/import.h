#pragma once
// A backup document back into the library: it replaces the playlists, profiles, lists and parental
// switches in one transaction, with new ids, and hands the opened secrets back for the credential store.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "db/database.h"
#include "db/list_caps.h"
#include "db/playlists.h"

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

// What a backup can need: the largest library's lists fit many times over, its members nest three deep
// (the document, a list, an entry) and its longest text is the sealed passwords. More is a damaged file.
inline constexpr size_t kMaxBackupBytes = size_t{128} << 20;
inline constexpr size_t kMaxBackupTextBytes = size_t{8} << 20;
inline constexpr int kMaxBackupDepth = 16;
// The most entries of each list: what a library keeps at most, so every backup the program saves restores;
// few enough that a file of the size cap made of the smallest entries still takes only a few times its size
// in memory. The older lists of the first profile's flags count with the newer ones they are restored into.
inline constexpr size_t kMaxBackupPlaylists = kMaxPlaylists;
inline constexpr size_t kMaxBackupFavourites = list_cap(CappedList::Favourites).in_library;
inline constexpr size_t kMaxBackupHistory = list_cap(CappedList::History).in_library;
inline constexpr size_t kMaxBackupWatchLater = list_cap(CappedList::WatchLater).in_library;
inline constexpr size_t kMaxBackupChannelFlags = list_cap(CappedList::ChannelFlags).in_library;
inline constexpr size_t kMaxBackupGroupFlags = list_cap(CappedList::GroupFlags).in_library;

struct BackupTree;

// A document that passed every check made before the library is touched, with its saved passwords
// opened. Made on any thread; it holds no database.
struct CheckedBackup {
  // The names of the playlists a restore brings back, in their order.
  std::vector<std::string> playlist_names;
  // Those of them that are Xtream Codes accounts: without sealed passwords, each needs its user name and
  // password typed again.
  std::vector<std::string> account_names;
  // The portals among them (each needs its MAC address typed again) and the M3U playlists whose link the
  // backup holds masked (each needs its link typed again).
  std::vector<std::string> portal_names;
  std::vector<std::string> link_names;
  bool carries_sealed_passwords = false;
  std::shared_ptr<const BackupTree> tree;
};

// The checks of a restore: the caps, the format, a document that lacks what every backup writes (its
// playlists and profiles, each entry with its key, a playlist with its type), the version, repeats, the
// number of profiles, the number of entries of each list and, with a passphrase, the saved passwords. Each
// refusal is a whole sentence. The file is read as it streams and only what the restore reads is kept; a
// check that fails stops the read (the format and the version, which are said first, are still looked for).
Result<CheckedBackup> check_backup(std::string_view document, std::optional<std::string_view> passphrase);

// Replaces the library with a checked document in one transaction; a database error rolls everything back
// (a full disk is said in a sentence of its own).
Result<ImportOutcome> import_backup(Db& db, const CheckedBackup& backup);

// check_backup, then the import: the refusals leave the library untouched.
Result<ImportOutcome> import_backup(Db& db, std::string_view document, std::optional<std::string_view> passphrase);

// The portable reference with its playlist key replaced by the new playlist id; none when it cannot be placed.
std::optional<std::string> remap_channel_ref(std::string_view ref, const std::map<int64_t, int64_t>& playlist_ids);

}  // namespace kr
