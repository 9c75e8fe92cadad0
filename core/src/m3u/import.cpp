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

// Whether the line's grammar reads the byte: quotes, commas and equals signs, ASCII white space,
// the lead bytes of the white space past ASCII (U+0085, U+00A0, U+1680, U+2000 to U+205F, U+3000).
bool grammar_byte(unsigned char c) {
  switch (c) {
    case '"':
    case '\'':
    case ',':
    case '=':
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0xC2:
    case 0xE1:
    case 0xE2:
    case 0xE3:
      return true;
    default:
      return false;
  }
}

// Appends a line piece by piece, keeping of each run of other bytes its first kM3uRunKeptBytes
// (and the rest of the character there): what the parser reads of the line is unchanged, and a
// field longer than that is still past its cap.
class LineSqueezer {
 public:
  void start() {
    run_ = 0;
    dropping_ = false;
    leading_ = true;
    bom_at_ = 0;
  }
  void append(std::string& line, std::string_view piece) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    size_t from = 0;  // the first byte of the piece not yet appended
    for (size_t i = 0; i < piece.size(); ++i) {
      const auto c = static_cast<unsigned char>(piece[i]);
      if (leading_) {
        // The byte-order marks the parser strips from the line's start count for no run.
        if (c == static_cast<unsigned char>(kBom[bom_at_])) {
          bom_at_ = (bom_at_ + 1) % kBom.size();
          continue;
        }
        if (!grammar_byte(c)) leading_ = false;
      }
      if (grammar_byte(c)) {
        if (dropping_) from = i;
        dropping_ = false;
        run_ = 0;
        continue;
      }
      if (dropping_) continue;
      if (++run_ > kM3uRunKeptBytes && (c & 0xC0) != 0x80) {
        line.append(piece.substr(from, i - from));
        dropping_ = true;
      }
    }
    if (!dropping_) line.append(piece.substr(from));
  }

 private:
  size_t run_ = 0;
  bool dropping_ = false;
  bool leading_ = true;
  size_t bom_at_ = 0;
};

template <class Row>
uint64_t new_rows_bytes(const std::vector<Row>& rows, size_t from) {
  uint64_t bytes = 0;
  for (size_t i = from; i < rows.size(); ++i) bytes += row_text_bytes(rows[i]);
  return bytes;
}

uint64_t optional_bytes(const std::optional<std::string>& text) { return text ? text->size() : 0; }

}  // namespace

uint64_t row_text_bytes(const Channel& row) {
  return row.source_key.size() + row.name.size() + optional_bytes(row.group_name) + optional_bytes(row.logo) +
         row.stream_url.size() + optional_bytes(row.tvg_id) + optional_bytes(row.epg_id) +
         (row.catchup ? optional_bytes(row.catchup->source) : 0);
}

uint64_t row_text_bytes(const VodTitle& row) {
  return row.source_key.size() + row.name.size() + optional_bytes(row.category) + optional_bytes(row.poster) +
         row.stream_url.size() + optional_bytes(row.plot);
}

uint64_t row_text_bytes(const SeriesTitle& row) {
  return row.source_key.size() + row.name.size() + optional_bytes(row.category) + optional_bytes(row.poster) +
         optional_bytes(row.plot);
}

uint64_t row_text_bytes(const Episode& row) {
  return row.series_key.size() + row.source_key.size() + row.title.size() + optional_bytes(row.plot) +
         optional_bytes(row.image) + row.stream_url.size();
}

Result<size_t> AnswerRecorder::read(std::span<char> out) {
  KR_TRY_ASSIGN(const size_t n, inner_.read(out));
  if (head_.size() < kHeadBytes) head_.append(out.data(), std::min(n, kHeadBytes - head_.size()));
  total_ += n;
  return n;
}

Result<M3uAttributes> import_m3u_stream(ByteReader& stream, ChannelBatch& channels, M3uVodBatch& vod, uint64_t& entries,
                                        const M3uProgress& progress, const M3uChunkSink& chunk, M3uCuts* cuts) {
  M3uParser parser;
  // The parser's count goes out however the loop ends.
  struct CutsOut {
    const M3uParser& parser;
    M3uCuts* out;
    ~CutsOut() {
      if (!out) return;
      out->text += parser.cuts;
      out->entries_left_out += parser.entries_left_out;
    }
  } cuts_out{parser, cuts};
  LineSqueezer squeezer;
  uint64_t held = 0;  // text bytes of the rows built since the last chunk
  std::string line;
  line.reserve(4096);
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  size_t pos = 0, len = 0;
  bool ended = false;
  std::string valid;

  for (;;) {
    // One line, up to and including its line feed, or to the end of the stream.
    line.clear();
    squeezer.start();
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
        squeezer.append(line, std::string_view(start, take));
        // The line feed counts: a line of exactly the cap is read whole.
        if (line.size() > kMaxM3uLineBytes + (lf ? 1 : 0))
          return fail(CoreError::message(std::string(kM3uLineTooLong)));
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
      const size_t channels_before = channels.channels.size(), films_before = vod.films.size(),
                   series_before = vod.series.size(), episodes_before = vod.episodes.size();
      build_m3u_channel(channels, *entry, parser.header, 0);
      collect_m3u_vod_entry(vod, *entry, 0);
      ++entries;
      if (entries % kProgressEvery == 0 && progress)
        progress("Downloading the playlist\xE2\x80\xA6 " + std::to_string(entries) + " entries so far");
      if (!chunk) continue;
      held += new_rows_bytes(channels.channels, channels_before) + new_rows_bytes(vod.films, films_before) +
              new_rows_bytes(vod.series, series_before) + new_rows_bytes(vod.episodes, episodes_before);
      if (entries % kM3uChunkEntries == 0 || held >= kM3uChunkBytes) {
        held = 0;
        if (!chunk(channels, vod)) break;
      }
    }
  }
  return std::move(parser.header);
}

}  // namespace kr
