#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/reader.h"

namespace kr {

inline constexpr size_t kGuideBufferSize = 256 * 1024;
// The XML a guide may unpack to, over all its gzip members: a packed file of a few megabytes can hold gigabytes.
inline constexpr uint64_t kMaxGuideUnpackedBytes = 1024ull * 1024 * 1024;
// How the error of a guide past that cap begins (a Message error of read()).
inline constexpr std::string_view kGuideTooLarge = "The TV guide is larger than ";

// Plain XML from a guide body: when the first two bytes are the gzip magic (1F 8B), a
// streaming inflater sits in between. Opening never fails; a failure to read, a damaged or a
// cut-off compressed stream surface as Network errors of read(); XML past `max_bytes` is a Message
// error that begins with kGuideTooLarge, and nothing past it is unpacked. The result borrows `body`.
std::unique_ptr<ByteReader> open_guide_stream(ByteReader& body, uint64_t max_bytes = kMaxGuideUnpackedBytes);

// A text held in memory as a byte source.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::string_view text) : text_(text) {}
  Result<size_t> read(std::span<char> out) override;

 private:
  std::string_view text_;
};

}  // namespace kr
