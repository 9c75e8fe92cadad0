/*
 * Records a stream into an open file until the end time, a stop request or the stream's own end.
 * record_stream opens the address and looks at its first bytes: a plain stream is copied chunk by
 * chunk, a playlist goes to HlsRun, which fetches, decrypts and appends segments and polls for new
 * ones. The job state is shared with the caller, who sets `stop` and can read `bytes_written`.
 * Waiting goes through pause_recording and the timing object, so a stop is noticed during a pause
 * too.
 */
#include "record/recorder.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "crypto/crypto.h"

namespace kr {

namespace {

constexpr size_t kChunk = 65'536;
// Counted beyond the first chunk, so a playlist of up to 4 MiB plus that chunk is read.
constexpr size_t kFirstPlaylistMax = 4'194'304;
// The client's limit for one body: 256 MiB.
constexpr uint64_t kMaxPiece = 268'435'456;
// Masters leading to masters are followed this deep at most.
constexpr int kMaxMasterDepth = 5;
constexpr const char* kDrmRefused = "This stream is DRM protected and cannot be recorded";

// The end time itself already counts as past.
bool past(const RecordTiming& timing, int64_t end_ms) { return timing.now() >= end_ms; }
bool should_end(const RecordTiming& timing, RecorderJobState& state, int64_t end_ms) {
  return state.stop.load() || past(timing, end_ms);
}

// Must be called before anything else can change errno.
std::string io_error_text() { return std::strerror(errno); }

// Writes all of `bytes`; the error text when the file refuses them.
std::optional<std::string> write_all(std::FILE* file, std::string_view bytes) {
  // Cleared first, so that an old error is not taken for this write's.
  errno = 0;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Flushed after each write, so a full disk shows up here and not at some later write or at the
  // close.
  if (written && std::fflush(file) == 0) return std::nullopt;
  if (errno == ENOSPC || errno == EDQUOT) return std::string(kRecordingDiskFull);
  // fwrite may write too little without setting errno, hence the plain wording for zero.
  if (!written) return errno ? io_error_text() : std::string("short write");
  return io_error_text();
}

// The disk-full text passes through unchanged, so it can still be recognised by comparison.
std::string cannot_write(const std::string& why) {
  return why == kRecordingDiskFull ? why : "cannot write the file (" + why + ")";
}

// The query is cut off first, so "list.m3u8?id=1" still ends in ".m3u8".
std::string path_part_lower(std::string_view url) { return ascii_lower(url.substr(0, url.find('?'))); }

bool ends_with(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// Printable ASCII and tabs only, else empty; lower-cased.
std::string clean_content_type(const std::optional<std::string>& value) {
  if (!value) return {};
  // Bytes of 0x80 and above are refused whether char is signed or not: they are either negative or
  // greater than 0x7e.
  for (char c : *value)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return {};
  return ascii_lower(*value);
}

// The lines are views into `text`, which must outlive them. A trailing carriage return is dropped,
// so CRLF playlists read the same.
std::vector<std::string_view> playlist_lines(std::string_view text) {
  std::vector<std::string_view> lines = split(text, '\n');
  for (auto& l : lines)
    if (l.ends_with('\r')) l.remove_suffix(1);
  return lines;
}

// Takes the first line that starts with the tag; the value is a view into `text`.
std::optional<std::string_view> tag_value(std::string_view text, std::string_view tag) {
  for (std::string_view line : playlist_lines(text))
    if (line.starts_with(tag)) return trim(line.substr(tag.size()));
  return std::nullopt;
}

// The highest-bandwidth variant's URI (ties keep the earlier one), or none.
std::optional<std::string> best_variant(std::string_view text) {
  const auto lines = playlist_lines(text);
  std::optional<std::string> best;
  uint64_t best_bw = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("#EXT-X-STREAM-INF")) continue;
    const auto attr = hls_attribute(lines[i], "BANDWIDTH");
    // A missing or unreadable bandwidth counts as 0, so the variant can still be chosen when
    // nothing better is listed.
    const uint64_t bw = attr ? parse_decimal<uint64_t>(*attr).value_or(0) : 0;
    std::optional<std::string_view> uri;
    // The URI is the next line that is neither blank nor a comment or tag.
    for (size_t j = i + 1; j < lines.size() && !uri; ++j) {
      const std::string_view t = trim(lines[j]);
      if (!t.empty() && t.front() != '#') uri = t;
    }
    if (!uri) continue;
    // The first usable variant is taken whatever its bandwidth; later ones must be strictly
    // higher. With 800000, 2400000 and 2400000 the second one wins.
    if (!best || bw > best_bw) {
      best = std::string(*uri);
      best_bw = bw;
    }
  }
  return best;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs two characters. "1f" gives 31 and "+a" gives 10; a pair that is not hexadecimal gives 0,
// so a malformed IV does not raise an error.
int hex_pair(std::string_view pair) {
  if (pair[0] == '+') {
    const int d = hex_digit(pair[1]);
    return d < 0 ? 0 : d;
  }
  const int hi = hex_digit(pair[0]), lo = hex_digit(pair[1]);
  return hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
}

// The key in force for the segments that follow its tag: an already resolved address and the IV as
// written, or none when the IV comes from the segment's number.
struct Key {
  std::string url;
  std::optional<std::string> iv;
};

// One HLS recording across all refreshes of its playlist. What must survive a refresh is kept in
// the members: the last segment handled, whether the init section was written, and the keys
// fetched so far.
class HlsRun {
 public:
  HlsRun(http::Client& agent, std::FILE* file, int64_t end_ms, RecorderJobState& state, const RecordTiming& timing)
      : agent_(agent), file_(file), end_ms_(end_ms), state_(state), timing_(timing) {}

