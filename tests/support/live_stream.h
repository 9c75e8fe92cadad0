#pragma once

// An endless live channel made of one short clip (from make_live_clip): a live HLS playlist whose window
// slides over the clip's segments repeated for ever. Each repeat's timestamps (PTS, DTS, PCR) and
// continuity counters are moved on, so a player sees one unbroken stream whose time keeps rising.
// The channel's clock starts when it is opened, with a window already full. Immutable once opened:
// safe to answer from any number of connection threads.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_server.h"

namespace kr::test {

class LiveChannel {
 public:
  using Clock = std::chrono::steady_clock;
  // Segments listed in the live playlist (a player starts three from its end).
  static constexpr size_t kWindow = 6;

  // The clip that make_live_clip wrote into `dir`.
  static std::expected<std::shared_ptr<const LiveChannel>, std::string> open(const std::filesystem::path& dir);

  size_t segment_count() const { return segments_.size(); }
  // One repeat of the clip, from its picture's timestamps.
  double clip_seconds() const { return static_cast<double>(loop_ticks_) / 90000.0; }
  // The whole clip as one file (for catch-up and Range tests).
  const std::filesystem::path& clip_file() const { return clip_file_; }

  // The live playlist now, or this long after opening; segment n is named "<prefix><n>.ts".
  std::string playlist(std::string_view prefix = {}) const;
  std::string playlist_at(Clock::duration since_open, std::string_view prefix = {}) const;
  // A finished recording of at least this length, from segment 0 (a catch-up programme).
  std::string recording(double seconds, std::string_view prefix = {}) const;
  // Segment n of the endless stream: the clip's segment n % count, moved on by n / count repeats.
  std::string segment(uint64_t n) const;

  // Answers for the name below the channel's folder: "index.m3u8" (the live playlist) or "<n>.ts".
  Reply answer(std::string_view name) const;
  // "<n>.ts" as a segment; nothing for any other name.
  std::optional<Reply> segment_reply(std::string_view name) const;
  static Reply playlist_reply(std::string text);

  struct Segment {
    std::string bytes;
    int64_t start = 0;  // 90 kHz ticks from the clip's start
    int64_t duration = 0;
  };
  LiveChannel(std::vector<Segment> segments, int64_t loop_ticks, std::map<uint16_t, uint64_t> payload_packets,
              std::filesystem::path clip_file);

 private:
  // Segments wholly produced after this many ticks of the endless stream.
  uint64_t produced(int64_t ticks) const;
  std::string segment_line(uint64_t n, std::string_view prefix) const;

  std::vector<Segment> segments_;
  int64_t loop_ticks_ = 0;
  std::map<uint16_t, uint64_t> payload_packets_;  // per PID, in one repeat (continuity counters)
  std::filesystem::path clip_file_;
  int64_t preroll_ticks_ = 0;
  int target_duration_ = 1;
  Clock::time_point opened_;
};

// Serves channels at "<prefix><name>/index.m3u8" and "<prefix><name>/<n>.ts"; takes over the server's
// fallback.
void serve_live_channels(HttpServer& server, std::string prefix,
                         std::map<std::string, std::shared_ptr<const LiveChannel>> channels);

}  // namespace kr::test
