#pragma once

// The M3U import loop: reads a playlist line by line from a byte stream (never holding it
// whole) and hands every entry to the channel builder and the film and series collector.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/field_caps.h"
#include "base/reader.h"
#include "db/channels.h"
#include "db/vod.h"
#include "m3u/parser.h"
#include "m3u/vod_entries.h"

namespace kr {

using M3uProgress = std::function<void(const std::string&)>;
// Called after every kM3uChunkEntries entries, or sooner once the rows built hold kM3uChunkBytes of
// text, with the batches, to take their rows (the key counts and `taken` stay); false stops the import.
using M3uChunkSink = std::function<bool(ChannelBatch&, M3uVodBatch&)>;
inline constexpr uint64_t kM3uChunkEntries = 4096;
inline constexpr uint64_t kM3uChunkBytes = 32ull << 20;

// Gives the header attributes when the stream ends (or the sink stopped it), or the stream's
// read error; what was built and not taken stays in the batches. What the field caps took is
// added to `cuts`.
struct M3uCuts {
  TextCuts text;
  uint64_t entries_left_out = 0;  // for their stream addresses: counted in `text` too
};
Result<M3uAttributes> import_m3u_stream(ByteReader& stream, ChannelBatch& channels, M3uVodBatch& vod, uint64_t& entries,
                                        const M3uProgress& progress, const M3uChunkSink& chunk = {},
                                        M3uCuts* cuts = nullptr);

// Bytes of text a row holds, for the bounds on what the import keeps in memory.
uint64_t row_text_bytes(const Channel& row);
uint64_t row_text_bytes(const VodTitle& row);
uint64_t row_text_bytes(const SeriesTitle& row);
uint64_t row_text_bytes(const Episode& row);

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
