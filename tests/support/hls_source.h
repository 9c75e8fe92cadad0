#pragma once

// Pieces of HLS providers for the recorder tests and benchmarks: AES-128 segments as a provider encrypts
// them, segments of valid MPEG-TS packets, and a media playlist builder. Routes are set on an HttpServer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::test {

// AES-128-CBC with PKCS#7 padding, as a provider encrypts a segment.
std::string aes128_cbc_encrypt(std::string_view key, const std::array<uint8_t, 16>& iv, std::string_view plain);
// The IV a player uses for segment `sequence` when the key line gives none.
std::array<uint8_t, 16> sequence_iv(int64_t sequence);

// `count` MPEG-TS packets of 188 bytes (sync byte first), their payload filled with `fill`.
std::string ts_packets(size_t count, char fill);

struct MediaPlaylist {
  int64_t media_sequence = 0;
  std::optional<std::string> target_duration = "2";
  std::vector<std::string> lines;  // segment URIs and tag lines, in order
  bool endlist = false;
  std::string text() const;
};

}  // namespace kr::test
