/*
 * Turns a short transport stream clip, cut into segments, into a live HLS channel that repeats
 * without end. Opening a channel loads the segments and surveys their packets once, to learn how
 * long a repeat lasts and how far each continuity counter moves. After that a playlist follows
 * from the time since opening, and a segment from its number alone: the stored bytes are copied,
 * and their timestamps and counters moved on by the number of past repeats. The HTTP handler at
 * the end maps request paths to these answers.
 */
#include "support/live_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace kr::test {

namespace fs = std::filesystem;

namespace {

constexpr size_t kPacket = 188;
constexpr int64_t kTicks = 90000;
// PES timestamps and the PCR base are 33 bits wide, so shifted values must wrap here.
constexpr uint64_t kWrap = uint64_t{1} << 33;

using Byte = unsigned char;

// The 33 bits lie in groups of 3, 15 and 15, each followed by a marker bit that the masks and
// shifts drop.
uint64_t read_timestamp(const Byte* p) {
  return (uint64_t{p[0] & 0x0Eu} << 29) | (uint64_t{p[1]} << 22) | (uint64_t{p[2] & 0xFEu} << 14) |
         (uint64_t{p[3]} << 7) | (uint64_t{p[4]} >> 1);
}

// Keeps the upper four bits of the first byte, which tell a PTS from a DTS, and sets the three
// marker bits again.
void write_timestamp(Byte* p, uint64_t v) {
  p[0] = static_cast<Byte>((p[0] & 0xF0) | ((v >> 29) & 0x0E) | 1);
  p[1] = static_cast<Byte>(v >> 22);
  p[2] = static_cast<Byte>(((v >> 14) & 0xFE) | 1);
  p[3] = static_cast<Byte>(v >> 7);
  p[4] = static_cast<Byte>(((v << 1) & 0xFE) | 1);
}

// Stream ids whose PES packets carry the optional header with timestamps.
bool has_pes_header(Byte sid) {
  return sid != 0xBC && sid != 0xBE && sid != 0xBF && sid != 0xF0 && sid != 0xF1 && sid != 0xF2 && sid != 0xF8 &&
         sid != 0xFF;
}

struct PacketVisitor {
  // Called for each PES timestamp with its stream id; may change it.
  virtual void timestamp(Byte sid, Byte* at) = 0;
  virtual void pcr(Byte* at) = 0;
  // Called for each packet with a payload; may change the counter.
  virtual void counter(uint16_t pid, Byte* at) = 0;
  virtual ~PacketVisitor() = default;
};

// Steps in whole packets from the start of the data without searching for sync; a partial packet
// at the end is left alone.
void visit_packets(Byte* data, size_t size, PacketVisitor& v) {
  for (size_t off = 0; off + kPacket <= size; off += kPacket) {
    Byte* p = data + off;
    if (p[0] != 0x47) continue;
    const auto pid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
    if (pid == 0x1FFF) continue;
    const bool start = (p[1] & 0x40) != 0;
    const int control = (p[3] >> 4) & 3;
    size_t pos = 4;
    if (control & 2) {
      const size_t length = p[4];
      // The length byte doesn't count itself. A PCR needs one flags byte and six bytes of its own,
      // hence at least 7; with length 7 the payload starts at byte 12.
      if (length >= 7 && (p[5] & 0x10)) v.pcr(p + 6);
      pos = 5 + length;
    }
    // Continuity counters advance only on packets with a payload, so the others must not be
    // counted or renumbered.
    if (!(control & 1)) continue;
    v.counter(pid, p + 3);
    // The bounds test must come before the reads at pos, since a large adaptation length can put
    // pos past the packet.
    if (!start || pos + 9 > kPacket || p[pos] != 0 || p[pos + 1] != 0 || p[pos + 2] != 1) continue;
    const Byte sid = p[pos + 3];
    if (!has_pes_header(sid) || (p[pos + 6] & 0xC0) != 0x80) continue;
    const Byte flags = p[pos + 7];
    if ((flags & 0x80) && pos + 14 <= kPacket) v.timestamp(sid, p + pos + 9);
    // A DTS comes only together with a PTS and fills the five bytes after it.
    if ((flags & 0xC0) == 0xC0 && pos + 19 <= kPacket) v.timestamp(sid, p + pos + 14);
  }
}

// Reads the picture's timestamps and counts the packets with a payload per PID.
struct Survey : PacketVisitor {
  // Being sorted and free of duplicates, the set gives display order even where pictures are
  // stored in decoding order.
  std::set<uint64_t> video_pts;
  std::map<uint16_t, uint64_t> payload_packets;
  void timestamp(Byte sid, Byte* at) override {
    // The first timestamp of a PES header is its PTS; a DTS follows only with B-frames.
    if (sid >= 0xE0 && sid <= 0xEF && (at[0] & 0xF0) != 0x10) video_pts.insert(read_timestamp(at));
  }
  void pcr(Byte*) override {}
  void counter(uint16_t pid, Byte*) override { ++payload_packets[pid]; }
};

// Moves a segment to a later repeat; payload_packets must be set before the visit, because
// counter() dereferences it.
struct Shift : PacketVisitor {
  uint64_t ticks = 0;
  uint64_t repeats = 0;
  const std::map<uint16_t, uint64_t>* payload_packets = nullptr;
  void timestamp(Byte, Byte* at) override { write_timestamp(at, (read_timestamp(at) + ticks) % kWrap); }
  void pcr(Byte* p) override {
    uint64_t base = (uint64_t{p[0]} << 25) | (uint64_t{p[1]} << 17) | (uint64_t{p[2]} << 9) | (uint64_t{p[3]} << 1) |
                    (uint64_t{p[4]} >> 7);
    base = (base + ticks) % kWrap;
    // Only the 33-bit base changes. The shift is a whole number of 90 kHz ticks, so the extension
    // in the remaining bits stays valid.
    p[0] = static_cast<Byte>(base >> 25);
    p[1] = static_cast<Byte>(base >> 17);
    p[2] = static_cast<Byte>(base >> 9);
    p[3] = static_cast<Byte>(base >> 1);
    p[4] = static_cast<Byte>(((base & 1) << 7) | (p[4] & 0x7F));
  }
  void counter(uint16_t pid, Byte* at) override {
    auto it = payload_packets->find(pid);
    if (it == payload_packets->end()) return;
    // With 1003 packets per repeat and 2 repeats, 2006 & 15 adds 6, so a counter of 12 becomes 2.
    const uint64_t add = (repeats * it->second) & 15;
    *at = static_cast<Byte>((*at & 0xF0) | ((*at + add) & 15));
  }
};

std::optional<uint64_t> segment_number(std::string_view name) {
  if (!name.ends_with(".ts")) return std::nullopt;
  name.remove_suffix(3);
  // Twelve digits at most keep the sum below far from overflowing.
  if (name.empty() || name.size() > 12) return std::nullopt;
  uint64_t n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

std::string seconds_text(int64_t ticks) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ticks) / kTicks);
  return buf;
}

}  // namespace