  StreamResult run(std::string text, std::string base) {
    for (;;) {
      // Follows masters until the text is a media playlist. Five are followed; if the fifth leads
      // to yet another master, the recording fails.
      for (int depth = 0; text.find("#EXT-X-STREAM-INF") != std::string::npos; ++depth) {
        if (should_end(timing_, state_, end_ms_)) return StreamEnd{};
        if (depth == kMaxMasterDepth) return std::unexpected("the HLS master playlists lead to one another too deeply");
        const auto uri = best_variant(text);
        if (!uri) return std::unexpected("an HLS playlist without streams");
        // The chosen variant's address becomes the new base, both for its relative segments and
        // for later refreshes.
        base = resolve_playlist_url(base, *uri);
        auto body = fetch_bytes(agent_, base);
        if (!body) return std::unexpected(body.error().text);
        text = to_valid_utf8(*body);
      }
      auto pass = media_pass(text, base);
      if (!pass || pass->ended) return pass;
      if (should_end(timing_, state_, end_ms_)) return StreamEnd{};
      // The pause returns early on a stop or at the end time without saying so, hence the check
      // after it.
      pause_recording(timing_, state_, end_ms_, hls_refresh_interval_ms(text));
      if (should_end(timing_, state_, end_ms_)) return StreamEnd{};
      // Refreshes the media playlist, not the master. Should a master come back, the loop above
      // follows it again from depth 0.
      auto body = fetch_bytes(agent_, base);
      if (!body) return std::unexpected(body.error().text);
      text = to_valid_utf8(*body);
    }
  }

