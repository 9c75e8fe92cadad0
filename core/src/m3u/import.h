#pragma once

// The M3U import loop: reads a playlist line by line from a byte stream (never holding it
// whole) and hands every entry to the channel builder and the film and series collector.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/reader.h"
#include "m3u/parser.h"
#include "m3u/vod_entries.h"

namespace kr {

using M3uProgress = std::function<void(const std::string&)>;
// Called after every kM3uChunkEntries entries with the batches, to take their rows (the key
// counts and `taken` stay); false stops the import.
using M3uChunkSink = std::function<bool(ChannelBatch&, M3uVodBatch&)>;
inline constexpr uint64_t kM3uChunkEntries = 4096;

// Gives the header attributes when the stream ends (or the sink stopped it), or the stream's
// read error; what was built and not taken stays in the batches.
Result<M3uAttributes> import_m3u_stream(ByteReader& stream, ChannelBatch& channels, M3uVodBatch& vod, uint64_t& entries,
                                        const M3uProgress& progress, const M3uChunkSink& chunk = {});

// Passes a stream through while keeping its first bytes and counting all of them, for the
// diagnosis of an answer that held no entry.
class AnswerRecorder final : public ByteReader {
 public:
  static constexpr size_t kHeadBytes = 1024;
  explicit AnswerRecorder(ByteReader& inner) : inner_(inner) {}
  Result<size_t> read(std::span<char> out) override;
  const std::string& head() const { return head_; }
  uint64_t total() const { return total_; }

 private:
  ByteReader& inner_;
  std::string head_;
  uint64_t total_ = 0;
};

}  // namespace kr
