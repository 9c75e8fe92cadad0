#include "m3u/key_counter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

namespace kr {

namespace {

uint64_t digest_of(std::string_view key) {
  const uint64_t h = std::hash<std::string_view>{}(key);
  return h == 0 ? 1 : h;
}

}  // namespace

// The digests that left memory: sorted in a temporary file, with the first digest of each block and a
// Bloom filter kept in memory, so that a new key (nearly every key) is told new without reading the file.
class KeyCounter::Spill {
 public:
  static std::unique_ptr<Spill> create() {
    File file(std::tmpfile());
    if (!file) return nullptr;
    auto spill = std::unique_ptr<Spill>(new Spill);
    spill->file_ = std::move(file);
    return spill;
  }

  size_t size() const { return count_; }

  bool contains(uint64_t digest) {
    if (count_ == 0 || !maybe(digest)) return false;
    const auto after = std::upper_bound(firsts_.begin(), firsts_.end(), digest);
    if (after == firsts_.begin()) return false;
    const size_t block = static_cast<size_t>(after - firsts_.begin()) - 1;
    const size_t n = std::min(kBlock, count_ - block * kBlock);
    std::array<uint64_t, kBlock> cells;
    // A block that cannot be read counts the key as seen: it then gets a key of its own rather than
    // replacing the row of the key it might repeat.
    if (std::fseek(file_.get(), static_cast<long>(block * kBlock * sizeof(uint64_t)), SEEK_SET) != 0 ||
        std::fread(cells.data(), sizeof(uint64_t), n, file_.get()) != n)
      return true;
    return std::binary_search(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(n), digest);
  }

  // Merges sorted digests that are not in the file yet into a new file; on failure the old one stays.
  bool merge(const std::vector<uint64_t>& added) {
    File out(std::tmpfile());
    if (!out) return false;
    const size_t total = count_ + added.size();
    std::vector<uint64_t> firsts;
    firsts.reserve((total + kBlock - 1) / kBlock);
    std::vector<uint64_t> bloom(std::max<size_t>(1, (total * kBloomBitsPerKey + 63) / 64), 0);
    const size_t bloom_bits = bloom.size() * 64;
    std::vector<uint64_t> old(kChunk), pending;
    pending.reserve(kChunk);
    size_t old_at = 0, old_size = 0, old_read = 0, added_at = 0, written = 0;
    if (count_ > 0) std::rewind(file_.get());
    const auto flush = [&] {
      const bool ok = std::fwrite(pending.data(), sizeof(uint64_t), pending.size(), out.get()) == pending.size();
      pending.clear();
      return ok;
    };
    for (;;) {
      if (old_at == old_size && old_read < count_) {
        old_size = std::fread(old.data(), sizeof(uint64_t), std::min(kChunk, count_ - old_read), file_.get());
        if (old_size == 0) return false;
        old_read += old_size;
        old_at = 0;
      }
      const bool have_old = old_at < old_size, have_added = added_at < added.size();
      if (!have_old && !have_added) break;
      const uint64_t d = have_old && (!have_added || old[old_at] < added[added_at]) ? old[old_at++] : added[added_at++];
      if (written % kBlock == 0) firsts.push_back(d);
      for_each_probe(d, bloom_bits, [&](size_t bit) { bloom[bit / 64] |= uint64_t{1} << (bit % 64); });
      pending.push_back(d);
      ++written;
      if (pending.size() == kChunk && !flush()) return false;
    }
    if (!flush() || std::fflush(out.get()) != 0) return false;
    file_ = std::move(out);
    count_ = total;
    firsts_ = std::move(firsts);
    bloom_ = std::move(bloom);
    return true;
  }

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  using File = std::unique_ptr<std::FILE, Close>;
  static constexpr size_t kBlock = 512;  // 4 KiB a lookup
  static constexpr size_t kChunk = 8192;
  // About one new key in 120 reads a block.
  static constexpr size_t kBloomBitsPerKey = 10;
  static constexpr int kProbes = 7;

  Spill() = default;

  template <class F>
  static void for_each_probe(uint64_t digest, size_t bits, F&& f) {
    uint64_t h = digest;
    const uint64_t step = (digest >> 29 | digest << 35) | 1;
    for (int i = 0; i < kProbes; ++i, h += step) f(static_cast<size_t>(h % bits));
  }
  bool maybe(uint64_t digest) const {
    bool all = true;
    for_each_probe(digest, bloom_.size() * 64,
                   [&](size_t bit) { all = all && (bloom_[bit / 64] >> (bit % 64) & 1) != 0; });
    return all;
  }

  File file_;
  size_t count_ = 0;
  std::vector<uint64_t> firsts_;  // of each block of kBlock digests
  std::vector<uint64_t> bloom_;
};

KeyCounter::KeyCounter() = default;
KeyCounter::~KeyCounter() = default;
KeyCounter::KeyCounter(KeyCounter&&) noexcept = default;
KeyCounter& KeyCounter::operator=(KeyCounter&&) noexcept = default;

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

bool KeyCounter::Shard::contains(uint64_t digest) const {
  if (cells.empty()) return false;
  for (size_t i = slot_of(digest, cells.size());; i = i + 1 == cells.size() ? 0 : i + 1) {
    if (cells[i] == digest) return true;
    if (cells[i] == 0) return false;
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

size_t KeyCounter::size() const { return in_memory_ + spilled(); }

size_t KeyCounter::spilled() const { return spill_ ? spill_->size() : 0; }

void KeyCounter::spill() {
  if (!spill_) spill_ = Spill::create();
  std::vector<uint64_t> digests;
  if (spill_) {
    digests.reserve(in_memory_);
    for (const Shard& s : shards_) {
      for (uint64_t d : s.cells) {
        if (d != 0) digests.push_back(d);
      }
    }
    std::sort(digests.begin(), digests.end());
  }
  // Without a file the digests stay in memory, as they would without a bound.
  if (!spill_ || !spill_->merge(digests)) {
    spill_after_ = 0;
    return;
  }
  for (Shard& s : shards_) s = Shard{};
  in_memory_ = 0;
}

uint32_t KeyCounter::add(std::string_view key) {
  const uint64_t digest = digest_of(key);
  Shard& shard = shards_[digest >> (64 - kShardBits)];
  const bool spilled = spill_ && spill_->size() > 0 && !shard.contains(digest) && spill_->contains(digest);
  if (!spilled) {
    if ((shard.used + 1) * 8 > shard.cells.size() * 7) shard.grow();
    if (shard.insert(digest)) {
      if (++in_memory_ >= spill_after_ && spill_after_ != 0) spill();
      return 1;
    }
  }
  return ++repeats_.try_emplace(digest, 1).first->second;
}

}  // namespace kr