 private:
  // One pass over a media playlist; `ended` when it ends the call with success (stop, end time, ENDLIST),
  // with the flag in `ended_by_list`.
  StreamResult media_pass(const std::string& text, const std::string& base) {
    // The whole text is checked before anything is fetched, so a refused pass writes nothing.
    if (text.find("METHOD=SAMPLE-AES") != std::string::npos || text.find("KEYFORMAT=") != std::string::npos)
      return std::unexpected(kDrmRefused);
    int64_t sequence = 0;
    // A missing or unreadable number counts as 0.
    if (auto v = tag_value(text, "#EXT-X-MEDIA-SEQUENCE:")) sequence = parse_decimal<int64_t>(*v).value_or(0);
    std::optional<Key> key;
    for (std::string_view raw : playlist_lines(text)) {
      const std::string_view line = trim(raw);
      if (line.starts_with("#EXT-X-KEY:")) {
        const std::string_view attrs = line.substr(11);
        const auto method = hls_attribute(attrs, "METHOD");
        const auto uri = hls_attribute(attrs, "URI");
        // A key tag replaces the key before it, so METHOD=NONE ends decryption for the segments
        // that follow.
        key.reset();
        if (method == "AES-128" && uri) key = Key{resolve_playlist_url(base, *uri), hls_attribute(attrs, "IV")};
        continue;
      }
      if (line.starts_with("#EXT-X-MAP:")) {
        const auto uri = hls_attribute(line.substr(11), "URI");
        // Each refresh may repeat the map tag, but the init section belongs in the file once.
        // Unlike a lost segment, a failed download of it ends the recording.
        if (init_written_ || !uri) continue;
        auto body = fetch_bytes(agent_, resolve_playlist_url(base, *uri));
        if (!body) return std::unexpected(body.error().text);
        if (auto err = write_all(file_, *body)) return std::unexpected(*err);
        state_.bytes_written += body->size();
        init_written_ = true;
        continue;
      }
      if (line.empty() || line.front() == '#') continue;
      // Numbers advance even for skipped segments, which keeps them in step with the playlist. If
      // a pass handled 100 to 102 and the refreshed list starts at 101, then 101 and 102 are
      // skipped and 103 is fetched.
      const int64_t n = sequence++;
      if (n <= last_handled_) continue;
      auto segment = fetch_segment(resolve_playlist_url(base, line));
      if (!segment) {
        // A segment that was given up counts as handled: the recording has a gap there, and the
        // next pass does not ask for it again.
        last_handled_ = n;
        continue;
      }
      if (key) {
        auto bytes = key_bytes(key->url);
        if (!bytes) return std::unexpected(bytes.error());
        if (bytes->size() == 16) {
          const auto iv = hls_segment_iv(key->iv, n);
          auto plain = aes128_cbc_decrypt(as_bytes(*bytes), iv, as_bytes(*segment));
          if (!plain) return std::unexpected("a segment could not be decrypted");
          *segment = as_text(*plain);
        }
      }
      if (auto err = write_all(file_, *segment)) return std::unexpected(cannot_write(*err));
      state_.bytes_written += segment->size();
      // run() checks for a stop or the end time right after this pass and finishes there.
      if (should_end(timing_, state_, end_ms_)) return StreamEnd{.ended = false};
      last_handled_ = n;
    }
    // Looked at after the loop, so the segments of a finished list are recorded before the
    // recording ends.
    if (text.find("#EXT-X-ENDLIST") != std::string::npos) return StreamEnd{.ended = true};
    return StreamEnd{.ended = false};
  }

  // The segment's bytes, or none when it is given up (404, four failures, stop or end during a retry).
  std::optional<std::string> fetch_segment(const std::string& url) {
    // Pauses after the first, second and third failure; the fourth ends the attempts.
    static constexpr int64_t kPauses[] = {500, 1000, 2000};
    for (int attempt = 0; attempt < 4; ++attempt) {
      auto body = fetch_bytes(agent_, url);
      if (body) return std::move(*body);
      // Not retried: a missing segment is taken as gone at once.
      if (body.error().status == 404) return std::nullopt;
      if (attempt == 3) break;
      pause_recording(timing_, state_, end_ms_, kPauses[attempt]);
      if (should_end(timing_, state_, end_ms_)) return std::nullopt;
    }
    // With the earlier pauses this makes 7.5 seconds of waiting for one lost segment, which also
    // holds back the request for the next.
    pause_recording(timing_, state_, end_ms_, 4000);
    return std::nullopt;
  }

  // Keys are remembered by address, so segments sharing one cost a single request. Failures are
  // not remembered, but media_pass ends the recording on them.
  std::expected<std::string, std::string> key_bytes(const std::string& url) {
    if (auto it = keys_.find(url); it != keys_.end()) return it->second;
    auto body = fetch_bytes(agent_, url);
    if (!body) return std::unexpected(body.error().text);
    return keys_.emplace(url, std::move(*body)).first->second;
  }

