#include "http/http.h"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "base/text.h"
#include "http/url.h"

namespace kr::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kStreamBufferLimit = 1 << 20;

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return std::nullopt;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Failure make_failure(Failure::Kind kind, std::string description, uint16_t status = 0) {
  Failure f;
  f.kind = kind;
  f.status = status;
  f.description = std::move(description);
  return f;
}

struct MultiHandle {
  CURLM* m = curl_multi_init();
  ~MultiHandle() { curl_multi_cleanup(m); }
};

struct SList {
  curl_slist* list = nullptr;
  ~SList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

// Whole seconds, or milliseconds below ten seconds when they are not whole.
std::string duration_text(uint64_t ms) {
  if (ms % 1000 == 0 || ms >= 10'000) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// One request in flight, driven through the client's multi handle so that every phase of
// the exchange can have its own deadline and the body can be pulled at the caller's pace.
class Transfer {
 public:
  enum class Phase { Connecting, WaitingHead, Body };

  Transfer(std::shared_ptr<MultiHandle> multi, const ClientOptions& options, const Headers& extra, uint64_t max_body,
           bool streaming, bool statuses_returned = false)
      : multi_(std::move(multi)),
        limits_(options.limits),
        cancelled_(options.cancelled),
        max_body_(max_body),
        streaming_(streaming),
        statuses_returned_(statuses_returned) {
    easy_ = curl_easy_init();
    errbuf_[0] = 0;
    for (const auto& [k, v] : options.headers)
      if (!find_header(extra, k)) header_list_.add(k + ": " + v);
    for (const auto& [k, v] : extra) header_list_.add(k + ": " + v);
  }

  ~Transfer() {
    if (attached_) curl_multi_remove_handle(multi_->m, easy_);
    curl_easy_cleanup(easy_);
  }

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Makes the request a POST of this body (copied); before start().
  void set_post_body(std::string_view body) {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, body.data());
  }

  // Sets the request up and attaches it; false with failure() set when it cannot start.
  bool start(std::string_view url, const ClientOptions& options) {
    const std::string u(url);
    curl_easy_setopt(easy_, CURLOPT_URL, u.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, options.limits.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(options.limits.max_redirects));
    // Only web addresses, for the request and for every redirect.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A body is unpacked by us (see Inflater): libcurl would unpack only a gzip body's first member, a stream's
    // each read whole, and a paused stream would leave the rest in a pause buffer that fails past 64 MiB.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 256L * 1024L);
    if (header_list_.list) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_.list);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::on_prereq);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    // Our own deadlines watch every phase; libcurl's connect default would otherwise be 300 s.
    if (limits_.connect.count() > 0) curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connect.count()));

    start_ = phase_start_ = Clock::now();
    if (curl_multi_add_handle(multi_->m, easy_) != CURLM_OK) {
      finish(make_failure(Failure::Kind::Other, "could not start the request"));
      return false;
    }
    attached_ = true;
    return true;
  }

  // Runs the transfer until the head of the final response is in, or it ends.
  void drive_until_head() {
    driving_since_ = Clock::now();
    while (!head_done_ && !finished_) drive_once();
    stop_driving();
  }

  // Runs the transfer until body bytes are buffered, or it ends.
  void drive_until_data() {
    reader_waited_since_ = driving_since_ = Clock::now();
    if (paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    while (buffer_.size() == buffer_pos_ && !finished_) drive_once();
    stop_driving();
  }

  void drive_to_end() {
    driving_since_ = Clock::now();
    while (!finished_) drive_once();
    stop_driving();
  }

  bool finished() const { return finished_; }
  bool head_done() const { return head_done_; }
  const std::optional<Failure>& failure() const { return failure_; }
  uint16_t status() const { return status_; }
  const Headers& headers() const { return headers_; }
  std::string& buffer() { return buffer_; }
  size_t& buffer_pos() { return buffer_pos_; }

  std::string effective_url() const {
    char* u = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &u);
    return u ? std::string(u) : std::string();
  }

 private:
  static size_t on_write(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const size_t n = size * count;
    if (self->failure_) return 0;
    // A stream holds back once its reader is this far behind, or a fast server would fill memory.
    if (self->streaming_ && self->buffer_.size() - self->buffer_pos_ >= kStreamBufferLimit) {
      self->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    self->last_byte_ = Clock::now();
    self->body_bytes_ += n;
    if (self->max_body_ > 0 && self->body_bytes_ > self->max_body_) {
      self->failure_ = make_failure(Failure::Kind::BodyLimit,
                                    "answer too large: more than " + std::to_string(self->max_body_) + " bytes");
      return 0;
    }
    if (self->buffer_pos_ == self->buffer_.size()) {
      self->buffer_.clear();
      self->buffer_pos_ = 0;
    }
    self->buffer_.append(data, n);
    return n;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const size_t n = size * count;
    const std::string_view line(data, n);
    self->head_bytes_ += n;
    if (self->head_bytes_ > kMaxHeadBytes) {
      self->failure_ =
          make_failure(Failure::Kind::HeadTooLarge, std::string(kHeadTooLarge) + "its head is longer than " +
                                                        std::to_string(kMaxHeadBytes / 1024) + " KB");
      return 0;
    }
    if (line.starts_with("HTTP/")) {
      self->headers_.clear();
      self->status_ = 0;
      const size_t sp = line.find(' ');
      if (sp != std::string_view::npos) {
        unsigned code = 0;
        size_t i = sp + 1;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && code < 1000; ++i)
          code = code * 10 + unsigned(line[i] - '0');
        self->status_ = static_cast<uint16_t>(code);
      }
      return n;
    }
    const std::string_view t = trim_ows(line);
    if (t.empty()) {
      self->end_of_head();
      return self->failure_ ? 0 : n;
    }
    const size_t colon = t.find(':');
    if (colon != std::string_view::npos)
      self->headers_.emplace_back(std::string(trim_ows(t.substr(0, colon))),
                                  std::string(trim_ows(t.substr(colon + 1))));
    return n;
  }

  static int on_prereq(void* self_ptr, char*, char*, int, int) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const std::string url = self->effective_url();
    const bool https = url.size() >= 6 && iequals(std::string_view(url).substr(0, 6), "https:");
    if (https) {
      self->saw_https_ = true;
    } else if (self->saw_https_) {
      // A secure address must not hand the request on to a plain one.
      self->failure_ = make_failure(Failure::Kind::BadUrl, "redirect from https to http refused");
      return CURL_PREREQFUNC_ABORT;
    }
    self->phase_ = Phase::WaitingHead;
    self->phase_start_ = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  void end_of_head() {
    if (status_ >= 100 && status_ < 200) return;  // an interim answer; the real head follows
    const bool redirect =
        status_ >= 300 && status_ < 400 && find_header(headers_, "Location") && limits_.max_redirects > 0;
    if (redirect) {
      phase_ = Phase::Connecting;
      phase_start_ = Clock::now();
      return;
    }
    if (status_ >= 400 && !statuses_returned_) {
      failure_ = make_failure(Failure::Kind::Status, "http status: " + std::to_string(status_), status_);
      return;
    }
    head_done_ = true;
    phase_ = Phase::Body;
    last_byte_ = body_since_ = Clock::now();
  }

  // The time the body has spent waiting on the network so far: only while a drive loop runs.
  Clock::duration body_waited(Clock::time_point now) const {
    if (phase_ != Phase::Body) return Clock::duration::zero();
    return body_waited_ + (now - std::max(driving_since_, body_since_));
  }

  void stop_driving() {
    if (phase_ == Phase::Body) body_waited_ = body_waited(Clock::now());
    driving_since_ = Clock::time_point::max();
  }

  // Ends the transfer when it breaks its LowSpeed rule.
  bool too_slow(Clock::time_point now) {
    if (phase_ != Phase::Body) return false;
    auto why =
        low_speed_.too_slow(std::chrono::duration_cast<std::chrono::milliseconds>(body_waited(now)), body_bytes_);
    if (!why) return false;
    finish(make_failure(Failure::Kind::TooSlow, std::string(kTooSlow) + *why));
    return true;
  }

  void drive_once() {
    int running = 0;
    curl_multi_perform(multi_->m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_->m, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) complete(msg->data.result);
    }
    if (finished_) return;
    if (failure_) {
      finish(*failure_);
      return;
    }
    if (cancelled_ && cancelled_()) {
      finish(make_failure(Failure::Kind::Cancelled, "the transfer was stopped"));
      return;
    }
    const auto now = Clock::now();
    std::optional<Clock::time_point> deadline;
    const char* phase_name = "";
    auto consider = [&](std::chrono::milliseconds limit, Clock::time_point from, const char* name) {
      if (limit.count() <= 0) return;
      const auto at = from + limit;
      if (!deadline || at < *deadline) {
        deadline = at;
        phase_name = name;
      }
    };
    consider(limits_.total, start_, "global");
    if (phase_ == Phase::Connecting) consider(limits_.connect, phase_start_, "connect");
    if (phase_ == Phase::WaitingHead) consider(limits_.head, phase_start_, "receive response");
    if (phase_ == Phase::Body) consider(limits_.stall, std::max(last_byte_, reader_waited_since_), "receive body");
    if (deadline && now >= *deadline) {
      finish(make_failure(Failure::Kind::Timeout, std::string("timeout: ") + phase_name));
      return;
    }
    if (too_slow(now)) return;
    // A stream with bytes to hand out, or held back for its reader, goes back to the reader now.
    if (streaming_ && (paused_ || buffer_pos_ < buffer_.size())) return;
    int wait_ms = 200;
    if (deadline) {
      const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count() + 1;
      wait_ms = static_cast<int>(std::clamp<int64_t>(left_ms, 1, 200));
    }
    curl_multi_poll(multi_->m, nullptr, 0, wait_ms, nullptr);
  }

  void complete(CURLcode code) {
    if (failure_) {
      finish(*failure_);
      return;
    }
    if (code == CURLE_OK) {
      if (!head_done_) {
        // A redirect that was not followed, or an answer without a head of its own.
        end_of_head();
        if (failure_) {
          finish(*failure_);
          return;
        }
        head_done_ = true;
      }
      finished_ = true;
      detach();
      return;
    }
    finish(describe(code));
  }

  Failure describe(CURLcode code) const {
    using K = Failure::Kind;
    long redirects = 0;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects);
    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        return make_failure(K::Resolve, "could not resolve the server's name");
      case CURLE_COULDNT_CONNECT:
        return make_failure(K::Connect, "could not connect to the server");
      case CURLE_OPERATION_TIMEDOUT:
        return make_failure(K::Timeout, phase_ == Phase::Connecting ? "timeout: connect" : "timeout: global");
      case CURLE_TOO_MANY_REDIRECTS:
        return make_failure(K::Redirects, "too many redirects");
      case CURLE_UNSUPPORTED_PROTOCOL:
        return make_failure(K::BadUrl, redirects > 0 ? "redirect to an address that is not http or https refused"
                                                     : "only http and https addresses can be fetched");
      case CURLE_URL_MALFORMAT:
        return make_failure(K::BadUrl, "malformed address");
      case CURLE_WEIRD_SERVER_REPLY:
      case CURLE_GOT_NOTHING:
      case CURLE_HTTP2:
      case CURLE_HTTP2_STREAM:
        return make_failure(K::Malformed, "malformed answer from the server");
      case CURLE_BAD_CONTENT_ENCODING:
        return make_failure(K::Malformed, "malformed answer: bad gzip data");
      case CURLE_OUT_OF_MEMORY:
        // libcurl's words for a head line past its 100 KiB (a cookie of megabytes).
        if (!head_done_)
          return make_failure(K::HeadTooLarge, std::string(kHeadTooLarge) + "a line of its head is longer than " +
                                                   std::to_string(CURL_MAX_HTTP_HEADER / 1024) + " KB");
        return make_failure(K::Other, curl_easy_strerror(code));
      case CURLE_PARTIAL_FILE:
        return make_failure(K::Other, "connection closed before the end of the answer");
      case CURLE_RECV_ERROR:
        return make_failure(K::Other, "connection lost while receiving");
      case CURLE_SEND_ERROR:
        return make_failure(K::Other, "connection lost while sending");
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_CRL_BADFILE:
      case CURLE_SSL_SHUTDOWN_FAILED:
        return make_failure(K::Tls, std::string("tls error: ") + curl_easy_strerror(code));
      default:
        return make_failure(K::Other, curl_easy_strerror(code));
    }
  }

  void finish(Failure f) {
    failure_ = std::move(f);
    finished_ = true;
    detach();
  }

  void detach() {
    if (attached_) {
      curl_multi_remove_handle(multi_->m, easy_);
      attached_ = false;
    }
  }

  std::shared_ptr<MultiHandle> multi_;
  CURL* easy_ = nullptr;
  SList header_list_;
  Limits limits_;
  std::function<bool()> cancelled_;
  uint64_t max_body_ = 0;
  bool streaming_ = false;
  bool statuses_returned_ = false;
  bool paused_ = false;
  char errbuf_[CURL_ERROR_SIZE];
  bool attached_ = false;

  Phase phase_ = Phase::Connecting;
  Clock::time_point start_, phase_start_, last_byte_, reader_waited_since_;
  // The LowSpeed rule's measure: waiting time of the body before the current drive, its window's start and bytes.
  Clock::time_point body_since_, driving_since_ = Clock::time_point::max();
  Clock::duration body_waited_{};
  LowSpeedMeter low_speed_{limits_.low_speed};
  bool saw_https_ = false;
  bool head_done_ = false;
  bool finished_ = false;
  std::optional<Failure> failure_;
  uint16_t status_ = 0;
  Headers headers_;
  uint64_t body_bytes_ = 0;
  uint64_t head_bytes_ = 0;
  std::string buffer_;
  size_t buffer_pos_ = 0;
};

