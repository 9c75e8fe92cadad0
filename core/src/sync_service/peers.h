#pragma once
// The remembered same-account devices (peers.json) and the per-peer base files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sync/messages.h"

namespace kr::sync {

struct Peer {
  std::string id;
  std::string name;
  std::string kind;
  int64_t last_sync_at = 0;
  bool same_account = false;
  bool operator==(const Peer&) const = default;
};

// The most bytes of a saved base: what one request carries at most. A larger one is not kept (an empty base
// only merges), so a device's base file never holds more.
inline constexpr size_t kMaxBaseBytes = 16'777'216;

// Any damage gives an empty list; entries of another account are dropped, and past `most` the ones synced
// least lately.
std::vector<Peer> load_peers(const std::filesystem::path& sync_folder, size_t most = SIZE_MAX);
std::string write_peers(const std::vector<Peer>& peers);
// Replaces the file through a temporary file and a rename; errors are ignored.
void save_peers_file(const std::filesystem::path& sync_folder, const std::vector<Peer>& peers);

std::string peer_base_name(std::string_view peer_id);
BaseMap load_peer_base_file(const std::filesystem::path& sync_folder, std::string_view peer_id);
// False when the base is larger than kMaxBaseBytes: the device's file is removed instead.
bool save_peer_base_file(const std::filesystem::path& sync_folder, std::string_view peer_id, const BaseMap& base);
// Removes the base files of the folder that belong to none of `peer_ids`.
void remove_other_base_files(const std::filesystem::path& sync_folder, const std::vector<std::string>& peer_ids);

// Writes `text` to `path` through "<path>.tmp" and a rename, so the file always holds a whole text.
bool write_file_replacing(const std::filesystem::path& path, std::string_view text);
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace kr::sync