  // The client, file, state and timing are borrowed from record_stream and must outlive this
  // object; the file is not closed here.
  http::Client& agent_;
  std::FILE* file_;
  int64_t end_ms_;
  RecorderJobState& state_;
  const RecordTiming& timing_;
  std::map<std::string, std::string> keys_;
  // Starts at -1 so that segment number 0 counts as new.
  int64_t last_handled_ = -1;
  bool init_written_ = false;
};

}  // namespace

RecordTiming RecordTiming::system() {
  return {[] { return now_ms(); },
          [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(ms, 0))); }};
}

// Sleeps in slices of at most 200 ms with a check before each: 500 ms becomes 200, 200 and 100. A
// longer slice would delay the answer to a stop.
void pause_recording(const RecordTiming& timing, RecorderJobState& state, int64_t end_ms, int64_t ms) {
  for (int64_t slept = 0; slept < ms; slept += 200) {
    if (should_end(timing, state, end_ms)) return;
    timing.sleep(std::min<int64_t>(200, ms - slept));
  }
}

// The status is set only when the server answered with one, which is how fetch_segment tells a 404
// from a broken connection.
std::expected<std::string, FetchError> fetch_bytes(http::Client& agent, std::string_view address) {
  auto got = agent.get(address);
  if (got) return std::move(got->body);
  const http::Failure& f = got.error();
  if (f.kind == http::Failure::Kind::Status)
    return std::unexpected(FetchError{f.status, "HTTP " + std::to_string(f.status)});
  return std::unexpected(FetchError{std::nullopt, f.description});
}