// A packed body unpacked at the reader's pace, so that what it holds stays one block of each.
class Inflater {
 public:
  // `gzip`: the gzip format; otherwise "deflate", which servers send with or without its zlib wrapper.
  explicit Inflater(bool gzip) : gzip_(gzip) { ok_ = inflateInit2(&zs_, gzip ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&zs_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Unpacks into `out` from the raw body that `raw` reads; 0 at the end. A gzip body may hold several members
  // one after the other, as a packed file may: each is unpacked; what follows the last is ignored, as padding.
  template <class Raw>
  Result<size_t> read(std::span<char> out, Raw&& raw) {
    while (!ended_) {
      if (zs_.avail_in == 0) {
        KR_TRY_ASSIGN(const size_t n, raw(std::span<char>(in_.data(), in_.size())));
        // An empty body, or the end after a member, or one cut short.
        if (n == 0) return blocks_ == 0 || between_members_ ? Result<size_t>(size_t{0}) : bad();
        zs_.next_in = reinterpret_cast<Bytef*>(in_.data());
        zs_.avail_in = static_cast<uInt>(n);
        if (++blocks_ == 1) first_block_ = n;
      }
      if (between_members_) {
        if (zs_.avail_in < 2) {
          // One byte left: it goes to the front, and more is read behind it.
          in_[0] = static_cast<char>(zs_.next_in[0]);
          KR_TRY_ASSIGN(const size_t n, raw(std::span<char>(in_.data() + 1, in_.size() - 1)));
          zs_.next_in = reinterpret_cast<Bytef*>(in_.data());
          zs_.avail_in = static_cast<uInt>(1 + n);
          if (n == 0) break;
        }
        if (zs_.next_in[0] != 0x1F || zs_.next_in[1] != 0x8B) break;
        inflateReset(&zs_);
        between_members_ = false;
      }
      zs_.next_out = reinterpret_cast<Bytef*>(out.data());
      zs_.avail_out = static_cast<uInt>(std::min<size_t>(out.size(), UINT32_MAX));
      const int rc = ok_ ? inflate(&zs_, Z_NO_FLUSH) : Z_STREAM_ERROR;
      if (rc == Z_DATA_ERROR && !gzip_ && !tried_raw_ && blocks_ == 1 && zs_.total_out == 0) {
        // A deflate body without its zlib wrapper: the first block again, read as raw deflate.
        tried_raw_ = true;
        inflateEnd(&zs_);
        zs_ = z_stream{};
        ok_ = inflateInit2(&zs_, -MAX_WBITS) == Z_OK;
        zs_.next_in = reinterpret_cast<Bytef*>(in_.data());
        zs_.avail_in = static_cast<uInt>(first_block_);
        continue;
      }
      if (rc == Z_STREAM_END) {
        if (gzip_)
          between_members_ = true;
        else
          ended_ = true;  // what follows the packed data is ignored, as libcurl does
      } else if (rc != Z_OK && rc != Z_BUF_ERROR)
        return bad();
      const size_t n = out.size() - zs_.avail_out;
      if (n > 0) return n;
    }
    ended_ = true;
    return size_t{0};
  }

 private:
  static Result<size_t> bad() { return fail(CoreError::network("malformed answer: bad gzip data")); }

  bool gzip_;
  bool ok_ = false;
  bool ended_ = false;
  bool between_members_ = false;
  bool tried_raw_ = false;
  uint64_t blocks_ = 0;
  size_t first_block_ = 0;
  z_stream zs_{};
  std::array<char, 65'536> in_{};
};

std::optional<Inflater> inflater_for(const Headers& headers) {
  const std::string encoding = ascii_lower(std::string(trim(find_header(headers, "content-encoding").value_or(""))));
  if (encoding == "gzip" || encoding == "x-gzip") return std::optional<Inflater>(std::in_place, true);
  if (encoding == "deflate") return std::optional<Inflater>(std::in_place, false);
  return std::nullopt;
}

class CurlBodyStream final : public BodyStream {
 public:
  explicit CurlBodyStream(std::unique_ptr<Transfer> t) : t_(std::move(t)), inflater_(inflater_for(t_->headers())) {}

  uint16_t status() const override { return t_->status(); }
  const Headers& headers() const override { return t_->headers(); }
  std::string final_url() const override { return t_->effective_url(); }

  Result<size_t> read(std::span<char> out) override {
    if (out.empty()) return size_t{0};
    if (!inflater_) return read_raw(out);
    return inflater_->read(out, [this](std::span<char> raw) { return read_raw(raw); });
  }

 private:
  Result<size_t> read_raw(std::span<char> out) {
    if (out.empty()) return size_t{0};
    auto& buf = t_->buffer();
    auto& pos = t_->buffer_pos();
    if (pos == buf.size()) {
      if (t_->finished() && t_->failure()) return fail(CoreError::network(t_->failure()->description));
      t_->drive_until_data();
    }
    if (pos == buf.size()) {
      if (t_->failure()) return fail(CoreError::network(t_->failure()->description));
      return size_t{0};
    }
    const size_t n = std::min(out.size(), buf.size() - pos);
    std::memcpy(out.data(), buf.data() + pos, n);
    pos += n;
    return n;
  }

  std::unique_ptr<Transfer> t_;
  std::optional<Inflater> inflater_;
};

}  // namespace

namespace {
std::mutex low_speed_lock;
std::optional<LowSpeed> low_speed_for_tests;
}  // namespace

std::optional<std::string> LowSpeedMeter::too_slow(std::chrono::milliseconds waited, uint64_t bytes) {
  if (rule_.average_bytes_per_second > 0 && rule_.floor.count() > 0) {
    const auto waited_ms = static_cast<uint64_t>(std::max<int64_t>(0, waited.count()));
    const auto floor_ms = static_cast<uint64_t>(rule_.floor.count());
    if (waited_ms > floor_ms + bytes * 1000 / rule_.average_bytes_per_second)
      return format_count(bytes) + " bytes in " + duration_text(waited_ms) + ", where " + duration_text(floor_ms) +
             " and a second for each " + format_count(rule_.average_bytes_per_second) + " bytes were allowed";
  }
  if (rule_.bytes_per_second == 0 || rule_.window.count() <= 0) return std::nullopt;
  if (waited - window_from_ < rule_.window) return std::nullopt;
  const auto window_ms = static_cast<uint64_t>(rule_.window.count());
  if ((bytes - window_bytes_) * 1000 < rule_.bytes_per_second * window_ms)
    return "fewer than " + std::to_string(rule_.bytes_per_second) + " bytes a second for " + duration_text(window_ms);
  window_from_ = waited;
  window_bytes_ = bytes;
  return std::nullopt;
}

LowSpeed list_low_speed() {
  std::lock_guard guard(low_speed_lock);
  return low_speed_for_tests.value_or(kListLowSpeed);
}

void set_list_low_speed_for_tests(std::optional<LowSpeed> rule) {
  std::lock_guard guard(low_speed_lock);
  low_speed_for_tests = rule;
}

std::optional<std::string> Response::header(std::string_view name) const { return find_header(headers, name); }

std::optional<std::string> BodyStream::header(std::string_view name) const { return find_header(headers(), name); }

struct Client::Impl {
  ClientOptions options;
  std::shared_ptr<MultiHandle> multi = std::make_shared<MultiHandle>();
};

Client::Client(ClientOptions options) : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->options = std::move(options);
}

Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

