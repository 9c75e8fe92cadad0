#include "m3u/key_counter.h"

#include <functional>

namespace kr {

namespace {

uint64_t digest_of(std::string_view key) {
  const uint64_t h = std::hash<std::string_view>{}(key);
  return h == 0 ? 1 : h;
}

}  // namespace

// The shard takes the digest's top bits; the slot its others.
size_t KeyCounter::slot_of(uint64_t digest, size_t cells) {
  return static_cast<size_t>((static_cast<unsigned __int128>(digest << kShardBits) * cells) >> 64);
}

bool KeyCounter::Shard::insert(uint64_t digest) {
  for (size_t i = slot_of(digest, cells.size());; i = i + 1 == cells.size() ? 0 : i + 1) {
    if (cells[i] == digest) return false;
    if (cells[i] == 0) {
      cells[i] = digest;
      ++used;
      return true;
    }
  }
}

void KeyCounter::Shard::grow() {
  // Steps of half again, not doubling, keep the table near its fill as the playlist grows.
  std::vector<uint64_t> old(cells.empty() ? 16 : cells.size() + cells.size() / 2, 0);
  old.swap(cells);
  used = 0;
  for (uint64_t d : old) {
    if (d != 0) insert(d);
  }
}

size_t KeyCounter::size() const {
  size_t n = 0;
  for (const Shard& s : shards_) n += s.used;
  return n;
}

uint32_t KeyCounter::add(std::string_view key) {
  const uint64_t digest = digest_of(key);
  Shard& shard = shards_[digest >> (64 - kShardBits)];
  if ((shard.used + 1) * 8 > shard.cells.size() * 7) shard.grow();
  if (shard.insert(digest)) return 1;
  return ++repeats_.try_emplace(digest, 1).first->second;
}

}  // namespace kr
