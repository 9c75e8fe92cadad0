#pragma once

// The two fetches every provider uses: a whole text body, and a body streamed at the
// caller's pace for playlists of hundreds of megabytes.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/reader.h"

namespace kr {

// The limits of both fetches; tests shorten them.
struct FetchSettings {
  std::chrono::milliseconds text_total{120'000};  // the whole exchange of fetch_text
  uint64_t text_max_body = 268'435'456;           // bytes fetch_text accepts
  std::chrono::milliseconds stream_connect{20'000};
  std::chrono::milliseconds stream_head{90'000};  // from the request until the head is in
  // No byte of the body for this long ends the stream: a stalled server must not hang an update.
  std::chrono::milliseconds stream_stall{90'000};
  size_t stream_buffer = 262'144;
};

struct FetchStream {
  std::unique_ptr<ByteReader> reader;       // the body, gzip decoded, behind the read buffer
  std::optional<std::string> content_type;  // only when every byte is printable ASCII or a tab
  uint16_t status = 0;
};

// The whole body as UTF-8 text; never a partial body.
Result<std::string> fetch_text(std::string_view url, const FetchSettings& settings = {});
// Returns once the head has arrived.
Result<FetchStream> fetch_stream(std::string_view url, const FetchSettings& settings = {});

// A read buffer of a fixed size in front of another reader.
class BufferedReader final : public ByteReader {
 public:
  BufferedReader(std::unique_ptr<ByteReader> inner, size_t capacity);
  Result<size_t> read(std::span<char> out) override;

 private:
  std::unique_ptr<ByteReader> inner_;
  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t pos_ = 0, len_ = 0;
};

}  // namespace kr
