/*
 * Reads and writes the small files of the sync folder: the peer list, one base per peer, and
 * whatever text other code saves through the same two helpers. Reads turn a missing or damaged
 * file into an empty result, so callers start afresh instead of failing. Writes go to a temporary
 * file that is renamed over the target. Base files are found again purely by name, so saving,
 * loading and clearing up all go through peer_base_name.
 */
#include "sync_service/peers.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

#include "base/text.h"
#include "crypto/crypto.h"
#include "sync/json_reader.h"

namespace kr::sync {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // Only a read error counts as failure. Copying an empty file sets the fail state of `out`, not
  // of `in`, so it gives an empty string and not nullopt.
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

bool write_file_replacing(const std::filesystem::path& path, std::string_view text) {
  // A name of its own per write, so two saves at once never share a temporary file.
  static std::atomic<uint64_t> counter{0};
  std::filesystem::path tmp = path;
  tmp += ".tmp" + std::to_string(++counter);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed by hand before the check, because the last buffered bytes are written only now and a
    // full disk may show up here.
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

std::vector<Peer> load_peers(const std::filesystem::path& sync_folder, size_t most) {
  const auto text = read_whole_file(sync_folder / "peers.json");
  if (!text || !is_valid_utf8(*text)) return {};
  auto read = read_message<std::vector<Peer>>(*text, [](const JsonNode& n, std::vector<Peer>& out, JsonError& e) {
    if (n.type != JsonNode::Type::Array) return json_type_error(n, "a sequence", e);
    for (const JsonNode& item : n.items) {
      if (item.type != JsonNode::Type::Object) return json_type_error(item, "struct Peer", e);
      RecordReader r(item, "Peer", {"id", "name", "kind", "lastSyncAt", "sameAccount"}, e);
      Peer p;
      // The numbers index the name list above. Each require runs before its field is dereferenced,
      // and the short-circuit keeps that order.
      if (!r.ok() || !r.require(0) || !r.require(1) || !r.require(2) || !read_string(*r.field(0), p.id, e) ||
          !read_string(*r.field(1), p.name, e) || !read_string(*r.field(2), p.kind, e))
        return false;
      // The last two fields may be absent and then keep the defaults of Peer. An entry without
      // sameAccount therefore counts as false and is dropped below.
      if (r.field(3) && !read_i64(*r.field(3), p.last_sync_at, e)) return false;
      if (const JsonNode* same = r.field(4)) {
        if (same->type != JsonNode::Type::Bool) return json_type_error(*same, "a boolean", e);
        p.same_account = same->b;
      }
      out.push_back(std::move(p));
    }
    return true;
  });
  if (!read) return {};
  std::vector<Peer> kept;
  for (Peer& p : *read)
    if (p.same_account) kept.push_back(std::move(p));
  // The file's order is kept unless the list must be cut. With `most` at 2 and sync times 5, 9 and
  // 7, the entries of 9 and 7 remain, in that order.
  if (kept.size() > most) {
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Peer& a, const Peer& b) { return a.last_sync_at > b.last_sync_at; });
    kept.resize(most);
  }
  return kept;
}

// The keys written here must match the names load_peers asks for.
std::string write_peers(const std::vector<Peer>& peers) {
  std::string out = "[";
  for (size_t i = 0; i < peers.size(); ++i) {
    const Peer& p = peers[i];
    if (i) out.push_back(',');
    out.append("{\"id\":");
    append_json_string(out, p.id);
    out.append(",\"name\":");
    append_json_string(out, p.name);
    out.append(",\"kind\":");
    append_json_string(out, p.kind);
    out.append(",\"lastSyncAt\":").append(std::to_string(p.last_sync_at));
    out.append(",\"sameAccount\":").append(p.same_account ? "true" : "false").append("}");
  }
  out.push_back(']');
  return out;
}

void save_peers_file(const std::filesystem::path& sync_folder, const std::vector<Peer>& peers) {
  (void)write_file_replacing(sync_folder / "peers.json", write_peers(peers));
}

std::string peer_base_name(std::string_view peer_id) {
  std::string kept;
  // An id of 41 letters gets the digest although each letter is allowed, since only 40 are kept.
  // The id "ab-c" becomes "base-abc-", 16 hex digits and ".json", while "abc" is plain
  // "base-abc.json".
  bool other = peer_id.size() > 40;
  for (char c : peer_id) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      other = true;
      continue;
    }
    if (kept.size() < 40) kept.push_back(c);
  }
  // Ids that would lose characters get a digest of the whole id, so two peers never share a file.
  if (other) kept += "-" + sha256_hex(peer_id).substr(0, 16);
  return "base-" + kept + ".json";
}

BaseMap load_peer_base_file(const std::filesystem::path& sync_folder, std::string_view peer_id) {
  const auto text = read_whole_file(sync_folder / peer_base_name(peer_id));
  if (!text) return {};
  auto base = read_base(*text);
  return base ? std::move(*base) : BaseMap{};
}

bool save_peer_base_file(const std::filesystem::path& sync_folder, std::string_view peer_id, const BaseMap& base) {
  const std::string text = write_base(base);
  if (text.size() > kMaxBaseBytes) {
    std::error_code ec;
    // The earlier base goes as well, so the next load finds an empty one and not an outdated one.
    std::filesystem::remove(sync_folder / peer_base_name(peer_id), ec);
    return false;
  }
  (void)write_file_replacing(sync_folder / peer_base_name(peer_id), text);
  return true;
}

void remove_other_base_files(const std::filesystem::path& sync_folder, const std::vector<std::string>& peer_ids) {
  std::set<std::string> kept;
  for (const std::string& id : peer_ids) kept.insert(peer_base_name(id));
  std::error_code ec;
  // Paths are collected first and removed after the walk, since it is unspecified whether a
  // directory iterator notices changes made while it runs.
  std::vector<std::filesystem::path> gone;
  for (auto it = std::filesystem::directory_iterator(sync_folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Both ends of the name are checked, which leaves peers.json and temporary files such as
    // "base-abc.json.tmp3" alone.
    if (name.starts_with("base-") && name.ends_with(".json") && !kept.contains(name)) gone.push_back(it->path());
  }
  for (const auto& path : gone) std::filesystem::remove(path, ec);
}

}  // namespace kr::sync
