#pragma once
// Copies one provider stream into one open file until an end time: a plain stream byte for byte, or an
// HLS playlist segment by segment (AES-128 segments decrypted), on the recorder thread of one recording.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http.h"

namespace kr {

// Shared by one running recording's thread and the UI thread: the recorder adds to the count, the UI
// thread sets the stop request.
struct RecorderJobState {
  std::atomic<uint64_t> bytes_written{0};
  std::atomic<bool> stop{false};
};
using RecorderJobStatePtr = std::shared_ptr<RecorderJobState>;

// The recorder's clock and sleeper; tests let time pass without waiting.
struct RecordTiming {
  std::function<int64_t()> now;
  std::function<void(int64_t ms)> sleep;
  // The system clock and real sleeps.
  static RecordTiming system();
};

// The error of a recording whose file met a full disk: it stops there (another attempt would meet it too), and
// what it wrote stays.
inline constexpr std::string_view kRecordingDiskFull = "Stopped: the disk is full";

struct StreamEnd {
  bool ended = false;  // an HLS media playlist carried #EXT-X-ENDLIST
};
using StreamResult = std::expected<StreamEnd, std::string>;

struct FetchError {
  std::optional<uint16_t> status;  // only when the server answered with an error status
  std::string text;
};

// One GET with the body read whole (at most 256 MiB).
std::expected<std::string, FetchError> fetch_bytes(http::Client& agent, std::string_view address);

// The value of `name=` in an HLS attribute list (quoted or up to the next comma).
std::optional<std::string> hls_attribute(std::string_view attributes, std::string_view name);
// A playlist reference made absolute against the playlist's address; the base's query is never kept.
std::string resolve_playlist_url(std::string_view base, std::string_view reference);
// Half the target duration, 1 to 6 s; 3 s when the playlist gives none.
int64_t hls_refresh_interval_ms(std::string_view playlist);
// The IV attribute as 16 bytes, or without one the segment's sequence number big-endian.
std::array<uint8_t, 16> hls_segment_iv(const std::optional<std::string>& iv_text, int64_t sequence);

// One attempt; the caller owns the file (opened for appending) and closes it.
StreamResult record_stream(std::string_view url, std::FILE* file, int64_t end_ms, RecorderJobState& state,
                           const RecordTiming& timing);

// Sleeps up to `ms` in steps of at most 200 ms, returning early once `stop` is set or `end_ms` has come.
void pause_recording(const RecordTiming& timing, RecorderJobState& state, int64_t end_ms, int64_t ms);

}  // namespace kr
