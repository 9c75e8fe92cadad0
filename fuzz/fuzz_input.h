#pragma once

// Small helpers shared by the fuzz targets: the input as text and as a byte stream read in
// uneven pieces, so that readers meet every kind of split, and text packed as zlib packs it.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/reader.h"

namespace kr::fuzz {

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text deflated at `level`; `window_bits` as deflateInit2 takes them (16 + MAX_WBITS: one gzip member).
inline std::string packed(std::string_view text, int level, int window_bits) {
  std::string out;
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  char buf[16384];
  int rc = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = deflate(&zs, Z_FINISH);
    out.append(buf, sizeof buf - zs.avail_out);
  } while (rc == Z_OK);
  deflateEnd(&zs);
  return out;
}

// Hands out the text in pieces whose sizes follow the text's own bytes.
class PiecewiseReader final : public ByteReader {
 public:
  explicit PiecewiseReader(std::string_view text) : text_(text) {}
  Result<size_t> read(std::span<char> out) override {
    if (pos_ == text_.size()) return size_t{0};
    const size_t want = 1 + static_cast<unsigned char>(text_[pos_]) * 37;
    const size_t n = std::min({out.size(), want, text_.size() - pos_});
    std::memcpy(out.data(), text_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Bytes 0x01, c, n and then 1 to 4 pattern bytes (n % 4 + 1 of them) stand for the pattern
// repeated over (c + 1) * 16 KiB, within a budget for the whole input: most inputs grow to `small` bytes at
// most, past the caps of titles (and plots, where a reader has them); one in 64, chosen by a digest of the
// input, to 1.125 MiB, past the caps of addresses. Megabytes for every input would hold a run to a few units
// a second.
inline std::string expand_runs(std::string_view text, size_t small = size_t{80} << 10) {
  uint64_t digest = 0xcbf29ce484222325;  // FNV-1a
  for (const char c : text) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  const size_t budget = digest % 64 == 0 ? size_t{1152} << 10 : small;
  std::string out;
  std::string run;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\x01' || i + 3 >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    const size_t bytes = (static_cast<unsigned char>(text[i + 1]) + size_t{1}) * 16'384;
    const size_t n = std::min<size_t>(static_cast<unsigned char>(text[i + 2]) % 4 + 1, text.size() - i - 3);
    const std::string_view pattern = text.substr(i + 3, n);
    i += 3 + n;
    if (out.size() + bytes > budget) continue;
    // Whole patterns only, doubled rather than appended one by one.
    run.assign(pattern);
    while (run.size() * 2 <= bytes) run += run;
    run.append(run, 0, (bytes - run.size()) / pattern.size() * pattern.size());
    out += run;
  }
  return out;
}

inline bool within(const std::string& text, size_t cap) { return text.size() <= cap; }
inline bool within(const std::optional<std::string>& text, size_t cap) { return !text || text->size() <= cap; }

}  // namespace kr::fuzz