const ClientOptions& Client::options() const { return impl_->options; }

namespace {

// The packed body unpacked, within `max_body` bytes unpacked (none: no cap).
HttpResult<std::string> unpacked(Inflater& inflater, std::string_view packed, uint64_t max_body) {
  std::string out;
  std::array<char, 65'536> block{};
  auto raw = [&](std::span<char> to) -> Result<size_t> {
    const size_t n = std::min(to.size(), packed.size());
    std::memcpy(to.data(), packed.data(), n);
    packed.remove_prefix(n);
    return n;
  };
  for (;;) {
    auto got = inflater.read(std::span<char>(block.data(), block.size()), raw);
    if (!got) return std::unexpected(make_failure(Failure::Kind::Malformed, got.error().detail()));
    if (*got == 0) return out;
    if (max_body > 0 && out.size() + *got > max_body)
      return std::unexpected(
          make_failure(Failure::Kind::BodyLimit, "answer too large: more than " + std::to_string(max_body) + " bytes"));
    out.append(block.data(), *got);
  }
}

// Runs a started transfer to its end and gives the answer with its whole body, unpacked.
HttpResult<Response> run_whole(Transfer& t, uint64_t max_body) {
  t.drive_to_end();
  if (t.failure()) return std::unexpected(*t.failure());
  Response r;
  r.status = t.status();
  r.headers = t.headers();
  r.body = std::move(t.buffer());
  r.body.erase(0, t.buffer_pos());
  auto body = unpack_body(r.headers, std::move(r.body), max_body);
  if (!body) return std::unexpected(body.error());
  r.body = std::move(*body);
  r.final_url = t.effective_url();
  return r;
}

}  // namespace

