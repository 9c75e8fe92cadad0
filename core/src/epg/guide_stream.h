#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/reader.h"

namespace kr {

inline constexpr size_t kGuideBufferSize = 256 * 1024;

// Plain XML from a guide body: when the first two bytes are the gzip magic (1F 8B), a
// streaming inflater sits in between. Opening never fails; a failure to read, a damaged or a
// cut-off compressed stream surface as Network errors of read(). The result borrows `body`.
std::unique_ptr<ByteReader> open_guide_stream(ByteReader& body);

// A text held in memory as a byte source.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::string_view text) : text_(text) {}
  Result<size_t> read(std::span<char> out) override;

 private:
  std::string_view text_;
};

}  // namespace kr
