#pragma once

// Small helpers shared by the fuzz targets: the input as text and as a byte stream read in
// uneven pieces, so that readers meet every kind of split.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/reader.h"

namespace kr::fuzz {

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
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

}  // namespace kr::fuzz