HttpResult<std::string> unpack_body(const Headers& headers, std::string body, uint64_t max_body) {
  auto inflater = inflater_for(headers);
  if (!inflater) return body;
  return unpacked(*inflater, body, max_body);
}

HttpResult<Response> Client::get(std::string_view url, const Headers& extra) {
  Transfer t(impl_->multi, impl_->options, extra, impl_->options.limits.max_body, false);
  if (!t.start(url, impl_->options)) return std::unexpected(*t.failure());
  return run_whole(t, impl_->options.limits.max_body);
}

HttpResult<Response> Client::post(std::string_view url, std::string_view body, std::string_view content_type,
                                  const Headers& extra) {
  Headers headers = extra;
  headers.emplace_back("Content-Type", std::string(content_type));
  // libcurl would otherwise wait a second for a "100 Continue" before sending a larger body.
  headers.emplace_back("Expect", "");
  Transfer t(impl_->multi, impl_->options, headers, impl_->options.limits.max_body, false, true);
  t.set_post_body(body);
  if (!t.start(url, impl_->options)) return std::unexpected(*t.failure());
  return run_whole(t, impl_->options.limits.max_body);
}

HttpResult<std::unique_ptr<BodyStream>> Client::open(std::string_view url, const Headers& extra) {
  auto t = std::make_unique<Transfer>(impl_->multi, impl_->options, extra, 0, true);
  if (!t->start(url, impl_->options)) return std::unexpected(*t->failure());
  t->drive_until_head();
  if (!t->head_done() && t->failure()) return std::unexpected(*t->failure());
  // A failure after the head (a close in mid-body) is met by the reader.
  return std::unique_ptr<BodyStream>(std::make_unique<CurlBodyStream>(std::move(t)));
}