std::expected<std::shared_ptr<const LiveChannel>, std::string> LiveChannel::open(const fs::path& dir) {
  std::ifstream list(dir / "clip.m3u8");
  if (!list) return std::unexpected("no clip list in " + dir.string());
  std::vector<Segment> segments;
  // A negative value means no duration is pending; it is reset after each segment, so an entry
  // without its own #EXTINF is an error.
  double extinf = -1;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("#EXTINF:")) {
      extinf = std::atof(line.c_str() + 8);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::ifstream in(dir / line, std::ios::binary);
    if (!in || extinf <= 0) return std::unexpected("cannot read segment " + line + " of " + dir.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Segment s;
    s.bytes = std::move(bytes).str();
    s.duration = std::llround(extinf * kTicks);
    segments.push_back(std::move(s));
    extinf = -1;
  }
  if (segments.empty()) return std::unexpected("no segments in " + dir.string());

  // One survey runs over all segments, so the packet counts cover a full repeat.
  Survey survey;
  int64_t listed = 0;
  for (auto& s : segments) {
    s.start = listed;
    listed += s.duration;
    visit_packets(reinterpret_cast<Byte*>(s.bytes.data()), s.bytes.size(), survey);
  }
  // One repeat lasts from the first picture to the end of the last one; the list's rounded durations
  // are only the fallback.
  int64_t loop = listed;
  if (survey.video_pts.size() >= 2) {
    uint64_t step = UINT64_MAX;
    for (auto it = std::next(survey.video_pts.begin()); it != survey.video_pts.end(); ++it) {
      step = std::min(step, *it - *std::prev(it));
    }
    // The smallest gap stands for the last picture's length: 250 pictures 3600 ticks apart span
    // 896400, plus 3600 makes 900000, or 10 s.
    loop = static_cast<int64_t>(*survey.video_pts.rbegin() - *survey.video_pts.begin() + step);
  }
  // The playlist's clock must run at the media's pace: the last segment absorbs the difference.
  const int64_t rest = loop - (listed - segments.back().duration);
  // With listed durations of 540000 and 359000 and a loop of 900000, the last becomes 360000. The
  // start offsets stay right, as no segment follows it.
  if (rest > 0) segments.back().duration = rest;
  return std::make_shared<const LiveChannel>(std::move(segments), loop, std::move(survey.payload_packets),
                                             dir / "clip.ts");
}

