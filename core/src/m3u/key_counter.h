#pragma once

// Counts the occurrences of the keys of one playlist in a few bytes a key: a playlist of a
// million entries would otherwise hold every key's text until its import ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kr {

class KeyCounter {
 public:
  KeyCounter();
  ~KeyCounter();
  KeyCounter(KeyCounter&&) noexcept;
  KeyCounter& operator=(KeyCounter&&) noexcept;

  // 1 the first time a key is added, then 2, 3 and so on.
  //
  // Keys are told apart by a 64-bit digest of their text, so two different keys are taken for
  // one in fewer than one playlist of a million entries in 10^7; the second then gets a "#2" key of its
  // own, which is still unique.
  uint32_t add(std::string_view key);

  size_t size() const;

  // Past `keys` digests in memory, they move to a sorted temporary file, so that what a playlist of
  // millions of entries holds stays the same from one million to the next; 0 keeps them all in memory.
  // The counts are the same either way. Without a temporary file the digests stay in memory.
  void spill_after(size_t keys) { spill_after_ = keys; }
  // How many digests are in the temporary file, for tests.
  size_t spilled() const;

 private:
  // Open addressing, 0 marking a free slot. The digests are spread over many small tables so
  // that growing one holds two copies of a small table only, never of all.
  struct Shard {
    std::vector<uint64_t> cells;
    size_t used = 0;
    void grow();
    bool insert(uint64_t digest);  // false when it was there already
    bool contains(uint64_t digest) const;
  };
  class Spill;
  static constexpr int kShardBits = 8;
  static size_t slot_of(uint64_t digest, size_t cells);
  void spill();

  std::vector<Shard> shards_ = std::vector<Shard>(size_t{1} << kShardBits);
  size_t in_memory_ = 0;
  size_t spill_after_ = 0;
  std::unique_ptr<Spill> spill_;
  std::unordered_map<uint64_t, uint32_t> repeats_;  // counts of the keys seen more than once
};

}  // namespace kr
