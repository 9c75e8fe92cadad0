#include "m3u/import.h"

#include <cstring>
#include <memory>

#include "base/text.h"

namespace kr {

namespace {

constexpr size_t kReadBlock = 256 * 1024;
constexpr uint64_t kProgressEvery = 25'000;

bool all_ascii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ull) return false;
    p += 8;
    n -= 8;
  }
  while (n--)
    if (static_cast<unsigned char>(*p++) >= 0x80) return false;
  return true;
}

}  // namespace

Result<size_t> AnswerRecorder::read(std::span<char> out) {
  KR_TRY_ASSIGN(const size_t n, inner_.read(out));
  if (head_.size() < kHeadBytes) head_.append(out.data(), std::min(n, kHeadBytes - head_.size()));
  total_ += n;
  return n;
}

Result<M3uAttributes> import_m3u_stream(ByteReader& stream, ChannelBatch& channels, M3uVodBatch& vod, uint64_t& entries,
                                        const M3uProgress& progress, const M3uChunkSink& chunk) {
  M3uParser parser;
  std::string line;
  line.reserve(4096);
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  size_t pos = 0, len = 0;
  bool ended = false;
  std::string valid;

  for (;;) {
    // One line, up to and including its line feed, or to the end of the stream.
    line.clear();
    bool complete = false;
    std::string_view view;
    while (!complete) {
      if (pos == len) {
        if (ended) break;
        KR_TRY_ASSIGN(len, stream.read(std::span<char>(block.get(), kReadBlock)));
        pos = 0;
        if (len == 0) {
          ended = true;
          break;
        }
      }
      const char* start = block.get() + pos;
      const void* lf = std::memchr(start, '\n', len - pos);
      const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) + 1 : len - pos;
      if (lf && line.empty() && take <= kMaxM3uLineBytes) {
        view = std::string_view(start, take);  // the common case: the line lies in the block
      } else {
        // The line feed counts: a line of exactly the cap is read whole.
        if (line.size() + take > kMaxM3uLineBytes + (lf ? 1 : 0))
          return fail(CoreError::message(std::string(kM3uLineTooLong)));
        line.append(start, take);
      }
      pos += take;
      complete = lf != nullptr;
    }
    if (view.empty()) view = line;
    if (view.empty()) break;  // nothing was read: the stream has ended

    if (!all_ascii(view) && !is_valid_utf8(view)) {
      valid = to_valid_utf8(view);
      view = valid;
    }
    if (const M3uEntry* entry = feed_m3u_line_in_place(parser, view)) {
      build_m3u_channel(channels, *entry, parser.header, 0);
      collect_m3u_vod_entry(vod, *entry, 0);
      ++entries;
      if (entries % kProgressEvery == 0 && progress)
        progress("Downloading the playlist\xE2\x80\xA6 " + std::to_string(entries) + " entries so far");
      if (chunk && entries % kM3uChunkEntries == 0 && !chunk(channels, vod)) break;
    }
  }
  return std::move(parser.header);
}

}  // namespace kr