LiveChannel::LiveChannel(std::vector<Segment> segments, int64_t loop_ticks, std::map<uint16_t, uint64_t> payload,
                         fs::path clip_file)
    : segments_(std::move(segments)),
      loop_ticks_(loop_ticks),
      payload_packets_(std::move(payload)),
      clip_file_(std::move(clip_file)),
      opened_(Clock::now()) {
  int64_t longest = 0;
  for (const auto& s : segments_) longest = std::max(longest, s.duration);
  // Rounded up so that no segment exceeds the target: 540540 ticks (6.006 s) give 7.
  target_duration_ = static_cast<int>(std::max<int64_t>(1, (longest + kTicks - 1) / kTicks));
  // Opened with a full window: the stream seems to have run for kWindow segments already.
  const uint64_t last = kWindow - 1;
  const auto& s = segments_[last % segments_.size()];
  // This is the end time of segment kWindow - 1, counted over as many repeats as it takes.
  preroll_ticks_ = static_cast<int64_t>(last / segments_.size()) * loop_ticks_ + s.start + s.duration;
}

// Counts the segments finished by this time. With durations of 540000 and 360000, 1500000 ticks
// are one repeat plus 600000, so 2 + 1 = 3; a segment ending exactly now counts.
uint64_t LiveChannel::produced(int64_t ticks) const {
  const auto repeats = static_cast<uint64_t>(ticks / loop_ticks_);
  const int64_t into = ticks % loop_ticks_;
  uint64_t n = repeats * segments_.size();
  for (const auto& s : segments_) {
    if (s.start + s.duration > into) break;
    ++n;
  }
  return n;
}

std::string LiveChannel::segment_line(uint64_t n, std::string_view prefix) const {
  return "#EXTINF:" + seconds_text(segments_[n % segments_.size()].duration) + ",\n" + std::string(prefix) +
         std::to_string(n) + ".ts\n";
}

std::string LiveChannel::playlist(std::string_view prefix) const { return playlist_at(Clock::now() - opened_, prefix); }

std::string LiveChannel::playlist_at(Clock::duration since_open, std::string_view prefix) const {
  // Microseconds to 90 kHz ticks in integers: 1000000 * 9 / 100 = 90000.
  const int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(since_open).count() * 9 / 100;
  const uint64_t end = produced(preroll_ticks_ + std::max<int64_t>(0, elapsed));
  // The first listed number is also the media sequence, so it rises by one whenever a segment
  // leaves the window.
  const uint64_t first = end > kWindow ? end - kWindow : 0;
  std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(target_duration_) +
                     "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
  for (uint64_t n = first; n < end; ++n) text += segment_line(n, prefix);
  return text;
}

std::string LiveChannel::recording(double seconds, std::string_view prefix) const {
  std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(target_duration_) +
                     "\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-MEDIA-SEQUENCE:0\n";
  const auto want = static_cast<int64_t>(seconds * kTicks);
  int64_t have = 0;
  // Lists at least one segment, even for zero seconds, and whole segments only, so the total may
  // exceed the request.
  for (uint64_t n = 0; n == 0 || have < want; ++n) {
    text += segment_line(n, prefix);
    have += segments_[n % segments_.size()].duration;
  }
  return text + "#EXT-X-ENDLIST\n";
}

std::string LiveChannel::segment(uint64_t n) const {
  std::string bytes = segments_[n % segments_.size()].bytes;
  Shift shift;
  shift.repeats = n / segments_.size();
  // With two segments and a loop of 900000 ticks, segment 5 is stored segment 1 after 2 repeats,
  // shifted by 1800000.
  shift.ticks = (shift.repeats % kWrap) * static_cast<uint64_t>(loop_ticks_) % kWrap;
  shift.payload_packets = &payload_packets_;
  if (shift.repeats > 0) visit_packets(reinterpret_cast<Byte*>(bytes.data()), bytes.size(), shift);
  return bytes;
}

Reply LiveChannel::playlist_reply(std::string text) {
  Reply r = Reply::text(std::move(text), "application/vnd.apple.mpegurl");
  r.headers.emplace_back("Cache-Control", "no-cache");
  return r;
}

// Any number that parses is answered, whether or not the playlist currently lists it.
std::optional<Reply> LiveChannel::segment_reply(std::string_view name) const {
  const auto n = segment_number(name);
  if (!n) return std::nullopt;
  return Reply::text(segment(*n), "video/mp2t");
}

Reply LiveChannel::answer(std::string_view name) const {
  if (name == "index.m3u8") return playlist_reply(playlist());
  if (auto r = segment_reply(name)) return std::move(*r);
  return Reply::status_only(404, "not found");
}

void serve_live_channels(HttpServer& server, std::string prefix,
                         std::map<std::string, std::shared_ptr<const LiveChannel>> channels) {
  // The handler holds its own shared pointers, so the channels live as long as it does. With the
  // prefix "/live/", "/live/a/12.ts" asks channel "a" for "12.ts".
  server.fallback([prefix = std::move(prefix), channels = std::move(channels)](const HttpRequest& req) {
    std::string_view path = req.path;
    if (!path.starts_with(prefix)) return Reply::status_only(404, "not found");
    path.remove_prefix(prefix.size());
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) return Reply::status_only(404, "not found");
    auto it = channels.find(std::string(path.substr(0, slash)));
    if (it == channels.end()) return Reply::status_only(404, "not found");
    return it->second->answer(path.substr(slash + 1));
  });
}

}  // namespace kr::test