CoreError map_fetch_error(const Failure& failure) {
  if (failure.kind == Failure::Kind::Status && (failure.status == 401 || failure.status == 403))
    return CoreError::login_refused();
  return CoreError::network(failure.description);
}

namespace {

// The same escapes with lower-case hexadecimal digits, as some clients write them.
std::string lower_escapes(std::string encoded) {
  for (size_t i = 0; i + 2 < encoded.size(); ++i) {
    if (encoded[i] != '%') continue;
    for (size_t k = i + 1; k <= i + 2; ++k) {
      if (encoded[k] >= 'A' && encoded[k] <= 'F') encoded[k] = static_cast<char>(encoded[k] - 'A' + 'a');
    }
    i += 2;
  }
  return encoded;
}

bool ends_userinfo_span(char c) {
  return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'';
}

bool ends_query_value(char c) {
  return c == '&' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'';
}

bool is_secret_param(std::string_view name) {
  static const char* const kNames[] = {"key", "mac", "user", "pass", "auth", "token", "username", "password"};
  for (const char* n : kNames)
    if (iequals(name, n)) return true;
  return false;
}

}  // namespace

// Every step is one pass over the text, so a long text dense with "://", '?' or '&' costs
// no more than a short one per byte.
std::string mask_credentials(std::string_view text, const std::vector<std::string>& secrets) {
  constexpr std::string_view kMask = "***";
  std::string out;
  out.reserve(text.size());

  // userinfo of every URL: scheme://user:pass@host. The span after "://" ends at a '/', so it
  // never reaches past the next "://".
  size_t copied = 0;
  for (size_t pos = text.find("://"); pos != std::string_view::npos; pos = text.find("://", pos + 3)) {
    const size_t begin = pos + 3;
    size_t end = begin, at = std::string_view::npos;
    for (; end < text.size() && !ends_userinfo_span(text[end]); ++end)
      if (text[end] == '@') at = end;
    if (at == std::string_view::npos) continue;
    out.append(text.substr(copied, begin - copied));
    out.append(kMask);
    copied = at;
  }
  out.append(text.substr(copied));

  // Values of account parameters in queries: name=value after '?' or '&'.
  std::string queries;
  queries.reserve(out.size());
  copied = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '?' && out[i] != '&') continue;
    const size_t name_begin = i + 1;
    size_t eq = name_begin;
    while (eq < out.size() && (std::isalnum(static_cast<unsigned char>(out[eq])) || out[eq] == '_')) ++eq;
    if (eq >= out.size() || out[eq] != '=' ||
        !is_secret_param(std::string_view(out).substr(name_begin, eq - name_begin)))
      continue;
    size_t value_end = eq + 1;
    while (value_end < out.size() && !ends_query_value(out[value_end])) ++value_end;
    if (value_end == eq + 1) continue;
    queries.append(out, copied, eq + 1 - copied);
    queries.append(kMask);
    copied = value_end;
    i = value_end - 1;
  }
  queries.append(out, copied);
  out = std::move(queries);

  for (const auto& s : secrets) {
    if (s.empty()) continue;
    out = replace_all(out, s, kMask);
    out = replace_all(out, percent_encode(s), kMask);
    out = replace_all(out, lower_escapes(percent_encode(s)), kMask);
  }
  return out;
}

}  // namespace kr::http