// A quoted value runs to its closing quote and may hold commas; an unquoted one ends at the next
// comma. From METHOD=AES-128,URI="k?a=1,2" the URI is k?a=1,2.
std::optional<std::string> hls_attribute(std::string_view attributes, std::string_view name) {
  const std::string needle = std::string(name) + "=";
  const size_t at = attributes.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = attributes.substr(at + needle.size());
  if (rest.starts_with('"')) {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(rest.substr(0, rest.find(',')));
}

// A reference with "://" is taken whole, one with a leading slash is put on the base's origin, any
// other on the base's folder. "s.ts" against "/live/a/list.m3u8?x=1" gives "/live/a/s.ts".
std::string resolve_playlist_url(std::string_view base, std::string_view reference) {
  const std::string_view ref = trim(reference);
  if (ref.find("://") != std::string_view::npos) return std::string(ref);
  if (ref.starts_with('/')) {
    const size_t scheme = base.find("://");
    const size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t slash = base.find('/', from);
    const std::string_view origin = slash == std::string_view::npos ? base : base.substr(0, slash);
    return std::string(origin) + "/" + std::string(ref.substr(1));
  }
  // The query goes first, since a slash inside it would be taken for the end of the folder.
  std::string_view dir = base.substr(0, base.find('?'));
  if (const size_t last = dir.rfind('/'); last != std::string_view::npos) dir = dir.substr(0, last);
  return std::string(dir) + "/" + std::string(ref);
}

// Half the target duration, held between 1 and 6 seconds: 6 gives 3000 ms, 1 gives 1000 and 20
// gives 6000. A missing or unreadable value gives 3000.
int64_t hls_refresh_interval_ms(std::string_view playlist) {
  const auto value = tag_value(playlist, "#EXT-X-TARGETDURATION:");
  if (!value || value->empty()) return 3000;
  double seconds = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
  if (ec != std::errc() || end != value->data() + value->size()) return 3000;
  double ms = seconds * 500.0;
  if (!(ms > 0) || std::isnan(ms)) ms = 0;
  // Capped before the cast, because converting a double too large for int64_t is undefined.
  return std::clamp<int64_t>(static_cast<int64_t>(std::min(ms, 1e9)), 1000, 6000);
}

std::array<uint8_t, 16> hls_segment_iv(const std::optional<std::string>& iv_text, int64_t sequence) {
  std::array<uint8_t, 16> iv{};
  if (!iv_text) {
    // The segment number goes big-endian into the last eight bytes: 258 sets byte 14 to 1 and byte
    // 15 to 2.
    for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<uint8_t>(static_cast<uint64_t>(sequence) >> (8 * i));
    return iv;
  }
  std::string_view t = *iv_text;
  while (t.starts_with("0x")) t.remove_prefix(2);
  while (t.starts_with("0X")) t.remove_prefix(2);
  // Short text is padded with zeros on the left and long text cut to 32 digits, so "0x1" sets only
  // the last byte, to 1.
  std::string padded = t.size() < 32 ? std::string(32 - t.size(), '0') + std::string(t) : std::string(t.substr(0, 32));
  for (size_t i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(hex_pair(std::string_view(padded).substr(2 * i, 2)));
  return iv;
}

StreamResult record_stream(std::string_view url, std::FILE* file, int64_t end_ms, RecorderJobState& state,
                           const RecordTiming& timing) {
  // Whole seconds left, 0 when the end has already passed; the total limit below then still leaves
  // 60 seconds.
  const int64_t left_s = std::max<int64_t>(0, (end_ms - timing.now()) / 1000);
  http::ClientOptions options;
  options.limits.connect = std::chrono::seconds(10);
  options.limits.head = std::chrono::seconds(20);
  // The body may take until the end time; connect and head come on top.
  options.limits.total = std::chrono::seconds(left_s + 30 + 30);
  options.limits.max_body = kMaxPiece;
  // A stop request also ends a request that hangs, so that a recorder thread never outlives shutdown's wait.
  options.cancelled = [&state] { return state.stop.load(); };
  http::Client agent(options);

  auto opened = agent.open(url);
  if (!opened) {
    // A stop cancels the request, so the failure it causes counts as a normal end.
    if (state.stop.load()) return StreamEnd{};
    return std::unexpected(opened.error().description);
  }
  http::BodyStream& body = **opened;
  // Relative addresses in a playlist are resolved against the address that answered after
  // redirects.
  const std::string final_url = body.final_url();
  const std::string content_type = clean_content_type(body.header("content-type"));
  std::vector<char> buf(kChunk);
  // The view points into `buf` and is valid only until the next read.
  auto read_chunk = [&]() -> std::expected<std::string_view, std::string> {
    auto n = body.read(buf);
    if (!n) return std::unexpected(n.error().detail());
    return std::string_view(buf.data(), *n);
  };
  auto first = read_chunk();
  if (!first) return state.stop.load() ? StreamResult(StreamEnd{}) : std::unexpected(first.error());

  // Either address, the content type or the first bytes can mark a playlist, so the first chunk
  // has to be read before the choice is made.
  const bool hls = ends_with(path_part_lower(url), ".m3u8") || ends_with(path_part_lower(final_url), ".m3u8") ||
                   content_type.find("mpegurl") != std::string::npos ||
                   (first->size() >= 7 && first->starts_with("#EXTM3U"));
  if (!hls) {
    // An empty chunk is the end of the body. The end time is checked after the write, so data
    // already received is kept.
    for (std::string_view chunk = *first; !chunk.empty();) {
      if (auto err = write_all(file, chunk)) return std::unexpected(cannot_write(*err));
      state.bytes_written += chunk.size();
      if (should_end(timing, state, end_ms)) return StreamEnd{};
      auto next = read_chunk();
      if (!next) return state.stop.load() ? StreamResult(StreamEnd{}) : std::unexpected(next.error());
      chunk = *next;
    }
    return StreamEnd{};
  }

  std::string text(*first);
  while (text.size() < kFirstPlaylistMax + first->size()) {
    auto more = read_chunk();
    if (!more) return std::unexpected(more.error());
    if (more->empty()) break;
    // The last piece is cut so that the text stops exactly at the limit.
    text.append(more->substr(0, std::min(more->size(), kFirstPlaylistMax + first->size() - text.size())));
  }
  HlsRun run(agent, file, end_ms, state, timing);
  auto result = run.run(to_valid_utf8(text), final_url);
  // Errors from HlsRun are plain text, so a request cancelled by a stop is known only by this
  // wording, which must match the client's.
  if (!result && state.stop.load() && result.error() == "the transfer was stopped") return StreamEnd{};
  return result;
}

}  // namespace kr
